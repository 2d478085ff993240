#pragma once
// Ways to show, wait on and ask a page in web view tests.

#include "widgets/simulation_view_parts.h"

#include <QString>
#include <QVariant>

#include <memory>

class WebView;

// An activity's pane of 800 x 600, shown; its web view is named after its page unless the options name it.
std::unique_ptr<SimulationPane> showPane(SimulationPaneOptions options);
// Waits until the pane's scripts have gone into its page `count` times; false on time-out.
bool waitForScripts(const SimulationPane *pane, int count = 1);

// The script's value in the page (waits for it).
QVariant pageValue(WebView *view, const QString &script);
// Waits until the view has stopped loading `count` times; false on time-out.
bool waitForLoads(WebView *view, int count, int timeoutMs = 90000);
// Waits until the script gives true in the page; false on time-out.
bool waitForPage(WebView *view, const QString &condition, int timeoutMs = 30000);
