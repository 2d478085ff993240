#pragma once
// "Reminders": whether and when to be reminded to study. Nothing is stored until "Save reminders"; leaving
// with Back discards the changes. On this platform the reminders are kept but never shown.

#include <QCoroTask>
#include <QIcon>
#include <QStringList>
#include <QWidget>

class QPushButton;
class ProgressSpinner;
class SettingsTile;

class NotificationSettingsScreen : public QWidget {
    Q_OBJECT
public:
    explicit NotificationSettingsScreen(QWidget *parent = nullptr);

    QStringList chosenSlots() const { return m_chosen; }
    bool isSaving() const { return m_saving; }
    QPushButton *saveButton() const { return m_save; }
    QCoro::Task<> save();

private:
    void redraw();

    bool m_enabled;
    bool m_weekends;
    QStringList m_chosen;
    bool m_saving = false;
    SettingsTile *m_daily = nullptr;
    QList<SettingsTile *> m_slots;
    SettingsTile *m_weekendsTile = nullptr;
    QPushButton *m_save = nullptr;
    QIcon m_saveIcon;
    ProgressSpinner *m_spinner = nullptr;
};
