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

} // namespace

QList<WebView::PageScript> PageScripts::speechPolyfillUserScripts()
{
    static const QString source = resource(QStringLiteral("speech_polyfill.js"));
    return {{QStringLiteral("korvani-speech-polyfill"), source}};
}

QString PageScripts::accessibilityScript()
{
    static const QString source = resource(QStringLiteral("accessibility.js"));
    return source;
}

QString PageScripts::tabletPolishScript(bool dark)
{
    static const QString source = resource(QStringLiteral("tablet_polish.js"));
    QString script = source;
    return script.replace(QStringLiteral("__KORVANI_DARK__"), dark ? QStringLiteral("true") : QStringLiteral("false"));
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
