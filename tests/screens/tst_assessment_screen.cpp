/*
 * Tests the assessment page on a JSON assessment written into temporary assets: loading, the timer
 * and countdown, shuffling and resets, marking on submit, creation and theory answers, the start
 * gate and exit codes, leaving the app during an exam, and saving the result. `Fixture` seeds the
 * page's test hooks, writes the asset and pushes a blank page. `open()` pushes an
 * `AssessmentScreen` and waits for it to finish loading. Helpers find each question's options
 * inside its `choice_<id>` container, read an option's text and drawn mark, tap it, and submit
 * while waiting for `submitFinished`. Results are read back from the store's "assessment_results"
 * list and from the sync queue.
 */
#include "helpers/asset_bundle.h"
#include "screens/assessment_screen.h"
#include "services/exam_mode_service.h"
#include "services/sync_queue_service.h"
#include "store/json_codec.h"
#include "support/applied_look.h"
#include "support/contrast.h"
#include "support/drawn_icon.h"
#include "support/fake_lifecycle.h"
#include "support/page_host.h"
#include "support/popups.h"
#include "support/task_outcome.h"
#include "support/temp_assets.h"
#include "support/temp_store.h"
#include "support/widget_finders.h"
#include "ui/app_bar.h"
#include "ui/async.h"
#include "ui/dialog_content.h"
#include "ui/progress_spinner.h"
#include "ui/snack_bar.h"
#include "theme/palette.h"
#include "widgets/assessment_cards.h"
#include "widgets/simulation_view.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QSignalSpy>
#include <QTest>

namespace {

const QString kAsset = QStringLiteral("assets/assessments/check.json");

// Two practical questions, two multiple choice (the first with feedback), one theory question, and a
// creation task when asked for.
QByteArray assessmentJson(bool withCreation)
{
    // The creation task goes between the practical tasks and the multiple choice. The auto-marked
    // points add up to 2 + 2 + 1 + 1 = 6, the denominator in the score pills.
    QByteArray creation = withCreation
        ? R"("creationTasks":[{"id":"c1","title":"Make a flyer","prompt":"Type a flyer.","checklist":["Has a title"]}],)"
        : "";
    return R"({"id":"check_1","title":"Devices Check","subStrand":"Devices","contentStandard":"CS","durationMinutes":15,
        "instructions":["Read carefully."],
        "practicalTasks":[{"id":"p1","prompt":"Scanner?","options":["Input","Output","Storage"],"correctAnswer":"Input","points":2,"conceptId":"io"},
                          {"id":"p2","prompt":"Projector?","options":["Output","Input"],"correctAnswer":"Output","points":2}],)"
        + creation + R"("multipleChoice":[{"id":"m1","prompt":"Storage?","options":["Card","Speaker","Webcam"],"correctAnswer":"Card","points":1,
                              "explanation":"A card keeps files.","misconceptionFeedback":{"Speaker":"A speaker plays sound."}},
                          {"id":"m2","prompt":"Touch screen?","options":["Both","Input"],"correctAnswer":"Both","points":1}],
        "theoryQuestions":[{"id":"t1","question":"Why save often?","rubric":["Mentions losing work"]}]})";
}

// Reads the file only once `mayEnd` completes: the page meanwhile is the page of a slow read.
QCoro::Task<QString> heldRead(OneShot *mayEnd, QString path)
{
    // The read starts only once the `OneShot` completes, so until then the page stays in its
    // loading state.
    co_await *mayEnd;
    co_return co_await loadJsonAssetString(path);
}

class Fixture {
public:
    explicit Fixture(bool withCreation = false, QSize size = QSize(1000, 800)) : host(size)
    {
        // Seed 42 fixes the shuffle order; `resetsCountAttemptsAndReshuffle` changes this seed
        // field between resets.
        AssessmentScreen::testHooks() = {42, true};
        assets.write(kAsset, assessmentJson(withCreation));
        host.navigator()->push(new QWidget);
        host.settle();
    }
    // Restores the default hooks, so later tests use the real file read and no fixed seed.
    ~Fixture() { AssessmentScreen::testHooks() = {}; }

    AssessmentScreen *open(const QString &asset = kAsset)
    {
        auto *screen = new AssessmentScreen(asset);
        host.navigator()->push(screen);
        host.settle();
        // `qFatal` instead of `QVERIFY`, because this function returns a pointer and cannot use
        // the test macros.
        if (!QTest::qWaitFor([screen] { return screen->hasFinishedLoading(); }, 3000)) qFatal("assessment never loaded");
        return screen;
    }
    SnackBarHost *snacks() const { return host.navigator()->snackBars(); }
    DialogContent *dialog() const { return qobject_cast<DialogContent *>(topPopupContent(*host.navigator(), Route::Kind::Dialog)); }

    TempStore store;
    TempAssets assets;
    FakeLifecycle lifecycle;
    PageHost host;
};

// Stops the run at once when a named child is missing, so callers can dereference the result
// without checks.
template <typename T = QWidget>
T *child(const QWidget *root, const QString &name)
{
    T *w = root->findChild<T *>(name);
    if (!w) qFatal("no %s", qPrintable(name));
    return w;
}

QList<QWidget *> optionsOf(AssessmentScreen *screen, const QString &questionId)
{
    return child(screen, "choice_" + questionId)->findChildren<QWidget *>("option");
}

// Takes the first non-empty label, which skips the mark label that draws only a pixmap.
QString optionText(QWidget *option)
{
    const QStringList texts = labelTexts(option);
    for (const QString &t : texts)
        if (!t.isEmpty()) return t;
    return {};
}

// The mark an option draws beside its text: a radio, empty or chosen, a tick or a cross.
QString markOf(QWidget *option)
{
    // The label with a pixmap is the mark, matched against the four icons an option can draw.
    for (QLabel *label : option->findChildren<QLabel *>())
        if (!label->pixmap().isNull()) return iconDrawn(label, {"radio_unchecked", "radio_checked", "tick", "cancel"});
    return {};
}

// Taps the option showing this text.
void choose(AssessmentScreen *screen, const QString &questionId, const QString &text)
{
    for (QWidget *option : optionsOf(screen, questionId))
        if (optionText(option) == text) {
            QTest::mouseClick(option, Qt::LeftButton, {}, option->rect().center());
            QCoreApplication::processEvents();
            return;
        }
    // Reaching here means no option showed the text, so the test fails with that text.
    QFAIL(qPrintable("no option " + text));
}

bool shows(const QWidget *w) { return w->isVisibleTo(w->window()); }

void typeInto(QLineEdit *field, const QString &text)
{
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, text);
}

void submit(AssessmentScreen *screen)
{
    QSignalSpy done(screen, &AssessmentScreen::submitFinished);
    QVERIFY(clickButton(screen, "Submit"));
    // `done.size()` covers a `submitFinished` that was emitted during the click, before `wait`
    // could start.
    QVERIFY(done.size() || done.wait(3000));
}

ValueList results() { return Store::get("assessment_results").toList(); }

} // namespace

class TestAssessmentScreen : public QObject {
    Q_OBJECT
private slots:
    // The first answer starts the attempt and the exam banner comes in, pinned above the questions: the whole
    // banner shows, and the option under the pointer stays where it was, so the student's next tap lands
    // where it was aimed. The same when leaving the app turns it into the flagged banner.
    void theBannersShowAndTheOptionStaysUnderThePointer_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<double>("scale");
        QTest::addColumn<QString>("question");
        QTest::newRow("wide, first question") << QSize(1280, 720) << 1.0 << "p1";
        QTest::newRow("wide, far down") << QSize(1280, 720) << 1.0 << "m2";
        QTest::newRow("narrow, extra large") << QSize(460, 480) << 1.3 << "p2";
    }
    void theBannersShowAndTheOptionStaysUnderThePointer()
    {
        QFETCH(QSize, size);
        QFETCH(double, scale);
        QFETCH(QString, question);
        AppliedLook look(scale);
        Fixture f(false, size);
        AssessmentScreen *screen = f.open();
        auto *scroll = child<QScrollArea>(screen, "assessmentScroll");
        QWidget *banner = child(screen, "examBanner");
        QVERIFY(!shows(banner));
        // The second option of the question, so the tap is not simply on the first thing in the
        // card.
        QWidget *option = optionsOf(screen, question).at(1);
        // Low in the view, well clear of where the banner comes.
        scroll->ensureWidgetVisible(option, 0, scroll->viewport()->height() / 3);
        QCoreApplication::processEvents();
        const QPoint centre = option->rect().center();
        const QPoint before = option->mapTo(screen->window(), centre);
        QTest::mouseMove(option, centre);
        QTest::mouseClick(option, Qt::LeftButton, {}, centre);
        QTRY_VERIFY(screen->isStarted());
        QTRY_VERIFY(shows(banner));
        // The banner must be taller than 20 pixels and lie wholly inside the area below the app
        // bar.
        const auto bannerInView = [&] {
            const QRect shown(banner->mapTo(screen, QPoint()), banner->size());
            const QRect view(0, screen->appBar()->height(), screen->width(), screen->height() - screen->appBar()->height());
            return banner->height() > 20 && view.contains(shown);
        };
        // The option has not moved in window coordinates, and the widget under the old point is
        // still the option or one of its children.
        const auto optionStayed = [&] {
            QWidget *under = screen->window()->childAt(before);
            return option->mapTo(screen->window(), centre) == before && (under == option || option->isAncestorOf(under));
        };
        QTRY_VERIFY(bannerInView());
        f.host.settle();   // every queued layout has run
        QVERIFY(bannerInView());
        QVERIFY(optionStayed());
        QCOMPARE(iconDrawn(child<QLabel>(banner, "bannerIcon"), {"lock_clock", "report"}), QString("lock_clock"));

        // Leaving and returning during the started attempt switches the banner to the flagged text
        // and the report icon. The banner must still show whole, with the option still under the
        // pointer.
        f.lifecycle.moveTo(AppLifecycle::State::Inactive);
        f.lifecycle.moveTo(AppLifecycle::State::Resumed);
        QVERIFY(labelTexts(banner).contains("You left the app during the exam. This attempt has been flagged for your teacher."));
        QCOMPARE(iconDrawn(child<QLabel>(banner, "bannerIcon"), {"lock_clock", "report"}), QString("report"));
        f.host.settle();
        QVERIFY(bannerInView());
        QVERIFY(optionStayed());
    }

    // Until the file is read the page shows a turning indicator in its middle, and no text.
    void loadingShowsAProgressIndicator()
    {
        OneShot readMayEnd;
        Fixture f;
        // Replaces the file read with `heldRead`, so the page stays loading until `readMayEnd`
        // completes.
        AssessmentScreen::testHooks().readFile = [&readMayEnd](QString path) { return heldRead(&readMayEnd, std::move(path)); };
        auto *screen = new AssessmentScreen(kAsset);
        f.host.navigator()->push(screen);
        f.host.settle();
        QVERIFY(!screen->hasFinishedLoading());   // the read is still held
        auto *indicator = screen->findChild<ProgressSpinner *>("loadingIndicator");
        QVERIFY(indicator);
        QVERIFY(shows(indicator));
        // The indicator's grandparent is the stacked widget of pages. Its centre must be within 2
        // pixels of the stack's centre.
        auto *pages = qobject_cast<QStackedWidget *>(indicator->parentWidget()->parentWidget());
        QVERIFY(pages);
        const QPoint middle = indicator->mapTo(pages, indicator->rect().center());
        QVERIFY(qAbs(middle.x() - pages->rect().center().x()) <= 2 && qAbs(middle.y() - pages->rect().center().y()) <= 2);
        QVERIFY(labelTexts(pages->currentWidget()).join("").isEmpty());

        readMayEnd.complete();
        QTRY_VERIFY(screen->hasFinishedLoading());
        QVERIFY(screen->isLoaded());
        QVERIFY(!shows(indicator));
    }

    void aFileThatDoesNotReadShowsWhy()
    {
        Fixture f;
        // An asset with only an id fails to load. The status label gives the reason, and no header
        // is built.
        f.assets.write("assets/assessments/bad.json", R"({"id":"x"})");
        AssessmentScreen *screen = f.open("assets/assessments/bad.json");
        QVERIFY(!screen->isLoaded());
        QVERIFY(child<QLabel>(screen, "status")->text().startsWith("Could not load assessment: "));
        QVERIFY(!screen->findChild<QWidget *>("assessmentHeader"));
    }

    void theTeacherTimerAndTheCountdown()
    {
        Fixture f;
        AssessmentScreen *screen = f.open();
        QCOMPARE(screen->timerField()->text(), QString("15"));
        QCOMPARE(child<QLabel>(screen, "timePill")->text(), QString("15:00"));
        // Typing 500 minutes and pressing Return applies 180 minutes, as `totalSeconds` is 180 ×
        // 60. Typing 1 and clicking "Apply time" gives 60 seconds.
        typeInto(screen->timerField(), "500");
        QTest::keyClick(screen->timerField(), Qt::Key_Return);
        QCOMPARE(screen->totalSeconds(), 180 * 60);
        QCOMPARE(child<QLabel>(screen, "timePill")->text(), QString("180:00"));
        typeInto(screen->timerField(), "1");
        QVERIFY(clickButton(screen, "Apply time"));
        QCOMPARE(screen->totalSeconds(), 60);

        // Starting the timer locks the minutes field and the apply button for this attempt.
        QVERIFY(clickButton(screen, "Start timer"));
        QTRY_VERIFY(screen->isCountdownRunning());
        QVERIFY(!screen->timerField()->isEnabled());
        QVERIFY(labelTexts(screen).contains("Locked for this attempt"));
        QVERIFY(!child(screen, "applyTime")->isEnabled());
        QSignalSpy done(screen, &AssessmentScreen::submitFinished);
        // 59 ticks leave "00:01" and the attempt open. The next tick submits it as timed out, with
        // a 1-minute limit in the record.
        for (int i = 0; i < 59; ++i) screen->tick();
        QCOMPARE(child<QLabel>(screen, "timePill")->text(), QString("00:01"));
        QVERIFY(!screen->isSubmitted());
        screen->tick();
        QVERIFY(screen->isSubmitted());
        QVERIFY(done.size() || done.wait(3000));
        const ValueMap r = results().value(0).toMap();
        QCOMPARE(r.value("timeUsedSeconds").toInt(), 59);
        QCOMPARE(r.value("timedOut"), Value(true));
        QCOMPARE(r.value("timeLimitMinutes").toInt(), 1);
        QVERIFY(shows(child(screen, "resultCard")));
    }

    void aTypedTimeNotAppliedDoesNotChangeTheLimitThatRan()
    {
        Fixture f;
        AssessmentScreen *screen = f.open();
        QVERIFY(clickButton(screen, "Start timer"));
        QTRY_VERIFY(screen->isStarted());
        screen->timerField()->setText("30");   // the field is locked on screen; the record still states what ran
        submit(screen);
        QCOMPARE(results().value(0)["timeLimitMinutes"].toInt(), 15);
        QCOMPARE(results().value(0)["timeUsedSeconds"].toInt(), 0);
    }

    // Each "Reset & shuffle" adds one attempt: 1 + 8 resets gives 9. Seeds 42 to 49 must give more
    // than one order for p1.
    void resetsCountAttemptsAndReshuffle()
    {
        Fixture f;
        AssessmentScreen *screen = f.open();
        QVERIFY(labelTexts(screen).contains("Attempt 1"));
        QStringList orders;
        for (int i = 0; i < 8; ++i) {
            AssessmentScreen::testHooks().seed = 42 + i;
            QVERIFY(clickButton(screen, "Reset & shuffle"));
            orders << screen->shuffledOptions("p1").join("|");
        }
        QVERIFY(QSet<QString>(orders.cbegin(), orders.cend()).size() > 1);   // the order moves between attempts
        QCOMPARE(screen->attempt(), 9);
        // The shuffle reorders m1's options without adding or losing any.
        QCOMPARE(QSet<QString>(screen->shuffledOptions("m1").cbegin(), screen->shuffledOptions("m1").cend()), (QSet<QString>{"Card", "Speaker", "Webcam"}));
        // What shows is the shuffled order.
        QStringList shown;
        for (QWidget *o : optionsOf(screen, "m1")) shown << optionText(o);
        QCOMPARE(shown, screen->shuffledOptions("m1"));

        // A second fixture starts a fresh page at attempt 1. A reset, an answer and another reset
        // end on attempt 3 with no answers kept.
        Fixture g;
        screen = g.open();
        QVERIFY(clickButton(screen, "Reset & shuffle"));
        choose(screen, "p1", "Input");
        QVERIFY(clickButton(screen, "Reset & shuffle"));
        child<QLineEdit>(screen, "learnerName")->setText("  Ama  ");
        submit(screen);
        QCOMPARE(results().size(), 1);
        const ValueMap r = results()[0].toMap();
        QCOMPARE(r.value("attempt").toInt(), 3);
        // The learner's name is stored without its surrounding spaces.
        QCOMPARE(r.value("learnerName").toText(), QString("Ama"));
        QCOMPARE(r.value("answers").toMap().size(), 0);   // the reset dropped the answer
        const ValueList queue = SyncQueueService::pendingItems();
        QCOMPARE(queue.size(), 1);
        // The queued item's payload is the very record stored in the results.
        QCOMPARE(queue[0]["payload"], results()[0]);
        QVERIFY(r.value("clientSubmissionId").toText().startsWith("check_1_"));
    }

    void submittingRevealsAndMarks()
    {
        Fixture f;
        AssessmentScreen *screen = f.open();
        // p1 "Input" is right (2 points) and m1 "Speaker" is wrong, so the score reads "2 / 6".
        choose(screen, "p1", "Output");
        choose(screen, "p1", "Input");   // a new choice replaces the old one
        choose(screen, "m1", "Speaker");
        QCOMPARE(child<QLabel>(screen, "scorePill")->text(), QString("2 / 6"));
        QVERIFY(screen->isStarted());   // the first answer starts the countdown
        const auto marks = [screen](const QString &id) {
            QMap<QString, QString> out;
            for (QWidget *o : optionsOf(screen, id)) out.insert(optionText(o), markOf(o));
            return out;
        };
        QCOMPARE(marks("m1"), (QMap<QString, QString>{{"Card", "radio_unchecked"}, {"Speaker", "radio_checked"}, {"Webcam", "radio_unchecked"}}));
        QVERIFY(!shows(child(screen, "resultCard")));
        submit(screen);

        // A verdict shows only for answered questions. m1's adds the misconception feedback for
        // the option that was chosen.
        const auto verdict = [screen](const QString &id) -> QString {
            QLabel *v = child<QLabel>(child(screen, "choice_" + id), "verdict");
            return shows(v) ? v->text() : QString();
        };
        QCOMPARE(verdict("p1"), QString("Correct."));
        QCOMPARE(verdict("m1"), QString("Not correct. The correct answer is highlighted in green.\nA speaker plays sound."));
        QCOMPARE(verdict("p2"), QString());
        QCOMPARE(verdict("m2"), QString());
        // After submitting, the right option shows a tick and a wrong choice a cross; p2, left
        // unanswered, still has its right option ticked.
        QCOMPARE(marks("p1"), (QMap<QString, QString>{{"Input", "tick"}, {"Output", "radio_unchecked"}, {"Storage", "radio_unchecked"}}));
        QCOMPARE(marks("m1"), (QMap<QString, QString>{{"Card", "tick"}, {"Speaker", "cancel"}, {"Webcam", "radio_unchecked"}}));
        QCOMPARE(marks("p2"), (QMap<QString, QString>{{"Output", "tick"}, {"Input", "radio_unchecked"}}));
        QVERIFY(labelTexts(child(screen, "resultCard")).contains("Auto-marked score: 2 / 6"));
        QVERIFY(labelTexts(child(screen, "resultCard")).contains("Theory responses submitted: 1 for teacher review"));
        QVERIFY(!labelTexts(screen).contains("Create / build task"));
        QVERIFY(labelTexts(screen).contains("Teacher review guide:"));
        QVERIFY(!shows(child(screen, "startTimer")));
        QVERIFY(!child(screen, "submit")->isEnabled());

        // Choices are refused once submitted.
        choose(screen, "p2", "Output");
        QCOMPARE(results()[0]["answers"].toMap().keys(), (QStringList{"p1", "m1"}));
        // Only p1 carries a concept id ("io"), so the concept results hold just that one question,
        // right for 2 of 2 points.
        QCOMPARE(store::toJsonText(results()[0]["conceptResults"]), QString(R"({"io":{"questions":1,"correct":1,"pointsAwarded":2,"pointsAvailable":2}})"));
    }

    // The outcome shows at the page's foot: it comes into view, wide or narrow, and the page keeps the focus
    // instead of handing it to the learner's name with its text selected.
    void theOutcomeComesIntoViewAndTheNameKeepsItsText_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("saves");
        QTest::newRow("wide, saved") << QSize(1280, 720) << true;
        QTest::newRow("narrow, saved") << QSize(460, 480) << true;
        QTest::newRow("narrow, not saved") << QSize(460, 480) << false;
    }
    // The outcome card starts below the visible area, so it must scroll into view after
    // submitting. The name field loses the focus and keeps its text without a selection.
    void theOutcomeComesIntoViewAndTheNameKeepsItsText()
    {
        QFETCH(QSize, size);
        QFETCH(bool, saves);
        Fixture f(false, size);
        AssessmentScreen *screen = f.open();
        auto *name = child<QLineEdit>(screen, "learnerName");
        typeInto(name, "Ama Mensah");
        choose(screen, "p1", "Input");
        auto *scroll = child<QScrollArea>(screen, "assessmentScroll");
        scroll->verticalScrollBar()->setValue(0);
        QWidget *outcome = child(screen, saves ? "resultCard" : "saveFailedCard");
        QVERIFY(!wholeInScrollViewport(outcome));
        // A write hook that returns -1 makes the store's writes fail, so the save-failed card is
        // the outcome. It is removed right after submitting.
        if (!saves) f.store.engine()->setWriteHookForTesting([](const char *, qint64) { return qint64(-1); });
        submit(screen);
        f.store.engine()->setWriteHookForTesting({});
        QVERIFY(shows(outcome));
        QTRY_VERIFY(wholeInScrollViewport(outcome));
        QVERIFY(!name->hasFocus());
        QVERIFY(!name->hasSelectedText());
        QCOMPARE(name->text(), QString("Ama Mensah"));
    }

    // The creation task shows a checklist, while the rubrics wait for the submit. Ticking
    // "realWorld" reveals the where field. Text answers are stored trimmed, and the response
    // becomes read-only once submitted.
    void creationTasksShowTheirChecklistAndExtension()
    {
        Fixture f(true);
        AssessmentScreen *screen = f.open();
        QVERIFY(labelTexts(screen).contains("Create / build task"));
        QVERIFY(labelTexts(screen).contains("Teacher checklist:"));
        QVERIFY(!labelTexts(screen).contains("Teacher review guide:"));   // rubrics wait for the submit
        QWidget *card = child(screen, "creation_c1");
        QCOMPARE(child<QPlainTextEdit>(card, "response")->placeholderText(), QString("Create your document text here..."));
        QLineEdit *where = child<QLineEdit>(card, "realWorldWhere");
        QVERIFY(!shows(where));
        child<QCheckBox>(card, "realWorld")->click();
        QVERIFY(shows(where));
        // The check is the start may come through a queued step, hence the wait when it is not
        // started yet.
        QVERIFY(screen->isStarted() || QTest::qWaitFor([screen] { return screen->isStarted(); }));
        where->setText(" lab ");
        child<QPlainTextEdit>(card, "response")->setPlainText("My flyer");
        child<QPlainTextEdit>(child(screen, "theory_t1"), "answer")->setPlainText(" Power cuts ");
        submit(screen);
        const ValueMap r = results()[0].toMap();
        QCOMPARE(store::toJsonText(r.value("creationResponses")), QString(R"({"c1":"My flyer"})"));
        QCOMPARE(store::toJsonText(r.value("theoryAnswers")), QString(R"({"t1":"Power cuts"})"));
        QCOMPARE(r.value("creationReview").toList()[0]["realWorldWhere"].toText(), QString("lab"));
        QCOMPARE(r.value("creationReview").toList()[0]["realWorldDone"], Value(true));
        QVERIFY(labelTexts(child(screen, "resultCard")).contains("Creation tasks submitted: 1 for teacher review"));
        QVERIFY(child<QPlainTextEdit>(card, "response")->isReadOnly());
    }

    // With an activity to make the work in, the field asks only for a title or a short note and is two
    // lines high, growing to three; without one it takes the work itself, seven lines growing to ten.
    void aCreationTaskWithAnActivityAsksForAShortNote_data()
    {
        QTest::addColumn<QString>("simulationFile");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<int>("emptyLines");
        QTest::addColumn<int>("mostLines");
        QTest::newRow("with an activity") << "assets/simulations/flyer.html"
                                          << "Write the document title or a short note for your teacher..." << 2 << 3;
        QTest::newRow("without one") << "" << "Create your document text here..." << 7 << 10;
    }
    // Adds `simulationFile` to the creation task's JSON by replacing the end of its checklist
    // entry, then rewrites the asset before opening.
    void aCreationTaskWithAnActivityAsksForAShortNote()
    {
        QFETCH(QString, simulationFile);
        QFETCH(QString, hint);
        QFETCH(int, emptyLines);
        QFETCH(int, mostLines);
        Fixture f(true);
        QByteArray json = assessmentJson(true);
        if (!simulationFile.isEmpty())
            json.replace(R"("checklist":["Has a title"]})", R"("checklist":["Has a title"],"simulationFile":")" + simulationFile.toUtf8() + R"("})");
        f.assets.write(kAsset, json);
        AssessmentScreen *screen = f.open();
        QVERIFY(screen->isLoaded());
        QWidget *card = child(screen, "creation_c1");
        auto *activity = card->findChild<SimulationView *>();
        QCOMPARE(bool(activity), !simulationFile.isEmpty());
        if (activity) {
            QCOMPARE(activity->file(), simulationFile);
            QCOMPARE(activity->title(), QString("Make a flyer"));
        }
        auto *response = child<QPlainTextEdit>(card, "response");
        QCOMPARE(response->placeholderText(), hint);
        // Visible lines are the height minus the document margins on both sides, the frame on both
        // sides and 4 pixels, divided by the line spacing.
        const auto lines = [response] {
            const int chrome = int(response->document()->documentMargin() * 2) + response->frameWidth() * 2 + 4;
            return (response->height() - chrome) / response->fontMetrics().lineSpacing();
        };
        QCOMPARE(lines(), emptyLines);
        // Twelve lines is more than either cap, so the field stops growing at its largest height.
        response->setPlainText(QStringList(12, "line").join('\n'));
        QCOMPARE(lines(), mostLines);
    }

    // Below 720 pixels the button reads "Reset"; at 720 it reads in full. `&&` is how a button
    // text shows a single `&`, since a lone `&` would mark a shortcut.
    void theResetButtonShortensBelow720()
    {
        Fixture f(true, QSize(700, 800));
        AssessmentScreen *screen = f.open();
        QPushButton *reset = child<QPushButton>(screen, "reset");
        QCOMPARE(reset->accessibleName(), QString("Reset"));
        QCOMPARE(reset->text(), QString("Reset"));
        f.host.window()->resize(720, 800);
        QTRY_COMPARE(reset->accessibleName(), QString("Reset & shuffle"));
        QCOMPARE(reset->text(), QString("Reset && shuffle"));   // shows a single &
        // Nothing is wider than a narrow window: the header's row wraps instead.
        f.host.window()->resize(600, 800);
        QScrollArea *scroll = child<QScrollArea>(screen, "assessmentScroll");
        QTRY_VERIFY(scroll->widget()->width() <= scroll->viewport()->width());
        QVERIFY(!scroll->horizontalScrollBar()->isVisible());
    }

    // The header's icons: a timer on the time pill, a schedule on "Apply time", a shuffle on Reset.
    void theHeaderShowsItsIcons()
    {
        Fixture f;
        AssessmentScreen *screen = f.open();
        QWidget *header = child(screen, "assessmentHeader");
        // `play_arrow` is an extra candidate, so each widget must draw its own icon and not just
        // any of the header's icons.
        const QStringList names{"timer", "schedule", "shuffle", "play_arrow"};
        QCOMPARE(iconDrawn(child(header, "timePill")->parentWidget()->findChild<QLabel *>("icon_timer"), names), QString("timer"));
        QCOMPARE(iconDrawn(child<QPushButton>(header, "applyTime"), names), QString("schedule"));
        QCOMPARE(iconDrawn(child<QPushButton>(header, "reset"), names), QString("shuffle"));
    }

    // The start gate's padlock on the page and the red banner's text on its tint, as drawn: in the dark look
    // at least 3:1 and 4.5:1, in the light look in their given colours.
    void theBannerAndThePadlockRead_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    // The theme is chosen before the fixture is built. Setting a start code makes the page open on
    // the start gate.
    void theBannerAndThePadlockRead()
    {
        QFETCH(bool, dark);
        themeModeNotifier().setValue(dark ? ThemeMode::Dark : ThemeMode::Light);
        AppliedLook look(1.0);
        Fixture f;
        QVERIFY(*runTask(ExamModeService::setCodes("go24", QString())).value);
        AssessmentScreen *screen = f.open();
        QWidget *gate = child(screen, "startGate");
        QImage image = screen->grab().toImage();
        QWidget *padlock = child(gate, "icon_lock_clock");
        const QRect padlockArea(padlock->mapTo(screen, QPoint()), padlock->size());
        if (dark) {
            // In the dark look, the padlock is measured against the gate's dominant colour and
            // must reach at least 3:1. In the light look, more than 10 pixels must be exactly the
            // indigo mark colour.
            const QColor page = dominantColour(image, QRect(gate->mapTo(screen, QPoint()), gate->size()));
            const double shown = strongestContrast(image, padlockArea, page);
            QVERIFY2(shown >= 3.0, qPrintable(QStringLiteral("padlock %1:1 on %2").arg(shown).arg(page.name())));
        } else {
            QVERIFY(exactPixels(image, padlockArea, QColor(assessment::kMarkIndigo)) > 10);
        }

        typeInto(child<QLineEdit>(screen, "startCode"), "GO24");
        QVERIFY(clickButton(screen, "Start exam"));
        QTRY_VERIFY(screen->isStarted());
        f.lifecycle.moveTo(AppLifecycle::State::Inactive);
        f.lifecycle.moveTo(AppLifecycle::State::Resumed);
        QVERIFY(screen->leftDuringExam());
        f.host.settle();
        QWidget *banner = child(screen, "examBanner");
        QLabel *text = nullptr;
        for (QLabel *label : banner->findChildren<QLabel *>())
            if (label->text().startsWith("You left the app")) text = label;
        QVERIFY(text && shows(text));
        image = screen->grab().toImage();
        const QRect textArea(text->mapTo(screen, QPoint()), text->size());
        if (dark) {
            // The 2-pixel inset keeps the banner's edge out of the tint measurement.
            const QColor tint = dominantColour(image, QRect(banner->mapTo(screen, QPoint()), banner->size()).adjusted(2, 2, -2, -2));
            const double shown = strongestContrast(image, textArea, tint);
            QVERIFY2(shown >= 4.5, qPrintable(QStringLiteral("banner text %1:1 on %2").arg(shown).arg(tint.name())));
        } else {
            QVERIFY(exactPixels(image, textArea, palette::colour(palette::kRed)) > 10);
        }
    }

    // A wrong start code keeps what was typed and shows a snack bar. The right code is accepted
    // with any letter case and surrounding spaces, and the field is cleared. A reset brings the
    // gate back, and submitting still shows the result.
    void theStartGate()
    {
        Fixture f;
        QVERIFY(*runTask(ExamModeService::setCodes("go24", QString())).value);
        AssessmentScreen *screen = f.open();
        QVERIFY(shows(child(screen, "startGate")));
        QVERIFY(!shows(child(screen, "assessmentHeader")));
        QVERIFY(shows(child(child(screen, "startGate"), "icon_lock_clock")));
        QLineEdit *code = child<QLineEdit>(screen, "startCode");
        typeInto(code, "GO25");
        QVERIFY(clickButton(screen, "Start exam"));
        QCOMPARE(f.snacks()->currentText(), QString("Incorrect start code. Ask your teacher."));
        QCOMPARE(code->text(), QString("GO25"));
        typeInto(code, " GO24 ");
        QTest::keyClick(code, Qt::Key_Return);
        QTRY_VERIFY(screen->isStarted());
        QVERIFY(code->text().isEmpty());
        QVERIFY(shows(child(screen, "assessmentHeader")));
        QVERIFY(labelTexts(screen).contains("Exam mode: stay in the app until you submit. Leaving will flag your attempt."));
        QVERIFY(clickButton(screen, "Reset & shuffle"));
        QVERIFY(shows(child(screen, "startGate")));
        typeInto(code, "go24");
        QVERIFY(clickButton(screen, "Start exam"));
        QTRY_VERIFY(screen->isStarted());
        submit(screen);
        QVERIFY(shows(child(screen, "resultCard")));   // the code is still stored, the result shows
    }

    // Leaving before the attempt starts flags nothing. After the first answer it flags the
    // attempt, the flag survives a reset, and the record stores it.
    void leavingTheAppFlagsEveryLaterAttempt()
    {
        Fixture f;
        AssessmentScreen *screen = f.open();
        f.lifecycle.moveTo(AppLifecycle::State::Inactive);   // not started: nothing to flag
        f.lifecycle.moveTo(AppLifecycle::State::Resumed);
        QVERIFY(!screen->leftDuringExam());
        choose(screen, "p1", "Input");
        f.lifecycle.moveTo(AppLifecycle::State::Inactive);
        f.lifecycle.moveTo(AppLifecycle::State::Resumed);
        QVERIFY(screen->leftDuringExam());
        const QString red = "You left the app during the exam. This attempt has been flagged for your teacher.";
        QVERIFY(labelTexts(screen).contains(red));
        QVERIFY(clickButton(screen, "Reset & shuffle"));
        QVERIFY(labelTexts(screen).contains(red));
        submit(screen);
        QCOMPARE(results()[0]["leftDuringExam"], Value(true));
    }

    // Before the attempt starts, a pop closes the page at once. After it starts, "Leave exam?"
    // appears: "Stay" keeps the page unflagged, and "Leave" pops it with nothing saved or queued.
    void leavingARunningAttempt()
    {
        Fixture f;
        AssessmentScreen *screen = f.open();
        QVERIFY(f.host.navigator()->maybePop());   // not started: closes at once
        f.host.settle();
        QTRY_VERIFY(!f.host.navigator()->isCurrent(screen));

        screen = f.open();
        choose(screen, "p1", "Input");
        QVERIFY(f.host.navigator()->maybePop());
        QTRY_VERIFY(f.dialog());
        QCOMPARE(f.dialog()->titleLabel()->text(), QString("Leave exam?"));
        QVERIFY(clickButton(f.dialog(), "Stay"));
        f.host.settle();
        QVERIFY(f.host.navigator()->isCurrent(screen));
        QVERIFY(!screen->leftDuringExam());
        QVERIFY(f.host.navigator()->maybePop());
        QTRY_VERIFY(f.dialog());
        // The page may be deleted once it is popped, so it is watched through a `QPointer`.
        QPointer<AssessmentScreen> guard(screen);
        QVERIFY(clickButton(f.dialog(), "Leave"));
        f.host.settle();
        QTRY_VERIFY(!guard || !f.host.navigator()->routeOf(guard));
        QVERIFY(results().isEmpty());
        QVERIFY(SyncQueueService::pendingItems().isEmpty());
    }

    // With only an exit code set, leaving a started attempt asks for that code in a masked field.
    // A wrong code shows a snack bar and keeps the page. The code is accepted with any letter case
    // and surrounding spaces, and the page is popped without saving a result.
    void theExitCodeReleasesAStudent()
    {
        Fixture f;
        QVERIFY(*runTask(ExamModeService::setCodes("", QString("end99"))).value);
        AssessmentScreen *screen = f.open();
        choose(screen, "p1", "Input");
        QVERIFY(f.host.navigator()->maybePop());
        QTRY_VERIFY(f.dialog());
        QCOMPARE(f.dialog()->titleLabel()->text(), QString("Enter exit code"));
        QLineEdit *code = child<QLineEdit>(f.dialog(), "exitCode");
        QCOMPARE(code->echoMode(), QLineEdit::Password);
        QTest::keyClicks(code, "nope");
        QVERIFY(clickButton(f.dialog(), "Submit"));
        QTRY_COMPARE(f.snacks()->currentText(), QString("Incorrect exit code."));
        QVERIFY(f.host.navigator()->isCurrent(screen));

        QVERIFY(f.host.navigator()->maybePop());
        QTRY_VERIFY(f.dialog());
        QTest::keyClicks(child<QLineEdit>(f.dialog(), "exitCode"), " END99 ");
        QPointer<AssessmentScreen> guard(screen);
        QTest::keyClick(child<QLineEdit>(f.dialog(), "exitCode"), Qt::Key_Return);
        QTRY_VERIFY(!guard || !f.host.navigator()->routeOf(guard));
        QVERIFY(results().isEmpty());
    }

    // A failed save shows the save-failed card instead of the result. "Try again" saves the record
    // with the same `clientSubmissionId`, so the results and the sync queue each end with one
    // entry.
    void aFailedSaveSaysSoAndRetriesTheSameRecord()
    {
        Fixture f;
        AssessmentScreen *screen = f.open();
        choose(screen, "m2", "Both");
        f.store.engine()->setWriteHookForTesting([](const char *, qint64) { return qint64(-1); });
        submit(screen);
        QVERIFY(!shows(child(screen, "resultCard")));
        QVERIFY(shows(child(screen, "saveFailedCard")));
        QVERIFY(!labelTexts(screen).contains("Submitted"));
        const QString id = screen->record()->value("clientSubmissionId").toText();

        f.store.engine()->setWriteHookForTesting({});
        QSignalSpy done(screen, &AssessmentScreen::submitFinished);
        QVERIFY(clickButton(screen, "Try again"));
        QVERIFY(done.size() || done.wait(3000));
        QVERIFY(shows(child(screen, "resultCard")));
        QVERIFY(!shows(child(screen, "saveFailedCard")));
        QCOMPARE(results().size(), 1);
        QCOMPARE(results()[0]["clientSubmissionId"].toText(), id);
        QCOMPARE(SyncQueueService::pendingItems().size(), 1);
    }
};

QTEST_MAIN(TestAssessmentScreen)
#include "tst_assessment_screen.moc"
