#pragma once
// What the learner sees of the update check: the dialog about a newer version, the manual check with its
// messages, the download action (the installer's address in the browser) and the badge on the profile
// button while an update is known.

#include "services/app_update_service.h"

#include <QCoroTask>
#include <QWidget>

class QLabel;

// Completes when the dialog closes.
QCoro::Task<> showAppUpdateDialog(QWidget *context, AvailableUpdate update);
// Notes that the dialog was shown for the update's version and then shows it, completing when it closes.
// When the note cannot be stored, no dialog: the page says so instead.
QCoro::Task<> markPromptedAndShowDialog(QWidget *context, AvailableUpdate update);
// "Checking for updates…", then the outcome: a message, or the dialog (always, when an update is found).
QCoro::Task<> checkForUpdatesManually(QWidget *context);
// Opens the update's https download address in the browser; nothing without one.
QCoro::Task<> downloadAppUpdate(AvailableUpdate update);

// Shows its child with a small "1" at its top-right corner while an update is available.
class UpdateBadge : public QWidget {
    Q_OBJECT
public:
    explicit UpdateBadge(QWidget *child, QWidget *parent = nullptr);
    bool isBadgeShown() const;
    QWidget *child() const { return m_child; }
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void follow();
    void place();
    QWidget *m_child;
    QLabel *m_badge = nullptr;
};
