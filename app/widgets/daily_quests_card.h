#pragma once
// The subject hub's card of today's goals for one student; a tap opens a sheet with the three goals. It
// looks at the date again whenever it is shown and, while shown, when the day turns.

#include "services/daily_quest_service.h"

#include <QFrame>
#include <QPointer>
#include <QTimer>

class QLabel;
class QProgressBar;

class DailyQuestsCard : public QFrame {
    Q_OBJECT
public:
    explicit DailyQuestsCard(const QString &studentName, QWidget *parent = nullptr);

    QString heading() const;
    QString line() const;
    // Claimed quests out of all, 0..1.
    double progress() const;
    // The sheet content for a state, as the card shows it on a tap.
    static QWidget *makeSheet(const QuestState &state);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void rebuild();
    void openSheet();
    // Today's goals: a new day brings that day's (through the notifier), and the card follows.
    void checkDay();
    void follow(QuestNotifier *notifier);
    void armDayTimer();

    QString m_student;
    QPointer<QuestNotifier> m_notifier;
    QLabel *m_icon = nullptr;
    QLabel *m_heading = nullptr;
    QLabel *m_line = nullptr;
    QProgressBar *m_bar = nullptr;
    QTimer m_dayTimer;
};
