/*
 * Provides the building blocks for cards: a colour darkening helper, an icon loader, a rounded
 * Surface, a FilledShape and a ProgressLine. Each widget stores its colours either as fixed values
 * or as LookColour functions that are read at paint time, and registers with followLook to repaint
 * when the look changes, so those functions pick up the new colours. Surface keeps both kinds of
 * fill: a LookColour, once set, wins over the fixed colours until a fixed setter clears it again.
 * Surface handles taps on mouse release alone.
 */
#include "widgets/card_kit.h"

#include "theme/current_look.h"
#include "ui/tinted_icon.h"
#include "widgets/bouncy_tap.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QIcon>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace cardkit {

QColor towardsBlack(const QColor &colour, double amount)
{
    // Each channel is scaled by 1 − amount and alpha is kept: (200, 100, 50) at 0.25 becomes (150,
    // 75, 38), since 37.5 rounds up.
    const double k = 1.0 - amount;
    return QColor(int(std::lround(colour.red() * k)), int(std::lround(colour.green() * k)), int(std::lround(colour.blue() * k)),
                  colour.alpha());
}

QPixmap icon(const QString &name, int size, const QColor &colour)
{
    // The name is looked up as an SVG in the icons folder of the resource tree, then rendered at
    // the given size and tinted.
    return tintedIcon(QIcon(QStringLiteral(":/icons/%1.svg").arg(name)), size, colour);
}

// --- Surface

Surface::Surface(QWidget *parent)
    : QWidget(parent)
{
    followLook(this, [this] { update(); });
}

void Surface::setShadow(const QColor &colour)
{
    // Every call makes a new effect; installing it makes QWidget delete whichever effect the
    // widget had before.
    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setColor(colour);
    shadow->setOffset(0, 4);
    shadow->setBlurRadius(10);
    setGraphicsEffect(shadow);
}

void Surface::setTapAction(std::function<void()> onTap)
{
    m_onTap = std::move(onTap);
    setCursor(m_onTap ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void Surface::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The path is inset by half the border width, because a stroke is centred on its path: with a
    // width of 2, the rect shrinks by 1 on each side and the border stays inside the widget.
    const double inset = m_borderWidth / 2.0;
    const QRectF r = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    QPainterPath path;
    path.addRoundedRect(r, m_radius, m_radius);
    // A gradient is drawn only for two different fixed colours; a look-following fill is always a
    // single colour.
    if (isGradient()) {
        QLinearGradient gradient(r.topLeft(), r.bottomRight());
        gradient.setColorAt(0, m_from);
        gradient.setColorAt(1, m_to);
        p.fillPath(path, gradient);
    } else {
        p.fillPath(path, fillFrom());
    }
    const QColor border = borderColour();
    // No border is stroked when the width is zero or less, or when the colour is fully
    // transparent, as it is by default.
    if (m_borderWidth > 0 && border.alpha() > 0) {
        p.setPen(QPen(border, m_borderWidth));
        p.drawPath(path);
    }
}

void Surface::setFill(QColor ColorScheme::*role)
{
    // The pointer to member is kept and applied to viewScheme() on every paint, so a look change
    // alters the fill without another call.
    setFill(LookColour([role] { return viewScheme().*role; }));
}

void Surface::setBorder(QColor ColorScheme::*role, double width)
{
    setBorder(LookColour([role] { return viewScheme().*role; }), width);
}

// A look function, when set, answers for both ends and for the border; the fixed colours count
// only after it has been cleared.
QColor Surface::fillFrom() const { return m_fillLook ? m_fillLook() : m_from; }
QColor Surface::fillTo() const { return m_fillLook ? m_fillLook() : m_to; }
QColor Surface::borderColour() const { return m_borderLook ? m_borderLook() : m_border; }

void Surface::mouseReleaseEvent(QMouseEvent *event)
{
    // The tap is judged on release alone: left button, and the pointer inside the box.
    if (m_onTap && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        const auto onTap = m_onTap;   // the tap may rebuild the path and delete this card
        onTap();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

// --- ProgressLine

ProgressLine::ProgressLine(double fraction, const QColor &colour, const QColor &track, int height, double radius, QWidget *parent)
    : ProgressLine(fraction, colour, LookColour([track] { return track; }), height, radius, parent)
{
}

ProgressLine::ProgressLine(double fraction, const QColor &colour, LookColour track, int height, double radius, QWidget *parent)
    : QWidget(parent), m_fraction(std::clamp(fraction, 0.0, 1.0)), m_colour(colour), m_track(std::move(track)), m_radius(radius)
{
    setFixedHeight(height);
    followLook(this, [this] { update(); });
}

void ProgressLine::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(m_track());
    p.drawRoundedRect(QRectF(rect()), m_radius, m_radius);
    // At zero, only the track is drawn; no rounded rect of zero width is attempted.
    if (m_fraction <= 0) return;
    p.setBrush(m_colour);
    // The filled part is the width times the fraction, drawn with the track's radius: 200 px at
    // 0.35 fills 70 px.
    p.drawRoundedRect(QRectF(0, 0, width() * m_fraction, height()), m_radius, m_radius);
}

// The fixed colour is wrapped in a function returning it, so both constructors share a single
// paint path.
FilledShape::FilledShape(const QColor &colour, double radius, QWidget *child, QWidget *parent)
    : FilledShape(LookColour([colour] { return colour; }), radius, child, parent)
{
}

FilledShape::FilledShape(LookColour colour, double radius, QWidget *child, QWidget *parent)
    : QWidget(parent), m_colour(std::move(colour)), m_radius(radius)
{
    followLook(this, [this] { update(); });
    // Without a child, no layout is created and the shape is only painted.
    if (!child) return;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child, 0, Qt::AlignCenter);
}

void FilledShape::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(m_colour());
    // A negative radius selects an ellipse filling the rect, which is a circle only when the
    // widget is square.
    if (m_radius < 0) p.drawEllipse(QRectF(rect()));
    else p.drawRoundedRect(QRectF(rect()), m_radius, m_radius);
}

} // namespace cardkit
