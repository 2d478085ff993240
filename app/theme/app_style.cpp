/*
 * AppStyle wraps the Fusion style and changes only scroll bars, passing every other control and
 * metric to the base style. subControlRect works out the thumb's length and position from the
 * bar's range and page step. drawComplexControl reuses that geometry to paint just a rounded
 * thumb, so the two must agree. The thumb colour is read from viewScheme() at each paint, so it
 * follows the current look.
 */
#include "theme/app_style.h"

#include "theme/color_scheme.h"
#include "theme/current_look.h"

#include <QPainter>
#include <QStyleFactory>
#include <QStyleOptionSlider>

AppStyle::AppStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
{
    setObjectName(QStringLiteral("appStyle"));
}

QColor AppStyle::scrollBarInk(bool held)
{
    // Pressed or hovered thumbs use onSurfaceVariant; otherwise outline.
    return held ? viewScheme().onSurfaceVariant : viewScheme().outline;
}

// Fixes the bar thickness and the thumb's shortest length; every other metric comes from Fusion.
int AppStyle::pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const
{
    switch (metric) {
    case PM_ScrollBarExtent: return kScrollBarExtent;
    case PM_ScrollBarSliderMin: return kSliderMinLength;
    default: return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

QRect AppStyle::subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl sub,
                               const QWidget *widget) const
{
    const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option);
    if (control != CC_ScrollBar || !bar) return QProxyStyle::subControlRect(control, option, sub, widget);
    const QRect track = bar->rect;
    const bool horizontal = bar->orientation == Qt::Horizontal;
    const int length = horizontal ? track.width() : track.height();
    // The range is computed in qint64 so that maximum - minimum cannot overflow int, for example
    // with INT_MAX and INT_MIN.
    const qint64 range = qint64(bar->maximum) - bar->minimum;
    int slider = length;
    if (range > 0) {
        // The thumb takes the page's share of the whole. For example, a length of 200, pageStep 50
        // and range 150 give 200*50/200 = 50. A track shorter than kSliderMinLength gets a thumb
        // as long as the track.
        slider = int(qint64(length) * bar->pageStep / std::max<qint64>(1, range + bar->pageStep));
        slider = std::clamp(slider, std::min(length, kSliderMinLength), length);
    }
    // The thumb moves within the free length, length - slider, and upsideDown reverses the
    // direction.
    const int start = sliderPositionFromValue(bar->minimum, bar->maximum, bar->sliderPosition, length - slider, bar->upsideDown);
    const auto span = [&](int from, int size) {
        return horizontal ? QRect(track.x() + from, track.y(), size, track.height())
                          : QRect(track.x(), track.y() + from, track.width(), size);
    };
    switch (sub) {
    case SC_ScrollBarAddLine:
    case SC_ScrollBarSubLine:
        // Empty arrow rectangles leave the whole track to the groove, pages and thumb.
        return {};   // no arrows
    case SC_ScrollBarGroove: return track;
    case SC_ScrollBarSlider: return span(start, slider);
    case SC_ScrollBarSubPage: return span(0, start);
    // The areas before and after the thumb are the page regions that respond to clicks.
    case SC_ScrollBarAddPage: return span(start + slider, length - start - slider);
    default: return QProxyStyle::subControlRect(control, option, sub, widget);
    }
}

void AppStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                                  const QWidget *widget) const
{
    const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option);
    if (control != CC_ScrollBar || !bar) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    // Nothing to scroll: the bar keeps its room but shows nothing.
    if (bar->maximum <= bar->minimum) return;
    // The thumb counts as held while pressed, or while the pointer is over the thumb itself rather
    // than the track.
    const bool active = (bar->state & State_Sunken) || ((bar->state & State_MouseOver) && bar->activeSubControls == SC_ScrollBarSlider);
    const QColor ink = scrollBarInk(active);
    // A 2px inset on each side turns a 10px bar into a 6px thumb, and a radius of half the narrow
    // side gives it fully rounded ends.
    const QRectF handle = QRectF(subControlRect(control, option, SC_ScrollBarSlider, widget)).adjusted(2, 2, -2, -2);
    const qreal radius = std::min(handle.width(), handle.height()) / 2;
    // save/restore keeps the antialiasing, pen and brush from leaking into the caller's painter.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(ink);
    painter->drawRoundedRect(handle, radius, radius);
    painter->restore();
}
