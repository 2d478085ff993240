// In the dark look the page's colour lies over an activity until the page has drawn what its scripts
// changed, not merely until the scripts are in: the view can still show the page as it was, light.
#include "platform/deferred_library.h"
#include "platform/web_view.h"
#include "services/page_scripts.h"
#include "support/temp_store.h"
#include "theme/current_look.h"
#include "theme/theme_preferences.h"
#include "widgets/simulation_view_parts.h"

#include <QCoroTimer>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {
// A page that loads at once and draws its frames only when the test says so. Its scripts answer at once, or,
// as the engine does from its own process, a while later.
class ScriptedView : public WebView {
public:
    static inline bool framesDrawn = false;
    static inline QStringList scripts;
    static inline int answerAfterMs = 0;

    ScriptedView(const QString &assetPath, QWidget *parent) : WebView(assetPath, parent), m_bridge(new WebBridge(this)) {}
    static WebView *make(const QString &assetPath, const QList<PageScript> &, QWidget *parent)
    {
        return new ScriptedView(assetPath, parent);
    }
    void finishLoading(bool ok = true)
    {
        countStoppedLoad();
        emit loadStopped(ok);
    }
    WebBridge *bridge() const override { return m_bridge; }
    void reload() override {}
    void setDocumentStartScript(const PageScript &) override {}
    QCoro::Task<QVariant> runJavaScript(const QString &script) override
    {
        scripts << script;
        // Nothing of the view is touched after the wait: it may be gone by then.
        if (answerAfterMs > 0) co_await QCoro::sleepFor(std::chrono::milliseconds(answerAfterMs));
        if (script == PageScripts::framesCountedScript()) co_return framesDrawn;
        co_return QVariant();
    }
    void runJavaScriptWithoutWaiting(const QString &) override {}

private:
    WebBridge *m_bridge;
};
} // namespace

class TestWebCover : public QObject {
    Q_OBJECT
    TempStore m_store;

    static qsizetype framesAsked() { return ScriptedView::scripts.count(PageScripts::framesCountedScript()); }

    SimulationPane *openDark()
    {
        auto *pane = new SimulationPane(SimulationPaneOptions{u"assets/simulations/device_sorter.html"_s, u"web"_s});
        pane->resize(600, 400);
        pane->show();
        return pane;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Whatever the engine's library registers as it loads, the scripted view stands in for it here.
        DeferredLibrary::load(DeferredLibrary::kWeb);
        WebView::setFactory(&ScriptedView::make);
        resetThemePreferencesForTesting();
        toggleThemeMode();
        QVERIFY(viewIsDark());
    }
    void init()
    {
        ScriptedView::framesDrawn = false;
        ScriptedView::scripts.clear();
        ScriptedView::answerAfterMs = 0;
    }

    void answersAtOnceOrLate_data()
    {
        QTest::addColumn<int>("answerAfterMs");
        QTest::newRow("answers at once") << 0;
        // Later than the wait's own pause between polls.
        QTest::newRow("answers late") << 3 * SimulationPane::kFrameWaitPollMs;
    }

    void theCoverWaitsForTheFramesAfterTheScripts_data() { answersAtOnceOrLate_data(); }
    void theCoverWaitsForTheFramesAfterTheScripts()
    {
        QFETCH(int, answerAfterMs);
        ScriptedView::answerAfterMs = answerAfterMs;
        std::unique_ptr<SimulationPane> pane(openDark());
        QSignalSpy injected(pane.get(), &SimulationPane::scriptsInjected);
        static_cast<ScriptedView *>(pane->findChild<WebView *>())->finishLoading();
        QTRY_COMPARE(injected.count(), 1);
        QVERIFY(ScriptedView::scripts.contains(PageScripts::countFramesScript()));
        // The scripts are in and the page has been asked a few times, nothing drawn yet: the cover stays.
        QTRY_VERIFY(framesAsked() >= 3);
        QVERIFY(pane->findChild<QWidget *>(u"webCover"_s));
        ScriptedView::framesDrawn = true;
        QTRY_VERIFY(!pane->findChild<QWidget *>(u"webCover"_s));
        // It went because the frames were drawn, not because the wait ran out.
        QVERIFY2(framesAsked() < SimulationPane::kFrameWaitPolls, qPrintable(QString::number(framesAsked())));
    }

    void aPageThatNeverDrawsStillLosesItsCover()
    {
        std::unique_ptr<SimulationPane> pane(openDark());
        static_cast<ScriptedView *>(pane->findChild<WebView *>())->finishLoading();
        QTRY_VERIFY_WITH_TIMEOUT(!pane->findChild<QWidget *>(u"webCover"_s), 10000);
        QCOMPARE(framesAsked(), qsizetype(SimulationPane::kFrameWaitPolls));
    }

    void aPageThatFailedToLoadLosesItsCoverAtOnce()
    {
        std::unique_ptr<SimulationPane> pane(openDark());
        static_cast<ScriptedView *>(pane->findChild<WebView *>())->finishLoading(false);
        QTRY_VERIFY(!pane->findChild<QWidget *>(u"webCover"_s));
        QCOMPARE(framesAsked(), 0);
    }

    // Moved to another page once its page is in (full screen and back), the pane is covered again from the
    // move on, until its page has drawn frames there: the view's first frame there can be the page in its
    // light colours.
    void aMovedPaneIsCoveredUntilItDrawsAgain()
    {
        std::unique_ptr<SimulationPane> pane(openDark());
        static_cast<ScriptedView *>(pane->findChild<WebView *>())->finishLoading();
        ScriptedView::framesDrawn = true;
        QTRY_VERIFY(!pane->findChild<QWidget *>(u"webCover"_s));
        ScriptedView::framesDrawn = false;

        auto page = std::make_unique<QWidget>();
        page->resize(800, 600);
        page->show();
        SimulationPane *moved = pane.release();
        moved->setParent(page.get());
        moved->setGeometry(0, 0, 800, 600);
        moved->show();
        auto *cover = moved->findChild<QWidget *>(u"webCover"_s);
        QVERIFY(cover);
        QVERIFY(cover->isVisible());
        QTRY_COMPARE(cover->geometry(), moved->webView()->geometry());
        const qsizetype askedBefore = framesAsked();
        QTRY_VERIFY(framesAsked() >= askedBefore + 3);
        QVERIFY(moved->findChild<QWidget *>(u"webCover"_s));
        ScriptedView::framesDrawn = true;
        QTRY_VERIFY(!moved->findChild<QWidget *>(u"webCover"_s));
    }

    void aPaneClosedWhileWaitingEndsQuietly_data() { answersAtOnceOrLate_data(); }
    void aPaneClosedWhileWaitingEndsQuietly()
    {
        QFETCH(int, answerAfterMs);
        ScriptedView::answerAfterMs = answerAfterMs;
        std::unique_ptr<SimulationPane> pane(openDark());
        static_cast<ScriptedView *>(pane->findChild<WebView *>())->finishLoading();
        // Closed while the page's answer to "drawn yet?" is still on its way (when it answers late).
        QTRY_VERIFY(framesAsked() >= 1);
        pane.reset();
        // The wait's next turn, or the late answer, finds the pane gone and asks its page nothing more.
        const qsizetype asked = ScriptedView::scripts.size();
        QTest::qWait(150 + 2 * answerAfterMs);
        QCOMPARE(ScriptedView::scripts.size(), asked);
    }
};

QTEST_MAIN(TestWebCover)
#include "tst_web_cover.moc"
