/*
 * Shows a simulation pane and polls its web view, and each wait keeps the event loop running until
 * a count or condition is reached or the time runs out.
 */
#include "support/web_fixture.h"

#include "platform/web_view.h"

#include <QCoroTask>
#include <QDeadlineTimer>
#include <QTest>

std::unique_ptr<SimulationPane> showPane(SimulationPaneOptions options)
{
    // The key is filled in before the options are moved into the pane.
    if (options.webKey.isEmpty()) options.webKey = options.file;
    auto pane = std::make_unique<SimulationPane>(std::move(options));
    pane->resize(800, 600);
    pane->show();
    return pane;
}

bool waitForScripts(const SimulationPane *pane, int count)
{
    return QTest::qWaitFor([&] { return pane->injections() >= count; }, 90000);
}

QVariant pageValue(WebView *view, const QString &script)
{
    return QCoro::waitFor(view->runJavaScript(script));
}

bool waitForLoads(WebView *view, int count, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (view->loadsStopped() < count && !deadline.hasExpired()) QTest::qWait(20);
    // This is checked once more after the loop, so a load that finishes right at the deadline
    // still counts.
    return view->loadsStopped() >= count;
}

bool waitForPage(WebView *view, const QString &condition, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        // Wrapping the condition as !!(…) turns any truthy value into a real boolean:
        // "document.title" is asked as "!!(document.title)".
        if (pageValue(view, QStringLiteral("!!(") + condition + QLatin1Char(')')).toBool()) return true;
        QTest::qWait(20);
    }
    return false;
}
