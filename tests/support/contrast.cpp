#include "support/contrast.h"

#include "support/widget_finders.h"
#include "ui/labels.h"
#include "widgets/narrated_text.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QTextBlock>
#include <QTextDocument>
#include <QWidget>
#include <cmath>

double luminance(QColor c)
{
    auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

double contrast(QColor a, QColor b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

double strongestContrast(const QImage &image, const QRect &area, QColor background)
{
    double best = 1;
    const QRect inside = area & image.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x) best = std::max(best, contrast(image.pixelColor(x, y), background));
    return best;
}

QColor dominantColour(const QImage &image, const QRect &area, std::optional<QColor> apartFrom)
{
    // Colours are counted in coarse steps, so a gradient behind a text still has a most common colour.
    struct Bucket {
        int count = 0;
        double r = 0, g = 0, b = 0;
    };
    QHash<QRgb, Bucket> buckets;
    const QRect inside = area & image.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (apartFrom && contrast(pixel, *apartFrom) < 1.1) continue;
            Bucket &bucket = buckets[image.pixel(x, y) & 0x00F8F8F8u];
            ++bucket.count;
            bucket.r += pixel.redF();
            bucket.g += pixel.greenF();
            bucket.b += pixel.blueF();
        }
    if (buckets.isEmpty()) return apartFrom ? dominantColour(image, area) : QColor(Qt::black);
    const Bucket *most = nullptr;
    for (const Bucket &bucket : std::as_const(buckets))
        if (!most || bucket.count > most->count) most = &bucket;
    return QColor::fromRgbF(most->r / most->count, most->g / most->count, most->b / most->count);
}

namespace {

QString describe(const QWidget *widget)
{
    QString where = QString::fromLatin1(widget->metaObject()->className());
    if (!widget->objectName().isEmpty()) where += u'#' + widget->objectName();
    for (const QWidget *up = widget->parentWidget(); up; up = up->parentWidget())
        if (!up->objectName().isEmpty() && !up->objectName().startsWith(u"qt_")) {
            where += QStringLiteral(" in ") + up->objectName();
            break;
        }
    return where;
}

// Where the widget shows inside the window, clipped by what holds it.
QRect shownRect(const QWidget *widget)
{
    const QRect visible = widget->visibleRegion().boundingRect();
    return visible.translated(widget->mapTo(widget->window(), QPoint()));
}

// Something else lies on top of the widget's middle (a bar over a scrolled page): what shows there is not it.
bool isCovered(const QWidget *widget, const QRect &area)
{
    const QWidget *hit = widget->window()->childAt(area.center());
    return hit && hit != widget && !widget->isAncestorOf(hit) && !hit->isAncestorOf(widget);
}

// A translucent ink as it lands on what is behind it.
QColor over(const QColor &ink, const QColor &behind)
{
    const double a = ink.alphaF();
    return QColor::fromRgbF(ink.redF() * a + behind.redF() * (1 - a), ink.greenF() * a + behind.greenF() * (1 - a),
                            ink.blueF() * a + behind.blueF() * (1 - a));
}

// Emoji drawn in their own colours: pictographs from U+1F000 on, or anything asking for emoji presentation.
bool isColourEmoji(const QString &text)
{
    const QList<uint> points = text.trimmed().toUcs4();
    return !points.isEmpty() && std::any_of(points.cbegin(), points.cend(), [](uint c) { return c >= 0x1F000 || c == 0xFE0F; });
}

bool isRichLabel(const QLabel *label)
{
    return label->textFormat() == Qt::RichText || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
}

// What a text widget shows and the ink it is drawn with; no text when it shows none.
struct ShownText {
    QString text;
    std::optional<QColor> ink;   // none: measure the painted pixels (rich text paints its own colours)
};

ShownText textShownBy(const QWidget *widget)
{
    const QPalette &palette = widget->palette();
    if (auto *label = qobject_cast<const QLabel *>(widget)) {
        if (label->text().isEmpty()) return {};
        if (isRichLabel(label)) {
            QTextDocument document;
            document.setHtml(label->text());
            return {document.toPlainText(), std::nullopt};
        }
        return {label->text(), palette.color(label->foregroundRole())};
    }
    if (auto *button = qobject_cast<const QAbstractButton *>(widget)) {
        if (button->text().trimmed().isEmpty()) return {};
        return {button->text(), palette.color(QPalette::ButtonText)};
    }
    if (auto *field = qobject_cast<const QLineEdit *>(widget)) {
        if (!field->text().isEmpty()) return {field->text(), palette.color(QPalette::Text)};
        if (!field->placeholderText().isEmpty()) return {field->placeholderText(), palette.color(QPalette::PlaceholderText)};
    }
    return {};
}

// The widget shows the very colour the design gives its ink (white on a bright green): kept whatever it reads
// at, and pinned by a test of its own.
bool showsGivenInk(const QWidget *widget, const std::optional<QColor> &ink)
{
    const QVariant given = widget->property(kGivenInk);
    if (!ink || !given.isValid()) return false;
    const QColor colour = given.value<QColor>();
    return colour.rgb() == ink->rgb() && std::abs(colour.alpha() - ink->alpha()) <= 2;
}

QList<ContrastFinding> faintRuns(const ReadAlongTextView *view, const QColor &behind)
{
    QList<ContrastFinding> found;
    for (QTextBlock block = view->document()->begin(); block.isValid(); block = block.next())
        for (auto run = block.begin(); !run.atEnd(); ++run) {
            const QTextFragment fragment = run.fragment();
            if (fragment.text().trimmed().isEmpty()) continue;
            const QTextCharFormat format = fragment.charFormat();
            const QColor fill = format.background().style() == Qt::NoBrush ? behind : format.background().color();
            const QColor ink = over(format.foreground().style() == Qt::NoBrush ? view->palette().color(QPalette::Text) : format.foreground().color(), fill);
            const double ratio = contrast(ink, fill);
            if (ratio < 4.5) found.append({describe(view), fragment.text(), ink, fill, ratio, 4.5});
        }
    return found;
}

} // namespace

std::pair<QRect, QRect> sliderParts(const QSlider *slider)
{
    QStyleOptionSlider option;
    option.initFrom(slider);
    option.orientation = slider->orientation();
    option.minimum = slider->minimum();
    option.maximum = slider->maximum();
    option.sliderPosition = slider->sliderPosition();
    option.sliderValue = slider->value();
    option.tickPosition = slider->tickPosition();
    option.tickInterval = slider->tickInterval();
    option.subControls = QStyle::SC_SliderGroove | QStyle::SC_SliderHandle;
    const QRect knob = slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider);
    const QRect groove = slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, slider);
    // The part of the track past the knob: what is left to choose.
    const QRect track(knob.right() + 2, groove.top(), std::max(0, groove.right() - knob.right() - 2), groove.height());
    return {knob, track};
}

QList<ContrastFinding> faintTexts(QWidget *window, const QImage &shot)
{
    QList<ContrastFinding> found;
    for (QWidget *widget : window->findChildren<QWidget *>()) {
        if (!widget->isVisible() || !widget->isEnabled()) continue;
        const QRect area = shownRect(widget);
        if (area.width() < 2 || area.height() < 2 || isCovered(widget, area)) continue;
        if (auto *slider = qobject_cast<QSlider *>(widget)) {
            const QColor behind = dominantColour(shot, area);
            const QPoint origin = widget->mapTo(widget->window(), QPoint());
            const auto [knob, track] = sliderParts(slider);
            for (const auto &[part, rect] : {std::pair{"slider knob", knob}, std::pair{"slider track", track}}) {
                const double ratio = strongestContrast(shot, rect.translated(origin), behind);
                if (ratio < 3.0) found.append({describe(widget), QString::fromLatin1(part), {}, behind, ratio, 3.0});
            }
            continue;
        }
        // A view that paints its own text (a lesson's read-along paragraphs): each run of it in its own ink, on
        // its own highlight or else on what the view paints behind its text.
        if (auto *view = qobject_cast<ReadAlongTextView *>(widget)) {
            const int inset = view->warmBackground() ? 12 : 0;   // inside the warm box's rounded corners
            found.append(faintRuns(view, dominantColour(shot, area.adjusted(inset, inset, -inset, -inset))));
            continue;
        }
        const ShownText text = textShownBy(widget);
        if (text.text.trimmed().isEmpty() || showsGivenInk(widget, text.ink)) continue;
        // A symbol standing for an icon (a flag, an arrow, an emoji) is a graphic: 3:1, as painted.
        const bool symbol = std::none_of(text.text.cbegin(), text.text.cend(), [](QChar c) { return c.isLetterOrNumber(); });
        // A colour emoji alone paints its own picture whatever the ink: there is no ink of the app to measure.
        if (symbol && isColourEmoji(text.text)) continue;
        if (symbol || !text.ink) {
            // Measured by its pixels, it must mostly show: a sliver at a scrolled edge may hold none of its ink.
            if (area.height() * 2 < widget->height()) continue;
            const QColor behind = dominantColour(shot, area);
            const double ratio = strongestContrast(shot, area, behind);
            const double needed = symbol ? 3.0 : 4.5;
            if (ratio < needed) found.append({describe(widget), text.text, {}, behind, ratio, needed});
            continue;
        }
        const QColor behind = dominantColour(shot, area, *text.ink);
        const QColor ink = over(*text.ink, behind);
        const double ratio = contrast(ink, behind);
        if (ratio < 4.5) found.append({describe(widget), text.text, ink, behind, ratio, 4.5});
    }
    return found;
}

namespace {

// The colour of an icon's most opaque pixel: its own colour, free of smoothed edges. None for an icon of
// several colours (a picture, a logo), which has no one colour to measure.
std::optional<QColor> iconColour(const QAbstractButton *button)
{
    const QIcon::Mode mode = button->isEnabled() ? QIcon::Normal : QIcon::Disabled;
    const QImage image = button->icon().pixmap(button->iconSize(), mode, button->isChecked() ? QIcon::On : QIcon::Off)
                             .toImage().convertToFormat(QImage::Format_ARGB32);
    std::optional<QColor> best;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.alpha() < 250) continue;
            if (best && contrast(*best, pixel) > 1.5) return std::nullopt;
            if (!best) best = pixel;
        }
    return best;
}

} // namespace

QList<ContrastFinding> faintMarks(QWidget *window, const QImage &shot)
{
    QList<ContrastFinding> found;
    for (QAbstractButton *button : window->findChildren<QAbstractButton *>()) {
        if (!button->isVisible() || !button->isEnabled()) continue;
        const QRect area = shownRect(button);
        if (area.width() < 2 || area.height() < 2 || isCovered(button, area)) continue;
        if (!button->icon().isNull()) {
            const std::optional<QColor> ink = iconColour(button);
            const QColor behind = dominantColour(shot, area, ink);
            const double ratio = ink ? contrast(*ink, behind) : 3.0;
            if (ratio < 3.0) found.append({describe(button), QStringLiteral("icon"), *ink, behind, ratio, 3.0});
        }
        // An answer's ring, chosen or not: where the rings cannot be seen, neither can which one is chosen.
        if (auto *radio = qobject_cast<QRadioButton *>(button)) {
            // The indicator stands at the row's left, beside its first line.
            const int side = radio->style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, radio);
            const QRect indicator(area.topLeft(), QSize(side + 2, std::min(area.height(), radio->fontMetrics().height() + 8)));
            const QColor behind = dominantColour(shot, area);
            const double ratio = strongestContrast(shot, indicator, behind);
            if (ratio < 3.0) found.append({describe(radio), QStringLiteral("answer's ring"), {}, behind, ratio, 3.0});
        }
    }
    return found;
}

namespace {

// A part of the widget lies outside something that holds it and does not scroll.
bool cutByHolder(const QWidget *widget)
{
    QRect rect = widget->rect();
    for (const QWidget *w = widget; w->parentWidget() && !w->isWindow(); w = w->parentWidget()) {
        const QWidget *holder = w->parentWidget();
        rect.translate(w->pos());
        if (qobject_cast<const QAbstractScrollArea *>(holder->parentWidget()) && holder->objectName() == u"qt_scrollarea_viewport")
            return false;   // scrolled content: the user can bring it into view
        if (!holder->rect().contains(rect)) return true;
    }
    return false;
}

} // namespace

QStringList clippedTexts(QWidget *window)
{
    QStringList clipped = cutOffLabels(window);
    for (QWidget *widget : window->findChildren<QWidget *>()) {
        // Not on screen at all (a carousel's other pages): nothing of it shows to be cut.
        if (!widget->isVisible() || widget->visibleRegion().isEmpty()) continue;
        const ShownText text = textShownBy(widget);
        if (text.text.trimmed().isEmpty() || qobject_cast<QLineEdit *>(widget)) continue;
        const QFontMetrics metrics = widget->fontMetrics();
        bool cut = cutByHolder(widget);
        if (auto *label = qobject_cast<QLabel *>(widget); label && !label->wordWrap()) {
            const QSize needed = label->sizeHint();
            cut |= label->width() < needed.width() - 1 || label->height() < metrics.height() - 1;
        } else if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
            cut |= button->width() < metrics.horizontalAdvance(shownText(button)) || button->height() < metrics.height();
        }
        if (cut && !clipped.contains(text.text)) clipped << QStringLiteral("%1: %2").arg(describe(widget), text.text);
    }
    return clipped;
}

QStringList scrollBarsOutOfTheLook(QWidget *window)
{
    QStringList found;
    for (QScrollBar *bar : window->findChildren<QScrollBar *>()) {
        if (!bar->isVisible()) continue;
        QStyleOptionSlider option;
        option.initFrom(bar);
        option.orientation = bar->orientation();
        option.minimum = bar->minimum();
        option.maximum = bar->maximum();
        option.pageStep = bar->pageStep();
        option.sliderPosition = bar->sliderPosition();
        // The app's style draws no arrows; a style sheet's drawing of the bar has them.
        for (const QStyle::SubControl arrow : {QStyle::SC_ScrollBarAddLine, QStyle::SC_ScrollBarSubLine})
            if (!bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, arrow, bar).isEmpty()) {
                const QWidget *area = bar->parentWidget() ? bar->parentWidget()->parentWidget() : nullptr;
                found << QStringLiteral("the scroll bar of %1#%2 has arrows")
                             .arg(area ? QLatin1String(area->metaObject()->className()) : QLatin1String("?"), area ? area->objectName() : QString());
                break;
            }
    }
    return found;
}

int exactPixels(const QImage &image, const QRect &area, const QColor &colour)
{
    int exact = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) exact += image.pixel(x, y) == colour.rgba();
    return exact;
}
