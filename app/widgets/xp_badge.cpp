/*
 * Draws an orange pill with a lightning bolt and "Lvl N · X XP" for one subject's XP notifier.
 * Every total that reaches showTotal refreshes the tooltip and size, then replays a pop: the
 * drawing scale eases from 1.35 back to 1 with an OutBack overshoot. sizeHint reserves room for
 * the largest scale, and paintEvent scales the whole drawing about the widget's centre.
 */
#include "widgets/xp_badge.h"
#include "theme/palette.h"

#include "services/xp_service.h"
#include "ui/reduced_motion.h"

#include <QPainter>
#include <QEvent>
#include <QPainterPath>
#include <QVariantAnimation>

#include <cmath>

namespace {
constexpr QRgb kOrange = palette::kBrightOrange;
constexpr int kPopMs = 320;
constexpr double kPopFrom = 1.35;
constexpr int kBadgeIconSize = 14;
constexpr int kBadgePadding = 10;
constexpr int kGap = 4;

// A closed six-point bolt, each point given as a fraction of the box so it fits any icon size.
QPainterPath lightningBolt(const QRectF &box)
{
    const auto at = [&box](double x, double y) { return QPointF(box.left() + x * box.width(), box.top() + y * box.height()); };
    QPainterPath path(at(0.60, 0.0));
    path.lineTo(at(0.10, 0.58));
    path.lineTo(at(0.46, 0.58));
    path.lineTo(at(0.36, 1.0));
    path.lineTo(at(0.90, 0.40));
    path.lineTo(at(0.54, 0.40));
    path.closeSubpath();
    return path;
}
} // namespace

XpBadge::XpBadge(const QString &subjectLabel, QWidget *parent)
    : QWidget(parent), m_notifier(XpService::notifierFor(subjectLabel)), m_pop(new QVariantAnimation(this))
{
    QFont f = font();
    f.setBold(true);
    setFont(f);
    m_pop->setDuration(kPopMs);
    m_pop->setStartValue(kPopFrom);
    m_pop->setEndValue(1.0);
    m_pop->setEasingCurve(QEasingCurve::OutBack);
    // Each animation frame stores the new scale and repaints.
    connect(m_pop, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_scale = v.toDouble();
        update();
    });
    connect(m_notifier, &XpNotifier::changed, this, &XpBadge::showTotal);
    showTotal(m_notifier->value());
}

void XpBadge::showTotal(qint64 total)
{
    m_total = total;
    const XpLevelInfo info = XpLevels::infoFor(total);
    // The tooltip gives the rank, the XP earned into the current level over that level's span, and
    // the number of the next level.
    setToolTip(QStringLiteral("%1 · %2/%3 XP to level %4").arg(info.rank).arg(info.xpIntoLevel).arg(info.levelSpan).arg(info.level + 1));
    // The text's width changes with the number of digits, so the layout is asked for a new size.
    updateGeometry();
    // Every new total starts the pop afresh, the first one included.
    m_pop->stop();
    if (ReducedMotion::animationsDisabled()) {
        m_scale = 1.0;
    } else {
        m_scale = kPopFrom;
        m_pop->start();
    }
    update();
}

QString XpBadge::text() const
{
    return QStringLiteral("Lvl %1 · %2 XP").arg(XpLevels::levelForXp(m_total)).arg(m_total);
}

QSize XpBadge::pillSize() const
{
    const QFontMetrics fm(font());
    // Width is the padding on both sides, the icon, the gap and the text: with an 80-pixel text,
    // 20 + 14 + 4 + 80 = 118. Height is the taller of the font and the icon, plus 10.
    return {kBadgePadding * 2 + kBadgeIconSize + kGap + fm.horizontalAdvance(text()), std::max(fm.height(), kBadgeIconSize) + 10};
}

QSize XpBadge::sizeHint() const
{
    // Room for the whole pop: a child widget cannot draw past its own edges.
    const QSize pill = pillSize();
    // A 118×28 pill asks for 160×38, the pill at 1.35 rounded up.
    return {int(std::ceil(pill.width() * kPopFrom)), int(std::ceil(pill.height() * kPopFrom))};
}

void XpBadge::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Style sheets set the font when the badge is polished inside its bar: the layout must hear of it.
    if (event->type() == QEvent::FontChange) updateGeometry();
}

void XpBadge::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect());
    p.translate(box.center());
    // Scaling about the centre makes the pill grow and shrink in place.
    p.scale(m_scale, m_scale);
    p.translate(-box.center());

    // The pill is capped at the widget's size when the layout gives less than the hint.
    const QSize hint = pillSize().boundedTo(size());
    const QRectF pill(box.center().x() - hint.width() / 2.0, box.center().y() - hint.height() / 2.0, hint.width(), hint.height());
    p.setPen(Qt::NoPen);
    p.setBrush(palette::colour(kOrange));
    p.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);

    p.setBrush(Qt::white);
    const QRectF icon(pill.left() + kBadgePadding, pill.center().y() - kBadgeIconSize / 2.0, kBadgeIconSize, kBadgeIconSize);
    p.drawPath(lightningBolt(icon));
    p.setPen(Qt::white);
    // The text fills the room from just after the icon and gap to the right padding, left-aligned
    // and vertically centred.
    const QRectF label(icon.right() + kGap, pill.top(), pill.right() - kBadgePadding - icon.right() - kGap, pill.height());
    p.drawText(label, Qt::AlignVCenter | Qt::AlignLeft, text());
}
