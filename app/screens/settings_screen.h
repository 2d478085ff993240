#pragma once
// "Learning preferences": dark mode, the app's text size, sound effects, the narrator voice, narration
// off-screen, and the way to the study reminders. Every change is saved as it is made.

#include <QCoroTask>
#include <QList>
#include <QWidget>

#include <utility>

class QVBoxLayout;
class SettingsTile;
enum class NarratorVoice;

class SettingsScreen : public QWidget {
    Q_OBJECT
public:
    // Label and scale, in the order shown.
    static const QList<std::pair<QString, double>> &textSizes();
    // The first choice whose scale equals this one exactly; "Default" when none does.
    static QString textSizeFor(double scale);

    explicit SettingsScreen(QWidget *parent = nullptr);

    QCoro::Task<> setSoundEffects(bool on);
    void setVoice(NarratorVoice voice);

private:
    void build(QVBoxLayout *content);
    // Every control shows the setting it keeps, as it is now.
    void refresh();

    SettingsTile *m_dark = nullptr;
    QList<std::pair<SettingsTile *, double>> m_sizes;
    SettingsTile *m_sound = nullptr;
    SettingsTile *m_dovrel = nullptr;
    SettingsTile *m_mireb = nullptr;
    SettingsTile *m_continue = nullptr;
};
