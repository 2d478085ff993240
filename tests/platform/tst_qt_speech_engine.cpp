// The Qt speech adapter against a speech plugin of the test's own, built in and reached through Qt's speech
// plugins as a real one is: a plugin that never answers, and one whose sound is cut once.
#include "platform/media/speech_engine_qt.h"
#include "platform/media/speech_plugin_gate.h"
#include "services/narration_service.h"
#include "support/temp_store.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTextToSpeech>
#include <QTextToSpeechEngine>
#include <QTextToSpeechPlugin>
#include <QTimer>
#include <QVoice>
#include <QtPlugin>

namespace {
constexpr char kEngine[] = "korvani-scripted";

// Starts a task and keeps its result for checking later.
template <typename T>
std::shared_ptr<std::optional<T>> started(QCoro::Task<T> task)
{
    auto result = std::make_shared<std::optional<T>>();
    QCoro::connect(std::move(task), qApp, [result](T value) { *result = std::move(value); });
    return result;
}
} // namespace

// Answers a say as the test's script says: never, or speaking and then ready, once cut by a sound error.
class ScriptedSpeech : public QTextToSpeechEngine {
    Q_OBJECT
public:
    enum class Script { NeverAnswer, Speak, CutFirstSay };
    static inline Script script = Script::Speak;
    static inline QPointer<ScriptedSpeech> current;

    explicit ScriptedSpeech(QObject *parent) : QTextToSpeechEngine(parent) { current = this; }

    QStringList said;

    QList<QLocale> availableLocales() const override { return {QLocale(QLocale::English, QLocale::UnitedStates)}; }
    QList<QVoice> availableVoices() const override { return {}; }
    void say(const QString &text) override
    {
        said.append(text);
        if (script == Script::NeverAnswer) return;
        later([this] { setState(QTextToSpeech::Speaking); });
        if (script == Script::CutFirstSay && said.size() == 1) {
            later([this] {
                setState(QTextToSpeech::Error);
                emit errorOccurred(QTextToSpeech::ErrorReason::Playback, QStringLiteral("Audio streaming error."));
            });
        } else {
            later([this] { setState(QTextToSpeech::Ready); });
        }
    }
#if QT_VERSION >= QT_VERSION_CHECK(6, 6, 0)
    void synthesize(const QString &) override {}
#endif
    void stop(QTextToSpeech::BoundaryHint) override
    {
        later([this] { setState(QTextToSpeech::Ready); });
    }
    void pause(QTextToSpeech::BoundaryHint) override {}
    void resume() override {}
    double rate() const override { return m_rate; }
    bool setRate(double rate) override
    {
        m_rate = rate;
        return true;
    }
    double pitch() const override { return 0; }
    bool setPitch(double) override { return true; }
    QLocale locale() const override { return availableLocales().constFirst(); }
    bool setLocale(const QLocale &) override { return true; }
    double volume() const override { return 1; }
    bool setVolume(double) override { return true; }
    QVoice voice() const override { return {}; }
    bool setVoice(const QVoice &) override { return false; }
    QTextToSpeech::State state() const override { return m_state; }
    QTextToSpeech::ErrorReason errorReason() const override { return QTextToSpeech::ErrorReason::NoError; }
    QString errorString() const override { return {}; }

private:
    // A plugin answers later, never from inside the request.
    void later(std::function<void()> answer) { QMetaObject::invokeMethod(this, std::move(answer), Qt::QueuedConnection); }
    void setState(QTextToSpeech::State state)
    {
        if (state == m_state) return;
        m_state = state;
        emit stateChanged(state);
    }

    QTextToSpeech::State m_state = QTextToSpeech::Ready;
    double m_rate = 0;
};

#ifdef Q_MOC_RUN
// moc reads this file alone: the declaration of the interface, from <QTextToSpeechPlugin>, for it to see.
Q_DECLARE_INTERFACE(QTextToSpeechPlugin, "org.qt-project.qt.speech.tts.plugin/6.0")
#endif

class ScriptedSpeechPlugin : public QObject, public QTextToSpeechPlugin {
    Q_OBJECT
    Q_INTERFACES(QTextToSpeechPlugin)
    Q_PLUGIN_METADATA(IID "org.qt-project.qt.speech.tts.plugin/6.0" FILE "scripted_speech.json")
public:
    QTextToSpeechEngine *createTextToSpeechEngine(const QVariantMap &, QObject *parent, QString *) const override
    {
        return new ScriptedSpeech(parent);
    }
};
Q_IMPORT_PLUGIN(ScriptedSpeechPlugin)

class TestQtSpeechEngine : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QVERIFY2(QTextToSpeech::availableEngines().contains(kEngine), "the test's speech plugin is not in place"); }
    void cleanup()
    {
        ScriptedSpeech::script = ScriptedSpeech::Script::Speak;
        NarrationService::resetForTesting();
    }

    // A text the plugin never takes ends with an error once the wait for its answer is over, and narration
    // reports it: nothing waits for it for ever.
    void aTextThePluginNeverAnswersEndsWithAnError()
    {
        ScriptedSpeech::script = ScriptedSpeech::Script::NeverAnswer;
        TempStore store;
        QPointer<QtSpeechEngine> engine;
        NarrationService::setEngineFactory([&engine] {
            auto made = std::make_unique<QtSpeechEngine>(QString::fromLatin1(kEngine));
            engine = made.get();
            return made;
        });
        QElapsedTimer waited;
        waited.start();
        const auto result = started(NarrationService::speak("silent", "Hello there."));
        QVERIFY(engine);
        QSignalSpy errors(engine.data(), &SpeechEngine::errorOccurred);
        QTRY_VERIFY_WITH_TIMEOUT(result->has_value(), QtSpeechEngine::kAnswerWaitMs + 2000);
        QVERIFY2(waited.elapsed() >= QtSpeechEngine::kAnswerWaitMs * 9 / 10, qPrintable(QString::number(waited.elapsed())));   // a coarse timer may fire a little early
        QCOMPARE(**result, NarrationEndReason::Error);
        QCOMPARE(NarrationService::lastError(), QStringLiteral("The speech engine did not answer."));
        QCOMPARE(errors.size(), 1);
        QVERIFY(!engine->isSpeaking());
        QCOMPARE(ScriptedSpeech::current->said, QStringList{"Hello there."});
    }

    // Going away with a text still unanswered runs no events: nothing of the app runs again while the
    // engine is torn down.
    void goingAwayRunsNoEvents()
    {
        ScriptedSpeech::script = ScriptedSpeech::Script::NeverAnswer;
        auto engine = std::make_unique<QtSpeechEngine>(QString::fromLatin1(kEngine));
        QVERIFY(engine->setAwaitCompletion(true).ok);
        const auto spoken = started(engine->speak("Hello there."));
        QTRY_COMPARE(ScriptedSpeech::current->said, QStringList{"Hello there."});
        bool ranInside = false;
        QTimer::singleShot(0, this, [&ranInside] { ranInside = true; });
        QElapsedTimer closing;
        closing.start();
        engine.reset();
        QVERIFY(!ranInside);
        QVERIFY2(closing.elapsed() < 500, qPrintable(QString::number(closing.elapsed())));
        QTRY_VERIFY(spoken->has_value());
        QTRY_VERIFY(ranInside);
    }

    // A text whose sound is cut is said again from its start, and the engine says so, so that what follows
    // the speech starts again with it.
    void aCutTextIsSaidAgainAndSaysItRestarted()
    {
        ScriptedSpeech::script = ScriptedSpeech::Script::CutFirstSay;
        QtSpeechEngine engine{QString::fromLatin1(kEngine)};
        QVERIFY(engine.setAwaitCompletion(true).ok);
        QSignalSpy restarted(&engine, &SpeechEngine::restarted);
        QSignalSpy errors(&engine, &SpeechEngine::errorOccurred);
        QSignalSpy completed(&engine, &SpeechEngine::completed);
        const auto spoken = started(engine.speak("You know the main parts."));
        QTRY_VERIFY(spoken->has_value());
        QVERIFY((*spoken)->ok);
        QCOMPARE(ScriptedSpeech::current->said, (QStringList{"You know the main parts.", "You know the main parts."}));
        QCOMPARE(restarted.size(), 1);
        QCOMPARE(completed.size(), 1);
        QCOMPARE(errors.size(), 0);
    }

    // The gate stands only before the plugin it was measured with: any other plugin's requests pass straight.
    void otherPluginsPassStraightThroughTheGate()
    {
        QObject owner;
        SpeechPluginGate gate(QString::fromLatin1(kEngine), &owner);
        QTextToSpeech *tts = gate.tts();
        QCOMPARE(tts->engine(), QString::fromLatin1(kEngine));
        QVERIFY(!gate.guards());
        bool made = false;
        gate.pass([&] {
            made = true;
            tts->say("One.");
        });
        QVERIFY(made);
        QTRY_COMPARE(tts->state(), QTextToSpeech::Ready);
        QTRY_COMPARE(ScriptedSpeech::current->said, QStringList{"One."});
        QVERIFY(!gate.busy());
    }
};

QTEST_MAIN(TestQtSpeechEngine)
#include "tst_qt_speech_engine.moc"
