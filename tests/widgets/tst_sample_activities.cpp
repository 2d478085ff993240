/*
 * Plays the sample pack's ICT activity pages and year-1 games to their end inside a real web view,
 * then checks what the app has stored. Each test fills in SimulationPaneOptions, opens the pane
 * with showPane and waits for its scripts with waitForScripts. It then drives the page by
 * evaluating JavaScript through pageValue and reads back either the Store entry under
 * labCompletionKey or the student's GameProgressService snapshot. The JavaScript strings at the
 * top are put in front of play scripts so that a game's choices can be tapped by their button
 * text. A NarrationFixture is built before each test and dropped after it.
 */
#include "helpers/student_identity.h"
#include "models/sub_strand_games.h"
#include "platform/web_view.h"
#include "services/game_progress_service.h"
#include "store/store.h"
#include "support/narration_fixture.h"
#include "support/web_fixture.h"

#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Clicks the button whose text is exactly `text` among the page's choices.
const QString kTap = u"function tap(text) { Array.prototype.find.call(document.querySelectorAll('#choices button'),"
                     " function (b) { return b.textContent === text; }).click(); }"_s;

// Answers every round of a round game rightly, then moves on to the end screen.
const QString kWinRounds = kTap + u"for (var i = 0; i < rounds.length; i++) {"
                                  "  var r = state.order[state.at];"
                                  "  if (r.order) r.options.forEach(tap); else tap(r.answer);"
                                  "  document.getElementById('next').click();"
                                  "}"_s;

} // namespace

// The main track's activity pages and ICT year-1 games that the sample pack ships, played to their end in
// a real web view as a student would, and what the app records of them.
class TestSampleActivities : public QObject {
    Q_OBJECT
    std::unique_ptr<NarrationFixture> m_narration;

private Q_SLOTS:
    // Runs before every test function and before every data row, so each row gets its own
    // NarrationFixture; cleanup destroys it again.
    void init() { m_narration = std::make_unique<NarrationFixture>(); }
    void cleanup() { m_narration.reset(); }

    // Each row pairs a page under assets/simulations with a script that plays it right to the end,
    // using the page's own globals (jobs, rounds, media, targets, parts) or its buttons. For "cpu
    // cycle", i % 3 over i = 0..8 clicks steps 0, 1, 2 three times over. For "binary switches", a
    // target of 5 sets bits to 0,0,0,0,0,1,0,1 before check() is called.
    void eachLabReportsItsCompletionOnce_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("play");
        // Names and uses are paired by index, so "Monitor" is placed in the slot whose text starts
        // with "Shows pictures", and so on for all five parts.
        QTest::newRow("build a computer") << u"build_a_computer.html"_s
            << u"var parts = document.querySelectorAll('#parts button'), slots = document.querySelectorAll('.slot');"
               "var uses = ['Shows pictures', 'Holds the processor', 'Types letters', 'Points and clicks', 'Plays sound'];"
               "var names = ['Monitor', 'System unit', 'Keyboard', 'Mouse', 'Speakers'];"
               "names.forEach(function (n, i) {"
               "  Array.prototype.find.call(parts, function (b) { return b.textContent === n; }).click();"
               "  Array.prototype.find.call(slots, function (s) { return s.textContent.indexOf(uses[i]) === 0; }).click(); });"_s;
        QTest::newRow("file explorer") << u"file_explorer.html"_s
            << u"document.querySelectorAll('.file').forEach(function (f) {"
               "  f.click();"
               "  Array.prototype.find.call(document.querySelectorAll('.folder'), function (d) {"
               "    return d.firstChild.textContent.indexOf(f.dataset.folder) >= 0; }).click(); });"_s;
        QTest::newRow("device sorter practice") << u"device_sorter_practice.html"_s
            << u"document.querySelectorAll('.devices button').forEach(function (b) {"
               "  b.click(); document.getElementById(b.getAttribute('data-kind')).click(); });"_s;
        QTest::newRow("device match") << u"device_match.html"_s
            << u"jobs.forEach(function (job) { Array.prototype.find.call(document.querySelectorAll('#choices button'),"
               "  function (b) { return b.textContent === job[1]; }).click(); });"_s;
        QTest::newRow("network media lab") << u"network_media_lab.html"_s
            << u"media.forEach(function (m) { document.getElementById(m[1]).click(); });"_s;
        QTest::newRow("topology builder") << u"topology_builder.html"_s
            << u"rounds.forEach(function (r) { Array.prototype.find.call(document.querySelectorAll('#choices button'),"
               "  function (b) { return b.textContent === r.name; }).click(); });"_s;
        QTest::newRow("safety room") << u"safety_room.html"_s
            << u"document.querySelectorAll('.spot').forEach(function (s) { s.click(); });"_s;
        QTest::newRow("cpu cycle") << u"cpu_cycle.html"_s
            << u"for (var i = 0; i < 9; i++) document.querySelector('[data-step=\"' + (i % 3) + '\"]').click();"_s;
        QTest::newRow("binary switches") << u"binary_switches.html"_s
            << u"targets.forEach(function (t, k) { bits = [0, 0, 0, 0, 0, 0, 0, 0];"
               "  for (var i = 0; i < 8; i++) if (t & (1 << (7 - i))) bits[i] = 1; round = k; check(); });"_s;
        QTest::newRow("polite email") << u"polite_email.html"_s
            << u"parts.forEach(function (p) { Array.prototype.find.call(document.querySelectorAll('#choices button'),"
               "  function (b) { return b.textContent === p[2]; }).click(); });"
               "document.getElementById('send').click();"_s;
    }
    // Checks the state before and after playing: the done title starts hidden and no completion is
    // stored. After the play script the title shows, and the store is polled until it holds true.
    void eachLabReportsItsCompletionOnce()
    {
        QFETCH(QString, file);
        QFETCH(QString, play);
        const QString path = u"assets/simulations/"_s + file;
        SimulationPaneOptions options;
        options.file = path;
        options.lessonId = u"lesson_1"_s;
        options.subject = u"ICT"_s;
        const auto pane = showPane(options);
        QVERIFY(waitForScripts(pane.get()));
        WebView *view = pane->webView();
        QVERIFY(pageValue(view, u"document.getElementById('doneTitle').hidden"_s).toBool());
        // A default store::Value means no entry, so a completion already recorded for this lesson
        // and path fails the test before anything is played.
        QCOMPARE(Store::get(labCompletionKey(options.lessonId, path)), store::Value());
        // Appending "; true" makes the script end on a plain boolean, so the value returned to
        // pageValue does not depend on the play script's last expression.
        pageValue(view, play + u"; true"_s);
        QVERIFY(!pageValue(view, u"document.getElementById('doneTitle').hidden"_s).toBool());
        QTRY_COMPARE(Store::get(labCompletionKey(options.lessonId, path)), store::Value(true));
    }

    // The two sorter pages share one script, each with its own devices; only the practice has a heading to
    // show at the end, so the plain sorter finishes without recording a lab.
    void eachSorterPageSortsItsOwnDevices_data()
    {
        // The devices column lists the button texts in page order, comma-joined, exactly as the
        // page's map/join expression below produces them.
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("devices");
        QTest::newRow("sorter") << u"device_sorter.html"_s << u"Device sorter"_s
                                << u"Microphone,Speaker,Hard disk,Scanner,Projector,Memory card"_s;
        QTest::newRow("practice") << u"device_sorter_practice.html"_s << u"Device sorter: practice"_s
                                  << u"Webcam,Printer,USB flash drive,Keyboard,Headphones,DVD"_s;
    }
    // Checks that the title and device buttons match the row, and that a wrong group leaves a "Try
    // again" message. It then sorts every device by its data-kind and expects all 6 buttons to be
    // marked placed.
    void eachSorterPageSortsItsOwnDevices()
    {
        QFETCH(QString, file);
        QFETCH(QString, title);
        QFETCH(QString, devices);
        SimulationPaneOptions options;
        options.file = u"assets/simulations/"_s + file;
        options.lessonId = u"lesson_1"_s;
        options.subject = u"ICT"_s;
        const auto pane = showPane(options);
        QVERIFY(waitForScripts(pane.get()));
        WebView *view = pane->webView();
        QTRY_COMPARE(pageValue(view, u"document.readyState"_s).toString(), u"complete"_s);
        QCOMPARE(pageValue(view, u"document.title"_s).toString(), title);
        QCOMPARE(pageValue(view, u"Array.prototype.map.call(document.querySelectorAll('.devices button'),"
                                  " function (b) { return b.textContent; }).join(',')"_s).toString(), devices);
        // A wrong group first: the device stays to be placed.
        pageValue(view, u"document.querySelector('.devices button').click(); document.getElementById('out').click(); true"_s);
        // The message names the first device in the row's list, taken with section(',', 0, 0):
        // "Microphone" for the sorter row and "Webcam" for the practice row.
        QCOMPARE(pageValue(view, u"document.getElementById('status').textContent"_s).toString(),
                 u"Try again: what does the %1 do?"_s.arg(devices.section(u',', 0, 0)));
        // Each device button is clicked, then the group element whose id equals that button's
        // data-kind attribute.
        pageValue(view, u"document.querySelectorAll('.devices button').forEach(function (b) {"
                        "  b.click(); document.getElementById(b.getAttribute('data-kind')).click(); }); true"_s);
        QCOMPARE(pageValue(view, u"document.querySelectorAll('.devices button.placed').length"_s).toInt(), 6);
        QCOMPARE(pageValue(view, u"document.getElementById('status').textContent"_s).toString(), u"Well done! Every device is sorted."_s);
        // Only the practice page has a doneTitle element, so the completion record is checked only
        // for that row.
        const bool practice = file.contains(u"practice"_s);
        QCOMPARE(pageValue(view, u"!!document.getElementById('doneTitle')"_s).toBool(), practice);
        if (practice) QTRY_COMPARE(Store::get(labCompletionKey(options.lessonId, options.file)), store::Value(true));
    }

    // One row per game in subStrandGameTable whose id starts with ict_y1_, leaving out
    // ict_y1_flip_match_hardware. Each row is named by the game id.
    void eachIctYearOneGameRecordsItsConcepts_data()
    {
        QTest::addColumn<QString>("gameId");
        for (const auto &[key, game] : subStrandGameTable())
            if (game.id.startsWith(u"ict_y1_"_s) && game.id != u"ict_y1_flip_match_hardware"_s)
                QTest::newRow(qPrintable(game.id)) << game.id;
    }
    // Opens the game for student Ama with its config and wins every round through kWinRounds. It
    // expects 10 points per round, so 8 rounds shows a final score of "80" and a totalEarned of
    // 80.
    void eachIctYearOneGameRecordsItsConcepts()
    {
        QFETCH(QString, gameId);
        const SubStrandGame *game = nullptr;
        // The loop does not stop at a match, so if an id were listed twice the last entry would be
        // used.
        for (const auto &[key, g] : subStrandGameTable())
            if (g.id == gameId) game = &g;
        QVERIFY(game);
        SimulationPaneOptions options;
        options.file = game->asset;
        options.game = game->config();
        options.student = u"Ama"_s;
        const auto pane = showPane(options);
        QVERIFY(waitForScripts(pane.get()));
        const int rounds = pageValue(pane->webView(), u"rounds.length"_s).toInt();
        // Guards against a game with too few rounds, which would make the per-concept counts below
        // trivially small.
        QVERIFY(rounds >= 8);
        pageValue(pane->webView(), kWinRounds + u"; true"_s);
        QCOMPARE(pageValue(pane->webView(), u"document.getElementById('finalScore').textContent"_s).toString(),
                 QString::number(rounds * 10));
        // Every round is counted under a concept the game names, all of them right.
        QTRY_COMPARE(GameProgressService::read(u"Ama"_s).plays, 1);
        const GameProgressSnapshot snapshot = GameProgressService::read(u"Ama"_s);
        QCOMPARE(snapshot.totalEarned, rounds * 10);
        qint64 counted = 0;
        for (const auto &[id, mastery] : snapshot.concepts) {
            // Each concept id in the record must equal the first member of one of the game's
            // concept pairs; the id is printed if the check fails.
            QVERIFY2(std::any_of(game->concepts.cbegin(), game->concepts.cend(), [&](const auto &c) { return c.first == id; }), qPrintable(id));
            QCOMPARE(mastery.correct, mastery.total);
            counted += mastery.total;
        }
        // Because the summed totals equal the round count, every round was recorded under exactly
        // one concept.
        QCOMPARE(counted, rounds);
    }
};

QTEST_MAIN(TestSampleActivities)
#include "tst_sample_activities.moc"
