#pragma once
// A round icon in a soft disc with a ring of five dots, springing in once when it first appears.

#include <QIcon>
#include <QWidget>

class QVariantAnimation;

class LearningStateIllustration : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSide = 112;
    static constexpr int kDisc = 82;
    static constexpr int kIconSize = 44;
    static constexpr int kDotRing = 49;
    static constexpr int kEntranceMs = 750;

    LearningStateIllustration(const QIcon &icon, const QColor &colour, QWidget *parent = nullptr);
    QSize sizeHint() const override { return {kSide, kSide}; }
    // The entrance value t (elastic, may overshoot) and what is drawn from it.
    double entrance() const { return m_t; }
    double drawnOpacity() const;
    double drawnScale() const;
    QVariantAnimation *controller() const { return m_controller; }
    // Where dot i sits and how wide it is.
    static QPointF dotCentre(int i);
    static double dotDiameter(int i);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QIcon m_icon;
    QColor m_colour;
    QVariantAnimation *m_controller = nullptr;
    double m_t = 0;
};
