#pragma once
// Ways to wait on and ask a page in web view tests.

#include <QString>
#include <QVariant>

class WebView;

// The script's value in the page (waits for it).
QVariant pageValue(WebView *view, const QString &script);
// Waits until the view has stopped loading `count` times; false on time-out.
bool waitForLoads(WebView *view, int count, int timeoutMs = 90000);
// Waits until the script gives true in the page; false on time-out.
bool waitForPage(WebView *view, const QString &condition, int timeoutMs = 30000);
