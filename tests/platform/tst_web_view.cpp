#include "platform/external_url.h"
#include "platform/web_engine/engine_web_view.h"
#include "platform/web_engine/web_scheme.h"
#include "store/json_codec.h"
#include "support/fake_backend.h"
#include "support/temp_assets.h"
#include "support/web_fixture.h"
#include "ui/async.h"

#include <QUdpSocket>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

const QByteArray kCallsPage = R"(<!doctype html><html><head><meta charset="utf-8"></head><body>
<p>calls</p>
<a id="out" href="https:&#47;&#47;example.invalid/help">help</a>
<script>
  window.log = [];
  window.missingSettled = false;
  __korvaniCallHandler('Missing').then(function () { window.missingSettled = true; }, function () { window.missingSettled = true; });
  __korvaniCallHandler('Echo', 7, 'x', 2.5, null, {a: [1, 2.0]}).then(function (v) { window.log.push(v); });
</script></body></html>)";

// A script that clicks the outside link three times whenever the user clicks the pad.
const QByteArray kLinksPage = R"(<!doctype html><html><body style="margin:0">
<a id="out" href="https:&#47;&#47;example.invalid/help" style="display:block;height:60px">help</a>
<div id="pad" style="height:100px">pad</div>
<script>
  document.getElementById('pad').addEventListener('click', function () {
    for (var i = 0; i < 3; i++) document.getElementById('out').click();
  });
</script></body></html>)";

const QByteArray kSlowPage = R"(<!doctype html><html><body><script>
  window.got = 'pending';
  __korvaniCallHandler('Slow').then(function (v) { window.got = v; });
</script></body></html>)";

// The middle of the page's element with that id, in the view's coordinates.
QPoint elementCentre(WebView *view, const QString &id)
{
    const QVariant rect = pageValue(view, u"(function () { var r = document.getElementById('%1').getBoundingClientRect();"
                                          u" return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)]; })()"_s.arg(id));
    const QVariantList xy = rect.toList();
    return {xy.value(0).toInt(), xy.value(1).toInt()};
}

} // namespace

class TestWebView : public QObject {
    Q_OBJECT
    std::unique_ptr<TempAssets> m_assets;
    QList<QUrl> m_opened;

private Q_SLOTS:
    void init()
    {
        m_assets = std::make_unique<TempAssets>();
        m_assets->write(u"assets/simulations/calls.html"_s, kCallsPage);
        m_assets->write(u"assets/simulations/slow.html"_s, kSlowPage);
        m_assets->write(u"assets/simulations/links.html"_s, kLinksPage);
        m_opened.clear();
        ExternalUrl::setOpenerForTesting([this](const QUrl &url) {
            m_opened.append(url);
            return true;
        });
    }
    void cleanup()
    {
        ExternalUrl::setOpenerForTesting({});
        m_assets.reset();
    }

    void assetUrls_data()
    {
        QTest::addColumn<QUrl>("url");
        QTest::addColumn<QString>("path");
        QTest::newRow("asset page") << QUrl(u"korvani://assets/simulations/a.html"_s) << u"assets/simulations/a.html"_s;
        QTest::newRow("other host") << QUrl(u"korvani://evil/simulations/a.html"_s) << QString();
        QTest::newRow("web page") << QUrl(u"https://assets/simulations/a.html"_s) << QString();
        QTest::newRow("file") << QUrl(u"file:///etc/passwd"_s) << QString();
        QTest::newRow("bare host") << QUrl(u"korvani://assets/"_s) << QString();
    }
    void assetUrls()
    {
        QFETCH(QUrl, url);
        QFETCH(QString, path);
        QCOMPARE(WebScheme::assetPathFor(url), path);
        if (!path.isEmpty()) QCOMPARE(WebScheme::urlFor(path), url);
    }

    // A reply resolves the page's promise with the handler's value, whole numbers and reals kept apart;
    // a handler nobody registered leaves its promise pending.
    void handlerRoundTrip()
    {
        EngineWebView view(u"assets/simulations/calls.html"_s, {});
        ValueList received;
        view.bridge()->addHandler(u"Echo"_s, [&received](BridgeCall call) -> QCoro::Task<Value> {
            received = call.args;
            co_return Value(ValueMap{{u"got"_s, Value(call.args)}});
        });
        view.resize(400, 300);
        view.show();
        QVERIFY(waitForLoads(&view, 1));
        QVERIFY(waitForPage(&view, u"window.log.length === 1"_s));
        QCOMPARE(received.size(), 5);
        QVERIFY(received.at(0).isInt());
        QVERIFY(received.at(2).isReal());
        QCOMPARE(pageValue(&view, u"JSON.stringify(window.log[0])"_s).toString(),
                 QString::fromUtf8(R"({"got":[7,"x",2.5,null,{"a":[1,2]}]})"));
        QCOMPARE(pageValue(&view, u"window.missingSettled"_s).toBool(), false);
        QVERIFY(view.bridge()->currentDocument().size() > 4);
    }

    // A reply that arrives after the page was reloaded never resolves the new page's call of the same number.
    void reloadDropsStaleReplies()
    {
        EngineWebView view(u"assets/simulations/slow.html"_s, {});
        QList<std::shared_ptr<OneShot>> waiting;
        view.bridge()->addHandler(u"Slow"_s, [&waiting](BridgeCall) -> QCoro::Task<Value> {
            auto shot = std::make_shared<OneShot>();
            waiting.append(shot);
            const QVariant value = co_await *shot;
            co_return Value(value.toString());
        });
        view.resize(400, 300);
        view.show();
        QVERIFY(waitForLoads(&view, 1));
        QTRY_COMPARE_WITH_TIMEOUT(waiting.size(), 1, 30000);
        view.reload();
        QVERIFY(waitForLoads(&view, 2));
        QTRY_COMPARE_WITH_TIMEOUT(waiting.size(), 2, 30000);
        QSignalSpy replies(view.bridge(), &WebBridge::replied);
        waiting.at(0)->complete(u"old"_s);
        QCOMPARE(replies.size(), 0);
        QCOMPARE(pageValue(&view, u"window.got"_s).toString(), u"pending"_s);
        waiting.at(1)->complete(u"new"_s);
        QCOMPARE(replies.size(), 1);
        QVERIFY(waitForPage(&view, u"window.got === 'new'"_s));
    }

    // An outside link goes to the system browser only after the user's own click on the view, one link per
    // click: a script's clicks open nothing, however many, and the page stays where it is.
    void outsideLinksOpenOnlyForTheUser()
    {
        EngineWebView view(u"assets/simulations/links.html"_s, {});
        view.resize(400, 300);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QVERIFY(waitForLoads(&view, 1));
        QSignalSpy refused(&view, &WebView::navigationRefused);
        pageValue(&view, u"for (var i = 0; i < 4; i++) document.getElementById('out').click(); true"_s);
        QTRY_COMPARE_WITH_TIMEOUT(refused.size(), 4, 30000);
        QCOMPARE(m_opened.size(), 0);

        QTRY_VERIFY(view.view()->focusProxy());
        QWidget *surface = view.view()->focusProxy();
        QTest::mouseClick(surface, Qt::LeftButton, {}, elementCentre(&view, u"out"_s));
        QTRY_COMPARE_WITH_TIMEOUT(m_opened.size(), 1, 30000);
        QCOMPARE(m_opened.first(), QUrl(u"https://example.invalid/help"_s));
        QTRY_COMPARE_WITH_TIMEOUT(refused.size(), 5, 30000);

        // One click on the pad, three links clicked by its script: one opens.
        QTest::mouseClick(surface, Qt::LeftButton, {}, elementCentre(&view, u"pad"_s));
        QTRY_COMPARE_WITH_TIMEOUT(refused.size(), 8, 30000);
        QCOMPARE(m_opened.size(), 2);

        // The click was used up: a later script click opens nothing.
        pageValue(&view, u"document.getElementById('out').click(); true"_s);
        QTRY_COMPARE_WITH_TIMEOUT(refused.size(), 9, 30000);
        QCOMPARE(m_opened.size(), 2);
        QCOMPARE(view.page()->url(), WebScheme::urlFor(u"assets/simulations/links.html"_s));
    }

    // A page's peer connection sends nothing: a STUN server of the test's own on loopback hears no request.
    void peerConnectionsSendNoUdp()
    {
        QUdpSocket stun;
        QVERIFY(stun.bind(QHostAddress::LocalHost, 0));
        EngineWebView view(u"assets/simulations/calls.html"_s, {});
        view.resize(400, 300);
        view.show();
        QVERIFY(waitForLoads(&view, 1));
        pageValue(&view, u"window.ice = 'pending';"
                         u"try {"
                         u"  var pc = new RTCPeerConnection({iceServers: [{urls: 'stun:127.0.0.1:%1'}]});"
                         u"  pc.createDataChannel('x');"
                         u"  pc.onicegatheringstatechange = function () { if (pc.iceGatheringState === 'complete') window.ice = 'complete'; };"
                         u"  pc.createOffer().then(function (o) { return pc.setLocalDescription(o); })"
                         u"    .catch(function (e) { window.ice = 'failed'; });"
                         u"} catch (e) { window.ice = 'no peer connection'; } true"_s.arg(stun.localPort()));
        // Gathering ends at once when nothing may be sent; give a request every chance to arrive anyway.
        waitForPage(&view, u"window.ice !== 'pending'"_s, 10000);
        QTest::qWait(500);
        QVERIFY(!stun.hasPendingDatagrams());
    }

    // Pages stay on the app's own scheme: other files and outside addresses are not fetched, and a page
    // cannot send itself elsewhere.
    void navigationStaysHome()
    {
        EngineWebView view(u"assets/simulations/calls.html"_s, {});
        view.resize(400, 300);
        view.show();
        QVERIFY(waitForLoads(&view, 1));

        // A live server on loopback, so a refusal shows as no request reaching it rather than a dead port.
        FakeBackend outside;
        outside.on("GET", u"/x"_s, FakeBackend::json(200, "{}"));
        const QString outsideUrl = outside.baseUrl() + u"/x"_s;
        pageValue(&view, u"window.fetched = {};"
                         u"['korvani://assets/simulations/slow.html', 'korvani://assets/simulations/nothing.html',"
                         u" '%1'].forEach(function (u) {"
                         u"  var x = new XMLHttpRequest(); x.open('GET', u);"
                         u"  x.onload = function () { window.fetched[u] = x.status === 200 || x.status === 0 && x.responseText.length > 0; };"
                         u"  x.onerror = function () { window.fetched[u] = 'failed'; }; x.send();"
                         u"}); true"_s.arg(outsideUrl));
        QVERIFY(waitForPage(&view, u"Object.keys(window.fetched).length === 3"_s));
        QCOMPARE(pageValue(&view, u"String(window.fetched['korvani://assets/simulations/slow.html'])"_s).toString(), u"true"_s);
        QCOMPARE(pageValue(&view, u"String(window.fetched['korvani://assets/simulations/nothing.html'])"_s).toString(), u"failed"_s);
        QCOMPARE(pageValue(&view, u"String(window.fetched['%1'])"_s.arg(outsideUrl)).toString(), u"failed"_s);

        QSignalSpy refused(&view, &WebView::navigationRefused);
        const QString elsewhere = outside.baseUrl() + u"/elsewhere"_s;
        pageValue(&view, u"window.location.href = '%1'; true"_s.arg(elsewhere));
        QTRY_COMPARE_WITH_TIMEOUT(refused.size(), 1, 30000);
        QCOMPARE(refused.first().first().toUrl(), QUrl(elsewhere));
        QCOMPARE(outside.requests().size(), 0);
        QCOMPARE(view.page()->url(), WebScheme::urlFor(u"assets/simulations/calls.html"_s));
    }
};

QTEST_MAIN(TestWebView)
#include "tst_web_view.moc"
