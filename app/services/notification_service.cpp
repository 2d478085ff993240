/*
 * Keeps the learner's reminder settings in the store and reads them back with defaults: each
 * getter falls back when the stored value is missing or of the wrong type. The slot table is
 * fixed. Init, permission and rescheduling do nothing here, so saveSettings only writes the three
 * keys and then awaits a reschedule that returns at once.
 */
#include "services/notification_service.h"

#include "helpers/student_identity.h"
#include "models/json_fields.h"
#include "store/store.h"

namespace {

QString reminderKey(const char *name) { return QString::fromLatin1(name); }

// A stored value that is not a bool, including no value at all, gives the fallback rather than a
// converted one.
bool storedReminderFlag(const char *name, bool fallback)
{
    const Value v = Store::get(reminderKey(name));
    return v.isBool() ? v.toBool() : fallback;
}

// More than the slots there are: a stored list longer than this is not ours to trust.
constexpr qsizetype kMaxStoredSlotKeys = 32;

} // namespace

const QList<ReminderSlot> &NotificationService::reminderSlots()
{
    static const QList<ReminderSlot> table = {
        {QStringLiteral("morning"), 5, 0, QStringLiteral("Morning · 5:00 AM"), 1010, QStringLiteral("Good morning ☀️"),
         QStringLiteral("Start your day with one quick lesson.")},
        {QStringLiteral("afternoon"), 17, 0, QStringLiteral("Afternoon · 5:00 PM"), 1020, QStringLiteral("Keep your streak alive 🔥"),
         QStringLiteral("Do one lesson today — a little every day adds up!")},
        {QStringLiteral("evening"), 19, 0, QStringLiteral("Evening · 7:00 PM"), 1030, QStringLiteral("A few minutes to learn 📚"),
         QStringLiteral("Wind down with a short lesson before bed.")},
    };
    return table;
}

QCoro::Task<> NotificationService::init() { co_return; }
QCoro::Task<> NotificationService::requestPermission() { co_return; }
// This platform has no scheduled local notifications: nothing is scheduled, cancelled or shown.
QCoro::Task<> NotificationService::reschedule() { co_return; }

QCoro::Task<bool> NotificationService::saveSettings(bool enabled, QStringList slotKeys, bool weekends)
{
    // Duplicates go before writing, and each key keeps its first place: [evening, morning,
    // evening] is stored as [evening, morning].
    slotKeys.removeDuplicates();
    // The three writes run in this order and stop at the first failure, so a key written earlier
    // may already hold its new value when false comes back.
    if (!Store::put(reminderKey(StoreKeys::kRemindersEnabled), enabled)) co_return false;
    if (!Store::put(reminderKey(StoreKeys::kReminderSlotKeys), Value(slotKeys))) co_return false;
    if (!Store::put(reminderKey(StoreKeys::kRemindersWeekends), weekends)) co_return false;
    co_await reschedule();
    co_return true;
}

bool NotificationService::enabled() { return storedReminderFlag(StoreKeys::kRemindersEnabled, true); }

QStringList NotificationService::enabledSlotKeys()
{
    const Value stored = Store::get(reminderKey(StoreKeys::kReminderSlotKeys));
    // Nothing stored, or something other than a list, means the default choice of afternoon and
    // evening.
    if (!stored.isList()) return {QStringLiteral("afternoon"), QStringLiteral("evening")};
    QStringList keys;
    for (const Value &item : stored.toList()) {
        // At most kMaxStoredSlotKeys distinct keys are kept. Items of any type are turned into
        // text and are not checked against the slot table.
        if (keys.size() >= kMaxStoredSlotKeys) break;
        const QString text = fields::textForm(item);
        if (!keys.contains(text)) keys.append(text);
    }
    return keys;
}

bool NotificationService::remindOnWeekends() { return storedReminderFlag(StoreKeys::kRemindersWeekends, true); }
