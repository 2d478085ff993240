/*
 * Registers the handlers an activity page calls through its web bridge, and builds the scripts
 * sent back into the page. Speech handlers start narration without waiting. For an utterance id
 * they send read-along marks and an end call to the page, but only while the same document is
 * current and its host is mounted. The lab, close and game handlers hold their host widget through
 * a QPointer, so a page that outlives its widget shows no snack and pops nothing. A game result is
 * recorded first, and only a saved record leads to the upload, XP, daily quest and snack.
 */
#include "services/page_bridge.h"

#include "helpers/student_identity.h"
#include "models/game_models.h"
#include "platform/web_view.h"
#include "services/daily_quest_service.h"
#include "services/game_progress_service.h"
#include "services/narration_service.h"
#include "services/progress_sync_service.h"
#include "services/sound_service.h"
#include "services/xp_service.h"
#include "store/json_codec.h"
#include "store/store.h"
#include "ui/async.h"
#include "ui/navigator.h"
#include "ui/snack_bar.h"

#include <QLocale>

using namespace Qt::StringLiterals;

namespace {

const QString kGeneral = u"General"_s;

QString subjectOrGeneral(const QString &subject)
{
    return subject.isEmpty() ? kGeneral : subject;
}

// Names the page sends are mapped to app sounds; any other name, the empty one included, plays
// pop.
AppSound soundNamed(const QString &name)
{
    if (name == u"match"_s) return AppSound::correct;
    if (name == u"wrong"_s) return AppSound::wrong;
    if (name == u"win"_s) return AppSound::reward;
    if (name == u"levelUp"_s) return AppSound::levelUp;
    return AppSound::pop;
}

// A null host, or one with no snack bar, shows nothing; the current message is hidden before this
// one is shown.
void showSnack(QWidget *host, const QString &text)
{
    SnackBarHost *bars = host ? SnackBarHost::of(host) : nullptr;
    if (!bars) return;
    bars->hideCurrent();
    bars->show(text);
}

// Marks and end calls belong to the document that asked for the speech, and only while its host lives.
bool pageStillListens(const QPointer<WebView> &view, const SpeechHostCallbacks &host, const QString &document)
{
    return view && host.isMounted && host.isMounted() && view->bridge()->isCurrent(document);
}

QCoro::Task<> speakForPage(QPointer<WebView> view, SpeechHostCallbacks host, QString document, QString text,
                           std::optional<qint64> id)
{
    NarrationService::ChunkStart onChunk;
    // Without an id there is no chunk callback, and the page gets neither marks nor an end call.
    if (id) {
        // The callback copies the weak view pointer and the document, so each mark checks again
        // that the page still exists and is still the one that asked.
        onChunk = [view, host, document, id](int start, int end) {
            if (pageStillListens(view, host, document))
                view->runJavaScriptWithoutWaiting(
                    PageBridge::speechMarkScript(*id, start, end, NarrationService::estimatedMsPerChar()));
        };
    }
    try {
        co_await NarrationService::speak(u"simulation"_s, text, onChunk);
    } catch (...) {
        // Whatever ended it, the page still hears that it ended.
    }
    if (id && pageStillListens(view, host, document)) view->runJavaScriptWithoutWaiting(PageBridge::speechEndedScript(*id));
}

} // namespace

// Turns a bridge argument into the text the page meant. Numbers ignore the locale and use their
// shortest form (2.5 gives "2.5", 3 gives "3"), bools become true or false, and lists and maps
// become JSON.
QString PageBridge::argumentText(const Value &value)
{
    switch (value.type()) {
    case Value::Type::Null: return {};
    case Value::Type::Text: return value.toText();
    case Value::Type::Int: return QString::number(value.toInt());
    case Value::Type::Real: {
        const double d = value.toReal();
        return QString::number(d, 'g', QLocale::FloatingPointShortest);
    }
    case Value::Type::Bool: return value.toBool() ? u"true"_s : u"false"_s;
    default: return store::toJsonText(value);
    }
}

// Any argument type works as long as its trimmed text parses as a whole integer: 7, "7" and " 7 "
// give 7, while 7.5, true and "abc" give no id.
std::optional<qint64> PageBridge::utteranceId(const Value &value)
{
    const QString text = argumentText(value).trimmed();
    bool ok = false;
    const qint64 id = text.toLongLong(&ok);
    if (!ok) return std::nullopt;
    return id;
}

QString PageBridge::speechMarkScript(qint64 id, int start, int end, int msPerChar)
{
    // Each script first checks that the page defined the function, so a page without read-along
    // support ignores the call.
    return u"window.__korvaniSpeechMark && window.__korvaniSpeechMark(%1, %2, %3, %4);"_s.arg(id).arg(start).arg(end).arg(msPerChar);
}

QString PageBridge::speechEndedScript(qint64 id)
{
    return u"window.__korvaniSpeechEnded && window.__korvaniSpeechEnded(%1);"_s.arg(id);
}

QString PageBridge::cancelPageSpeechScript()
{
    return u"if (window.speechSynthesis) window.speechSynthesis.cancel();"_s;
}

int PageBridge::gameXp(qint64 correct, qint64 total)
{
    // There are three accuracy bands: 8 of 10 is 0.8 and gives 10 XP, 5 of 10 gives 6, and 4 of 10
    // gives 3. A total under 1 counts as accuracy 0, which gives 3.
    const double accuracy = total < 1 ? 0.0 : double(correct) / double(total);
    if (accuracy >= 0.8) return 10;
    if (accuracy >= 0.5) return 6;
    return 3;
}

QString PageBridge::gameSnackText(qint64 delta, qint64 balance, std::optional<int> questXp)
{
    QString text;
    // A delta of 5 reads "+5 net game points saved.", a delta of -3 reads "3 points deducted after
    // penalties.", and 0 says penalties used up the points. The balance always follows, and the
    // quest line appears only when a quest was completed.
    if (delta >= 1) text = u"+%1 net game points saved."_s.arg(delta);
    else if (delta < 0) text = u"%1 points deducted after penalties."_s.arg(-delta);
    else text = u"Game saved. Penalties used this round's points."_s;
    text += u" Balance: %1."_s.arg(balance);
    if (questXp) text += u" Daily quest complete: +%1 XP!"_s.arg(*questXp);
    return text;
}

void PageBridge::registerSpeechBridge(WebView *view, SpeechHostCallbacks host)
{
    QPointer<WebView> page(view);
    WebBridge *bridge = view->bridge();
    bridge->addHandler(u"KorvaniSpeak"_s, [page, host](BridgeCall call) -> QCoro::Task<Value> {
        // Only the first two arguments are read: the text and an optional utterance id. An empty
        // text is ignored without error, and an overlong one is refused before any caption or
        // speech.
        const QString text = call.args.isEmpty() ? QString() : argumentText(call.args.first());
        const std::optional<qint64> id = call.args.size() >= 2 ? utteranceId(call.args.at(1)) : std::nullopt;
        if (text.isEmpty()) co_return Value();
        if (text.size() > kMaxSpeechLength)
            throw BridgeRefusal(u"Text too long to speak: at most %1 characters"_s.arg(kMaxSpeechLength));
        // The caption appears before speech starts. The handler answers at once while speech goes
        // on in the background.
        if (host.isMounted()) host.showCaption(text);
        runWithoutWaiting(speakForPage(page, host, call.document, text, id));
        co_return Value();
    });
    bridge->addHandler(u"KorvaniSpeakCancel"_s, [](BridgeCall) -> QCoro::Task<Value> {
        // Takes no arguments and does not check which document asked.
        NarrationService::stop();
        co_return Value();
    });
    bridge->addHandler(u"KorvaniOwnVoiceSystem"_s, [host](BridgeCall) -> QCoro::Task<Value> {
        if (host.isMounted()) host.ownVoice();
        co_return Value();
    });
    bridge->addHandler(u"KorvaniPlaySound"_s, [](BridgeCall call) -> QCoro::Task<Value> {
        const QString name = call.args.isEmpty() ? QString() : argumentText(call.args.first());
        co_await SoundService::play(soundNamed(name));
        co_return Value();
    });
}

void PageBridge::registerLabCompletionBridge(WebBridge *bridge, QWidget *host, const QString &file, const QString &lessonId,
                                             const QString &subject)
{
    QPointer<QWidget> owner(host);
    const QString label = subjectOrGeneral(subject);
    bridge->addHandler(u"KorvaniLabComplete"_s, [owner, file, lessonId, label](BridgeCall) -> QCoro::Task<Value> {
        // The stored flag makes completion count once per lesson and file. Only the first call
        // writes it and grants XP. A failed write throws before any XP is granted, so a later call
        // can still earn it once.
        const QString key = labCompletionKey(lessonId, file);
        const bool first = Store::get(key) != Value(true);
        if (first) {
            const store::WriteResult written = Store::put(key, Value(true));
            if (!written) throw std::runtime_error("The lab's completion could not be saved");
            XpService::add(label, kLabXp);
        }
        showSnack(owner, first ? u"Lab complete! +%1 XP"_s.arg(kLabXp) : u"Lab complete again — nice practice! (XP already earned)"_s);
        co_return Value(ValueMap{{u"rewarded"_s, Value(first)}});
    });
}

void PageBridge::registerSimulationCloseBridge(WebBridge *bridge, QWidget *host)
{
    QPointer<QWidget> owner(host);
    bridge->addHandler(u"KorvaniCloseSimulation"_s, [owner](BridgeCall) -> QCoro::Task<Value> {
        NarrationService::stop();
        bool closed = false;
        if (owner) {
            Navigator *navigator = Navigator::of(owner);
            // Pops only while the host is still the navigator's current page, so a stale page
            // cannot close a page above it; closed tells the page whether maybePop popped.
            if (navigator && navigator->isCurrent(owner)) closed = navigator->maybePop();
        }
        co_return Value(ValueMap{{u"closed"_s, Value(closed)}});
    });
}

void PageBridge::registerGameResultBridge(WebBridge *bridge, QWidget *host, const GameActivityConfig &game,
                                          const QString &student, const QString &subject)
{
    QPointer<QWidget> owner(host);
    const QString label = subjectOrGeneral(subject);
    bridge->addHandler(u"KorvaniGameResult"_s, [owner, game, student, label](BridgeCall call) -> QCoro::Task<Value> {
        // Any failure answers saved false with no balance: a missing argument, a result that
        // cannot be parsed, or a record that throws.
        const Value refused(ValueMap{{u"saved"_s, Value(false)}});
        if (call.args.isEmpty()) co_return refused;
        GameRecordOutcome outcome;
        GameSessionResult result;
        bool failed = false;
        try {
            result = GameSessionResult::fromBridge(call.args.first());
            outcome = co_await GameProgressService::record(game, result, student);
        } catch (...) {
            failed = true;
        }
        if (failed) co_return refused;
        // Rewards follow only a saved record: the progress upload starts without waiting, XP comes
        // from the game's accuracy, and the daily quest gets the result.
        if (outcome.saved) {
            runWithoutWaiting(ProgressSyncService::uploadNow());
            XpService::add(label, gameXp(result.correct, result.total));
            const QuestRecordResult quest = DailyQuestService::recordGameResult(result.correct, student, label, result.total);
            const std::optional<int> questXp = quest.completed ? std::optional<int>(quest.completed->xpReward) : std::nullopt;
            showSnack(owner, gameSnackText(outcome.delta, outcome.snapshot.pointsBalance, questXp));
        }
        // The reply carries saved and the snapshot's balance whether or not the record was saved.
        co_return Value(ValueMap{{u"saved"_s, Value(outcome.saved)}, {u"balance"_s, Value(outcome.snapshot.pointsBalance)}});
    });
}
