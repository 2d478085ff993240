#pragma once
// The student's picture wherever one is shown: their initials in a disc inside an amber ring that turns
// once, slowly, when the avatar first appears.

#include <QColor>
#include <QWidget>
#include <optional>

class QVariantAnimation;

// The avatar's letters: the first characters of the first and the last word, upper-cased; "S" for none.
QString studentInitials(const QString &name);

class StudentInitialsAvatar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTurnMs = 8000;
    static constexpr double kRingWidth = 2.5;

    StudentInitialsAvatar(const QString &name, double radius, std::optional<QColor> background = std::nullopt,
                          std::optional<QColor> foreground = std::nullopt, QWidget *parent = nullptr);

    QString initials() const { return m_initials; }
    double radius() const { return m_radius; }
    // The ring's turn, 0 to 1.
    double turn() const { return m_turn; }
    QVariantAnimation *ringController() const { return m_ring; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void followMotionSetting();

    QString m_initials;
    double m_radius;
    std::optional<QColor> m_background, m_foreground;
    QVariantAnimation *m_ring = nullptr;
    double m_turn = 0;
    bool m_started = false;
};
