#pragma once
// The learner's study reminders: on or off, which daily times, and whether weekends count. The settings
// are kept here; this platform offers no scheduled notifications, so scheduling does nothing.

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

struct ReminderSlot {
    QString key;
    int hour = 0;
    int minute = 0;
    QString label;
    int notificationId = 0;
    QString title;
    QString body;
};

class NotificationService {
public:
    static const QList<ReminderSlot> &reminderSlots();

    static QCoro::Task<> init();
    static QCoro::Task<> requestPermission();
    static QCoro::Task<> reschedule();
    // The chosen slot keys in the order they were chosen; stored even when reminders are off. False when a
    // write failed (what was written before it stays).
    static QCoro::Task<bool> saveSettings(bool enabled, QStringList slotKeys, bool weekends);

    static bool enabled();
    static QStringList enabledSlotKeys();
    static bool remindOnWeekends();
};
