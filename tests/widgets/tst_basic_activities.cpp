/*
 * Loads each listed activity page from the simulations folder into a pane, checks that its "done"
 * element starts hidden, runs a script of clicks and key events that plays the page through, and
 * then checks that the element shows and contains "Well done". A narration fixture is made fresh
 * for each row, and the test waits until something has been spoken. The store's key list is taken
 * before playing and compared afterwards, so finishing a page shown without a lesson must add or
 * remove no keys.
 */
#include "platform/web_view.h"
#include "store/store.h"
#include "support/narration_fixture.h"
#include "support/web_fixture.h"

#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

// The basic-school track's shipped activity pages, played to their end as a class would, shown as the
// track shows them: without a lesson, so their finishing records nothing.
class TestBasicActivities : public QObject {
    Q_OBJECT
    std::unique_ptr<NarrationFixture> m_narration;

private Q_SLOTS:
    // init and cleanup run around every data row, so each row gets its own fixture and no row
    // shares one with another.
    void init() { m_narration = std::make_unique<NarrationFixture>(); }
    void cleanup() { m_narration.reset(); }

    // Each row pairs a page file with the script that reaches that page's end; the script is plain
    // JavaScript run inside the page.
    void eachPagePlaysToItsEnd_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("play");
        QTest::newRow("parts of a computer") << u"basic_computer_parts.html"_s
            << u"document.querySelector('[data-part=mouse]').click();"
               "['monitor', 'keyboard', 'mouse', 'unit'].forEach(function (p) { document.querySelector('[data-part=' + p + ']').click(); });"_s;
        QTest::newRow("mouse and keyboard") << u"basic_mouse_keyboard.html"_s
            << u"document.getElementById('click').click();"
               "document.getElementById('double').dispatchEvent(new MouseEvent('dblclick', {bubbles: true}));"
               "var w = document.getElementById('word'); w.value = ' Computer ';"
               "w.dispatchEvent(new KeyboardEvent('keydown', {key: 'Enter', bubbles: true}));"
               "document.getElementById('finish').click();"_s;
        QTest::newRow("data to information") << u"basic_data_information.html"_s
            << u"['sort', 'average', 'best'].forEach(function (id) { document.getElementById(id).click(); });"_s;
        QTest::newRow("online safety") << u"basic_online_safety.html"_s
            << u"document.getElementById('safe').click();"
               "['unsafe', 'safe', 'unsafe', 'safe'].forEach(function (id) { document.getElementById(id).click(); });"_s;
    }
    void eachPagePlaysToItsEnd()
    {
        QFETCH(QString, file);
        QFETCH(QString, play);
        const auto pane = showPane({.file = u"assets/simulations/"_s + file});
        QVERIFY(waitForScripts(pane.get()));
        WebView *view = pane->webView();
        QCOMPARE(pageValue(view, u"getComputedStyle(document.getElementById('done')).display"_s).toString(), u"none"_s);
        const QStringList keys = Store::keys();
        // Appending " true" makes the evaluated script's value true, whatever its last statement
        // yields, such as the undefined from forEach.
        pageValue(view, play + u" true"_s);
        QCOMPARE(pageValue(view, u"getComputedStyle(document.getElementById('done')).display"_s).toString(), u"block"_s);
        QVERIFY(pageValue(view, u"/Well done/.test(document.getElementById('done').textContent)"_s).toBool());
        // The page speaks through the app's narrator.
        QTRY_VERIFY(!m_narration->engine()->spoken.isEmpty());
        // This short pause gives the page time to store anything after finishing, before the keys
        // are compared a second time.
        QTest::qWait(100);
        QCOMPARE(Store::keys(), keys);
    }
};

QTEST_MAIN(TestBasicActivities)
#include "tst_basic_activities.moc"
