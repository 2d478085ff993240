#pragma once
// Small pages for web view tests: an asset folder of the test's own, and ways to wait on and ask a page.

#include <QString>
#include <QTemporaryDir>
#include <QVariant>

class WebView;

class FixtureAssets {
public:
    // The bundle's folder becomes a fresh temp folder; the sample pack comes back afterwards.
    FixtureAssets();
    ~FixtureAssets();
    // path relative to the asset folder ("simulations/page.html"). Call before any view loads.
    void write(const QString &path, const QByteArray &content);

private:
    QTemporaryDir m_dir;
};

// The script's value in the page (waits for it).
QVariant pageValue(WebView *view, const QString &script);
// Waits until the view has stopped loading `count` times; false on time-out.
bool waitForLoads(WebView *view, int count, int timeoutMs = 90000);
// Waits until the script gives true in the page; false on time-out.
bool waitForPage(WebView *view, const QString &condition, int timeoutMs = 30000);
