/*
 * Tests the two narration guards: a lifecycle guard widget that wraps a child page and stops
 * narration when the app leaves the foreground, and a route observer that stops it when pages are
 * pushed or popped. Both respect the continue-offscreen setting, but in the tested rows a stored
 * non-empty app-lock PIN hash makes the lifecycle guard stop narration anyway. init builds a fresh
 * narration fixture and fake lifecycle for each case, and cleanup drops them in the reverse order.
 * The last case checks that the real app wires both guards around its layer stack and navigator.
 */
#include "helpers/student_identity.h"
#include "korvani_app.h"
#include "services/narration_guards.h"
#include "services/narration_service.h"
#include "store/store.h"
#include "support/fake_lifecycle.h"
#include "support/narration_fixture.h"
#include "ui/async.h"
#include "ui/layer_stack.h"
#include "ui/navigator.h"

#include <QLabel>
#include <QTest>

using State = AppLifecycle::State;
// Lets Value travel through QTest data columns and QFETCH.
Q_DECLARE_METATYPE(Value)

namespace {
const QString kId = QStringLiteral("glossary_CPU");

// Starts a narration that runs until something stops it.
void startNarration()
{
    // Leaving the speak task unawaited keeps narration in progress after this function returns, so
    // a later state change or navigation is what ends it.
    runWithoutWaiting(NarrationService::speak(kId, QStringLiteral("The brain of the computer.")));
    QVERIFY(NarrationService::isSpeaking(kId));
}

void setPinHash(const Value &hash)
{
    // Rows with a non-null hash store it under this key; the last data row shows that an
    // empty-string hash counts as no PIN.
    Store::put(QString::fromLatin1(StoreKeys::kAppLockPinHash), hash);
}
} // namespace

class TestNarrationGuards : public QObject {
    Q_OBJECT
    std::unique_ptr<NarrationFixture> m_narration;
    std::unique_ptr<FakeLifecycle> m_lifecycle;

private Q_SLOTS:
    void init()
    {
        m_narration = std::make_unique<NarrationFixture>();
        m_lifecycle = std::make_unique<FakeLifecycle>();
    }
    void cleanup()
    {
        // The lifecycle is destroyed before the narration fixture, the reverse of the order in
        // which they were created.
        m_lifecycle.reset();
        m_narration.reset();
    }

    // Across these rows, narration keeps going only when continue-offscreen is on and no non-empty
    // PIN hash is stored. Every other combination with a non-resumed state stops it.
    void lifecycleGuard_data()
    {
        QTest::addColumn<State>("state");
        QTest::addColumn<bool>("continueOffscreen");
        QTest::addColumn<Value>("pinHash");
        QTest::addColumn<bool>("stops");
        QTest::newRow("paused, off, no PIN") << State::Paused << false << Value() << true;
        QTest::newRow("paused, off, PIN") << State::Paused << false << Value("90210") << true;
        QTest::newRow("paused, on, no PIN") << State::Paused << true << Value() << false;
        QTest::newRow("paused, on, PIN") << State::Paused << true << Value("90210") << true;
        QTest::newRow("focus lost, off") << State::Inactive << false << Value() << true;
        QTest::newRow("focus lost, on, no PIN") << State::Inactive << true << Value() << false;
        QTest::newRow("hidden, on, PIN") << State::Hidden << true << Value("90210") << true;
        QTest::newRow("detached, off") << State::Detached << false << Value() << true;
        QTest::newRow("an empty hash is no PIN") << State::Paused << true << Value("") << false;
    }
    void lifecycleGuard()
    {
        QFETCH(State, state);
        QFETCH(bool, continueOffscreen);
        QFETCH(Value, pinHash);
        QFETCH(bool, stops);
        // A null Value leaves the key unset, which is distinct from the row that stores an empty
        // string.
        if (!pinHash.isNull()) setPinHash(pinHash);
        NarrationService::setContinueOffscreen(continueOffscreen);
        auto *child = new QLabel("page");
        // The guard reparents the child to itself and hands it back through child().
        NarrationLifecycleGuard guard(child);
        QCOMPARE(guard.child(), child);
        QCOMPARE(child->parentWidget(), &guard);

        startNarration();
        m_lifecycle->moveTo(state);
        QCOMPARE(NarrationService::isSpeaking(kId), !stops);
    }

    // Only leaving the foreground acts. Resuming does not stop running narration, and after an
    // Inactive stop, resuming does not start it again, so the engine has spoken just once.
    void resumingNeitherStopsNorRestarts()
    {
        NarrationLifecycleGuard guard(new QWidget);
        m_lifecycle->moveTo(State::Inactive);
        startNarration();
        m_lifecycle->moveTo(State::Resumed);
        QVERIFY(NarrationService::isSpeaking(kId));

        m_lifecycle->moveTo(State::Inactive);
        QVERIFY(!NarrationService::isSpeaking(kId));
        m_lifecycle->moveTo(State::Resumed);
        QVERIFY(!NarrationService::isSpeaking(kId));
        QCOMPARE(m_narration->engine()->spoken.size(), 1);
    }

    void disposedGuardNoLongerWatches()
    {
        // Creating and deleting the guard at once checks that a destroyed guard stops reacting to
        // lifecycle changes, so Paused no longer ends narration.
        delete new NarrationLifecycleGuard(new QWidget);
        startNarration();
        m_lifecycle->moveTo(State::Paused);
        QVERIFY(NarrationService::isSpeaking(kId));
    }

    // The observer stops narration on a page push or pop. It leaves narration alone for the first
    // page, bottom sheets, dialogs and replacements, and for every change once continue-offscreen
    // is on.
    void routeObserver()
    {
        Navigator navigator;
        navigator.resize(600, 500);
        NarrationRouteObserver observer;
        navigator.addObserver(&observer);
        navigator.show();

        // The first page, pushed at start, calls nothing.
        startNarration();
        runWithoutWaiting(navigator.push(new QLabel("topic path")));
        QVERIFY(NarrationService::isSpeaking(kId));

        // Dialogs and sheets come and go over a narrating page.
        auto *sheet = new QLabel("reading tools");
        runWithoutWaiting(navigator.showBottomSheet(sheet));
        // finishTransitions completes the pending transition before the next pop or push, as it
        // does before each later step.
        navigator.finishTransitions();
        QVERIFY(navigator.pop());
        auto *dialog = new QLabel("definition");
        runWithoutWaiting(navigator.showDialog(dialog));
        navigator.finishTransitions();
        QVERIFY(navigator.pop());
        QVERIFY(NarrationService::isSpeaking(kId));

        // A page pushed over another stops it.
        runWithoutWaiting(navigator.push(new QLabel("lesson")));
        QVERIFY(!NarrationService::isSpeaking(kId));

        // Popping a page stops the narration of the page underneath too.
        navigator.finishTransitions();
        startNarration();
        QVERIFY(navigator.pop());
        QVERIFY(!NarrationService::isSpeaking(kId));

        // A replaced page is no push or pop.
        navigator.finishTransitions();
        startNarration();
        runWithoutWaiting(navigator.pushReplacement(new QLabel("home")));
        QVERIFY(NarrationService::isSpeaking(kId));

        // Continuing off-screen: no page change stops it.
        navigator.finishTransitions();
        NarrationService::setContinueOffscreen(true);
        runWithoutWaiting(navigator.push(new QLabel("lesson")));
        navigator.finishTransitions();
        QVERIFY(navigator.pop());
        QVERIFY(NarrationService::isSpeaking(kId));
        // Locals are destroyed in reverse order, so the observer goes before the navigator;
        // removing it first keeps the navigator from holding a pointer to it.
        navigator.removeObserver(&observer);
    }

    // Uses the real app: its central widget must be a NarrationLifecycleGuard around the layer
    // stack, and its navigator must stop narration on a push but not on a sheet. Going Inactive
    // must stop narration through the guard.
    void rootViewWiresBothGuards()
    {
        KorvaniApp app;
        app.show();
        Navigator *navigator = app.navigator();
        navigator->finishTransitions();
        auto *guard = qobject_cast<NarrationLifecycleGuard *>(app.centralWidget());
        // On failure, the message names the actual class of the central widget.
        QVERIFY2(guard, app.centralWidget()->metaObject()->className());
        QCOMPARE(guard->child(), static_cast<QWidget *>(app.layers()));

        startNarration();
        runWithoutWaiting(navigator->showBottomSheet(new QLabel("sheet")));
        navigator->finishTransitions();
        QVERIFY(NarrationService::isSpeaking(kId));
        QVERIFY(navigator->pop());
        runWithoutWaiting(navigator->push(new QLabel("page")));
        QVERIFY(!NarrationService::isSpeaking(kId));

        navigator->finishTransitions();
        startNarration();
        m_lifecycle->moveTo(State::Inactive);
        QVERIFY(!NarrationService::isSpeaking(kId));
    }
};

QTEST_MAIN(TestNarrationGuards)
#include "tst_narration_guards.moc"
