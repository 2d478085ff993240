/*
 * Walks the guided-learning picker from subject to year to topic to chat, and checks two more ways
 * into the tutor: the subject hub's banner and the lesson player's buttons. Each test runs on a
 * real navigator host, and the topic flow reads a curriculum outline and lesson files written into
 * a temporary asset folder. A fake speech engine is installed before each test and narration is
 * reset after it. Helpers find tiles by accessible name and read the topic screen's message label.
 */
#include "helpers/asset_bundle.h"
#include "helpers/subject_catalog.h"
#include "screens/guided_learning_picker_screen.h"
#include "screens/guided_learning_screen.h"
#include "screens/lesson_screen.h"
#include "screens/subject_hub_screen.h"
#include "services/narration_service.h"
#include "support/backend_fixture.h"
#include "support/fake_speech_engine.h"
#include "support/page_host.h"
#include "support/temp_assets.h"
#include "support/widget_finders.h"
#include "ui/app_bar.h"
#include "ui/haptics.h"
#include "ui/widget_key.h"
#include "widgets/guided_empty_state.h"
#include "widgets/guided_tutor_look.h"

#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QTest>

namespace {

// ICT: Year 1 has a strand with two written lessons and one not written, and a strand whose lessons all lack
// files; Year 2 has no strands; there is no Year 3.
const QByteArray kOutline = R"({"years":[
 {"year":"Year 1","strands":[
  {"title":"Strand 1: Hardware","subStrands":[{"title":"SS","learningOutcomes":[{"id":"o","title":"o","contentStandards":[{"id":"c","title":"c","learningIndicators":[
    {"id":"L1","title":"Parts of a computer","asset":"assets/content/l1.json"},
    {"id":"L2","title":"Not written","asset":""},
    {"id":"L3","title":"Broken lesson","asset":"assets/content/l3.json"}]}]}]}]},
  {"title":"Strand 2: Later","subStrands":[{"title":"SS","learningOutcomes":[{"id":"o","title":"o","contentStandards":[{"id":"c","title":"c","learningIndicators":[
    {"id":"L4","title":"Someday"}]}]}]}]}]},
 {"year":"Year 2","strands":[]}]})";

// The lesson's id differs from the outline's L1, and the chat is expected to report this file's
// id.
const QByteArray kLesson = R"({"id":"1.1.1.LI.9","title":"Parts of a computer","contentStandard":"c","syllabusIndicator":"s",
 "syllabusOutcome":"o","topicObjectives":["Name the parts","Say what each does"],"explanationText":"A computer has parts.",
 "simulationFile":"","realLifeExamples":["Phones"],"quizQuestions":[]})";

// Titles come from accessible names, in findChildren order.
QStringList tileTitles(const QWidget *page, const QString &name)
{
    QStringList titles;
    for (const QPushButton *tile : page->findChildren<QPushButton *>(name)) titles.append(tile->accessibleName());
    return titles;
}

QPushButton *tileNamed(const QWidget *page, const QString &name, const QString &title)
{
    for (QPushButton *tile : page->findChildren<QPushButton *>(name))
        if (tile->accessibleName() == title) return tile;
    return nullptr;
}

QString topicsMessage(const QWidget *page)
{
    const auto *label = page->findChild<QLabel *>("topicsMessage");
    // Returns an empty string when there is no message label.
    return label ? label->text() : QString();
}

} // namespace

class TestGuidedLearningPicker : public QObject {
    Q_OBJECT
private slots:
    // Runs before every test, so each starts with a fresh fake speech engine.
    void init() { FakeSpeechEngine::install(); }
    // Runs after every test, so no narration state carries over.
    void cleanup() { NarrationService::resetForTesting(); }

    void subjectsYearsAndTopics()
    {
        BackendFixture f;
        TempAssets assets;
        assets.write("assets/curriculum/ict_curriculum.json", kOutline);
        assets.write("assets/content/l1.json", kLesson);
        // A truncated JSON document, so reading the Broken lesson fails.
        assets.write("assets/content/l3.json", "{\"id\":");
        PageHost host;
        // The push is started without waiting for its result, then settle() lets the page appear.
        runWithoutWaiting(host.navigator()->push(new GuidedLearningPickerScreen));
        host.settle();
        auto *picker = host.current<GuidedLearningPickerScreen>();
        QStringList names;
        for (const SubjectInfo &s : subjectCatalog()) names.append(s.name);
        // Subject tiles follow the order of subjectCatalog().
        QCOMPARE(tileTitles(picker, "subjectTile"), names);

        QTest::mouseClick(tileNamed(picker, "subjectTile", "ICT"), Qt::LeftButton);
        host.settle();
        auto *years = host.current<GuidedLearningYearScreen>();
        QVERIFY(years);
        QCOMPARE(years->findChild<AppBar *>()->title(), QStringLiteral("ICT — choose a year"));
        // The years show as SHS 1 to 3 whatever the outline holds; the app bar at the topics step
        // shows SHS 1 mapped to Year 1.
        QCOMPARE(tileTitles(years, "yearTile"), (QStringList{"SHS 1", "SHS 2", "SHS 3"}));

        // No year of that name, and a year without strands.
        for (const char *year : {"SHS 3", "SHS 2"}) {
            // Both cases are expected to give the same message, and each topic page is popped to
            // return to the year list.
            QTest::mouseClick(tileNamed(years, "yearTile", year), Qt::LeftButton);
            host.settle();
            auto *topics = host.current<GuidedLearningTopicScreen>();
            // Topics load asynchronously, so the check waits for isLoaded.
            QTRY_VERIFY(topics->isLoaded());
            QCOMPARE(topicsMessage(topics), QStringLiteral("No topics yet for this year."));
            host.navigator()->pop();
            host.settle();
        }

        QTest::mouseClick(tileNamed(years, "yearTile", "SHS 1"), Qt::LeftButton);
        host.settle();
        auto *topics = host.current<GuidedLearningTopicScreen>();
        QCOMPARE(topics->findChild<AppBar *>()->title(), QStringLiteral("ICT Year 1 — topics"));
        QTRY_VERIFY(topics->isLoaded());
        QStringList strands;
        for (const QLabel *l : topics->findChildren<QLabel *>("strandTitle")) strands.append(l->text());
        QCOMPARE(strands, (QStringList{"Strand 1: Hardware", "Strand 2: Later"}));   // the second shows its title alone
        // L2 has an empty asset and L4 none, so neither gets a tile.
        QCOMPARE(tileTitles(topics, "topicTile"), (QStringList{"Parts of a computer", "Broken lesson"}));

        // A lesson that cannot be read opens nothing and leaves the tiles working.
        QTest::mouseClick(tileNamed(topics, "topicTile", "Broken lesson"), Qt::LeftButton);
        // After the failed read the opening flag clears and the topics page stays current.
        QTRY_VERIFY(!topics->isOpening());
        QCOMPARE(host.current<GuidedLearningTopicScreen>(), topics);

        QTest::mouseClick(tileNamed(topics, "topicTile", "Parts of a computer"), Qt::LeftButton);
        host.settle();
        auto *chat = host.current<GuidedLearningScreen>();
        // The first read may come too early; the retried check reads again until the chat page is
        // current.
        QTRY_VERIFY((chat = host.current<GuidedLearningScreen>()));
        QCOMPARE(chat->mode(), guided::kGuidedSession);
        // The id comes from the lesson file, not from the outline.
        QCOMPARE(chat->lessonId(), QStringLiteral("1.1.1.LI.9"));
        QCOMPARE(chat->appBar()->title(), QStringLiteral("Parts of a computer"));
        // A guided session shows the objectives card.
        QVERIFY(chat->findChild<guided::ObjectivesCard *>());
        // While the chat is open, the topics take no taps; back from it they do.
        QVERIFY(topics->isOpening());
        // Route count before calling openTopic directly; an equal count afterwards proves a second
        // open pushes nothing while isOpening holds.
        const auto routes = host.navigator()->routes().size();
        runWithoutWaiting(topics->openTopic(OutlineLearningIndicator{"L1", "Parts of a computer", QStringLiteral("assets/content/l1.json")}));
        host.settle();
        QCOMPARE(host.navigator()->routes().size(), routes);
        host.navigator()->pop();
        host.settle();
        // Once back from the chat, the topics accept taps again.
        QTRY_VERIFY(!topics->isOpening());
    }

    void missingOutlineCannotLoad()
    {
        BackendFixture f;
        TempAssets assets;
        assets.write("assets/content/l1.json", kLesson);
        PageHost host;
        // No Mathematics outline is written, so loading fails with a message other than the
        // empty-year one.
        runWithoutWaiting(host.navigator()->push(new GuidedLearningTopicScreen(subjectInfoFor("Mathematics"), "Year 1")));
        host.settle();
        auto *topics = host.current<GuidedLearningTopicScreen>();
        QTRY_VERIFY(topics->isLoaded());
        QCOMPARE(topicsMessage(topics), QStringLiteral("Could not load topics."));
    }

    void hubBannerOpensThePicker()
    {
        BackendFixture f;
        Store::put("current_student_name", "Ama");
        PageHost host(QSize(1000, 800));
        WidgetKey key;
        HubTourKeys keys;
        // The hub binds this key to the banner, which is checked by comparing key.widget() with
        // the found banner.
        keys.guidedLearningBanner = &key;
        runWithoutWaiting(host.navigator()->push(new SubjectSelectionScreen("Ama", nullptr, keys)));
        host.settle();
        QWidget *banner = host.navigator()->currentPage()->findChild<QWidget *>("guidedLearningBanner");
        QVERIFY(banner);
        QCOMPARE(key.widget(), banner);
        QVERIFY(labelTexts(banner, Among::All).contains("A patient tutor for any topic — teaches, quizzes, and re-explains."));
        // Cleared so only haptic requests made by this tap are checked.
        Haptics::resetForTesting();
        QTest::mouseClick(banner, Qt::LeftButton);
        QTRY_VERIFY(host.current<GuidedLearningPickerScreen>());
        QVERIFY(Haptics::requested().contains(Haptics::Kind::SelectionClick));
    }

    void lessonPlayerAsksTheTutor()
    {
        BackendFixture f;
        PageHost host(QSize(1100, 900));
        auto *lesson = new LessonScreen("assets/content/ict_y1_s1_ss1_li_1.json");
        // The ask button exists in the app bar before the page is pushed.
        auto *ask = lesson->appBar()->findChild<QToolButton *>("askTutorButton");
        QVERIFY(ask);
        QCOMPARE(ask->toolTip(), QStringLiteral("Ask a tutor"));
        runWithoutWaiting(host.navigator()->push(lesson));
        host.settle();
        QTRY_VERIFY(lesson->isLoaded());
        // The button is checked as enabled once the lesson has loaded.
        QVERIFY(ask->isEnabled());
        ask->click();
        host.settle();
        auto *chat = host.current<GuidedLearningScreen>();
        QTRY_VERIFY((chat = host.current<GuidedLearningScreen>()));
        QCOMPARE(chat->mode(), guided::kLessonQa);
        QCOMPARE(chat->lessonId(), QStringLiteral("1.1.1.LI.1"));
        // The lesson's starter prompts appear as buttons in the chat.
        QVERIFY(buttonWithText(chat, "Quiz me on this topic", Among::All));   // the lesson's starter prompts
        QVERIFY(buttonWithText(chat, "What does \"Hardware\" mean?", Among::All));
        // Lesson questions show no objectives card, unlike a guided session.
        QVERIFY(!chat->findChild<guided::ObjectivesCard *>());
        host.navigator()->pop();
        host.settle();

        // The goal preview is dismissed before looking for the in-lesson ask button.
        lesson->dismissGoalPreview();
        host.settle();
        auto *about = lesson->findChild<QToolButton *>("askTutorAboutThis");
        QVERIFY(about);
        QCOMPARE(about->toolTip(), QStringLiteral("Ask a tutor about this"));
        about->click();
        host.settle();
        QTRY_VERIFY(host.current<GuidedLearningScreen>());
        QCOMPARE(host.current<GuidedLearningScreen>()->mode(), guided::kLessonQa);
    }
};

QTEST_MAIN(TestGuidedLearningPicker)
#include "tst_guided_learning_picker.moc"
