#pragma once
// The scripts the app puts into activity pages: the speech polyfill at document start, and the ones run
// when loading stops (accessibility, touch and dark polish, lab completion, mini-game results).

#include "models/game_activity_config.h"

#include <QList>
#include <QString>
#include <QWebEngineScript>

class PageScripts {
public:
    // The one document-start entry: the page's speech goes to the app's narrator.
    static QList<QWebEngineScript> speechPolyfillUserScripts();
    static QString accessibilityScript();
    static QString tabletPolishScript(bool dark);
    static QString labCompletionScript();
    static QString gameBridgeScript(const GameActivityConfig &config);
};
