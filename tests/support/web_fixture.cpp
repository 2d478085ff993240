#include "support/web_fixture.h"

#include "helpers/asset_bundle.h"
#include "platform/web_view.h"

#include <QCoroTask>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTest>

FixtureAssets::FixtureAssets()
{
    AssetBundle::setDirectoryForTesting(m_dir.path());
}

FixtureAssets::~FixtureAssets()
{
    AssetBundle::resetForTesting();
}

void FixtureAssets::write(const QString &path, const QByteArray &content)
{
    const QString file = QDir(m_dir.path()).filePath(path);
    QDir().mkpath(QFileInfo(file).path());
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly)) qFatal("cannot write fixture %s", qPrintable(file));
    f.write(content);
    f.close();
    AssetBundle::setDirectoryForTesting(m_dir.path());
}

QVariant pageValue(WebView *view, const QString &script)
{
    return QCoro::waitFor(view->runJavaScript(script));
}

bool waitForLoads(WebView *view, int count, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (view->loadsStopped() < count && !deadline.hasExpired()) QTest::qWait(20);
    return view->loadsStopped() >= count;
}

bool waitForPage(WebView *view, const QString &condition, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        if (pageValue(view, QStringLiteral("!!(") + condition + QLatin1Char(')')).toBool()) return true;
        QTest::qWait(20);
    }
    return false;
}
