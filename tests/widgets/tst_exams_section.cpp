/*
 * Drives the exams section through a fake backend and a fixed clock: each test registers canned
 * replies for the exam and result lists, builds the section on a pushed page, and waits with QTRY_
 * macros for the asynchronous loads before checking labels, buttons, snack bars and the screen the
 * navigator shows. Home owns the page host and keeps a raw pointer to the section, which the page
 * owns once it is in the layout. The cleanup slot resets the submission sync service after each
 * test so state queued in one test does not reach the next. Times are expected in a twelve-hour
 * form with weekday, day and short month.
 */
#include "helpers/student_identity.h"
#include "screens/class_selection_screen.h"
#include "screens/subject_hub_screen.h"
#include "screens/teacher_exam_screen.h"
#include "services/sync_queue_service.h"
#include "store/store.h"
#include "support/backend_fixture.h"
#include "support/fake_clock.h"
#include "support/page_host.h"
#include "support/snack_bars.h"
#include "support/widget_finders.h"
#include "ui/snack_bar.h"
#include "widgets/exams_section.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QTest>

namespace {
// The list paths the section loads; tests count requests to them to see reloads.
const QString kExams = QStringLiteral("/api/me/exams");
const QString kResults = QStringLiteral("/api/me/exam-results");

// The section on a page of its own, as the hub holds it.
struct Home {
    // The stretch keeps the section at the top of the page; the page is pushed and the host
    // settled so the first loads start before a test inspects anything.
    Home()
    {
        auto *page = new QWidget;
        auto *layout = new QVBoxLayout(page);
        section = new ExamsSection(SubjectSelectionScreen::examsRoutes());
        layout->addWidget(section);
        layout->addStretch(1);
        host.navigator()->push(page);
        host.settle();
    }
    // The buttons shown now (replaced cards go once the event that replaced them is over).
    QList<QPushButton *> buttons() const
    {
        QList<QPushButton *> shown;
        // Only visible buttons named examButton count; their order is findChildren order, which
        // the tests expect to follow the order of exams in the reply.
        for (QPushButton *b : section->findChildren<QPushButton *>("examButton"))
            if (b->isVisibleTo(section)) shown << b;
        return shown;
    }
    QPushButton *button(const QString &text) const { return buttonWithText<QPushButton>(section, text); }
    QString takeSnack() const { return takeSnackBar(*host.navigator()); }
    PageHost host;
    // Not owned here: the page deletes it with the navigator's pages.
    ExamsSection *section = nullptr;
};

// Tuesday 5 March 2024, 09:00 local time.
QDateTime tuesdayMorning() { return QDateTime(QDate(2024, 3, 5), QTime(9, 0)); }
} // namespace

class TestExamsSection : public QObject {
    Q_OBJECT
private slots:
    // Runs after every test function, clearing sync state that an earlier test left behind.
    void cleanup() { SubmissionSyncService::resetForTesting(); }

    void signedOutTheSectionTakesNoSpace()
    {
        // With the fixture built with false the section is expected to stay hidden and send no
        // request at all, even with a result waiting in the sync queue.
        BackendFixture f(false);
        QVERIFY(QCoro::waitFor(SyncQueueService::enqueueAssessmentResult(ValueMap{{"clientSubmissionId", "a"}})));
        Home home;
        home.host.settle();
        QVERIFY(!home.section->isVisibleTo(home.host.window()));
        // A hidden section must also not report both a positive height and visibility, so it takes
        // no space.
        QCOMPARE(home.section->sizeHint().height() > 0 && home.section->isVisible(), false);
        QVERIFY(f.backend.requests().isEmpty());
    }

    void creatingTheSectionSendsWaitingResults()
    {
        BackendFixture f;
        f.backend.on("POST", "/api/me/assessment-submissions", FakeBackend::json(201, "{}"));
        // A result queued before the section exists must be posted exactly once when the section
        // is created.
        QVERIFY(QCoro::waitFor(SyncQueueService::enqueueAssessmentResult(ValueMap{{"clientSubmissionId", "a"}})));
        Home home;
        QTRY_COMPARE(f.backend.requests("POST", "/api/me/assessment-submissions").size(), 1);
        QVERIFY(!home.section->isVisibleTo(home.host.window()));   // both lists answered nothing
    }

    void examCardsShowWhatCanBeSat()
    {
        BackendFixture f;
        FakeClock clock(tuesdayMorning());
        // Exam 1 has no questions and gets no button; exam 2 starts the day after the clock's
        // time, so it shows a disabled button; exam 3 comes from the app and opens an assessment;
        // exam 4 has started, has questions and an empty title, so it shows the subject alone.
        f.backend.on("GET", kExams, FakeBackend::json(200, R"({"exams":[
            {"id":1,"subject":"Maths","title":"Mid-term","venue":"Hall A","className":"7B","startTime":"2024-03-05T14:07:00","questionCount":0},
            {"id":2,"subject":"Science","questionCount":4,"startTime":"2024-03-06T09:00:00"},
            {"id":3,"subject":"ICT","source":"app","startTime":"2024-03-05T08:00:00"},
            {"id":4,"subject":"English","title":"","questionCount":2,"startTime":"2024-03-05T08:00:00"}]})"));
        // Result 1 has a score over its auto-marked total, giving "Score: 7/10"; result 2 has a
        // null score and a release time, so it shows when results are available and is the one
        // held card; result 3 has neither.
        f.backend.on("GET", kResults, FakeBackend::json(200, R"({"results":[
            {"examId":1,"subject":"Maths","title":"Quiz","score":7,"autoMarkedTotal":10},
            {"examId":2,"subject":"Science","score":null,"resultsVisibleAt":"2024-03-05T14:07:00"},
            {"examId":3,"subject":"ICT"}]})"));
        Home home;
        // Cards arrive only after the lists load, so content is awaited before visibility and
        // labels are checked.
        QTRY_VERIFY(home.section->hasContent());
        QVERIFY(home.section->isVisibleTo(home.host.window()));
        QTRY_VERIFY(labelTexts(home.section).contains("Your exams"));
        const QStringList labels = labelTexts(home.section);
        for (const char *text : {"Your exams", "Maths — Mid-term", "Tue, 5 Mar · 2:07 PM", "Hall A", "7B", "Science", "English",
                                 "Exam results", "Maths — Quiz", "Score: 7/10", "Results available Tue, 5 Mar · 2:07 PM", "ICT"})
            QVERIFY2(labels.contains(QString::fromUtf8(text)), text);
        QVERIFY(!labels.contains("English — "));
        // A result with neither a score nor a release time shows its title alone.
        QCOMPARE(home.section->findChildren<QLabel *>("resultLine").size(), 2);
        QCOMPARE(home.section->findChildren<QWidget *>("heldResultCard").size(), 1);

        const QList<QPushButton *> buttons = home.buttons();
        QCOMPARE(buttons.size(), 3);   // the exam without questions has no button
        QCOMPARE(buttons[0]->text(), QStringLiteral("Not started yet"));
        QVERIFY(!buttons[0]->isEnabled());
        QCOMPARE(buttons[1]->text(), QStringLiteral("Open assessment"));
        QCOMPARE(buttons[2]->text(), QStringLiteral("Start exam"));
        QVERIFY(buttons[1]->isEnabled() && buttons[2]->isEnabled());
    }

    void formatWhenUsesTwelveHours_data()
    {
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QString>("expected");
        // Midnight and noon both map to 12 with AM and PM telling them apart; minutes keep two
        // digits and hours have no leading zero.
        QTest::newRow("after midnight") << QTime(0, 5) << "Tue, 5 Mar · 12:05 AM";
        QTest::newRow("after noon") << QTime(12, 5) << "Tue, 5 Mar · 12:05 PM";
        QTest::newRow("afternoon") << QTime(14, 7) << "Tue, 5 Mar · 2:07 PM";
    }
    void formatWhenUsesTwelveHours()
    {
        QFETCH(QTime, time);
        QFETCH(QString, expected);
        QCOMPARE(ExamsSection::formatWhen(QDateTime(QDate(2024, 3, 5), time)), expected);
    }

    void openingAnExamThatHasNotStarted()
    {
        BackendFixture f;
        FakeClock clock(tuesdayMorning());
        f.backend.on("GET", kExams, FakeBackend::json(200, R"({"exams":[{"id":5,"subject":"Maths","questionCount":2,"startTime":"2024-03-05T08:00:00"},
            {"id":6,"subject":"ICT","source":"app","startTime":"2024-03-05T08:00:00"}]})"));
        // Successive requests take these replies in turn: the first never answers, so the first
        // click is expected to end in the network-error snack, and the second answers 425,
        // expected to give the not-started message.
        f.backend.on("GET", "/api/me/exams/5", QList<FakeBackend::Reply>{FakeBackend::never(), FakeBackend::json(425, "{}")});
        Home home;
        QTRY_COMPARE(home.buttons().size(), 2);
        home.button("Start exam")->click();
        // While one exam opens, no other can be pressed.
        QTRY_COMPARE(home.section->openingExam(), std::optional<qint64>(5));
        for (QPushButton *b : home.buttons()) QVERIFY(!b->isEnabled());
        QCOMPARE(home.takeSnack(), QStringLiteral("Network error. Check your connection and try again."));
        QTRY_VERIFY(!home.section->openingExam());
        QTRY_VERIFY(home.button("Start exam"));
        home.button("Start exam")->click();
        QCOMPARE(home.takeSnack(), QStringLiteral("This exam has not started yet."));
        QTRY_COMPARE(home.buttons().size(), 2);
        for (QPushButton *b : home.buttons()) QVERIFY(b->isEnabled());
        // After both failures no screen was pushed: the section is still on the current page.
        QCOMPARE(home.host.navigator()->currentPage()->findChild<ExamsSection *>(), home.section);
    }

    void anOpenedExamIsSatAndTheSectionLoadsAgain()
    {
        BackendFixture f;
        FakeClock clock(tuesdayMorning());
        f.backend.on("GET", kExams, FakeBackend::json(200, R"({"exams":[{"id":5,"subject":"Maths","questionCount":1,"startTime":"2024-03-05T08:00:00"}]})"));
        f.backend.on("GET", "/api/me/exams/5", FakeBackend::json(200, R"({"exam":{"id":5,"subject":"Maths","questions":[{"id":1}]}})"));
        Home home;
        QTRY_VERIFY(home.button("Start exam"));
        home.button("Start exam")->click();
        TeacherExamScreen *screen = nullptr;
        // The assignment inside QTRY_VERIFY keeps the screen once it appears; the double
        // parentheses mark the assignment as intended.
        QTRY_VERIFY((screen = home.host.current<TeacherExamScreen>()));
        QCOMPARE(screen->exam().id, 5);
        // Counting list loads before going back lets the check below expect exactly one reload.
        const qsizetype loads = f.backend.requests("GET", kExams).size();
        QVERIFY(home.host.navigator()->maybePop());   // back on the start gate closes it
        QTRY_COMPARE(f.backend.requests("GET", kExams).size(), loads + 1);
    }

    void anAppAssessmentOpensTheYearPicker()
    {
        BackendFixture f;
        FakeClock clock(tuesdayMorning());
        f.backend.on("GET", kExams, FakeBackend::json(200, R"({"exams":[{"id":6,"subject":"Computing","source":"app","startTime":"2024-03-05T08:00:00"}]})"));
        Home home;
        // An app-sourced exam is expected to open the class picker with its subject and the
        // default student name, without fetching the exam's details.
        QTRY_VERIFY(home.button("Open assessment"));
        home.button("Open assessment")->click();
        ClassSelectionScreen *picker = nullptr;
        QTRY_VERIFY((picker = home.host.current<ClassSelectionScreen>()));
        QCOMPARE(picker->subject(), QStringLiteral("Computing"));
        QCOMPARE(picker->studentName(), QStringLiteral("Student"));
        QVERIFY(f.backend.requests("GET", "/api/me/exams/6").isEmpty());
    }
};

QTEST_MAIN(TestExamsSection)
#include "tst_exams_section.moc"
