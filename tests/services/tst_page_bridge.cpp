/*
 * Tests the page bridge handlers for lab completion, game results and simulation close by sending
 * calls through a WebBridge as a web page would and reading each reply from its replied signal.
 * init builds a temporary store with a fixed clock and current student, a navigator with a host
 * page on top, and a bridge that has greeted kDocument. cleanup tears these down and resets XP,
 * daily quest and clock state. Each test registers one handler against the bridge and host, then
 * checks the reply, the snack bar, the stored keys, XP and game progress.
 */
#include "helpers/student_identity.h"
#include "platform/web_bridge.h"
#include "services/daily_quest_service.h"
#include "services/game_progress_service.h"
#include "services/page_bridge.h"
#include "services/xp_service.h"
#include "store/json_codec.h"
#include "support/motion.h"
#include "support/temp_store.h"
#include "ui/clock.h"
#include "ui/navigator.h"
#include "ui/snack_bar.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The document the bridge greets in init; calls under any other document id go unanswered.
const QString kDocument = u"doc-1"_s;
const QString kAma = u"Ama"_s;

GameActivityConfig sortGame()
{
    return {u"comp_y2_sort"_s, u"Sort it"_s, u"sort"_s, {{u"cpu"_s, u"The processor"_s}}, 5};
}

// Builds the one-element argument list a game page sends; the arg chain fills %1 with the session,
// %2 with earned (both score and pointsEarned), %3 with lost, %4 with correct and %5 with total.
QString resultJson(const QString &sessionId, qint64 correct, qint64 total, qint64 earned = 20, qint64 lost = 0)
{
    return QString::fromUtf8(R"([{"sessionId":"%1","score":%2,"pointsEarned":%2,"pointsLost":%3,"correct":%4,"total":%5,"concepts":{"cpu":{"correct":%4,"total":%5}}}])")
        .arg(sessionId).arg(earned).arg(lost).arg(correct).arg(total);
}

} // namespace

// The handlers' rules, driven through the bridge as a page would call them.
class TestPageBridge : public QObject {
    Q_OBJECT
    std::unique_ptr<TempStore> m_store;
    std::unique_ptr<MotionSetting> m_motion;
    std::unique_ptr<Navigator> m_nav;
    // QPointer, so a test can see the host page destroyed after it is popped.
    QPointer<QWidget> m_host;
    std::unique_ptr<WebBridge> m_bridge;
    // Never reset in init, so call ids keep rising over the whole run and each reply is matched to
    // the call that asked for it.
    int m_nextCall = 0;

    // The reply to one call; "refused: " and the page's error message when the call failed; the text
    // "no reply" when the handler never answered.
    Value call(const QString &name, const QString &argsJson)
    {
        // A new id for every call, so a late reply to an earlier call cannot be taken as this
        // call's reply.
        const int id = ++m_nextCall;
        std::optional<Value> reply;
        auto connection = connect(m_bridge.get(), &WebBridge::replied, this,
                                  [&reply, id](const QString &, int callId, bool ok, const QString &json) {
                                      // A failed call's JSON is read as message text; JSON that
                                      // does not parse gives an empty Value.
                                      if (callId == id)
                                          reply = ok ? store::parseJson(json).value_or(Value())
                                                     : Value(u"refused: "_s + store::parseJson(json).value_or(Value()).toText());
                                  });
        // The slot writes to `reply` on this frame: it must not outlive the call, whatever the way out.
        const auto disconnectOnExit = qScopeGuard([connection] { disconnect(connection); });
        // The reply may come during call or later; qWaitFor spins the event loop for up to 5
        // seconds.
        m_bridge->call(kDocument, id, name, argsJson);
        if (!QTest::qWaitFor([&reply] { return reply.has_value(); }, 5000)) return Value(u"no reply"_s);
        return reply.value_or(Value(u"no reply"_s));
    }

    SnackBarHost *snacks() const { return m_nav->snackBars(); }
    // The XP total for one subject label, read from its notifier.
    qint64 xp(const QString &label) const { return XpService::notifierFor(label)->value(); }

private Q_SLOTS:
    void init()
    {
        m_store = std::make_unique<TempStore>();
        // A fixed clock keeps the dates and daily quests the same on every run.
        Clock::setNowForTesting(QDateTime(QDate(2026, 3, 2), QTime(9, 0)));
        Store::put(QString::fromLatin1(StoreKeys::kCurrentStudentName), Value(kAma));
        m_motion = std::make_unique<MotionSetting>(true);
        m_nav = std::make_unique<Navigator>();
        m_nav->resize(800, 600);
        // A base page under the host, so popping the host leaves exactly one route.
        m_nav->push(new QWidget);
        m_host = new QWidget;
        m_nav->push(m_host);
        m_nav->finishTransitions();
        m_bridge = std::make_unique<WebBridge>();
        m_bridge->hello(kDocument);
    }
    void cleanup()
    {
        // Torn down in reverse order of init, with the service and clock state reset before the
        // store goes away.
        m_bridge.reset();
        m_nav.reset();
        m_motion.reset();
        XpService::resetForTesting();
        DailyQuestService::resetForTesting();
        Clock::resetForTesting();
        m_store.reset();
    }

    // The first finish stores the lab and gives 8 XP; any later one only cheers.
    void labCompletesOnce()
    {
        PageBridge::registerLabCompletionBridge(m_bridge.get(), m_host, u"assets/simulations/hardware_software_sort.html"_s,
                                                u"1.1.1.LI.1"_s, u"ICT"_s);
        // The stored key below is built from the current student, the lesson id and the page
        // file's base name.
        QCOMPARE(call(u"KorvaniLabComplete"_s, QString::fromUtf8(R"([{"signal":"heading:Lab complete!"}])")),
                 Value(ValueMap{{u"rewarded"_s, Value(true)}}));
        QCOMPARE(snacks()->currentText(), u"Lab complete! +8 XP"_s);
        QCOMPARE(Store::get(u"lab_Ama_1.1.1.LI.1_hardware_software_sort"_s), Value(true));
        QCOMPARE(xp(u"ICT"_s), qint64(8));

        // The second finish gives rewarded false, a different cheer, no queued snack and no more
        // XP.
        QCOMPARE(call(u"KorvaniLabComplete"_s, u"[{}]"_s), Value(ValueMap{{u"rewarded"_s, Value(false)}}));
        QCOMPARE(snacks()->currentText(), u"Lab complete again — nice practice! (XP already earned)"_s);
        QCOMPARE(snacks()->waiting(), 0);
        QCOMPARE(xp(u"ICT"_s), qint64(8));
    }

    // The reward still lands when the page's host has gone; only the snack bar is left out.
    void labWithoutHostStillRewards()
    {
        // With an empty subject the XP goes to the "General" label.
        PageBridge::registerLabCompletionBridge(m_bridge.get(), m_host, u"assets/simulations/a.html"_s, u"L1"_s, QString());
        m_nav->pop();
        m_nav->finishTransitions();
        // QTRY, because the host page is not yet destroyed when pop returns.
        QTRY_VERIFY(m_host.isNull());
        QCOMPARE(call(u"KorvaniLabComplete"_s, u"[]"_s), Value(ValueMap{{u"rewarded"_s, Value(true)}}));
        QCOMPARE(xp(u"General"_s), qint64(8));
        QVERIFY(!snacks()->isShowing());
    }

    void gameXp_data()
    {
        QTest::addColumn<qint64>("correct");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<qint64>("xp");
        QTest::addColumn<qint64>("questXp");   // a good score also completes the day's game quest
        // Accuracy sets the XP: 7 of 10 gives 6, 8 of 10 gives 10 plus the game quest's 10, 1 of 2
        // gives 6, and 4 of 10 or an empty round gives 3.
        QTest::newRow("7 of 10") << qint64(7) << qint64(10) << qint64(6) << qint64(0);
        QTest::newRow("8 of 10") << qint64(8) << qint64(10) << qint64(10) << qint64(10);
        QTest::newRow("total 0") << qint64(0) << qint64(0) << qint64(3) << qint64(0);
        QTest::newRow("1 of 2") << qint64(1) << qint64(2) << qint64(6) << qint64(0);
        QTest::newRow("4 of 10") << qint64(4) << qint64(10) << qint64(3) << qint64(0);
    }
    // A saved play earns XP by accuracy, goes into the game progress and tells the student the net points.
    void gameXp()
    {
        QFETCH(qint64, correct);
        QFETCH(qint64, total);
        QFETCH(qint64, xp);
        QFETCH(qint64, questXp);
        PageBridge::registerGameResultBridge(m_bridge.get(), m_host, sortGame(), kAma, u"Computing"_s);
        // earned is 20 in every row, so the snack always opens with +20 net and a balance of 20.
        const Value reply = call(u"KorvaniGameResult"_s, resultJson(u"1700000000000-abc"_s, correct, total));
        QCOMPARE(reply[u"saved"_s], Value(true));
        QCOMPARE(reply[u"balance"_s], Value(GameProgressService::read(kAma).pointsBalance));
        QCOMPARE(this->xp(u"Computing"_s), xp + questXp);
        // The quest text shows only when the quest was completed, and it then ends the snack.
        QCOMPARE(snacks()->currentText().contains(u"Daily quest complete"_s), questXp > 0);
        if (questXp > 0) QVERIFY(snacks()->currentText().endsWith(u"Daily quest complete: +%1 XP!"_s.arg(questXp)));
        QCOMPARE(GameProgressService::read(kAma).plays, qint64(1));
        QVERIFY(snacks()->currentText().startsWith(u"+20 net game points saved. Balance: 20."_s));
    }

    // The same play sent twice is saved once; the second answer says so and shows nothing.
    void repeatedSessionIsNotSavedAgain()
    {
        PageBridge::registerGameResultBridge(m_bridge.get(), m_host, sortGame(), kAma, QString());
        // 3 of 4 earns its 6 General XP only once.
        QCOMPARE((call(u"KorvaniGameResult"_s, resultJson(u"s-1"_s, 3, 4)))[u"saved"_s], Value(true));
        snacks()->clearAll();
        const Value again = call(u"KorvaniGameResult"_s, resultJson(u"s-1"_s, 3, 4));
        // The duplicate's reply still reports the current balance.
        QCOMPARE(again, Value(ValueMap{{u"saved"_s, Value(false)}, {u"balance"_s, Value(qint64(20))}}));
        QVERIFY(!snacks()->isShowing());
        QCOMPARE(xp(u"General"_s), qint64(6));
        QCOMPARE(GameProgressService::read(kAma).plays, qint64(1));
    }

    void gameSnackText_data()
    {
        QTest::addColumn<qint64>("delta");
        QTest::addColumn<bool>("quest");
        QTest::addColumn<QString>("text");
        QTest::newRow("gain") << qint64(12) << false << u"+12 net game points saved. Balance: 40."_s;
        QTest::newRow("loss") << qint64(-5) << false << u"5 points deducted after penalties. Balance: 40."_s;
        QTest::newRow("even, quest done") << qint64(0) << true
                                          << u"Game saved. Penalties used this round's points. Balance: 40. Daily quest complete: +15 XP!"_s;
    }
    void gameSnackText()
    {
        QFETCH(qint64, delta);
        QFETCH(bool, quest);
        QFETCH(QString, text);
        // quest passes a 15 XP bonus, or none at all.
        QCOMPARE(PageBridge::gameSnackText(delta, 40, quest ? std::optional<int>(15) : std::nullopt), text);
    }

    // Anything but a result map is refused without a snack bar.
    void malformedResultsAreRefused_data()
    {
        QTest::addColumn<QString>("args");
        QTest::newRow("no argument") << u"[]"_s;
        QTest::newRow("a number") << u"[5]"_s;
        QTest::newRow("a list") << u"[[1,2]]"_s;
    }
    void malformedResultsAreRefused()
    {
        QFETCH(QString, args);
        PageBridge::registerGameResultBridge(m_bridge.get(), m_host, sortGame(), kAma, QString());
        // Malformed input gives saved false as a normal reply, not a refusal.
        QCOMPARE(call(u"KorvaniGameResult"_s, args), Value(ValueMap{{u"saved"_s, Value(false)}}));
        QVERIFY(!snacks()->isShowing());
        QCOMPARE(GameProgressService::read(kAma).plays, qint64(0));
    }

    // Arguments past the size a handler takes are refused with a clear error before they are read, however
    // deeply they nest, and the bridge goes on answering.
    void oversizedArgumentsAreRefused_data()
    {
        QTest::addColumn<QString>("args");
        const int depth = 100000;
        // Only the brackets, nested 100,000 deep, with nothing inside them.
        QTest::newRow("nested 100,000 deep") << QString(depth, '[') + QString(depth, ']');
        // One text of exactly kMaxArgumentsLength characters; the brackets and quotes add 4 more
        // and take it over the limit.
        QTest::newRow("one long text") << u"[\"%1\"]"_s.arg(QString(WebBridge::kMaxArgumentsLength, 'x'));
    }
    void oversizedArgumentsAreRefused()
    {
        QFETCH(QString, args);
        PageBridge::registerGameResultBridge(m_bridge.get(), m_host, sortGame(), kAma, QString());
        QCOMPARE(call(u"KorvaniGameResult"_s, args), Value(u"refused: Arguments too large: at most 16384 characters"_s));
        QCOMPARE(GameProgressService::read(kAma).plays, qint64(0));
        // The bridge still answers and saves properly after a refusal.
        QCOMPARE(call(u"KorvaniGameResult"_s, resultJson(u"s-1"_s, 8, 10)).toMap().value(u"saved"_s), Value(true));
    }

    // The page's close request pops the page that hosts it.
    void closePopsTheHostPage()
    {
        PageBridge::registerSimulationCloseBridge(m_bridge.get(), m_host);
        QCOMPARE(call(u"KorvaniCloseSimulation"_s, u"[]"_s), Value(ValueMap{{u"closed"_s, Value(true)}}));
        QVERIFY(!m_nav->isCurrent(m_host));
        // Only the base page pushed in init is left.
        QCOMPARE(m_nav->routes().size(), 1);
    }

    // Calls of a document that is not the current one are not answered.
    void otherDocumentsAreIgnored()
    {
        PageBridge::registerSimulationCloseBridge(m_bridge.get(), m_host);
        QSignalSpy replies(m_bridge.get(), &WebBridge::replied);
        // doc-0 was never greeted, and after forgetDocument even kDocument is no longer current,
        // so neither call is answered.
        m_bridge->call(u"doc-0"_s, 1, u"KorvaniCloseSimulation"_s, u"[]"_s);
        m_bridge->forgetDocument();
        m_bridge->call(kDocument, 2, u"KorvaniCloseSimulation"_s, u"[]"_s);
        QCOMPARE(replies.size(), 0);
        QVERIFY(m_nav->isCurrent(m_host));
    }

    void utteranceIds_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<qint64>("id");
        // An id comes as a JSON integer or as text of digits; anything else, a real number
        // included, gives no id, written as -1.
        QTest::newRow("number") << u"3"_s << qint64(3);
        QTest::newRow("text") << u"\"12\""_s << qint64(12);
        QTest::newRow("words") << u"\"abc\""_s << qint64(-1);
        QTest::newRow("real") << u"1.5"_s << qint64(-1);
        QTest::newRow("null") << u"null"_s << qint64(-1);
    }
    void utteranceIds()
    {
        QFETCH(QString, json);
        QFETCH(qint64, id);
        // Dereferenced directly, since every row holds valid JSON.
        const std::optional<qint64> parsed = PageBridge::utteranceId(*store::parseJson(json));
        QCOMPARE(parsed.value_or(-1), id);
    }
};

QTEST_MAIN(TestPageBridge)
#include "tst_page_bridge.moc"
