/*
 * Qt Test cases for the inline listen icon and the narration speed button, both run against the
 * fake speech engine of a NarrationFixture. init builds a fresh fixture before each test and
 * cleanup destroys it, so the record of spoken texts, failures and rates starts empty every time.
 * An icon's tooltip (Listen, Pause or Resume) is read as its playback state.
 */
#include "helpers/student_identity.h"
#include "services/narration_service.h"
#include "support/narration_fixture.h"
#include "ui/async.h"
#include "ui/navigator.h"
#include "ui/snack_bar.h"
#include "widgets/listen_controls.h"

#include <QTest>
#include <QVBoxLayout>
#include <QMenu>

class TestListenControls : public QObject {
    Q_OBJECT
    std::unique_ptr<NarrationFixture> m_narration;
    // Borrowed from m_narration rather than owned. It is valid only between init and cleanup.
    FakeSpeechEngine *m_engine = nullptr;

private Q_SLOTS:
    void init()
    {
        m_narration = std::make_unique<NarrationFixture>();
        m_engine = m_narration->engine();
    }
    void cleanup()
    {
        m_narration.reset();
    }

    // Starting a second icon returns the first to Listen. The engine receives both texts in order,
    // and finishing the utterance returns the second icon to Listen.
    void secondIconTakesOver()
    {
        QWidget page;
        auto *layout = new QVBoxLayout(&page);
        auto *first = new InlineListenIcon("quiz_Q1", "What is a CPU?");
        auto *second = new InlineListenIcon("quiz_option_Q1_A", "A chip");
        layout->addWidget(first);
        layout->addWidget(second);
        page.show();
        QCOMPARE(first->toolTip(), QString("Listen"));
        QTest::mouseClick(first, Qt::LeftButton);
        QCOMPARE(first->toolTip(), QString("Pause"));
        QTest::mouseClick(second, Qt::LeftButton);
        QTRY_COMPARE(first->toolTip(), QString("Listen"));
        QCOMPARE(second->toolTip(), QString("Pause"));
        QCOMPARE(m_engine->spoken, (QStringList{"What is a CPU?", "A chip"}));
        m_engine->finishUtterance();
        QTRY_COMPARE(second->toolTip(), QString("Listen"));
    }

    // Speech is sent one sentence at a time, so only "RAM. " reaches the engine. Resuming after a
    // pause speaks that sentence again from its start, which is why it appears twice.
    void pauseResumeAndReplacedResume()
    {
        InlineListenIcon icon("vocabulary_l1_RAM", "RAM. Memory that forgets.");
        icon.show();
        QTest::mouseClick(&icon, Qt::LeftButton);
        QTest::mouseClick(&icon, Qt::LeftButton);
        QTRY_COMPARE(icon.toolTip(), QString("Resume"));
        QTest::mouseClick(&icon, Qt::LeftButton);
        QCOMPARE(icon.toolTip(), QString("Pause"));
        QCOMPARE(m_engine->spoken, (QStringList{"RAM. ", "RAM. "}));
        QTest::mouseClick(&icon, Qt::LeftButton);
        QTRY_COMPARE(icon.toolTip(), QString("Resume"));

        // Another narration replaces the paused one: resuming ends "stopped" and the icon shows Listen.
        auto other = NarrationService::speak("glossary_ROM", "Read only memory.");
        // Clicking the paused icon after another narration has started does not resume it. The
        // icon falls back to Listen and the glossary narration keeps playing.
        QTest::mouseClick(&icon, Qt::LeftButton);
        QTRY_COMPARE(icon.toolTip(), QString("Listen"));
        QVERIFY(NarrationService::isSpeaking("glossary_ROM"));
    }

    // failSpeak makes the engine fail. The icon sits on a page pushed into a Navigator, so the
    // error appears in that navigator's snack bar, with the engine's message wrapped in two layers
    // of text.
    void errorShowsInTheSnackBar()
    {
        m_engine->failSpeak = "no audio device";
        Navigator navigator;
        auto *page = new QWidget;
        auto *icon = new InlineListenIcon("quiz_Q2", "Which part stores data?", page);
        runWithoutWaiting(navigator.push(page));
        navigator.show();
        QTest::mouseClick(icon, Qt::LeftButton);
        QTRY_COMPARE(icon->toolTip(), QString("Listen"));
        QCOMPARE(navigator.snackBars()->currentText(), QString("Could not play audio: Could not play audio (no audio device)"));
    }

    // The speed choice is shared by every button. Choosing Fast on the first button updates the
    // second button's text, tooltip and checked item, stores "fast", and changes the service's
    // per-character estimate and the rate the engine last received.
    void speedButtonsFollowEachOther()
    {
        NarrationSpeedButton first;
        NarrationSpeedButton second;
        QCOMPARE(first.text(), QString("1×"));
        QCOMPARE(first.toolTip(), QString("Narration speed: Normal · 1×"));
        QStringList items;
        for (QAction *action : first.menu()->actions()) items << action->text();
        QCOMPARE(items, (QStringList{"Slow · 0.75×", "Normal · 1×", "Fast · 1.25×"}));
        QVERIFY(first.menu()->actions().at(1)->isChecked());

        first.menu()->actions().at(2)->trigger();
        QCOMPARE(second.text(), QString("1.25×"));
        QCOMPARE(second.toolTip(), QString("Narration speed: Fast · 1.25×"));
        QVERIFY(second.menu()->actions().at(2)->isChecked());
        QCOMPARE(Store::get(StoreKeys::kNarrationSpeed).toText(), QString("fast"));
        QCOMPARE(NarrationService::estimatedMsPerChar(), 48);
        QCOMPARE(m_engine->rates.last(), 0.58);
    }
};

// Creates the application object and runs each slot, with init and cleanup around each one.
QTEST_MAIN(TestListenControls)
#include "tst_listen_controls.moc"
