#pragma once
// A transparent overlay that pops a small reward card (an icon and a short text); clicks pass through.

#include "services/sound_service.h"

#include <QColor>
#include <QWidget>

#include <optional>

class QVariantAnimation;

enum class RewardIcon { checkCircle, medal, fire, headphones };

class RewardBurst : public QWidget {
    Q_OBJECT
public:
    explicit RewardBurst(QWidget *parent = nullptr);

    // Shows the card from the start of its pop; firing again restarts with the new content.
    void fire(const std::optional<QString> &text, RewardIcon icon = RewardIcon::checkCircle,
              const std::optional<QColor> &color = std::nullopt, AppSound sound = AppSound::reward);

    // 0 before the first fire, then the pop's progress to 1.
    double animationValue() const { return m_t; }
    // Whether anything is drawn now.
    bool isVisibleNow() const;
    std::optional<QString> currentText() const { return m_text; }
    QColor currentColor() const { return m_color; }
    RewardIcon currentIcon() const { return m_icon; }
    // Where the card sits for the current size and frame.
    QRectF cardRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVariantAnimation *m_animation;
    double m_t = 0;
    bool m_fired = false;
    RewardIcon m_icon = RewardIcon::checkCircle;
    QColor m_color;
    std::optional<QString> m_text;
};
