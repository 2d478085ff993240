/*
 * Drives the glossary screen on a real navigator host against glossary files written to a
 * temporary asset folder, then reads its state back through object names. Each test builds a
 * Fixture, which resets the shared glossary cache and writes two subject glossaries and one ICT
 * lesson; open() pushes a GlossaryScreen and waits for its load to finish. Small helpers turn the
 * widget tree into plain values: the visible tile titles in order, the visible empty message, the
 * search field's clear button, and a typed query. The tests cover subject filtering,
 * case-insensitive search, load errors, the term sheet and its narration, reuse of a loaded list,
 * and batched tile building.
 */
#include "screens/glossary_screen.h"
#include "services/glossary_service.h"
#include "services/narration_service.h"
#include "support/narration_fixture.h"
#include "support/page_host.h"
#include "support/popups.h"
#include "support/temp_assets.h"
#include "support/widget_finders.h"
#include "ui/app_bar.h"
#include "widgets/glossary_term_sheet.h"
#include "widgets/narrated_text.h"

#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QToolButton>
#include <QTest>

namespace {

// Three ICT terms in two categories. The ICT list the tests expect also holds Workbook, which
// appears only as a key term of the lesson file the fixture writes, so the screen must add lesson
// key terms to their subject's list.
const QByteArray kIct = R"([
 {"term":"Cell reference","category":"Spreadsheets","definition":"The column letter and row number that name a cell."},
 {"term":"Formula","category":"Spreadsheets","definition":"A calculation that starts with an equals sign."},
 {"term":"Router","category":"Networks","definition":"Forwards packets between networks."}])";
// Excel's definition spells CELLS in capitals, so a lower-case "cell" query that finds Excel
// proves that definitions match regardless of case.
const QByteArray kComputing = R"([
 {"term":"Bit","category":"Data representation","definition":"A binary digit: 0 or 1."},
 {"term":"Excel","category":"Software","definition":"Programs that lay out numbers in CELLS."}])";
// Its only key term is Workbook. The tests expect it to list under ICT and to match "year 1", and
// this JSON names neither, so both come from the file name.
const QByteArray kLesson = R"({"title":"Using spreadsheets","explanationText":"A workbook holds sheets.",
 "keyTerms":["Workbook"],"keyPoints":[]})";

class Fixture {
public:
    // The ict argument lets a test swap in a bad or very long ICT glossary while the Computing
    // glossary and the lesson stay the same.
    Fixture(const QByteArray &ict = kIct)
    {
        // Reset before writing, so no list cached by an earlier test survives and the next screen
        // reads these files.
        GlossaryService::resetForTesting();
        assets.write("assets/glossary/glossary.json", ict);
        assets.write("assets/glossary/glossary_computing.json", kComputing);
        assets.write("assets/content/ict_y1_s1_ss1_li_1.json", kLesson);
    }
    // Reset again so this test's loaded list does not reach the next test. The members are
    // destroyed after this body in reverse order: host, then assets, then narration.
    ~Fixture() { GlossaryService::resetForTesting(); }

    GlossaryScreen *open(const QString &subject)
    {
        auto *screen = new GlossaryScreen(subject);
        host.navigator()->push(screen);
        host.settle();
        // On a timeout this only warns and still returns the screen, so the checks that follow
        // report what went wrong.
        if (!QTest::qWaitFor([screen] { return !screen->isLoading(); }, 5000)) qWarning("the glossary did not load");
        return screen;
    }

    NarrationFixture narration;
    TempAssets assets;
    // A 700 by 900 host; the sheet test compares the sheet's height with the navigator's.
    PageHost host{QSize(700, 900)};
};

// The terms of the tiles that show, in list order.
QStringList shownTerms(GlossaryScreen *screen)
{
    QStringList terms;
    // Only built tiles sit in this layout, so tiles made later by lazy building are not counted.
    QLayout *list = screen->findChild<QScrollArea *>("glossaryList")->widget()->layout();
    for (int i = 0; i < list->count(); ++i)
        if (QWidget *tile = list->itemAt(i)->widget(); tile && tile->isVisibleTo(screen))
            terms.append(tile->findChild<QLabel *>("glossaryTermTitle")->text());
    return terms;
}

QString emptyMessage(GlossaryScreen *screen)
{
    auto *empty = screen->findChild<QLabel *>("glossaryEmpty");
    // Returns an empty string when the label is missing or hidden, so isEmpty() means no message
    // is shown.
    return empty && empty->isVisibleTo(screen) ? empty->text() : QString();
}

QToolButton *clearButton(GlossaryScreen *screen)
{
    // The line edit's clear button is a child tool button, found by its default action's tooltip;
    // nullptr when there is none.
    for (auto *button : screen->findChild<QLineEdit *>("glossarySearch")->findChildren<QToolButton *>())
        if (button->defaultAction() && button->defaultAction()->toolTip() == "Clear search") return button;
    return nullptr;
}

void search(GlossaryScreen *screen, const QString &text)
{
    auto *field = screen->findChild<QLineEdit *>("glossarySearch");
    // Clearing first makes each call replace the query rather than append to it.
    field->clear();
    // keyClicks types one key at a time, as a user would.
    QTest::keyClicks(field, text);
}

} // namespace

class TestGlossaryScreen : public QObject {
    Q_OBJECT
private slots:
    void aSubjectWithoutTermsPointsToAllSubjects()
    {
        Fixture f;
        GlossaryScreen *screen = f.open("Mathematics");
        QCOMPARE(screen->appBar()->title(), QStringLiteral("Mathematics glossary"));
        auto *chip = screen->findChild<QPushButton *>("subjectChip");
        QCOMPARE(chip->text(), QStringLiteral("Showing Mathematics"));
        QVERIFY(!chip->isChecked());
        // With the subject filter on, the empty message points to the all-subjects chip.
        QCOMPARE(emptyMessage(screen), QStringLiteral("No Mathematics terms match yet. Try showing all subjects."));
        QVERIFY(shownTerms(screen).isEmpty());

        QTest::mouseClick(chip, Qt::LeftButton);
        QVERIFY(chip->isChecked());
        QCOMPARE(chip->text(), QStringLiteral("Showing all subjects"));
        // All subjects merges both glossaries and the lesson term into one alphabetical list.
        QCOMPARE(shownTerms(screen), (QStringList{"Bit", "Cell reference", "Excel", "Formula", "Router", "Workbook"}));
        QVERIFY(emptyMessage(screen).isEmpty());

        search(screen, "nothing like this");
        // With all subjects shown, a miss gets the plain message without the subject hint.
        QCOMPARE(emptyMessage(screen), QStringLiteral("No terms match your search."));
    }

    void searchMatchesTermDefinitionOrCategoryInAnyCase_data()
    {
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("terms");
        QTest::newRow("no query: the subject's terms") << "ICT" << "" << QStringList{"Cell reference", "Formula", "Router", "Workbook"};
        // "CELL" is in the title and definition of Cell reference; Formula and Router contain it
        // in neither, nor in their category.
        QTest::newRow("upper case finds term and definition") << "ICT" << "CELL" << QStringList{"Cell reference"};
        QTest::newRow("category") << "ICT" << "spreadsheets" << QStringList{"Cell reference", "Formula"};
        // Only Workbook matches, through the year taken from its lesson.
        QTest::newRow("derived terms by year") << "ICT" << "year 1" << QStringList{"Workbook"};
        // Three spaces trim to nothing, so no filter applies and the clear button stays hidden.
        QTest::newRow("spaces only filter nothing") << "Computing" << "   " << QStringList{"Bit", "Excel"};
        // "cell" matches Excel's definition; Cell reference is left out because it belongs to ICT.
        QTest::newRow("other subject's definition") << "Computing" << "cell" << QStringList{"Excel"};
    }
    void searchMatchesTermDefinitionOrCategoryInAnyCase()
    {
        QFETCH(QString, subject);
        QFETCH(QString, query);
        QFETCH(QStringList, terms);
        Fixture f;
        GlossaryScreen *screen = f.open(subject);
        search(screen, query);
        QCOMPARE(shownTerms(screen), terms);
        // The clear button shows only when the query has text other than spaces.
        QCOMPARE(clearButton(screen)->isVisibleTo(screen), !query.trimmed().isEmpty());
    }

    void aMissWithTheFilterOnShowsTheSubjectMessageAndClearingBringsTheListBack()
    {
        Fixture f;
        GlossaryScreen *screen = f.open("ICT");
        search(screen, "binary");   // only a Computing term says it
        // Bit's definition holds "binary", but with the ICT filter on the miss shows the subject
        // message.
        QCOMPARE(emptyMessage(screen), QStringLiteral("No ICT terms match yet. Try showing all subjects."));
        QToolButton *clear = clearButton(screen);
        QVERIFY(clear && clear->isVisibleTo(screen));
        // Clicking the clear button empties both the field and the screen's query.
        QTest::mouseClick(clear, Qt::LeftButton);
        QCOMPARE(screen->findChild<QLineEdit *>("glossarySearch")->text(), QString());
        QCOMPARE(screen->query(), QString());
        QCOMPARE(shownTerms(screen), (QStringList{"Cell reference", "Formula", "Router", "Workbook"}));
        QVERIFY(!clear->isVisibleTo(screen));
    }

    void aFailedLoadShowsItsError()
    {
        // An entry with no category and no definition, which makes the load fail.
        Fixture f(R"([{"term":"Broken"}])");
        GlossaryScreen *screen = f.open("ICT");
        auto *error = screen->findChild<QLabel *>("glossaryError");
        QVERIFY(error->isVisibleTo(screen));
        // QVERIFY2 prints the actual text if the prefix is wrong.
        QVERIFY2(error->text().startsWith("Could not load the glossary: "), qPrintable(error->text()));
        // The message must carry some detail after the prefix.
        QVERIFY(error->text().size() > QString("Could not load the glossary: ").size());
        // On error the chip hides while the app bar stays visible.
        QVERIFY(!screen->findChild<QPushButton *>("subjectChip")->isVisibleTo(screen));
        QVERIFY(screen->appBar()->isVisibleTo(screen));
    }

    void aTileOpensTheSheetThatReadsTheSameDefinition()
    {
        Fixture f;
        GlossaryScreen *screen = f.open("ICT");
        QWidget *tile = nullptr;
        // Picks the Formula tile by its title label; the loop keeps the last match.
        for (auto *t : screen->findChildren<QWidget *>("glossaryTile"))
            if (t->findChild<QLabel *>("glossaryTermTitle")->text() == "Formula") tile = t;
        QVERIFY(tile);
        auto *tileText = tile->findChild<NarratedText *>("glossaryDefinition");
        // A tile's narration id is "glossary_" followed by the term.
        QCOMPARE(tileText->id(), QStringLiteral("glossary_Formula"));

        // A tap on the definition's text opens the sheet too; the listen control does not.
        QTest::mouseClick(tileText->textView(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        f.host.settle();
        // The sheet is the content of the top popup route of kind BottomSheet.
        QWidget *sheet = topPopupContent(*f.host.navigator(), Route::Kind::BottomSheet);
        QVERIFY(sheet);
        QVERIFY(labelTexts(sheet).contains("Formula"));
        QVERIFY(labelTexts(sheet).contains("Spreadsheets"));
        auto *sheetText = sheet->findChild<NarratedText *>("glossaryDefinition");
        // Tile and sheet share one id, so narration started from either is the same item.
        QCOMPARE(sheetText->id(), tileText->id());

        QVERIFY(clickButton(sheetText, "Listen"));
        // Narration starts asynchronously, so the check is retried until it holds.
        QTRY_VERIFY(NarrationService::isSpeaking("glossary_Formula"));
        // The first pop closes the sheet; the wait confirms no popup is left.
        QVERIFY(f.host.navigator()->pop());
        f.host.settle();
        QTRY_VERIFY(!topPopup(*f.host.navigator()));

        // Pops the glossary screen too, so the navigator is back at its root before the fixture is
        // destroyed.
        f.host.navigator()->pop();
        f.host.settle();
    }

    void theSheetOfALongDefinitionScrolls()
    {
        Fixture f;
        PageHost &host = f.host;
        // A bare page, so the sheet is opened directly without the glossary screen.
        auto *page = new QWidget;
        host.navigator()->push(page);
        host.settle();
        // The 33-character sentence repeated 200 times gives 6600 characters, far more than the
        // sheet can show at once.
        GlossaryTerm term{"Long", "Topic", QString("A very long definition sentence. ").repeated(200), {"ICT"}};
        // The sheet call is started without waiting for its result, so the test can inspect the
        // open sheet.
        runWithoutWaiting(showGlossaryTermSheet(page, term));
        host.settle();
        QWidget *sheet = topPopupContent(*host.navigator(), Route::Kind::BottomSheet);
        QVERIFY(sheet);
        auto *scroll = qobject_cast<QScrollArea *>(sheet);
        QVERIFY(scroll);
        // The scroll range is known only after layout, hence the retried check.
        QTRY_VERIFY(scroll->verticalScrollBar()->maximum() > 0);
        // The sheet is taller than half the navigator but stays shorter than the navigator itself.
        QVERIFY(sheet->height() > host.navigator()->height() / 2);
        QVERIFY(sheet->height() < host.navigator()->height());
    }

    void opensAgainWithTheListAlreadyLoaded()
    {
        Fixture f;
        f.open("ICT");
        f.host.navigator()->pop();
        f.host.settle();
        // The fixture resets the cache only in its constructor and destructor, so this second
        // screen finds the list loaded by the first.
        auto *again = new GlossaryScreen("Computing");
        f.host.navigator()->push(again);
        // Only one pass of the event loop and no wait for loading, so the terms must show at once.
        QCoreApplication::processEvents();
        QCOMPARE(shownTerms(again), (QStringList{"Bit", "Excel"}));
    }

    void aLongGlossaryMakesItsTilesAsTheyComeIntoReach()
    {
        QByteArray many = "[";
        for (int i = 0; i < 150; ++i)
            many += QStringLiteral(R"(%1{"term":"Term %2","category":"C","definition":"D."})").arg(i ? "," : "").arg(i, 3, 10, QChar('0')).toUtf8();
        many += "]";
        Fixture f(many);
        GlossaryScreen *screen = f.open("ICT");
        // 151 is the 150 written terms plus Workbook from the lesson.
        QCOMPARE(screen->matchingTerms().size(), 151);
        // Only the first batch of tiles is built at the start.
        QCOMPARE(shownTerms(screen).size(), GlossaryScreen::kBatch);
        auto *bar = screen->findChild<QScrollArea *>("glossaryList")->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0);
        // Scrolling to the bottom builds exactly one more batch.
        bar->setValue(bar->maximum());
        QCOMPARE(shownTerms(screen).size(), 2 * GlossaryScreen::kBatch);
        // The search must find Term 149 even though its tile was not built before.
        search(screen, "term 149");
        QCOMPARE(shownTerms(screen), QStringList{"Term 149"});
    }
};

QTEST_MAIN(TestGlossaryScreen)
#include "tst_glossary_screen.moc"
