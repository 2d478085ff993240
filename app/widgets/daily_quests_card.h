#pragma once
// The subject hub's card of today's goals for one student; a tap opens a sheet with the three goals.

#include "services/daily_quest_service.h"

#include <QFrame>
#include <QPointer>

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

private:
    void rebuild();
    void openSheet();

    QString m_student;
    QPointer<QuestNotifier> m_notifier;
    QLabel *m_icon = nullptr;
    QLabel *m_heading = nullptr;
    QLabel *m_line = nullptr;
    QProgressBar *m_bar = nullptr;
};
