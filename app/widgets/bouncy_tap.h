#pragma once
// A tappable card: it shrinks a little while pressed, shows a pressed highlight of its own shape and ticks.
// Without an action it is inert. Dragging away before letting go cancels the tap.

#include <QWidget>
#include <functional>

class QVariantAnimation;
class TransformEffect;

class BouncyTap : public QWidget {
    Q_OBJECT
public:
    static constexpr double kPressedScale = 0.94;
    static constexpr int kScaleMs = 110;

    BouncyTap(QWidget *child, std::function<void()> onTap, double borderRadius = 0, QWidget *parent = nullptr);
    bool isPressed() const { return m_pressed; }
    // The scale the child is drawn at now, and the one it is heading for.
    double scale() const;
    double targetScale() const { return m_pressed ? kPressedScale : 1.0; }
    QVariantAnimation *scaleAnimation() const { return m_animation; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void setPressed(bool pressed);
    std::function<void()> m_onTap;
    QWidget *m_highlight = nullptr;
    TransformEffect *m_effect = nullptr;
    QVariantAnimation *m_animation = nullptr;
    QPoint m_pressPos;
    bool m_pressed = false;
};
