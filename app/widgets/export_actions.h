#pragma once
// The Download and Share buttons under an exported picture, and what they do: once the current frame is
// drawn the picture is made, then saved into Downloads (or Documents) or written to the private share
// folder and handed with a text to the system's share. While either runs, that one shows a small turning
// ring with "Saving…" or "Preparing…" and both are disabled; failures are told in a snack bar.

#include "theme/current_look.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

class ExportActions : public QWidget {
    Q_OBJECT
public:
    enum class Busy { None, Saving, Sharing };

    struct Texts {
        QString downloadedTo;     // followed by the saved file's path
        QString downloadFailed;   // followed by the reason
        QString shareFailed;      // followed by the reason
    };
    struct Picture {
        std::function<QByteArray()> capture;   // PNG bytes; empty when there is nothing to show
        std::function<QString()> downloadName;
        std::function<QString()> shareName;
        std::function<QString()> shareText;
        bool replaceShared = false;            // a share file of the same name replaces the earlier one
    };

    ExportActions(Texts texts, Picture picture, QWidget *parent = nullptr);
    QCoro::Task<> download();
    QCoro::Task<> share();
    Busy busy() const { return m_busy; }
    QPushButton *downloadButton() const { return m_download; }
    QPushButton *shareButton() const { return m_share; }

private:
    void setBusy(Busy busy);
    QCoro::Task<QByteArray> capture();
    void tell(const QString &text);
    struct Slot {
        QPushButton *button;
        QWidget *busyRow;
        QString label;
        QString icon;
        LookColour iconColour;   // read each time it is drawn: the look may have changed
    };
    static void show(const Slot &slot, bool busy, bool enabled);
    Texts m_texts;
    Picture m_picture;
    Busy m_busy = Busy::None;
    QPushButton *m_download = nullptr;
    QPushButton *m_share = nullptr;
    Slot m_downloadSlot{};
    Slot m_shareSlot{};
};
