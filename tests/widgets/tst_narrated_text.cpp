/*
 * Qt Test cases for the read-along text panel: listening, pausing and restarting, paragraph and
 * key-term taps, selection, study highlights and notes, the reading-tools sheet, the ruler and
 * narration errors. Each test builds its panel on a page pushed into a fresh Navigator, so sheets
 * and snack bars have somewhere to appear. Playback runs against the fixture's fake engine, which
 * the tests drive by finishing utterances. Stored highlights and notes go through Store, and a
 * second show() with the same id checks what a new panel restores.
 */
#include "helpers/student_identity.h"
#include "services/narration_service.h"
#include "support/narration_fixture.h"
#include "support/popups.h"
#include "ui/async.h"
#include "ui/navigator.h"
#include "ui/snack_bar.h"
#include "widgets/narrated_text.h"

#include <QClipboard>
#include <QTest>
#include <QVBoxLayout>
#include <QTextFormat>
#include <QTextCharFormat>
#include <QPushButton>
#include <QPlainTextEdit>
#include <QLabel>
#include "ui/switch_tile.h"

namespace {
// Offsets: "A1 A2" is 0 to 4, the two newlines are 5 and 6, and "B1 B2" is 7 to 11, with its space
// at 9.
const QString kTwoParagraphs = QStringLiteral("A1 A2\n\nB1 B2");

// Returns the character format at `offset` in the panel's text view. `offset` must be a valid
// character position.
QTextCharFormat formatAt(NarratedText *panel, int offset)
{
    QTextCursor cursor(panel->textView()->document());
    cursor.setPosition(offset + 1);   // the format of the character before the cursor
    return cursor.charFormat();
}

// Returns null when the panel has no button with that object name.
QPushButton *listenButton(NarratedText *panel)
{
    return panel->findChild<QPushButton *>("listenButton");
}

// Clicks at the point the view reports for `offset`, so tests can aim at characters rather than at
// pixels.
void clickOffset(NarratedText *panel, int offset)
{
    ReadAlongTextView *view = panel->textView();
    QTest::mouseClick(view, Qt::LeftButton, {}, view->pointOf(offset));
}
} // namespace

class TestNarratedText : public QObject {
    Q_OBJECT
    std::unique_ptr<NarrationFixture> m_narration;
    // Each show() replaces the navigator, which destroys any earlier panel. A second show() in one
    // test therefore builds a new panel that has only the store to restore from.
    std::unique_ptr<Navigator> m_window;
    FakeSpeechEngine *m_engine = nullptr;

    // The panel on a page of its own navigator, where its sheets and snack bars show.
    NarratedText *show(const QString &id, const QString &text, NarratedText::Options options = {})
    {
        m_window = std::make_unique<Navigator>();
        m_window->resize(700, 600);
        auto *page = new QWidget;
        auto *layout = new QVBoxLayout(page);
        auto *panel = new NarratedText(id, text, std::move(options));
        layout->addWidget(panel);
        layout->addStretch(1);
        // The push runs without waiting. processEvents then lets the layout settle, so pointOf
        // gives real positions before the test clicks.
        runWithoutWaiting(m_window->push(page));
        m_window->show();
        QCoreApplication::processEvents();
        return panel;
    }

    // Opens the reading tools through the panel's button; answers the sheet's content.
    QWidget *openReadingTools(NarratedText *panel)
    {
        // Panels built without tools have no such button, and the helper then returns null.
        auto *button = panel->findChild<QPushButton *>("readingToolsButton");
        if (!button) return nullptr;
        QTest::mouseClick(button, Qt::LeftButton);
        // Ends the sheet's opening transition, so the bottom sheet is the top popup when it is
        // looked up.
        m_window->finishTransitions();
        return topPopupContent(*m_window, Route::Kind::BottomSheet);
    }

private Q_SLOTS:
    void init()
    {
        m_narration = std::make_unique<NarrationFixture>();
        m_engine = m_narration->engine();
    }
    // Tears down in reverse order of creation: the window and its panels go first, then the
    // fixture.
    void cleanup()
    {
        m_window.reset();
        m_narration.reset();
    }

    // Playback goes one sentence at a time. Listen sends "One. ", and pausing then resuming sends
    // "One. " again. Restart sends a third utterance. The first finish brings the fourth, "Two.",
    // and the second finish ends the text, calling onFullyListened exactly once.
    void listenPauseResumeRestart()
    {
        int heard = 0;
        NarratedText *panel = show("explanation_l1", "One. Two.", {.onFullyListened = [&] { ++heard; }});
        auto *restart = panel->findChild<QToolButton *>("restartButton");
        QCOMPARE(listenButton(panel)->text(), QString("Listen"));
        QVERIFY(!restart->isVisible());

        QTest::mouseClick(listenButton(panel), Qt::LeftButton);
        QCOMPARE(listenButton(panel)->text(), QString("Pause"));
        QVERIFY(restart->isVisible());
        QCOMPARE(m_engine->spoken, QStringList{"One. "});
        QTest::mouseClick(listenButton(panel), Qt::LeftButton);
        QTRY_COMPARE(listenButton(panel)->text(), QString("Resume"));
        QTest::mouseClick(listenButton(panel), Qt::LeftButton);
        QCOMPARE(listenButton(panel)->text(), QString("Pause"));
        QCOMPARE(m_engine->spoken, (QStringList{"One. ", "One. "}));

        // Restart: the replaced call comes back "stopped" and must not set the panel idle.
        QTest::mouseClick(restart, Qt::LeftButton);
        QTRY_COMPARE(m_engine->spoken.size(), 3);
        // The short wait gives the replaced utterance time to report "stopped". The button must
        // still read Pause afterwards.
        QTest::qWait(50);
        QCOMPARE(listenButton(panel)->text(), QString("Pause"));
        m_engine->finishUtterance();
        QTRY_COMPARE(m_engine->spoken.size(), 4);
        m_engine->finishUtterance();
        QTRY_COMPARE(listenButton(panel)->text(), QString("Listen"));
        QCOMPARE(heard, 1);
    }

    // Offset 9 is the space in "B1 B2", so only that paragraph is read. The highlight starts at
    // offset 7 with colour 0xFFFFF176, while offset 0 stays plain. Finishing the paragraph clears
    // the range and leaves the panel idle.
    void paragraphTapSpeaksThatParagraph()
    {
        int heard = 0;
        NarratedText *panel = show("explanation_l1", kTwoParagraphs, {.onFullyListened = [&] { ++heard; }, .showTools = true});
        clickOffset(panel, 9);
        QCOMPARE(m_engine->spoken, QStringList{"B1 B2"});
        QCOMPARE(panel->spokenRange(), (std::pair{7, 9}));
        QCOMPARE(formatAt(panel, 7).background().color().rgba(), 0xFFFFF176u);
        QCOMPARE(formatAt(panel, 0).background().style(), Qt::NoBrush);
        m_engine->finishUtterance();
        QTRY_COMPARE(panel->playState(), ListenPlayback::State::Idle);
        QCOMPARE(heard, 0);   // a paragraph never counts as the whole text
        QVERIFY(!panel->spokenRange());
    }

    // Each row names a spot beside the text rather than on it, and the paragraph expected to be
    // read from there.
    void tapsOffTheCharactersTakeTheNearest_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("spoken");
        QTest::newRow("past the end of a line") << "after A2" << "A1 A2";
        QTest::newRow("on the blank line between paragraphs") << "blank line" << "B1 B2";
        QTest::newRow("past the end of the last line") << "after B2" << "B1 B2";
    }
    // A tap anywhere on the text reads the paragraph of the character nearest to it.
    void tapsOffTheCharactersTakeTheNearest()
    {
        QFETCH(QString, where);
        QFETCH(QString, spoken);
        NarratedText *panel = show("explanation_l1", kTwoParagraphs, {.showTools = true});
        ReadAlongTextView *view = panel->textView();
        const QPoint a2 = view->pointOf(4);
        const QPoint b1 = view->pointOf(7);
        QPoint at;
        // The three spots are the right edge on A2's line, halfway between the two lines, and the
        // right edge on B1's line. The check that follows confirms that none of them hits a
        // character.
        if (where == "after A2") at = QPoint(view->width() - 4, a2.y());
        else if (where == "blank line") at = QPoint(a2.x(), (a2.y() + b1.y()) / 2);
        else at = QPoint(view->width() - 4, b1.y());
        QCOMPARE(view->offsetAt(at), -1);   // not on a character itself
        QTest::mouseClick(view, Qt::LeftButton, {}, at);
        QCOMPARE(m_engine->spoken, QStringList{spoken});
    }

    // A key term takes only taps on its own characters; past the line's end the tap reads the paragraph.
    void termTapsNeedTheTermItself()
    {
        // "Uses a CPU" puts "CPU" at offsets 7 to 9. The tap lands on CPU's line but past its end,
        // so the term callback gets nothing and the whole paragraph is read.
        QStringList terms;
        NarratedText *panel = show("t", "Uses a CPU", {.keyTerms = {"CPU"}, .onTermTap = [&](const QString &t) { terms << t; }, .showTools = true});
        ReadAlongTextView *view = panel->textView();
        QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(view->width() - 4, view->pointOf(8).y()));
        QVERIFY(terms.isEmpty());
        QCOMPARE(m_engine->spoken, QStringList{"Uses a CPU"});
    }

    // A selectable text: a drag selects and copies without reading anything aloud.
    void aDragSelectsText()
    {
        // The drag starts at x = 0 on the first line and ends 20 px past offset 9. The expected
        // selection is the whole text, newlines included. Nothing is spoken, and the copy shortcut
        // puts the same text on the clipboard.
        NarratedText *panel = show("s", kTwoParagraphs, {.showTools = true});
        ReadAlongTextView *view = panel->textView();
        view->setSelectable(true);
        const QPoint from = view->pointOf(0) - QPoint(view->pointOf(0).x(), 0);
        QTest::mousePress(view, Qt::LeftButton, {}, from);
        QTest::mouseMove(view, view->pointOf(9) + QPoint(20, 0));
        QTest::mouseRelease(view, Qt::LeftButton, {}, view->pointOf(9) + QPoint(20, 0));
        QCOMPARE(view->selectedText(), kTwoParagraphs);
        QVERIFY(m_engine->spoken.isEmpty());
        view->setFocus();
        QTest::keySequence(view, QKeySequence::Copy);
        QCOMPARE(QGuiApplication::clipboard()->text(), kTwoParagraphs);
    }

    // Tapping the only paragraph reads the same words as Listen, but it still does not call
    // onFullyListened.
    void singleParagraphTapIsNoFullListen()
    {
        int heard = 0;
        NarratedText *panel = show("p", "Only one paragraph here.", {.onFullyListened = [&] { ++heard; }, .showTools = true});
        clickOffset(panel, 6);
        QCOMPARE(m_engine->spoken, QStringList{"Only one paragraph here."});
        m_engine->finishUtterance();
        QTRY_COMPARE(listenButton(panel)->text(), QString("Listen"));
        QCOMPARE(heard, 0);
    }

    // In "The CPU cache", "CPU" spans offsets 4 to 6 and "cache" spans 8 to 12. The rows check
    // that the earlier term in the list wins over one that overlaps it, that matching ignores case
    // while the callback receives the text's own case, that blank terms are skipped, and that "he"
    // inside "The" does not match.
    void keyTerms_data()
    {
        QTest::addColumn<QStringList>("terms");
        QTest::addColumn<QList<int>>("bold");
        QTest::addColumn<QString>("tapped");
        QTest::newRow("earlier term wins") << QStringList{"CPU", "cpu cache"} << QList<int>{4, 5, 6} << "CPU";
        QTest::newRow("case of the text") << QStringList{"cpu cache"} << QList<int>{4, 5, 6, 7, 8, 9, 10, 11, 12} << "CPU cache";
        QTest::newRow("blank terms ignored") << QStringList{" ", ""} << QList<int>{} << "";
        QTest::newRow("whole words only") << QStringList{"he"} << QList<int>{} << "";
    }
    void keyTerms()
    {
        QFETCH(QStringList, terms);
        QFETCH(QList<int>, bold);
        QFETCH(QString, tapped);
        QStringList taps;
        NarratedText *panel = show("t", "The CPU cache", {.keyTerms = terms, .onTermTap = [&](const QString &t) { taps << t; }});
        // Offsets 0 to 12 cover every character of the 13-character text. Each one must be
        // ExtraBold exactly when the row lists it.
        for (int i = 0; i < 13; ++i)
            QCOMPARE(formatAt(panel, i).fontWeight() == QFont::ExtraBold, bold.contains(i));
        clickOffset(panel, 5);
        QCOMPARE(taps, tapped.isEmpty() ? QStringList{} : QStringList{tapped});
    }

    // With no onTermTap callback the term is still bold, but a tap on it reads its paragraph
    // instead.
    void termWithoutCallbackIsNotTappable()
    {
        NarratedText *panel = show("t", "The CPU cache", {.keyTerms = {"CPU"}, .showTools = true});
        QCOMPARE(formatAt(panel, 5).fontWeight(), int(QFont::ExtraBold));
        clickOffset(panel, 5);
        QCOMPARE(m_engine->spoken, QStringList{"The CPU cache"});   // a paragraph tap instead
    }

    // The paragraphs start at 0, 8 and 16. Taps at 18, 1 and 10 mark them in that order, and the
    // store keeps the starts sorted as {0, 8, 16}. A second tap at 10 unmarks 8. No tap speaks
    // while highlight mode is on, and the new panel from show() restores {0, 16}.
    void studyHighlightsStayStoredAndSorted()
    {
        const QString text = "P one.\n\nP two.\n\nP three.";
        NarratedText *panel = show("explanation_l2", text, {.showTools = true, .studyMode = true});
        auto settings = panel->readingSettings();
        settings.highlightMode = true;
        panel->setReadingSettings(settings);
        QCOMPARE(panel->findChild<QLabel *>("readingHint")->text(), QString("Highlight mode: tap paragraphs to mark or unmark them."));
        const QString key = StoreKeys::studyHighlights("explanation_l2");
        clickOffset(panel, 18);
        clickOffset(panel, 1);
        clickOffset(panel, 10);
        QCOMPARE(Store::get(key).toIntList(), (QList<qint64>{0, 8, 16}));
        clickOffset(panel, 10);
        QCOMPARE(Store::get(key).toIntList(), (QList<qint64>{0, 16}));
        QVERIFY(m_engine->spoken.isEmpty());
        QCOMPARE(formatAt(panel, 17).background().color().rgba(), 0xFFFFF3A3u);
        QCOMPARE(formatAt(panel, 9).background().style(), Qt::NoBrush);

        NarratedText *again = show("explanation_l2", text, {.studyMode = true});
        QCOMPARE(again->studyHighlights(), (QList<int>{0, 16}));
    }

    // A stored value that is not a list gives no highlights. The note editor stays hidden until
    // noteShown is set, and typing in it saves the text under the note key. A new panel with the
    // same id restores both the text and the shown state.
    void studyNote()
    {
        Store::put(StoreKeys::studyHighlights("n"), "not a list");
        NarratedText *panel = show("n", "Text.", {.showTools = true, .studyMode = true});
        QVERIFY(panel->studyHighlights().isEmpty());
        auto *note = panel->findChild<QPlainTextEdit *>("lessonNote");
        QVERIFY(!note->isVisible());
        auto settings = panel->readingSettings();
        settings.noteShown = true;
        panel->setReadingSettings(settings);
        QVERIFY(note->isVisible());
        QTest::keyClicks(note, "ask about RAM");
        QCOMPARE(Store::get(StoreKeys::studyNote("n")).toText(), QString("ask about RAM"));

        NarratedText *again = show("n", "Text.", {.studyMode = true});
        auto *restored = again->findChild<QPlainTextEdit *>("lessonNote");
        QCOMPARE(restored->toPlainText(), QString("ask about RAM"));
        QVERIFY(restored->isVisible());
    }

    // Without study mode there is no note editor. The store then holds only the note put there
    // beforehand, so neither the paragraph tap nor opening the sheet wrote anything. The sheet
    // offers these four switches, in this order.
    void withoutStudyModeNothingIsStored()
    {
        Store::put(StoreKeys::studyNote("s"), "old note");
        NarratedText *panel = show("s", kTwoParagraphs, {.showTools = true});
        QVERIFY(!panel->findChild<QPlainTextEdit *>());
        clickOffset(panel, 8);
        QWidget *tools = openReadingTools(panel);
        QVERIFY(tools);
        QStringList switches;
        for (auto *box : tools->findChildren<SwitchTile *>()) switches << box->text();
        QCOMPARE(switches, (QStringList{"Relaxed line spacing", "Wider word spacing", "Warm reading background", "Reading ruler"}));
        QCOMPARE(Store::keys(), QStringList{StoreKeys::studyNote("s")});
    }

    // The text size starts at 100 % with Decrease disabled. Each step adds 20 %, so four steps
    // reach 180 % at level 4, where Increase is disabled. The font grows to 1.8 times its base
    // size.
    void readingToolsTextSize()
    {
        NarratedText *panel = show("r", kTwoParagraphs, {.showTools = true, .studyMode = true});
        QCOMPARE(panel->findChild<QPushButton *>("readingToolsButton")->text(), QString("Reading tools"));
        QWidget *tools = openReadingTools(panel);
        QVERIFY(tools);
        auto *label = tools->findChild<QLabel *>("textSizeLabel");
        auto button = [&](const QString &name) {
            for (auto *b : tools->findChildren<QToolButton *>())
                if (b->accessibleName() == name) return b;
            return static_cast<QToolButton *>(nullptr);
        };
        QCOMPARE(label->text(), QString("100%"));
        QVERIFY(!button("Decrease text size")->isEnabled());
        const double base = formatAt(panel, 0).font().pointSizeF();
        for (int i = 0; i < 4; ++i) QTest::mouseClick(button("Increase text size"), Qt::LeftButton);
        QCOMPARE(label->text(), QString("180%"));
        QVERIFY(!button("Increase text size")->isEnabled());
        QVERIFY(button("Decrease text size")->isEnabled());
        QCOMPARE(panel->readingSettings().textSizeLevel, 4);
        QVERIFY(qAbs(formatAt(panel, 0).font().pointSizeF() - base * 1.8) < 0.01);

        QStringList switches;
        for (auto *box : tools->findChildren<SwitchTile *>()) switches << box->text();
        // In study mode the sheet adds the highlight and note switches to the reading switches.
        QVERIFY(switches.contains("Highlight paragraphs") && switches.contains("Show my lesson note"));
        for (auto *box : tools->findChildren<SwitchTile *>())
            if (box->text() == "Reading ruler") box->click();
        QVERIFY(panel->textView()->rulerVisible());
        QVERIFY(tools->findChild<NarrationSpeedButton *>());
        // Opening the sheet is no page change: narration goes on under it.
        QTest::mouseClick(listenButton(panel), Qt::LeftButton);
        for (auto *b : tools->findChildren<QPushButton *>())
            if (b->text() == "Done") b->click();
        m_window->finishTransitions();
        QVERIFY(m_window->currentRoute()->isPage());
        QVERIFY(NarrationService::isSpeaking("r"));

        // The settings outlive the sheet; the next one shows them, and "Close" ends it too.
        tools = openReadingTools(panel);
        // The new sheet shows the 180 % kept from before.
        QCOMPARE(tools->findChild<QLabel *>("textSizeLabel")->text(), QString("180%"));
        button("Close")->click();
        m_window->finishTransitions();
        QVERIFY(m_window->currentRoute()->isPage());
    }

    void noToolsNoToolsButton()
    {
        NarratedText *panel = show("plain", kTwoParagraphs);
        QVERIFY(!panel->findChild<QPushButton *>("readingToolsButton"));
        QVERIFY(!panel->findChild<QLabel *>("readingHint"));
        clickOffset(panel, 9);
        QVERIFY(m_engine->spoken.isEmpty());   // paragraph taps come with the tools
    }

    // "Third line here." starts at offset 27, so a tap at 30 reads that paragraph. The ruler's top
    // follows the top of that line, but it is capped at the view height minus kRulerHeight, so it
    // never goes below the view.
    void rulerFollowsTheSpokenLine()
    {
        NarratedText *panel = show("ruler", "First line.\n\nSecond line.\n\nThird line here.", {.showTools = true});
        auto settings = panel->readingSettings();
        settings.readingRuler = true;
        panel->setReadingSettings(settings);
        QCOMPARE(panel->textView()->rulerTop(), 0.0);
        clickOffset(panel, 30);
        QCOMPARE(m_engine->spoken, QStringList{"Third line here."});
        QVERIFY(panel->textView()->rulerTop() > 0);
        QCOMPARE(panel->textView()->rulerTop(),
                 std::min(panel->textView()->lineTopOf(27), double(panel->textView()->height() - ReadAlongTextView::kRulerHeight)));
    }

    // A progress report for another narration id hides this panel's highlight, even though its own
    // playback state stays Playing.
    void otherNarrationShowsNoHighlight()
    {
        NarratedText *panel = show("mine", "Hello there friend.");
        QTest::mouseClick(listenButton(panel), Qt::LeftButton);
        QVERIFY(panel->spokenRange());
        NarrationService::progress().setValue(NarrationProgress{"theirs", 0, 5});
        QCOMPARE(panel->playState(), ListenPlayback::State::Playing);
        QVERIFY(!panel->spokenRange());
        QCOMPARE(formatAt(panel, 0).background().style(), Qt::NoBrush);
    }

    // Another narration taking over sends this panel back to Listen and clears its spoken range.
    void anotherPanelTakesOver()
    {
        NarratedText *first = show("first", "One one.");
        QTest::mouseClick(listenButton(first), Qt::LeftButton);
        auto other = NarrationService::speak("second", "Two two.");
        QTRY_COMPARE(listenButton(first)->text(), QString("Listen"));
        QVERIFY(!first->spokenRange());
    }

    // A failing engine returns the button to Listen. The navigator's snack bar then shows the
    // error text, wrapped the same way as for the listen icons.
    void errorIsReported()
    {
        m_engine->failSpeak = "no audio device";
        NarratedText *panel = show("e", "Hello.");
        QTest::mouseClick(listenButton(panel), Qt::LeftButton);
        QTRY_COMPARE(listenButton(panel)->text(), QString("Listen"));
        QCOMPARE(m_window->snackBars()->currentText(), QString("Could not play audio: Could not play audio (no audio device)"));
    }
};

// Creates the application object and runs each slot, with init and cleanup around each one.
QTEST_MAIN(TestNarratedText)
#include "tst_narrated_text.moc"
