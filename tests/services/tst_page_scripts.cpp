#include "helpers/student_identity.h"
#include "platform/web_view.h"
#include "services/xp_service.h"
#include "store/store.h"
#include "services/narration_service.h"
#include "services/page_bridge.h"
#include "store/json_codec.h"
#include "support/narration_fixture.h"
#include "support/temp_assets.h"
#include "support/web_fixture.h"
#include "theme/app_style.h"
#include "theme/theme_preferences.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Notes what the page could see while its own first script ran.
const QByteArray kOrderPage = R"(<!doctype html><html><head><meta charset="utf-8"><script>
  window.seenAtStart = {
    mark: typeof window.__korvaniSpeechMark,
    ended: typeof window.__korvaniSpeechEnded,
    utterance: new SpeechSynthesisUtterance('x').lang,
    voices: window.speechSynthesis.getVoices().length,
    lab: typeof window.__korvaniReportLabComplete
  };
</script></head><body><h1>Order</h1><p>The quick brown fox jumps</p><p>two words</p></body></html>)";

// Keeps every read-along mark and end call the app sends.
const QByteArray kSpeechPage = R"(<!doctype html><html><body><p id="text">Third words are spoken</p><script>
  window.calls = [];
  var mark = window.__korvaniSpeechMark, ended = window.__korvaniSpeechEnded;
  window.__korvaniSpeechMark = function (id, s, e, ms) { window.calls.push('mark:' + id); mark(id, s, e, ms); };
  window.__korvaniSpeechEnded = function (id) { window.calls.push('end:' + id); ended(id); };
</script></body></html>)";

const QByteArray kGamePage = R"(<!doctype html><html><body>
<div class="term-card" id="card">CPU</div>
<div id="masteryGrid"></div>
<p id="finalAccuracy"></p>
<div id="endScreen"><p>Score: <span id="finalScore">0</span></p></div>
<script>
  function verdict(kind) { var c = document.getElementById('card'); c.classList.add(kind); return new Promise(function (r) { setTimeout(function () { c.classList.remove(kind); setTimeout(r, 20); }, 20); }); }
</script></body></html>)";

const QByteArray kPlayAgainPage = R"(<!doctype html><html><body><p>Round over</p>
<button id="again">Play again</button></body></html>)";

// A tall activity whose body is one viewport high and overflows it, as many activity pages are built.
const QByteArray kTallPage = R"(<!doctype html><html><head><style>html, body { height: 100%; margin: 0; }</style></head>
<body><div style="height: 3000px; background: #fafafa">Tall content</div></body></html>)";

// Nothing in the flow: the root element has no height, the page is all canvas.
const QByteArray kFixedOnlyPage = R"(<!doctype html><html><body style="margin: 0">
<div style="position: fixed; top: 0; left: 0; background: #fff">Fixed</div></body></html>)";

// A lab page: a finishing button, a completion button the page leaves disabled, and room for a heading.
const QByteArray kLabPage = R"(<!doctype html><html><body><h1>Network lab</h1>
<p>Work through the steps.</p><button id="finish">Finish lab</button>
<div class="modal"><button id="done" disabled>Check answers</button></div><div id="end"></div></body></html>)";

// Notes whether the page was in the dark rendering when its own first script ran.
const QByteArray kDarkAtStartPage = R"(<!doctype html><html><head><script>
  window.darkAtStart = String(document.documentElement.getAttribute('data-korvani-dark'));
</script></head><body><p>Dark or light</p></body></html>)";

// The window scrolls, and so does a box of its own.
const QByteArray kScrollingPage = R"(<!doctype html><html><body style="margin: 0">
<div id="box" style="position: absolute; left: 40px; top: 40px; width: 300px; height: 200px; overflow-y: auto">
<div style="height: 2000px">Inside</div></div><div style="height: 3000px"></div></body></html>)";

// How many pixels of `area` lie within a few steps of `colour` in every channel.
int pixelsNear(const QImage &image, const QRect &area, const QColor &colour)
{
    int near = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor p = image.pixelColor(x, y);
            near += qAbs(p.red() - colour.red()) <= 8 && qAbs(p.green() - colour.green()) <= 8 && qAbs(p.blue() - colour.blue()) <= 8;
        }
    return near;
}

// The first row of `area` with a pixel near `colour`, or -1.
int firstRowNear(const QImage &image, const QRect &area, const QColor &colour)
{
    for (int y = area.top(); y <= area.bottom(); ++y)
        if (pixelsNear(image, QRect(area.left(), y, area.width(), 1), colour) > 0) return y - area.top();
    return -1;
}

const QByteArray kPlainPage = R"(<!doctype html><html><body><p>Nothing to restart here</p></body></html>)";

// The share of the widget's pixels, as it draws them, that read as light.
double lightShare(QWidget *widget)
{
    const QImage shot = widget->grab().toImage();
    qint64 light = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) light += qGray(shot.pixel(x, y)) > 160;
    return shot.isNull() ? 0.0 : double(light) / double(qint64(shot.width()) * shot.height());
}

SimulationPaneOptions optionsFor(const QString &file)
{
    SimulationPaneOptions options;
    options.file = u"assets/simulations/"_s + file;
    return options;
}

} // namespace

class TestPageScripts : public QObject {
    Q_OBJECT
    std::unique_ptr<NarrationFixture> m_narration;
    std::unique_ptr<TempAssets> m_assets;
    FakeSpeechEngine *m_engine = nullptr;

private Q_SLOTS:
    void init()
    {
        m_narration = std::make_unique<NarrationFixture>();
        m_engine = m_narration->engine();
        m_assets = std::make_unique<TempAssets>();
        m_assets->write(u"assets/simulations/order.html"_s, kOrderPage);
        m_assets->write(u"assets/simulations/speech.html"_s, kSpeechPage);
        m_assets->write(u"assets/simulations/game.html"_s, kGamePage);
        m_assets->write(u"assets/simulations/play_again.html"_s, kPlayAgainPage);
        m_assets->write(u"assets/simulations/plain.html"_s, kPlainPage);
        m_assets->write(u"assets/simulations/dark_at_start.html"_s, kDarkAtStartPage);
        m_assets->write(u"assets/simulations/tall.html"_s, kTallPage);
        m_assets->write(u"assets/simulations/fixed_only.html"_s, kFixedOnlyPage);
        m_assets->write(u"assets/simulations/network_lab.html"_s, kLabPage);
        m_assets->write(u"assets/simulations/scrolling.html"_s, kScrollingPage);
    }
    void cleanup()
    {
        resetThemePreferencesForTesting();
        XpService::resetForTesting();
        m_assets.reset();
        m_narration.reset();
    }

    // The speech polyfill is there before the page's first script; the load-stop scripts after loading.
    void scriptsArriveInOrder()
    {
        SimulationPaneOptions options = optionsFor(u"order.html"_s);
        options.lessonId = u"L1"_s;
        auto pane = showPane(options);
        QVERIFY(waitForScripts(pane.get()));
        WebView *view = pane->webView();
        QCOMPARE(pageValue(view, u"JSON.stringify(window.seenAtStart)"_s).toString(),
                 QString::fromUtf8(R"({"mark":"function","ended":"function","utterance":"en-US","voices":0,"lab":"undefined"})"));
        QCOMPARE(pageValue(view, u"window.__korvaniLabBridgeInstalled === true && typeof window.__korvaniReportLabComplete"_s).toString(),
                 u"function"_s);
        QVERIFY(pageValue(view, u"!!document.getElementById('korvani-simulation-accessibility') && "
                                u"!!document.getElementById('korvani-tablet-polish')"_s).toBool());
        QCOMPARE(pageValue(view, u"document.documentElement.getAttribute('data-korvani-dark')"_s).toString(), u"false"_s);
        QVERIFY(pageValue(view, u"window.__korvaniGameBridgeInstalled === undefined"_s).toBool());
    }

    // In the dark look a page is dark from its first script on, not only once loading stops; a change of look
    // reaches the open page at once, and its next load from the start.
    void theDarkLookIsThereFromTheStart()
    {
        resetThemePreferencesForTesting();
        themeModeNotifier().setValue(ThemeMode::Dark);
        auto pane = showPane(optionsFor(u"dark_at_start.html"_s));
        QVERIFY(waitForScripts(pane.get()));
        WebView *view = pane->webView();
        QCOMPARE(pageValue(view, u"window.darkAtStart"_s).toString(), u"true"_s);
        themeModeNotifier().setValue(ThemeMode::Light);
        QTRY_COMPARE(pageValue(view, u"document.documentElement.getAttribute('data-korvani-dark')"_s).toString(), u"false"_s);
        view->reload();
        QVERIFY(waitForScripts(pane.get(), 2));
        QCOMPARE(pageValue(view, u"window.darkAtStart"_s).toString(), u"null"_s);
        themeModeNotifier().setValue(ThemeMode::Dark);
        QTRY_COMPARE(pageValue(view, u"document.documentElement.getAttribute('data-korvani-dark')"_s).toString(), u"true"_s);
        view->reload();
        QVERIFY(waitForScripts(pane.get(), 3));
        QCOMPARE(pageValue(view, u"window.darkAtStart"_s).toString(), u"true"_s);
    }

    // Only a speak call with a whole-number id gets read-along marks and an end call; the caption shows
    // the last text the page sent.
    void speechMarksNeedAnId()
    {
        auto pane = showPane(optionsFor(u"speech.html"_s));
        QVERIFY(waitForScripts(pane.get()));
        WebView *view = pane->webView();
        QCOMPARE(pane->caption(), SimulationPane::kWaitingCaption);
        pageValue(view, QString::fromUtf8(R"(__korvaniCallHandler('KorvaniSpeak', 'Hello there my friend');
            __korvaniCallHandler('KorvaniSpeak', 'Second text here', 'abc');
            __korvaniCallHandler('KorvaniSpeak', '');
            __korvaniCallHandler('KorvaniSpeak', 'Third words are spoken', 5); true)"));
        QTRY_COMPARE_WITH_TIMEOUT(pane->caption(), u"Third words are spoken"_s, 30000);
        QVERIFY(waitForPage(view, u"window.calls.indexOf('mark:5') >= 0"_s));
        QTRY_VERIFY_WITH_TIMEOUT(m_engine->hasUtterance(), 10000);
        m_engine->finishUtterance();
        QVERIFY(waitForPage(view, u"window.calls.indexOf('end:5') >= 0"_s));
        QCOMPARE(pageValue(view, u"window.calls.filter(function (c) { return !/:5$/.test(c); }).length"_s).toInt(), 0);
        QCOMPARE(m_engine->spoken.size(), 3);
    }

    // A text past what a page may have spoken is refused with a clear error: nothing is spoken and the
    // caption stays as it was.
    void tooLongATextIsNotSpoken()
    {
        auto pane = showPane(optionsFor(u"speech.html"_s));
        QVERIFY(waitForScripts(pane.get()));
        WebView *view = pane->webView();
        pageValue(view, u"window.refusal = null; __korvaniCallHandler('KorvaniSpeak', 'x'.repeat(%1), 7)"
                        u".then(function () { window.refusal = 'spoken'; }, function (e) { window.refusal = e.message; }); true"_s
                            .arg(PageBridge::kMaxSpeechLength + 1));
        QVERIFY(waitForPage(view, u"window.refusal !== null"_s));
        QCOMPARE(pageValue(view, u"window.refusal"_s).toString(), u"Text too long to speak: at most 4000 characters"_s);
        QCOMPARE(pane->caption(), SimulationPane::kWaitingCaption);
        QVERIFY(m_engine->spoken.isEmpty());
        pageValue(view, u"__korvaniCallHandler('KorvaniSpeak', 'y'.repeat(%1)); true"_s.arg(PageBridge::kMaxSpeechLength));
        QTRY_VERIFY_WITH_TIMEOUT(m_engine->hasUtterance(), 10000);
        QCOMPARE(pane->caption(), QString(PageBridge::kMaxSpeechLength, 'y'));
    }

    // The page's own speech lights up the words of the element that shows them; two words get no highlight.
    void pageSpeechHighlightsWords()
    {
        auto pane = showPane(optionsFor(u"order.html"_s));
        QVERIFY(waitForScripts(pane.get()));
        WebView *view = pane->webView();
        pageValue(view, u"speechSynthesis.speak(new SpeechSynthesisUtterance('two words')); true"_s);
        QCOMPARE(pageValue(view, u"document.querySelectorAll('korvani-w').length"_s).toInt(), 0);
        pageValue(view, u"window.ends = 0; var u = new SpeechSynthesisUtterance('Look: the quick brown fox jumps!');"
                        u"u.onend = function () { window.ends++; }; speechSynthesis.speak(u); true"_s);
        QCOMPARE(pageValue(view, u"Array.from(document.querySelectorAll('korvani-w')).map(function (w) { return w.textContent; }).join(' ')"_s)
                     .toString(),
                 u"The quick brown fox jumps"_s);
        QVERIFY(waitForPage(view, u"document.querySelector('korvani-w[data-korvani-state=\"on\"]') !== null"_s));
        QTRY_VERIFY_WITH_TIMEOUT(m_engine->hasUtterance(), 10000);
        m_engine->finishUtterance();
        QVERIFY(waitForPage(view, u"window.ends === 1 && document.querySelectorAll('korvani-w').length === 0"_s));
        QCOMPARE(pageValue(view, u"document.body.innerText.indexOf('The quick brown fox jumps') >= 0"_s).toBool(), true);
    }

    void gameResults_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("penalty");
        QTest::addColumn<QString>("play");
        QTest::addColumn<QString>("expected");
        QTest::newRow("sort, 3 wrong") << u"sort"_s << 5
            << u"verdict('flash-wrong').then(function () { return verdict('flash-correct'); })"
               u".then(function () { return verdict('flash-wrong'); }).then(function () { return verdict('flash-wrong'); })"
               u".then(function () { document.getElementById('finalScore').textContent = '10';"
               u" document.getElementById('endScreen').classList.add('active'); })"_s
            << QString::fromUtf8(R"({"score":10,"pointsEarned":10,"pointsLost":15,"correct":1,"total":4,"concepts":{"a":{"correct":1,"total":4},"b":{"correct":1,"total":4}}})");
        QTest::newRow("mission without rows") << u"deviceMission"_s << 0
            << u"document.getElementById('finalAccuracy').textContent = '50%';"
               u" document.getElementById('endScreen').classList.add('active')"_s
            << QString::fromUtf8(R"({"score":0,"pointsEarned":0,"pointsLost":0,"correct":7,"total":14,"concepts":{"a":{"correct":7,"total":14},"b":{"correct":7,"total":14}}})");
    }
    // The game script reads the end screen by the game's kind and sends one result per visit.
    void gameResults()
    {
        QFETCH(QString, kind);
        QFETCH(int, penalty);
        QFETCH(QString, play);
        QFETCH(QString, expected);
        SimulationPaneOptions options = optionsFor(u"game.html"_s);
        options.game = GameActivityConfig{u"g1"_s, u"Game"_s, kind, {{u"a"_s, u"A"_s}, {u"b"_s, u"B"_s}}, penalty};
        options.student = u"Ama"_s;
        auto pane = showPane(options);
        QSignalSpy calls(pane->webView()->bridge(), &WebBridge::called);
        QVERIFY(waitForScripts(pane.get()));
        pageValue(pane->webView(), play + u"; true"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!calls.isEmpty() && calls.last().at(0).toString() == u"KorvaniGameResult"_s, 30000);
        Value payload = store::parseJson(calls.last().at(1).toString())->toList().first();
        ValueMap map = payload.toMap();
        QVERIFY(map.value(u"sessionId"_s).toText().contains(u'-'));
        map.remove(u"sessionId"_s);
        QCOMPARE(store::toJsonText(Value(map)), expected);

        // More changes while the end screen shows send nothing more; the page's own timer marks when a
        // second send would have gone.
        pageValue(pane->webView(), u"document.getElementById('endScreen').classList.add('again'); window.settled = false;"
                                   u" setTimeout(function () { window.settled = true; }, 400); true"_s);
        QVERIFY(waitForPage(pane->webView(), u"window.settled === true"_s));
        const auto results = std::count_if(calls.cbegin(), calls.cend(),
                                           [](const QList<QVariant> &call) { return call.at(0).toString() == u"KorvaniGameResult"_s; });
        QCOMPARE(results, 1);
    }

    // A page with its own 'Play again' gets no injected restart; once that button goes, ours appears.
    void restartFallbackGivesWayToThePagesOwn()
    {
        auto own = showPane(optionsFor(u"play_again.html"_s));
        auto plain = showPane(optionsFor(u"plain.html"_s));
        QVERIFY(waitForScripts(own.get()));
        QVERIFY(waitForScripts(plain.get()));
        QCOMPARE(pageValue(plain->webView(), u"document.getElementById('korvani-reset').textContent"_s).toString(), u"↺ Start again"_s);
        QVERIFY(pageValue(own->webView(), u"document.getElementById('korvani-reset') === null"_s).toBool());
        pageValue(own->webView(), u"document.getElementById('again').remove(); true"_s);
        QVERIFY(waitForPage(own->webView(), u"document.getElementById('korvani-reset') !== null"_s, 5000));
    }

    // In the dark look the injected restart button stays 14 px from the window's corner wherever the
    // page is scrolled: the inversion must not make the page's body its frame.
    void darkPagesKeepFixedControlsInTheWindow()
    {
        auto pane = showPane(optionsFor(u"tall.html"_s));
        QVERIFY(waitForScripts(pane.get()));
        WebView *view = pane->webView();
        pageValue(view, u"document.documentElement.setAttribute('data-korvani-dark', 'true'); true"_s);
        QVERIFY(pageValue(view, u"document.documentElement.scrollHeight > window.innerHeight * 2"_s).toBool());
        QVERIFY(pageValue(view, u"getComputedStyle(document.documentElement).filter.indexOf('invert') >= 0"_s).toBool());
        const QString inWindow = u"(function () { var r = document.getElementById('korvani-reset').getBoundingClientRect();"
                                 u" return r.height > 0 && r.top >= 0 && Math.round(window.innerHeight - r.bottom) === 14"
                                 u" && Math.round(r.left) === 14; })()"_s;
        QVERIFY(pageValue(view, inWindow).toBool());
        pageValue(view, u"window.scrollTo(0, document.documentElement.scrollHeight); true"_s);
        QVERIFY(waitForPage(view, u"window.scrollY > 0"_s, 5000));
        QVERIFY(pageValue(view, inWindow).toBool());
    }

    void darkPagesAreDarkWhereTheEngineFills_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("scrolled");
        QTest::newRow("tall page at its end") << u"tall.html"_s << true;
        QTest::newRow("root without height") << u"fixed_only.html"_s << false;
    }
    // Where the engine has no frame of the page yet (the view moved to another page or resized) it fills the
    // view with the root's background colour as the page set it, before the dark rendering's filter: in the
    // dark look that colour is dark, and the page as drawn stays dark over the whole canvas.
    void darkPagesAreDarkWhereTheEngineFills()
    {
        QFETCH(QString, file);
        QFETCH(bool, scrolled);
        themeModeNotifier().setValue(ThemeMode::Dark);
        auto pane = showPane(optionsFor(file));
        QVERIFY(waitForScripts(pane.get()));
        WebView *view = pane->webView();
        const QString fill = pageValue(view, u"getComputedStyle(document.documentElement).backgroundColor"_s).toString();
        const QStringList rgb = QRegularExpression(u"^rgb\\((\\d+), (\\d+), (\\d+)\\)$"_s).match(fill).capturedTexts();
        QVERIFY2(rgb.size() == 4 && qGray(rgb[1].toInt(), rgb[2].toInt(), rgb[3].toInt()) < 40, qPrintable(fill));
        if (scrolled) {
            pageValue(view, u"window.scrollTo(0, document.documentElement.scrollHeight); true"_s);
            QVERIFY(waitForPage(view, u"window.scrollY > 0"_s, 5000));
        }
        // Drawn (the restart button and the text show light), and dark everywhere else.
        QTRY_VERIFY_WITH_TIMEOUT(lightShare(view) > 0, 10000);
        const double share = lightShare(view);
        QVERIFY2(share < 0.1, qPrintable(QString::number(share)));
    }

    void scrollBarsWearTheLook_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    // The page's scroll bars are the app's, the window's and a box's alike: as thin, without arrows, the thumb
    // in the look's colour, through the dark rendering too; a change of look reaches the open page.
    void scrollBarsWearTheLook()
    {
        QFETCH(bool, dark);
        themeModeNotifier().setValue(dark ? ThemeMode::Dark : ThemeMode::Light);
        auto pane = showPane(optionsFor(u"scrolling.html"_s));
        QVERIFY(waitForScripts(pane.get()));
        WebView *view = pane->webView();
        QCOMPARE(pageValue(view, u"window.innerWidth - document.documentElement.clientWidth"_s).toInt(), AppStyle::kScrollBarExtent);
        QCOMPARE(pageValue(view, u"(function () { var b = document.getElementById('box'); return b.offsetWidth - b.clientWidth; })()"_s).toInt(),
                 AppStyle::kScrollBarExtent);
        const QVariantList box = pageValue(view, u"(function () { var r = document.getElementById('box').getBoundingClientRect();"
                                                 u" return [r.right, r.top, r.height]; })()"_s).toList();
        QCOMPARE(box.size(), 3);
        const int extent = AppStyle::kScrollBarExtent;
        const QRect windowBar(view->width() - extent, 0, extent, view->height());
        const QRect boxBar(box[0].toInt() - extent, box[1].toInt(), extent, box[2].toInt());
        for (const bool switched : {false, true}) {
            const QColor thumb = AppStyle::scrollBarInk(false);
            // Drawn in the look's colour, from the top of each bar: no arrow above the thumb.
            QImage shot;
            const auto thumbsShown = [&] {
                shot = view->grab().toImage();
                return pixelsNear(shot, windowBar, thumb) > 40 && pixelsNear(shot, boxBar, thumb) > 40;
            };
            QTRY_VERIFY2_WITH_TIMEOUT(thumbsShown(), qPrintable(thumb.name()), 10000);
            QVERIFY(firstRowNear(shot, windowBar, thumb) <= 3);
            QVERIFY(firstRowNear(shot, boxBar, thumb) <= 3);
            if (switched) break;
            themeModeNotifier().setValue(dark ? ThemeMode::Light : ThemeMode::Dark);
        }
    }

    void labCompletionReportsOnce_data()
    {
        QTest::addColumn<QString>("finish");
        QTest::addColumn<QString>("signal");
        QTest::newRow("heading scan") << u"document.getElementById('end').innerHTML = '<h2>Lab complete! 🎉</h2>'"_s
                                      << u"heading:Lab complete! 🎉"_s;
        QTest::newRow("finish button") << u"document.getElementById('finish').click()"_s << u"button:Finish lab"_s;
        QTest::newRow("repaired completed button")
            << u"document.getElementById('done').textContent = '✓ Completed'"_s << u"completed-button"_s;
    }
    // Each way a lab page says it is done reaches the app once: the stored flag and the lab's 8 XP.
    void labCompletionReportsOnce()
    {
        QFETCH(QString, finish);
        QFETCH(QString, signal);
        Store::put(QString::fromLatin1(StoreKeys::kCurrentStudentName), Value(u"Ama"_s));
        SimulationPaneOptions options = optionsFor(u"network_lab.html"_s);
        options.lessonId = u"2.2.1.LI.2"_s;
        options.subject = u"ICT"_s;
        auto pane = showPane(options);
        QSignalSpy calls(pane->webView()->bridge(), &WebBridge::called);
        QVERIFY(waitForScripts(pane.get()));
        // Nothing on the page says done yet: no report from the first scan.
        QTest::qWait(400);
        QCOMPARE(std::count_if(calls.cbegin(), calls.cend(), [](const QList<QVariant> &c) { return c.at(0).toString() == u"KorvaniLabComplete"_s; }), 0);

        pageValue(pane->webView(), finish + u"; true"_s);
        const QString key = labCompletionKey(u"2.2.1.LI.2"_s, options.file);
        QTRY_COMPARE_WITH_TIMEOUT(Store::get(key), Value(true), 30000);
        QTRY_COMPARE(XpService::notifierFor(u"ICT"_s)->value(), qint64(8));
        // Every other way of saying done, after the first, sends nothing more.
        pageValue(pane->webView(), u"document.getElementById('finish').click();"
                                   u" document.getElementById('end').innerHTML += '<h3>Well done</h3>';"
                                   u" document.getElementById('done').textContent = 'Completed'; window.settled = false;"
                                   u" setTimeout(function () { window.settled = true; }, 800); true"_s);
        QVERIFY(waitForPage(pane->webView(), u"window.settled === true"_s));
        QList<QString> reports;
        for (const QList<QVariant> &c : calls)
            if (c.at(0).toString() == u"KorvaniLabComplete"_s) reports.append(c.at(1).toString());
        QCOMPARE(reports.size(), 1);
        QCOMPARE(store::parseJson(reports.first())->toList().first().toMap().value(u"signal"_s).toText(), signal);
        QCOMPARE(XpService::notifierFor(u"ICT"_s)->value(), qint64(8));
    }
};

QTEST_MAIN(TestPageScripts)
#include "tst_page_scripts.moc"
