/*
 * Draws a short-lived reward card over its parent. fire stores the text, icon and colour, gives a
 * haptic tap and a sound, and restarts a QVariantAnimation that runs from 0 to 1 over
 * celebration::kRewardMs. Each animation step stores its value in m_t and repaints. paintEvent
 * asks celebration::rewardPopAt for the opacity, scale and rise at that point and draws a shadowed
 * white card holding the icon and the optional text. cardRect is worked out again on every paint
 * from the current font and widget size, and nothing is drawn before the first fire.
 */
#include "widgets/reward_burst.h"

#include "theme/current_look.h"
#include "theme/palette.h"
#include "ui/async.h"
#include "ui/haptics.h"
#include "widgets/celebration_motion.h"

#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace {
constexpr int kIconSize = 54;
constexpr int kRadius = 24;
constexpr int kPadding = 20;

// Returns an emoji for the glyph icons; checkCircle gets an empty string because paintIcon draws
// it with strokes.
QString glyphFor(RewardIcon icon)
{
    switch (icon) {
    case RewardIcon::medal: return QStringLiteral("🏅");
    case RewardIcon::fire: return QStringLiteral("🔥");
    case RewardIcon::headphones: return QStringLiteral("🎧");
    case RewardIcon::checkCircle: break;
    }
    return {};
}

// The check circle is a ring inset 4 pixels plus a tick through three points around the box
// centre; every other icon is a text glyph set at 8 pixels under the icon box size.
void paintIcon(QPainter &p, RewardIcon icon, const QRectF &box, const QColor &colour)
{
    if (icon == RewardIcon::checkCircle) {
        p.setPen(QPen(colour, 4));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(box.adjusted(4, 4, -4, -4));
        p.setPen(QPen(colour, 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const QPointF c = box.center();
        p.drawPolyline(QPolygonF{c + QPointF(-11, 0), c + QPointF(-3, 8), c + QPointF(12, -8)});
        return;
    }
    QFont f = p.font();
    f.setPixelSize(kIconSize - 8);
    p.setFont(f);
    p.setPen(colour);
    p.drawText(box, Qt::AlignCenter, glyphFor(icon));
}

QFont textFont(const QFont &base)
{
    QFont f = base;
    f.setWeight(QFont::Black);
    f.setPixelSize(22);
    return f;
}
} // namespace

RewardBurst::RewardBurst(QWidget *parent)
    : QWidget(parent), m_animation(new QVariantAnimation(this)), m_color(palette::colour(celebration::kRewardGreen))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    m_animation->setDuration(celebration::kRewardMs);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_t = v.toDouble();
        update();
    });
}

void RewardBurst::fire(const std::optional<QString> &text, RewardIcon icon, const std::optional<QColor> &color,
                       AppSound sound)
{
    m_text = text;
    m_icon = icon;
    m_color = color.value_or(palette::colour(celebration::kRewardGreen));
    m_fired = true;
    Haptics::mediumImpact();
    runWithoutWaiting(SoundService::play(sound));
    // Stopping the animation and resetting m_t before starting makes a second fire replay the pop
    // from 0 instead of carrying on with the one already running.
    m_animation->stop();
    m_t = 0;
    m_animation->start();
    update();
}

bool RewardBurst::isVisibleNow() const
{
    return m_fired && celebration::rewardPopAt(m_t).opacity > 0;
}

QRectF RewardBurst::cardRect() const
{
    const QFontMetricsF fm(textFont(font()));
    const double textWidth = m_text ? fm.horizontalAdvance(*m_text) : 0;
    // Example: 100-pixel text gives a card max(54, 100) + 2 × 20 = 140 wide and 54 + 40 + (line
    // height + 8) tall; with no text the card is 94 by 94.
    const double w = std::max<double>(kIconSize, textWidth) + 2 * kPadding;
    const double h = kIconSize + 2 * kPadding + (m_text ? fm.height() + 8 : 0);
    // Centred across, 55 % of the way from the centre to the top.
    const QPointF centre(width() / 2.0, height() / 2.0 * (1 - 0.55));
    return QRectF(centre.x() - w / 2, centre.y() - h / 2, w, h);
}

void RewardBurst::paintEvent(QPaintEvent *)
{
    if (!isVisibleNow()) return;
    const celebration::RewardPop pop = celebration::rewardPopAt(m_t);
    const QRectF card = cardRect();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(pop.opacity);
    // The three transforms scale the card about its own centre and lift it by rise times its
    // height, so it grows in place while it floats up.
    p.translate(card.center() - QPointF(0, pop.rise * card.height()));
    p.scale(pop.scale, pop.scale);
    p.translate(-card.center());

    // Soft shadow, then the white card.
    p.setPen(Qt::NoPen);
    // Four rounded rects, each 1 pixel larger and shifted 4 pixels down, overlap at alpha 10/255
    // each, so the shadow is darkest next to the card edge.
    for (int i = 4; i >= 1; --i) {
        p.setBrush(withAlpha(palette::colour(palette::kBlack), 10 / 255.0));
        p.drawRoundedRect(card.adjusted(-i, -i + 4, i, i + 4), kRadius + i, kRadius + i);
    }
    p.setBrush(Qt::white);
    p.drawRoundedRect(card, kRadius, kRadius);

    const QRectF iconBox(card.center().x() - kIconSize / 2.0, card.top() + kPadding, kIconSize, kIconSize);
    paintIcon(p, m_icon, iconBox, m_color);
    if (m_text) {
        p.setFont(textFont(font()));
        p.setPen(m_color);
        p.drawText(QRectF(card.left(), iconBox.bottom() + 8, card.width(), card.bottom() - kPadding - iconBox.bottom() - 8),
                   Qt::AlignCenter, *m_text);
    }
}
