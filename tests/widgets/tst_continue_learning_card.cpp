/*
 * Tests the card that offers to resume the lesson last opened from a topic path. Each test pins
 * the clock, uses a temporary store and sets a current student. It then writes the last-opened
 * record and any quiz records, and builds the card through Shown. The tests cover hiding when
 * there is nothing to resume, counting due reviews only for the resumed subject and year, opening
 * the stored lesson and reloading when it is popped, the pill's hook into the daily review, and
 * the title's room beside Resume. cleanup resets the clock, review service, progress loader and
 * route tables the card reads.
 */
#include "helpers/student_identity.h"
#include "helpers/subject_progress.h"
#include "screens/strand_selection_pages.h"
#include "services/review_service.h"
#include "store/json_codec.h"
#include "store/store.h"
#include "support/quiz_records.h"
#include "support/widget_finders.h"
#include "support/temp_store.h"
#include "ui/clock.h"
#include "ui/navigator.h"
#include "screens/lesson_screen.h"
#include "widgets/continue_learning_card.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {

const QString kAma = QStringLiteral("Ama");

// Writes a finished quiz record with a total of 5 for the test student. Per the comments below,
// completing 1.1.1.LI.2 yields one review question and 1.1.1.LI.1 yields two more.
void complete(const QString &lessonId) { putQuizRecord(kAma, lessonId, {{"completed", true}, {"total", 5}}); }

// Only subject, year and asset vary; the lesson id and title are fixed. An empty asset gives the
// "record without an asset" case.
void lastOpened(const QString &subject, const QString &year, const QString &asset)
{
    Store::put(lastOpenedKey(), ValueMap{{"subject", subject}, {"year", year}, {"lessonId", "1.1.1.LI.2"},
                                         {"title", "Storing files"}, {"asset", asset}});
}

// A card placed on a page of its own navigator, once its first load is over.
struct Shown {
    // The page is pushed and its transitions are finished before waiting for isLoaded, so the card
    // sits on a settled, current page. qFatal aborts the whole run on a timeout because a
    // constructor cannot report a test failure.
    Shown()
    {
        navigator.resize(600, 400);
        page = new QWidget;
        card = new ContinueLearningCard(kAma, TopicPathPages::continueLearningRoutes(), page);
        card->setGeometry(10, 10, 560, 140);
        navigator.push(page);
        navigator.show();
        if (!QTest::qWaitForWindowExposed(&navigator)) qFatal("not shown");
        navigator.finishTransitions();
        if (!QTest::qWaitFor([this] { return card->isLoaded(); })) qFatal("never loaded");
    }
    Navigator navigator;
    QWidget *page = nullptr;
    ContinueLearningCard *card = nullptr;
};

} // namespace

class TestContinueLearningCard : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        // Pinning the clock keeps anything the card derives from the current time the same on
        // every run.
        Clock::setNowForTesting(QDateTime(QDate(2024, 5, 10), QTime(10, 0)));
    }
    void cleanup()
    {
        Clock::resetForTesting();
        ReviewService::resetForTesting();
        SubjectProgressLoader::resetForTesting();
        TopicPathPages::resetForTesting();
    }

    void nothingToResumeShowsNoCard_data()
    {
        QTest::addColumn<bool>("stored");
        QTest::addColumn<QString>("asset");
        // The first row stores no record; the second stores one with an empty asset. Both must
        // leave the card hidden and make resume() return false.
        QTest::newRow("never opened from a path") << false << "";
        QTest::newRow("record without an asset") << true << "";
    }
    void nothingToResumeShowsNoCard()
    {
        QFETCH(bool, stored);
        QFETCH(QString, asset);
        TempStore store;
        Store::put(QString::fromLatin1(StoreKeys::kCurrentStudentName), kAma);
        if (stored) lastOpened("ICT", "Year 1", asset);
        Shown shown;
        QVERIFY(shown.card->isHidden());
        QVERIFY(!shown.card->resume());
    }

    void countsTheDueReviewsOfTheResumedYearOnly()
    {
        TempStore store;
        Store::put(QString::fromLatin1(StoreKeys::kCurrentStudentName), kAma);
        lastOpened("ICT", "Year 1", "assets/content/ict_y1_s1_ss1_li_2.json");
        complete("1.1.1.LI.2");   // one review question
        // A missed question of another subject is due too, but belongs to another card.
        const QuizQuestion missed = QuizQuestion::fromJson(store::parseJson(QByteArray(
            R"({"id":"q9","question":"Pick one","options":["a","b"],"correctAnswer":"a","conceptId":"c9"})"))->toMap());
        // This review belongs to another lesson and subject, so the ICT Year 1 card must still
        // count only one. waitFor blocks until the review is scheduled, before the card loads.
        QCoro::waitFor(ReviewService::scheduleQuizMisses("C1.1.1.LI.1", "Other subject", {missed}, kAma));
        Shown shown;
        QVERIFY(shown.card->isVisible());
        QCOMPARE(shown.card->dueCount(), 1);
        QCOMPARE(shown.card->reviewPillText(), QStringLiteral("🔁 1 review due"));

        complete("1.1.1.LI.1");   // two more
        // The card picks up the two new records only after reload is awaited, and the pill's
        // wording turns plural at 3.
        QCoro::waitFor(shown.card->reload());
        QCOMPARE(shown.card->reviewPillText(), QStringLiteral("🔁 3 reviews due"));
    }

    void resumingOpensTheStoredLessonAndReloadsOnReturn()
    {
        TempStore store;
        Store::put(QString::fromLatin1(StoreKeys::kCurrentStudentName), kAma);
        lastOpened("ICT", "Year 1", "assets/content/ict_y1_s1_ss1_li_2.json");
        Shown shown;
        QCOMPARE(shown.card->dueCount(), 0);
        QCOMPARE(shown.card->reviewPillText(), QString());
        // This snapshot shows later that resuming and returning leave the last-opened record as it
        // was.
        const Value before = Store::get(lastOpenedKey());

        shown.card->resumeButton()->click();
        // QTRY_VERIFY is used because the lesson screen may be pushed after the click returns.
        QTRY_VERIFY(qobject_cast<LessonScreen *>(shown.navigator.currentPage()));
        QCOMPARE(qobject_cast<LessonScreen *>(shown.navigator.currentPage())->assetPath(), QStringLiteral("assets/content/ict_y1_s1_ss1_li_2.json"));
        // The lesson is completed while its screen is open. Popping back must then make the card
        // reload once and show the new due review.
        complete("1.1.1.LI.2");
        QSignalSpy loaded(shown.card, &ContinueLearningCard::loaded);
        shown.navigator.finishTransitions();
        shown.navigator.pop();
        QTRY_COMPARE(loaded.size(), 1);
        QCOMPARE(shown.card->reviewPillText(), QStringLiteral("🔁 1 review due"));
        QCOMPARE(Store::get(lastOpenedKey()), before);
        // Resuming this way must not mark the lesson's quiz progress as opened.
        QVERIFY(!Store::get(quizProgressKey("1.1.1.LI.2"))["opened"].toBool());
    }

    void thePillOpensTheDailyReviewWhenTheAppHasOne()
    {
        TempStore store;
        Store::put(QString::fromLatin1(StoreKeys::kCurrentStudentName), kAma);
        lastOpened("ICT", "Year 1", "assets/content/ict_y1_s1_ss1_li_2.json");
        complete("1.1.1.LI.2");
        QStringList seen;
        // Replaces the daily-review factory with one that records its arguments and returns a
        // blank page to push. The lambda holds seen by reference, and cleanup resets
        // TopicPathPages after the test.
        TopicPathPages::dailyReview() = [&seen](const QString &student, const QList<OutlineLearningIndicator> &lessons,
                                                const QHash<QString, ValueMap> &progress, const QString &subject) {
            seen = {student, QString::number(lessons.size()), QString::number(progress.size()), subject};
            return new QWidget;
        };
        Shown shown;
        auto *pill = shown.card->findChild<QPushButton *>(QStringLiteral("reviewPill"));
        QVERIFY(pill);
        pill->click();
        // The year's eight shipped lessons, one of them with a record.
        QTRY_COMPARE(seen, (QStringList{"Ama", "8", "1", "ICT"}));
        // The spy is made after the pill opened its page, so the one loaded it counts is the
        // reload after the pop.
        QSignalSpy loaded(shown.card, &ContinueLearningCard::loaded);
        shown.navigator.finishTransitions();
        shown.navigator.pop();
        QTRY_COMPARE(loaded.size(), 1);
    }

    // The title line takes the room beside the Resume button, with or without the review pill under it.
    void theTitleKeepsItsRoomBesideResume_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("due");
        QTest::newRow("wide, pill") << 560 << true;
        QTest::newRow("wide, no pill") << 560 << false;
        QTest::newRow("narrow, pill") << 320 << true;
        QTest::newRow("narrow, no pill") << 320 << false;
    }
    void theTitleKeepsItsRoomBesideResume()
    {
        QFETCH(int, width);
        QFETCH(bool, due);
        TempStore store;
        Store::put(QString::fromLatin1(StoreKeys::kCurrentStudentName), kAma);
        Store::put(lastOpenedKey(), ValueMap{{"subject", "ICT"}, {"year", "Year 1"}, {"lessonId", "1.1.1.LI.2"},
                                             {"title", "Input, Output and Storage Devices"},
                                             {"asset", "assets/content/ict_y1_s1_ss1_li_2.json"}});
        if (due) complete("1.1.1.LI.2");
        Shown shown;
        // The card is sized with heightForWidth at each width; the short wait lets the layout
        // settle before geometry is read.
        shown.card->resize(width, shown.card->heightForWidth(width));
        QTest::qWait(20);
        QCOMPARE(shown.card->reviewPillText().isEmpty(), !due);
        QPushButton *resume = shown.card->resumeButton();
        auto *line = shown.card->findChild<QLabel *>(QStringLiteral("resumeLine"));
        QVERIFY(line);
        QCOMPARE(resume->width(), resume->sizeHint().width());
        // Only the spacing of the row lies between the line and the button.
        QVERIFY2(resume->x() - (line->x() + line->width()) <= 12, qPrintable(QString::number(line->width())));
        QCOMPARE(cutOffLabels(shown.card), QStringList());
        // The full title line is compared only at 560; at 320 only the gap and the lack of cut-off
        // labels are checked.
        if (width >= 560) QCOMPARE(line->text(), QStringLiteral("ICT · Year 1 · Input, Output and Storage Devices"));
    }

    void withoutADailyReviewThePillOnlyTells()
    {
        // With no daily-review factory there is no pill button at all, yet the pill's text still
        // shows the count.
        TopicPathPages::dailyReview() = {};
        TempStore store;
        Store::put(QString::fromLatin1(StoreKeys::kCurrentStudentName), kAma);
        lastOpened("ICT", "Year 1", "assets/content/ict_y1_s1_ss1_li_2.json");
        complete("1.1.1.LI.2");
        Shown shown;
        QVERIFY(!shown.card->findChild<QPushButton *>(QStringLiteral("reviewPill")));
        QCOMPARE(shown.card->reviewPillText(), QStringLiteral("🔁 1 review due"));
    }
};

QTEST_MAIN(TestContinueLearningCard)
#include "tst_continue_learning_card.moc"
