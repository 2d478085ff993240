#include "theme/current_look.h"

#include "theme/app_theme.h"
#include "theme/color_scheme.h"
#include "theme/system_color_scheme.h"
#include "theme/text_scale.h"
#include "theme/theme_preferences.h"

#include <QEvent>
#include <QWidget>

#include <cmath>

bool viewIsDark()
{
    switch (themeModeNotifier().value()) {
    case ThemeMode::Dark: return true;
    case ThemeMode::Light: return false;
    case ThemeMode::System: return SystemColorScheme::isDark();
    }
    return false;
}

namespace {
const AppTheme &lightTheme()
{
    static const AppTheme light = AppTheme::light();
    return light;
}

// Built on first need: a light start never pays for the dark one.
const AppTheme &darkTheme()
{
    static const AppTheme dark = AppTheme::dark();
    return dark;
}
} // namespace

const AppTheme &viewTheme()
{
    return viewIsDark() ? darkTheme() : lightTheme();
}

QColor primaryOnLight()
{
    return lightTheme().scheme().primary;
}

QColor pageOnLight()
{
    return lightTheme().pageBackground();
}

const ColorScheme &viewScheme()
{
    return viewTheme().scheme();
}

QColor tintOnWhite(const QColor &translucent)
{
    return landedOn(translucent, Qt::white);
}

QColor withAlpha(QColor colour, double alpha)
{
    colour.setAlphaF(float(alpha));
    return colour;
}

QColor landedOn(const QColor &colour, const QColor &below)
{
    const double a = colour.alphaF();
    return QColor::fromRgbF(colour.redF() * a + below.redF() * (1 - a), colour.greenF() * a + below.greenF() * (1 - a),
                            colour.blueF() * a + below.blueF() * (1 - a));
}

void followLook(QObject *owner, std::function<void()> apply)
{
    apply();
    // The application's own sheet and palette change first (the root view listens from the start), so a
    // page's rules land on top of them.
    QObject::connect(&themeModeNotifier(), &ThemeModeNotifier::changed, owner, [apply] { apply(); });
    QObject::connect(&TextScale::instance(), &TextScale::changed, owner, [apply] { apply(); });
}

void styleFromLook(QWidget *widget, std::function<QString()> sheet)
{
    followLook(widget, [widget, sheet = std::move(sheet)] { widget->setStyleSheet(sheet()); });
}

void inkFromLook(QWidget *widget, QColor ColorScheme::*ink, const QString &moreRules)
{
    styleFromLook(widget, [ink, moreRules] {
        return QStringLiteral("color: %1;%2").arg((viewScheme().*ink).name(QColor::HexArgb), moreRules.isEmpty() ? QString() : u' ' + moreRules);
    });
}

namespace {
double relativeLuminance(const QColor &c)
{
    auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// A background this dark takes inks lighter than itself; any other, darker ones.
bool takesLighterInk(const QColor &background)
{
    return relativeLuminance(background) < 0.18;
}

double contrastRatio(const QColor &a, const QColor &b)
{
    const double la = relativeLuminance(a), lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
} // namespace

QColor readableOn(const QColor &ink, const QColor &background, double ratio)
{
    if (contrastRatio(ink, background) >= ratio) return ink;
    const bool lighten = takesLighterInk(background);
    const QColor goal = lighten ? QColor(Qt::white) : QColor(Qt::black);
    // Mixed towards white or black in small steps: the first mix that reads is the nearest to the colour.
    for (int step = 1; step <= 50; ++step) {
        const double t = step / 50.0;
        const QColor mixed = QColor::fromRgbF(ink.redF() + (goal.redF() - ink.redF()) * t, ink.greenF() + (goal.greenF() - ink.greenF()) * t,
                                              ink.blueF() + (goal.blueF() - ink.blueF()) * t, ink.alphaF());
        if (contrastRatio(mixed, background) >= ratio) return mixed;
    }
    return goal;
}

QColor inkOn(const QColor &fill, const QColor &preferred, double ratio)
{
    if (!preferred.isValid()) {
        const QColor dark = lightTheme().scheme().onSurface;
        const QColor light = darkTheme().scheme().onSurface;
        return contrastRatio(dark, fill) >= contrastRatio(light, fill) ? dark : light;
    }
    const QColor landed = landedOn(preferred, fill);
    if (contrastRatio(landed, fill) >= ratio) return preferred;
    // An ink on the wrong side of the fill (white on a bright green) would have to pass through greys to read:
    // it gives way to the look's own text colour that reads there.
    if (takesLighterInk(fill) != (relativeLuminance(landed) > relativeLuminance(fill))) {
        const QColor text = inkOn(fill);
        if (contrastRatio(text, fill) >= ratio) return text;
    }
    return readableOn(landed, fill, ratio);
}

QColor givenInk(const QColor &ink, const QColor &background, double ratio)
{
    return viewIsDark() ? readableOn(ink, background, ratio) : ink;
}

QColor softFill(const QColor &pale, const QColor &hue)
{
    if (!viewIsDark()) return pale;
    QColor tint = hue;
    tint = withAlpha(tint, 0.2);
    return landedOn(tint, viewTheme().cardColour());
}

namespace {
// Sets the hint colour again after every polish, which would put the faded one back.
class HintColour : public QObject {
public:
    explicit HintColour(QWidget *field) : QObject(field) { field->installEventFilter(this); }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (type == QEvent::Polish || type == QEvent::StyleChange || type == QEvent::PaletteChange) apply(static_cast<QWidget *>(watched));
        return false;
    }

    static void apply(QWidget *field)
    {
        const QColor hint = viewScheme().onSurfaceVariant;
        if (field->palette().color(QPalette::PlaceholderText) == hint) return;
        QPalette palette = field->palette();
        palette.setColor(QPalette::PlaceholderText, hint);
        field->setPalette(palette);
    }
};
} // namespace

void hintFromLook(QWidget *field)
{
    new HintColour(field);
    HintColour::apply(field);
}
