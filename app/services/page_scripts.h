#pragma once
// The scripts the app puts into activity pages: the speech polyfill at document start, and the ones run
// when loading stops (accessibility, touch and dark polish, lab completion, mini-game results).

#include "models/game_activity_config.h"
#include "platform/web_view.h"

#include <QList>
#include <QString>

class PageScripts {
public:
    // The one document-start entry: the page's speech goes to the app's narrator.
    static QList<WebView::PageScript> speechPolyfillUserScripts();
    static QString accessibilityScript();
    static QString tabletPolishScript(bool dark);
    static QString labCompletionScript();
    static QString gameBridgeScript(const GameActivityConfig &config);
};
