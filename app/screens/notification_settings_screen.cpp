/*
 * Edits the reminder settings on local copies and stores them all at once. The constructor reads
 * the enabled flag, the weekend flag and the chosen slot keys from NotificationService, then
 * builds tiles whose clicks change only those copies. Every change goes through redraw(), which
 * sets every tile and the save button from that state. save() hands the three values to
 * saveSettings, reports the outcome in a snack and, on success, removes this page from its
 * navigator.
 */
#include "screens/notification_settings_screen.h"

#include "services/notification_service.h"
#include "theme/color_scheme.h"
#include "theme/current_look.h"
#include "theme/typography.h"
#include "ui/async.h"
#include "ui/buttons.h"
#include "ui/labels.h"
#include "ui/navigator.h"
#include "ui/progress_spinner.h"
#include "ui/snack_bar.h"
#include "ui/tinted_icon.h"
#include "widgets/settings_tiles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

NotificationSettingsScreen::NotificationSettingsScreen(QWidget *parent)
    : QWidget(parent)
    , m_enabled(NotificationService::enabled())
    , m_weekends(NotificationService::remindOnWeekends())
    , m_chosen(NotificationService::enabledSlotKeys())
{
    setObjectName(QStringLiteral("notificationSettingsScreen"));
    QVBoxLayout *column = settingsPage(this, tr("Reminders"));
    buildFollowingLook(this, column, [this](QVBoxLayout *content) {
        using Trailing = SettingsTile::Trailing;
        // Read once per build: the save icon's tint and the spinner's colour come from this
        // scheme, so they match the look current when the builder ran.
        const ColorScheme &scheme = viewScheme();
        QLabel *heading = plainLabel(tr("Daily study reminders"), this, TextStyle::TitleLarge);
        inkFromLook(heading, &ColorScheme::onSurface, QStringLiteral("font-weight: 800;"));
        content->addWidget(heading);
        content->addSpacing(6);
        QLabel *intro = plainLabel(tr("Gentle nudges to keep your streak going. Pick the times that suit you — a little every day adds up."), this, TextStyle::BodyMedium);
        inkFromLook(intro, &ColorScheme::onSurfaceVariant);
        content->addWidget(intro);
        content->addSpacing(16);

        m_daily = new SettingsTile(QStringLiteral(":/icons/bell.svg"), tr("Daily reminders"), QString(), Trailing::Switch);
        connect(m_daily, &QAbstractButton::clicked, this, [this] {
            m_enabled = !m_enabled;
            redraw();
        });
        content->addWidget(settingsSection(QString(), QString(), {m_daily}, false, this));
        content->addSpacing(16);

        // Cleared first so that another run of this builder does not leave tiles from an earlier
        // run in the list that redraw() walks.
        m_slots.clear();
        QList<QWidget *> rows;
        for (const ReminderSlot &slot : NotificationService::reminderSlots()) {
            auto *row = new SettingsTile(QString(), slot.label, QString(), Trailing::Check);
            // Each row carries its key, and redraw() reads it back to set the check, so a row
            // needs no index into reminderSlots().
            row->setProperty("slotKey", slot.key);
            connect(row, &QAbstractButton::clicked, this, [this, key = slot.key] {
                // A chosen key is removed, with every copy of it, and an unchosen one is appended,
                // so m_chosen lists keys in the order they were picked.
                if (m_chosen.contains(key)) m_chosen.removeAll(key);
                else m_chosen.append(key);
                redraw();
            });
            m_slots.append(row);
            rows.append(row);
        }
        content->addWidget(settingsSection(tr("Times"), QString(), rows, false, this));
        content->addSpacing(16);

        m_weekendsTile = new SettingsTile(QString(), tr("Remind me on weekends"), QString(), Trailing::Switch);
        connect(m_weekendsTile, &QAbstractButton::clicked, this, [this] {
            m_weekends = !m_weekends;
            redraw();
        });
        content->addWidget(settingsSection(QString(), QString(), {m_weekendsTile}, false, this));
        content->addSpacing(20);

        m_save = new FilledButton(tr("Save reminders"), this);
        m_save->setObjectName(QStringLiteral("saveReminders"));
        m_save->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // Kept in a member so that redraw() can put the icon back after the saving state has
        // cleared it.
        m_saveIcon = QIcon(tintedIcon(QIcon(QStringLiteral(":/icons/save.svg")), 20, scheme.onPrimary, devicePixelRatioF()));
        auto *inside = new QHBoxLayout(m_save);
        inside->setContentsMargins(16, 0, 0, 0);
        m_spinner = new ProgressSpinner(m_save);
        m_spinner->setLook(18, 2, scheme.onPrimary);
        m_spinner->hide();
        inside->addWidget(m_spinner, 0, Qt::AlignVCenter);
        inside->addStretch(1);
        connect(m_save, &QPushButton::clicked, this, [this] { runWithoutWaiting(save()); });
        content->addWidget(m_save);
        // This first redraw needs every tile and the button to exist, so it comes last in the
        // builder.
        redraw();
    });
    column->addStretch(1);
}

void NotificationSettingsScreen::redraw()
{
    m_daily->setValue(m_enabled);
    m_daily->setSubtitle(m_enabled ? tr("On") : tr("Off"));
    // While reminders are off, the slot rows and the weekend switch are disabled but keep their
    // values, so turning reminders back on restores the earlier choice.
    for (SettingsTile *row : std::as_const(m_slots)) {
        row->setValue(m_chosen.contains(row->property("slotKey").toString()));
        row->setEnabled(m_enabled);
    }
    m_weekendsTile->setValue(m_weekends);
    m_weekendsTile->setSubtitle(m_weekends ? tr("Saturday & Sunday too") : tr("Weekdays only"));
    m_weekendsTile->setEnabled(m_enabled);
    m_save->setText(m_saving ? tr("Saving…") : tr("Save reminders"));
    // The button is disabled while saving, and save() also returns at once on m_saving, so a
    // second click cannot start a second save.
    m_save->setEnabled(!m_saving);
    m_save->setIcon(m_saving ? QIcon() : m_saveIcon);
    m_spinner->setVisible(m_saving);
}

QCoro::Task<> NotificationSettingsScreen::save()
{
    if (m_saving) co_return;
    // The screen may be deleted while the save is awaited; the guarded pointer is checked right
    // after the await, before any member is touched.
    QPointer<NotificationSettingsScreen> self(this);
    m_saving = true;
    redraw();
    const bool saved = co_await NotificationService::saveSettings(m_enabled, m_chosen, m_weekends);
    if (!self) co_return;
    // Whatever happened, the button is usable again.
    m_saving = false;
    redraw();
    SnackBarHost *snacks = SnackBarHost::of(this);
    if (!saved) {
        if (snacks) snacks->show(tr("Couldn't save the reminder settings. Try again."), 4000);
        co_return;
    }
    if (snacks) snacks->show(tr("Reminder settings saved."), 4000);
    // Only a successful save leaves the page; after a failure the edits stay on screen so the
    // student can try again.
    if (Navigator *navigator = Navigator::of(this)) navigator->removeRouteOf(this);
}
