#pragma once
// The hub header's chip with the student's current daily streak. While the streak lives but today does
// not count yet, a tap offers a streak freeze: game points spent so that today counts as active.

#include <QCoroTask>
#include <QFrame>

class QLabel;

class StreakChip : public QFrame {
    Q_OBJECT
public:
    static constexpr int kFreezeCost = 15;

    explicit StreakChip(const QString &studentName, QWidget *parent = nullptr);

    // Reads the streak again; hidden while there is none.
    void refresh();
    bool offersFreeze() const { return m_offersFreeze; }
    QString countText() const;

    // The freeze offer for a streak and a points balance; its buttons close it with true (use) or false.
    static QWidget *makeFreezeSheet(qint64 currentStreak, qint64 balance);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QCoro::Task<> offerFreeze();

    QString m_student;
    qint64 m_current = 0;
    bool m_offersFreeze = false;
    QLabel *m_icon = nullptr;
    QLabel *m_count = nullptr;
};
