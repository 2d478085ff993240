#pragma once
// Floating snack bars of one navigator: one shows at a time above the pages, later ones wait their turn,
// each for its own duration.

#include <QFrame>
#include <QPointer>
#include <QQueue>
#include <functional>

class QLabel;
class QPushButton;
class QTimer;

struct SnackBar {
    QString text;
    int durationMs = 4000;
    QString actionLabel;                 // no action button when empty
    std::function<void()> onAction;
};

class SnackBarHost : public QFrame {
    Q_OBJECT
public:
    // Floating: held off the window's edges by these margins.
    static constexpr int kMarginSide = 15;
    static constexpr int kMarginBottom = 10;

    explicit SnackBarHost(QWidget *navigator);

    // The nearest navigator's snack bars for a widget; null outside any navigator.
    static SnackBarHost *of(const QWidget *widget);

    void show(const SnackBar &snackBar);
    void show(const QString &text, int durationMs = 4000) { show(SnackBar{text, durationMs, {}, {}}); }
    // Hides the snack bar on show; the next waiting one follows.
    void hideCurrent();
    // Hides the current one and drops every waiting one.
    void clearAll();

    bool isShowing() const { return m_current.has_value(); }
    QString currentText() const { return m_current ? m_current->text : QString(); }
    int currentDurationMs() const { return m_current ? m_current->durationMs : 0; }
    qsizetype waiting() const { return m_queue.size(); }
    // Places itself along the bottom of the navigator.
    void reposition();

signals:
    void shown(const QString &text);
    void hidden(const QString &text);

private:
    void showNext();
    std::optional<SnackBar> m_current;
    QQueue<SnackBar> m_queue;
    QLabel *m_text = nullptr;
    QPushButton *m_action = nullptr;
    QTimer *m_timer = nullptr;
};
