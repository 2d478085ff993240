#pragma once
// The Download and Share buttons under an exported picture. While either runs, that one shows a small
// turning ring with "Saving…" or "Preparing…" and both are disabled.

#include <QWidget>

class QLabel;
class QPushButton;

class ExportActions : public QWidget {
    Q_OBJECT
public:
    enum class Busy { None, Saving, Sharing };

    explicit ExportActions(QWidget *parent = nullptr);
    void setBusy(Busy busy);
    Busy busy() const { return m_busy; }
    QPushButton *downloadButton() const { return m_download; }
    QPushButton *shareButton() const { return m_share; }

signals:
    void downloadRequested();
    void shareRequested();

private:
    struct Slot {
        QPushButton *button;
        QWidget *busyRow;
        QString label;
        QString icon;
        QColor iconColour;
    };
    static void show(const Slot &slot, bool busy, bool enabled);
    Busy m_busy = Busy::None;
    QPushButton *m_download = nullptr;
    QPushButton *m_share = nullptr;
    Slot m_downloadSlot{};
    Slot m_shareSlot{};
};
