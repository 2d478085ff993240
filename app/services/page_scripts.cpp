#include "services/page_scripts.h"

#include "store/json_codec.h"
#include "theme/app_style.h"

#include <QFile>

#include <algorithm>

namespace {

QString resource(const QString &name)
{
    QFile file(QStringLiteral(":/web/") + name);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll());
}

// The script with its dark constant set and the dark rendering's style rules, as a script's text, in place.
QString withDarkFlag(QString script, bool dark)
{
    static const QString rules = store::toJsonText(Value(resource(QStringLiteral("dark_rules.css"))));
    return script.replace(QStringLiteral("__KORVANI_DARK_RULES__"), rules)
        .replace(QStringLiteral("__KORVANI_DARK__"), dark ? QStringLiteral("true") : QStringLiteral("false"));
}

// The colour the dark rendering's filter (inverted, then turned half way round the hues) shows as `shown`: the
// filter is its own inverse, so it is the filter's image of `shown`.
QColor beforeDarkRendering(const QColor &shown)
{
    // hue-rotate(180deg) is 2L - I, L the projection onto the luminance weights; invert(1) is 1 - c.
    const double r = shown.redF(), g = shown.greenF(), b = shown.blueF();
    const double luma = 0.213 * r + 0.715 * g + 0.072 * b;
    const auto channel = [luma](double c) { return std::clamp(1.0 - (2.0 * luma - c), 0.0, 1.0); };
    return QColor::fromRgbF(float(channel(r)), float(channel(g)), float(channel(b)));
}

// The thumb's colours for the scroll bars of what `scope` selects (every one when empty).
QString thumbRules(const QString &scope, const QColor &thumb, const QColor &held)
{
    const QString of = scope + QStringLiteral("::-webkit-scrollbar-thumb");
    return QStringLiteral(" %1 { background-color: %2; } %1:hover, %1:active { background-color: %3; }").arg(of, thumb.name(), held.name());
}

} // namespace

WebView::PageScript PageScripts::scrollBarScript(const QColor &thumb, const QColor &held)
{
    static const QString source = resource(QStringLiteral("scroll_bars.js"));
    // As the app's own bars: the thumb inset within the bar's room, rounded at its ends.
    const int inset = 2;
    QString rules = QStringLiteral("::-webkit-scrollbar { width: %1px; height: %1px; background: transparent; }"
                                   " ::-webkit-scrollbar-button { display: none; width: 0; height: 0; }"
                                   " ::-webkit-scrollbar-track, ::-webkit-scrollbar-corner { background: transparent; }"
                                   " ::-webkit-scrollbar-thumb { border: %2px solid transparent; background-clip: padding-box;"
                                   " border-radius: %3px; min-width: %4px; min-height: %4px; }")
                        .arg(AppStyle::kScrollBarExtent)
                        .arg(inset)
                        .arg(AppStyle::kScrollBarExtent / 2)
                        .arg(AppStyle::kSliderMinLength);
    rules += thumbRules(QString(), thumb, held);
    // The page's own scrolling parts lie under the dark rendering's filter; the window's bar, which takes the
    // body's style, does not.
    rules += thumbRules(QStringLiteral("html[data-korvani-dark=\"true\"] body *"), beforeDarkRendering(thumb), beforeDarkRendering(held));
    QString script = source;
    return {QStringLiteral("korvani-scroll-bars"), script.replace(QStringLiteral("__KORVANI_SCROLL_BAR_RULES__"), store::toJsonText(Value(rules)))};
}

QList<WebView::PageScript> PageScripts::speechPolyfillUserScripts()
{
    static const QString source = resource(QStringLiteral("speech_polyfill.js"));
    return {{QStringLiteral("korvani-speech-polyfill"), source}};
}

WebView::PageScript PageScripts::darkStartScript(bool dark)
{
    static const QString source = resource(QStringLiteral("dark_start.js"));
    return {QStringLiteral("korvani-dark-start"), withDarkFlag(source, dark)};
}

QString PageScripts::accessibilityScript()
{
    static const QString source = resource(QStringLiteral("accessibility.js"));
    return source;
}

QString PageScripts::tabletPolishScript(bool dark)
{
    static const QString source = resource(QStringLiteral("tablet_polish.js"));
    return withDarkFlag(source, dark);
}

QString PageScripts::labCompletionScript()
{
    static const QString source = resource(QStringLiteral("lab_completion.js"));
    return source;
}

QString PageScripts::gameBridgeScript(const GameActivityConfig &config)
{
    static const QString source = resource(QStringLiteral("game_bridge.js"));
    const QString constants = QStringLiteral("  const kind = %1;\n  const conceptIds = %2;\n  const wrongPenalty = %3;\n")
                                  .arg(store::toJsonText(Value(config.kind)),
                                       store::toJsonText(Value(config.conceptIds())),
                                       QString::number(config.wrongPenalty));
    QString script = source;
    return script.replace(QStringLiteral("/*KORVANI_GAME_CONSTANTS*/"), constants);
}

QString PageScripts::countFramesScript()
{
    return QStringLiteral("window.__korvaniFramesDrawn = false;"
                          "requestAnimationFrame(() => requestAnimationFrame(() => requestAnimationFrame(() => {"
                          " window.__korvaniFramesDrawn = true; })));");
}

QString PageScripts::framesCountedScript()
{
    return QStringLiteral("window.__korvaniFramesDrawn === true");
}
