/*
 * Coroutines run the update flow. checkForUpdatesManually shows a progress snack, awaits
 * AppUpdateService::checkNow, then either reports the result or hands the update to
 * markPromptedAndShowDialog. That function stores the prompt before awaiting showAppUpdateDialog,
 * and a Bool true answer from the dialog starts downloadAppUpdate without waiting for it.
 * downloadAppUpdate passes the address to openExternalUrl only when it is a valid https URL.
 * UpdateBadge wraps a child widget and shows a "1" over its corner while the service's
 * available-update notifier holds a value.
 */
#include "widgets/update_prompt.h"

#include "platform/external_url.h"
#include "theme/current_look.h"
#include "theme/color_scheme.h"
#include "theme/typography.h"
#include "ui/async.h"
#include "ui/dialog_content.h"
#include "ui/labels.h"
#include "ui/navigator.h"
#include "ui/snack_bar.h"
#include "ui/scrolling_column.h"
#include "widgets/settings_tiles.h"

#include <QIcon>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
constexpr int kUpdateDialogMaxWidth = 420;
// The checking snack is hidden as soon as the check answers, so this limit only matters for a
// check that runs longer.
constexpr int kUpdateCheckingMs = 12000;
constexpr int kUpdateBadgeSide = 16;

// Shows the installed-version line, then release notes when the update has them. The three setup
// steps appear only with a download address, the same condition that adds the Download button.
QWidget *updateDialogBody(const AvailableUpdate &update)
{
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("updateDialogBody"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setMaximumWidth(kUpdateDialogMaxWidth);
    seeThroughScrollArea(scroll);
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(plainLabel(QObject::tr("You have version %1. Updating takes about a minute, and your progress is kept.")
                                    .arg(update.installedVersion), body, TextStyle::BodyMedium));
    auto heading = [body](const QString &text) {
        QLabel *label = plainLabel(text, body, TextStyle::TitleSmall);
        label->setStyleSheet(QStringLiteral("font-weight: 700;"));
        return label;
    };
    if (update.releaseNotes) {
        column->addSpacing(4);
        column->addWidget(heading(QObject::tr("What's new")));
        QLabel *notes = plainLabel(*update.releaseNotes, body, TextStyle::BodyMedium);
        notes->setObjectName(QStringLiteral("releaseNotes"));
        column->addWidget(notes);
    }
    if (update.downloadUrl) {
        column->addSpacing(4);
        column->addWidget(heading(QObject::tr("How to update")));
        column->addWidget(plainLabel(QObject::tr("1. Click Download update."), body, TextStyle::BodyMedium));
        column->addWidget(plainLabel(QObject::tr("2. Open the downloaded file (Korvani-Learn-Setup)."), body, TextStyle::BodyMedium));
        column->addWidget(
            plainLabel(QObject::tr("3. Follow the setup. It closes this app, updates it and opens it again."), body, TextStyle::BodyMedium));
    }
    column->addStretch(1);
    scroll->setWidget(body);
    // As tall as the text, up to what a dialog may take; longer notes scroll.
    body->adjustSize();
    // A body whose hint is 500 pixels tall gets a minimum of 320 and scrolls; one of 200 gets 200.
    scroll->setMinimumHeight(std::min(body->sizeHint().height(), 320));
    return scroll;
}
} // namespace

QCoro::Task<> showAppUpdateDialog(QWidget *context, AvailableUpdate update)
{
    Navigator *navigator = Navigator::of(context);
    // With no navigator above the context, no dialog is shown and the task ends at once.
    if (!navigator) co_return;
    auto *dialog = new DialogContent(QObject::tr("Korvani Learn %1 is ready").arg(update.latestVersion), QString());
    dialog->setObjectName(QStringLiteral("updateDialog"));
    dialog->setIcon(QIcon(QStringLiteral(":/icons/system_update.svg")), viewScheme().primary);
    dialog->body()->addWidget(updateDialogBody(update));
    dialog->addAction(QObject::tr("Later"), DialogContent::ButtonKind::Text, false);
    // Without a download address only "Later" is offered, so this dialog cannot start a download.
    if (update.downloadUrl) dialog->addAction(QObject::tr("Download update"), DialogContent::ButtonKind::Filled, true);
    const QVariant answer = co_await navigator->showDialog(dialog);
    // Only a Bool true starts the download, and the dialog's task completes without waiting for
    // the browser.
    if (answer.typeId() == QMetaType::Bool && answer.toBool()) runWithoutWaiting(downloadAppUpdate(update));
}

QCoro::Task<> markPromptedAndShowDialog(QWidget *context, AvailableUpdate update)
{
    if (!AppUpdateService::markPrompted(update.latestVersion)) {
        // Shown anyway, the dialog would come back at every check instead of once in three days.
        if (SnackBarHost *snacks = SnackBarHost::of(context))
            snacks->show(QObject::tr("Version %1 is available, but this device could not save that you were told. Try again later.")
                             .arg(update.latestVersion), 4000);
        // With no snack host above the context, the failure passes without any message.
        co_return;
    }
    co_await showAppUpdateDialog(context, std::move(update));
}

QCoro::Task<> checkForUpdatesManually(QWidget *context)
{
    // The check is awaited, and it can outlast the page or the snack host; these guards are tested
    // before either is used again.
    QPointer<QWidget> page(context);
    QPointer<SnackBarHost> snacks(SnackBarHost::of(context));
    if (snacks) snacks->show(QObject::tr("Checking for updates…"), kUpdateCheckingMs);
    const UpdateCheck check = co_await AppUpdateService::checkNow();
    // The progress snack is hidden whenever its host is still alive, even when the page is gone.
    if (snacks) snacks->hideCurrent();
    if (!page || !snacks) co_return;
    switch (check.outcome) {
    case UpdateCheckOutcome::failed:
        snacks->show(QObject::tr("Couldn't check for updates. Connect to the internet and try again."), 4000);
        break;
    case UpdateCheckOutcome::upToDate:
        snacks->show(check.installedVersion
                         ? QObject::tr("Korvani Learn is up to date (version %1).").arg(*check.installedVersion)
                         : QObject::tr("Korvani Learn is up to date."));
        break;
    case UpdateCheckOutcome::updateAvailable:
        // page is known to be alive here, because of the check above.
        co_await markPromptedAndShowDialog(page, *check.update);
        break;
    }
}

QCoro::Task<> downloadAppUpdate(AvailableUpdate update)
{
    if (!update.downloadUrl) co_return;
    // Strict parsing makes a malformed address invalid, so the check below drops it.
    const QUrl url(*update.downloadUrl, QUrl::StrictMode);
    // Only the installer's https address goes to the browser, whatever else a reply might carry.
    if (!url.isValid() || url.scheme().compare(u"https", Qt::CaseInsensitive) != 0) co_return;
    openExternalUrl(url);
}

UpdateBadge::UpdateBadge(QWidget *child, QWidget *parent)
    : QWidget(parent)
    , m_child(child)
{
    // The wrapper takes the child over; place() sets the child's geometry, since no layout is
    // used.
    child->setParent(this);
    m_badge = new QLabel(QStringLiteral("1"), this);
    m_badge->setObjectName(QStringLiteral("updateBadge"));
    m_badge->setAlignment(Qt::AlignCenter);
    m_badge->setFixedSize(kUpdateBadgeSide, kUpdateBadgeSide);
    // Clicks pass through the badge to the child underneath.
    m_badge->setAttribute(Qt::WA_TransparentForMouseEvents);
    const ColorScheme &scheme = viewScheme();
    // The circle comes from a radius of half the side; its colours are the view scheme's error and
    // onError colours.
    styleFromLook(m_badge, [] { return QStringLiteral("QLabel#updateBadge { background: %1; color: %2; border-radius: %3px; font-size: 10px;"
                                          " font-weight: 700; }")
                               .arg(viewScheme().error.name(), viewScheme().onError.name())
                               .arg(kUpdateBadgeSide / 2); });
    connect(&AppUpdateService::available(), &AvailableUpdateNotifier::changed, this, &UpdateBadge::follow);
    // The size is fixed to the child's hint plus 8 pixels each way. A 40×40 child makes a 48×48
    // widget, with the child at (0, 8) and the badge at (32, 0).
    setFixedSize(sizeHint());
    place();
    // Run once here, so the badge matches the service before any change arrives.
    follow();
}

bool UpdateBadge::isBadgeShown() const { return !m_badge->isHidden(); }

QSize UpdateBadge::sizeHint() const { return m_child->sizeHint() + QSize(kUpdateBadgeSide / 2, kUpdateBadgeSide / 2); }

void UpdateBadge::resizeEvent(QResizeEvent *)
{
    place();
}

void UpdateBadge::place()
{
    // The child sits low and left; the badge overlaps its top-right corner.
    const QSize child = m_child->sizeHint();
    m_child->setGeometry(0, height() - child.height(), child.width(), child.height());
    // max(0, …) keeps the badge inside the widget when the child is smaller than the badge.
    m_badge->move(std::max(0, child.width() - kUpdateBadgeSide / 2), std::max(0, height() - child.height() - kUpdateBadgeSide / 2));
    // Raised so the badge stays drawn above the child.
    m_badge->raise();
}

void UpdateBadge::follow()
{
    // The badge shows exactly while the notifier holds an update.
    m_badge->setVisible(AppUpdateService::available().value().has_value());
}
