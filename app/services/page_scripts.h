#pragma once
// The scripts the app puts into activity pages: the speech polyfill and the dark start at document start, and
// the ones run when loading stops (accessibility, touch and dark polish, lab completion, mini-game results).

#include "models/game_activity_config.h"
#include "platform/web_view.h"

#include <QColor>
#include <QList>
#include <QString>

class PageScripts {
public:
    // The one document-start entry: the page's speech goes to the app's narrator.
    static QList<WebView::PageScript> speechPolyfillUserScripts();
    // In the dark look, the page's dark rendering from its first frame, before the polish script comes.
    static WebView::PageScript darkStartScript(bool dark);
    // Thin scroll bars without arrows, their thumb in `thumb` (in `held` while pointed at or dragged), in the
    // page as it shows: in the dark rendering too. Run again in an open page, it puts these colours in place.
    static WebView::PageScript scrollBarScript(const QColor &thumb, const QColor &held);
    // Its result: whether the page has a spoken guide of its own (and so has told the app so).
    static QString accessibilityScript();
    static QString tabletPolishScript(bool dark);
    static QString labCompletionScript();
    static QString gameBridgeScript(const GameActivityConfig &config);
    // Counts the page's next three frames; framesCountedScript() reads true once they are drawn.
    static QString countFramesScript();
    static QString framesCountedScript();
};
