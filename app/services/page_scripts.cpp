#include "services/page_scripts.h"

#include "store/json_codec.h"

#include <QFile>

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

} // namespace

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
