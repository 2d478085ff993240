#pragma once
// The top of the subject hub: a greeting by name, the student's level with its progress, and the
// streak chip, on the brand gradient.

#include <QWidget>

class QLabel;
class QPainter;
class QProgressBar;
class StreakChip;

class GreetingCard : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxContentWidth = 1120;
    static constexpr int kTopInset = 64;

    GreetingCard(const QString &studentName, qint64 totalXp, QWidget *parent = nullptr);

    // The hub's new total; the level line, bar and streak chip are read again.
    void setTotalXp(qint64 totalXp);
    QString greeting() const { return m_greeting; }
    QString levelText() const;
    QString xpText() const;
    double levelProgress() const;
    StreakChip *streakChip() const { return m_chip; }
    // The brand gradient of a card that lies at `card` in the painter's coordinates: the pinned title bar
    // paints the part behind it, so that the greeting scrolls under the bar instead of through its title.
    static void paintBackground(QPainter &painter, const QRectF &card);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void elideName();

    QString m_greeting;
    QLabel *m_name = nullptr;
    QLabel *m_level = nullptr;
    QLabel *m_xp = nullptr;
    QProgressBar *m_bar = nullptr;
    StreakChip *m_chip = nullptr;
};
