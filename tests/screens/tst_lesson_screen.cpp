/*
 * Exercises LessonScreen on its own. Each test writes a lesson file into a temporary asset folder
 * and opens it on a fresh navigator, above a blank page named "home". It then drives the goal
 * preview, the four steps (Learn, Try it, Practice, Quiz), narration, scrolling, rewards and the
 * result sheet. Assets builds each lesson by overlaying a few keys on the sample ICT Year 1
 * lesson, so a test names only what it changes. init and cleanup set and undo the services' test
 * hooks around every test, because XP, quests, reviews, sounds and the store outlive any one
 * screen.
 */
#include "helpers/asset_bundle.h"
#include "helpers/student_identity.h"
#include "screens/glossary_screen.h"
#include "screens/guided_learning_screen.h"
#include "screens/lesson_screen.h"
#include "screens/whiteboard_screen.h"
#include "platform/web_view.h"
#include "support/narration_fixture.h"
#include "support/web_fixture.h"
#include "widgets/simulation_view.h"
#include "services/daily_quest_service.h"
#include "services/glossary_service.h"
#include "services/narration_service.h"
#include "services/review_service.h"
#include "services/sound_service.h"
#include "services/xp_service.h"
#include "store/json_codec.h"
#include "store/store.h"
#include "support/applied_look.h"
#include "support/fake_sound_player.h"
#include "support/motion.h"
#include "support/quiz_records.h"
#include "support/widget_finders.h"
#include "ui/app_bar.h"
#include "ui/curves.h"
#include "ui/navigator.h"
#include "ui/progress_spinner.h"
#include "widgets/learn_step.h"
#include "widgets/lesson_activity_steps.h"
#include "widgets/lesson_sections.h"
#include "widgets/listen_controls.h"
#include "widgets/narrated_text.h"
#include "widgets/quiz_step.h"
#include "widgets/reward_burst.h"
#include "widgets/xp_badge.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QSignalSpy>
#include <QTimer>
#include <QTest>
#include <QPainterPath>
#include <QPushButton>
#include <QVariantAnimation>

// Registered so that ValueMap can serve as a QTest data column, as tryItActivities_data uses it.
Q_DECLARE_METATYPE(store::ValueMap)

using namespace lessonkit;

namespace {

// Stored as the current student in init. The review schedule is read under this name.
const QString kStudent = QStringLiteral("Ama Lee");

// Builds n quiz questions, q1 to qn, whose right option is "Right i" and wrong option is "Wrong
// i", so a test can name a wrong answer from the id: "q3" gives "Wrong 3". conceptId cycles
// through c1, c2, c0. With withFeedback false the explanation is left out, which makes a wrong
// answer's feedback name the correct one.
ValueList questions(int n, bool withFeedback = true)
{
    ValueList out;
    for (int i = 1; i <= n; ++i) {
        ValueMap q{{"id", QStringLiteral("q%1").arg(i)}, {"question", QStringLiteral("Question %1?").arg(i)},
                   {"options", QStringList{QStringLiteral("Right %1").arg(i), QStringLiteral("Wrong %1").arg(i)}},
                   {"correctAnswer", QStringLiteral("Right %1").arg(i)}, {"conceptId", QStringLiteral("c%1").arg(i % 3)}};
        if (withFeedback) q.insert("explanation", QStringLiteral("Because %1.").arg(i));
        out.append(q);
    }
    return out;
}

// A folder of assets for one test: the real glossaries and lessons made from a sample lesson.
class Assets {
public:
    // Copies two glossaries and every sound from the folder named by the environment variable into
    // a fresh temporary folder, keeps the sample lesson in memory, and points the asset bundle at
    // the copy. If the sample cannot be opened, m_sample stays empty and every lesson written from
    // it holds only the test's changes.
    Assets()
    {
        QDir dir(m_dir.path());
        dir.mkpath("content");
        dir.mkpath("glossary");
        const QString real = qEnvironmentVariable("KORVANI_ASSET_DIR");
        for (const QString &name : {"glossary.json", "glossary_computing.json"})
            QFile::copy(real + "/glossary/" + name, m_dir.filePath("glossary/" + name));
        dir.mkpath("sounds");
        for (const QString &name : QDir(real + "/sounds").entryList(QDir::Files))
            QFile::copy(real + "/sounds/" + name, m_dir.filePath("sounds/" + name));
        QFile sample(real + "/content/ict_y1_s1_ss1_li_1.json");
        if (sample.open(QIODevice::ReadOnly)) m_sample = store::parseJson(sample.readAll())->toMap();
        AssetBundle::setDirectoryForTesting(m_dir.path());
    }
    // Writes the sample lesson with some keys replaced; answers its asset path.
    QString lesson(const QString &file, const ValueMap &changes)
    {
        // Starts from the sample every time, so changes from an earlier call never carry over. A
        // change with a null value is inserted as null, as practiceTask is.
        ValueMap lesson = m_sample;
        for (const auto &[key, value] : changes.entries()) lesson.insert(key.toText(), value);
        QFile f(m_dir.filePath("content/" + file));
        // Truncate, so a file written again under the same name holds only the new lesson.
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(store::toJson(lesson));
        f.close();
        // The bundle is pointed at the folder again after each write.
        AssetBundle::setDirectoryForTesting(m_dir.path());
        // The path returned carries the assets/content prefix that LessonScreen is given.
        return "assets/content/" + file;
    }

private:
    // Removed with its files when cleanup destroys the Assets object.
    QTemporaryDir m_dir;
    // Parsed sample lesson that every written lesson copies.
    ValueMap m_sample;
};

// Titles of the LessonPanels under root that would be visible if root were, in findChildren order.
// Tests compare positions in this list, such as which title comes after which.
QStringList visiblePanelTitles(QWidget *root)
{
    QStringList titles;
    for (auto *panel : root->findChildren<LessonPanel *>())
        if (panel->isVisibleTo(root)) titles.append(panel->title());
    return titles;
}

// Finds a label by object name. It returns null when the name is absent, so a wrong name fails at
// the first dereference.
QLabel *label(QWidget *root, const char *name) { return root->findChild<QLabel *>(name); }

} // namespace

// Fixtures live in unique_ptrs, so init builds them fresh for each test and cleanup can destroy
// them in a chosen order.
class TestLessonScreen : public QObject {
    Q_OBJECT
    std::unique_ptr<NarrationFixture> m_narration;
    std::unique_ptr<Assets> m_assets;
    // Recreated by each open(); its pages are destroyed with it.
    std::unique_ptr<Navigator> m_nav;
    std::unique_ptr<MotionSetting> m_motion;
    // Taken from the narration fixture. Its spoken list stays empty when nothing was read aloud.
    FakeSpeechEngine *m_engine = nullptr;

    // Opens a lesson on a new navigator above a blank page named "home", which later checks use to
    // tell that the lesson was left. It waits up to two seconds for loadFinished unless the screen
    // has already loaded or failed, then processes pending events.
    LessonScreen *open(const QString &path, int width = 1000, int height = 900)
    {
        // Replacing the unique_ptr destroys any earlier navigator and its pages, so a second open
        // in one test leaves only the new screen alive.
        m_nav = std::make_unique<Navigator>();
        m_nav->resize(width, height);
        m_nav->show();
        auto *home = new QWidget;
        home->setObjectName("home");
        runWithoutWaiting(m_nav->push(home));
        auto *screen = new LessonScreen(path);
        QSignalSpy loaded(screen, &LessonScreen::loadFinished);
        runWithoutWaiting(m_nav->push(screen));
        // Transitions are finished at once, so the screen is current before any check.
        m_nav->finishTransitions();
        // The file may have been read before the spy was there.
        if (loaded.isEmpty() && !screen->isLoaded() && screen->errorText().isEmpty()) loaded.wait(2000);
        QCoreApplication::processEvents();
        return screen;
    }
    // Opens the lesson and dismisses the goal preview, for tests about the steps rather than the
    // preview.
    LessonScreen *openStarted(const QString &path, int width = 1000, int height = 900)
    {
        LessonScreen *screen = open(path, width, height);
        screen->dismissGoalPreview();
        return screen;
    }
    // Shows the quiz step and returns the step then current. Tests call it again after leaving the
    // quiz rather than keeping an earlier pointer.
    QuizStep *quizOf(LessonScreen *screen)
    {
        screen->goToStep(LessonScreen::Quiz);
        return qobject_cast<QuizStep *>(screen->currentStep());
    }

private slots:
    // Each test starts with the narration fixture's store and scripted speech, a current student,
    // motion on, fake sounds, a fresh asset folder and quiz seed 11.
    void init()
    {
        m_narration = std::make_unique<NarrationFixture>();
        // A current student is needed for the per-student XP, quests and review schedule that
        // quizzes write.
        Store::put(QString::fromLatin1(StoreKeys::kCurrentStudentName), kStudent);
        m_engine = m_narration->engine();
        m_motion = std::make_unique<MotionSetting>(true);
        FakeSoundPlayer::made().clear();
        SoundService::setPlayerFactoryForTesting([] { return new FakeSoundPlayer; });
        m_assets = std::make_unique<Assets>();
        // Seed 11 fixes the questions drawn and their order. The retake and index-based checks
        // rely on that order.
        QuizSession::setSeedForTesting(11);
    }
    void cleanup()
    {
        // The navigator and its pages go first, so no screen is alive while the services below are
        // reset.
        m_nav.reset();
        QuizSession::setSeedForTesting(std::nullopt);
        XpService::resetForTesting();
        DailyQuestService::resetForTesting();
        ReviewService::resetForTesting();
        GlossaryService::resetForTesting();
        for (const auto &player : FakeSoundPlayer::made()) delete player.data();
        SoundService::resetForTesting();
        m_assets.reset();
        AssetBundle::resetForTesting();
        m_motion.reset();
        m_narration.reset();
    }

    // The file name's prefix decides the subject. Case is ignored, folder names do not count,
    // science_ is not taken for gensci_, and a name with no known prefix reads as ICT.
    void subjectLabels_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("label");
        QTest::newRow("computing") << "assets/content/comp_y1_li_1.json" << "Computing";
        QTest::newRow("capital Math_") << "assets/content/Math_y2_li_1.json" << "Mathematics";
        QTest::newRow("science_ is not gensci_") << "assets/content/science_y1.json" << "ICT";
        QTest::newRow("folder name does not count") << "assets/eng_/ict_y1.json" << "ICT";
        QTest::newRow("social studies") << "socstud_y1.json" << "Social Studies";
        QTest::newRow("general science") << "a/GENSCI_y3.json" << "General Science";
        QTest::newRow("english") << "a/eng_y1.json" << "English Language";
    }
    void subjectLabels()
    {
        QFETCH(QString, path);
        QFETCH(QString, label);
        QCOMPARE(LessonScreen::subjectLabelFor(path), label);
    }

    // Only a code at the very start of the text is stripped, with its colon and the spaces after
    // it, a no-break space included. A code further in is kept.
    void syllabusCodes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("indicator code") << "1.1.1.LI.1: Explain hardware" << "Explain hardware";
        QTest::newRow("letters and outcome") << "B7.1.2.LO.3:\u00a0 Name parts" << "Name parts";
        QTest::newRow("no code") << "Explain hardware" << "Explain hardware";
        QTest::newRow("code later in the text") << "See 1.1.1.LI.1: later" << "See 1.1.1.LI.1: later";
    }
    void syllabusCodes()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(LessonScreen::stripSyllabusCode(text), shown);
    }

    // A fling moves a step only when its value is beyond 150 in size. -150.5 moves forward, 151
    // moves back, and exactly ±150 or no value does nothing.
    void flings()
    {
        QCOMPARE(LessonScreen::swipeDelta(-150.0), 0);
        QCOMPARE(LessonScreen::swipeDelta(150.0), 0);
        QCOMPARE(LessonScreen::swipeDelta(-150.5), +1);
        QCOMPARE(LessonScreen::swipeDelta(151.0), -1);
        QCOMPARE(LessonScreen::swipeDelta(std::nullopt), 0);
    }

    // A missing file leaves the screen unloaded, with an error naming the file. No step bar is
    // built, but the menu stays enabled and the bar shows the fallback title.
    void aFailedLoadShowsTheErrorAndKeepsTheBar()
    {
        LessonScreen *screen = open("assets/content/missing_li_1.json");
        QVERIFY(!screen->isLoaded());
        QVERIFY(screen->errorText().startsWith("Could not load lesson: "));
        QVERIFY(screen->errorText().contains("missing_li_1.json"));
        QVERIFY(!screen->bottomNav());
        QVERIFY(screen->moreOptions()->isEnabled());
        QCOMPARE(screen->appBar()->title(), QString("SHS ICT Lesson"));
    }

    // In order: the level badge, the tutor, the glossary and the menu; each does what it offers.
    void theAppBarActionsRunBadgeTutorGlossaryMenu()
    {
        // The four actions must sit left to right in this order. Each x is taken in the bar's
        // coordinates, so nesting inside the bar does not change the comparison.
        LessonScreen *screen = openStarted(m_assets->lesson("ict_y1_li_a.json", {}));
        AppBar *bar = screen->appBar();
        QToolButton *glossary = nullptr;
        for (auto *button : bar->findChildren<QToolButton *>())
            if (button->toolTip() == "Glossary") glossary = button;
        QVERIFY(glossary);
        auto *badge = bar->findChild<XpBadge *>();
        auto *tutor = bar->findChild<QToolButton *>("askTutorButton");
        const QList<QWidget *> inOrder{badge, tutor, glossary, screen->moreOptions()};
        // Starts below zero so the first action may sit at x 0.
        int lastX = -1;
        for (QWidget *action : inOrder) {
            QVERIFY(action && action->isVisible());
            const int x = action->mapTo(bar, QPoint(0, 0)).x();
            QVERIFY2(x > lastX, qPrintable(action->objectName()));
            lastX = x;
        }

        // The badge follows the subject's points as they come.
        QCOMPARE(badge->text(), QString("Lvl 1 · 0 XP"));
        // 120 XP added to ICT takes the badge from "Lvl 1 · 0 XP" to level 2. The badge follows
        // the notifier, hence QTRY.
        XpService::add("ICT", 120);
        QTRY_COMPARE(badge->text(), QString("Lvl 2 · 120 XP"));

        // The tutor opens the guided learning screen for this lesson's id; popping returns to the
        // lesson.
        QTest::mouseClick(tutor, Qt::LeftButton);
        m_nav->finishTransitions();
        auto *guided = qobject_cast<GuidedLearningScreen *>(m_nav->currentPage());
        QVERIFY(guided);
        QCOMPARE(guided->lessonId(), screen->lesson()->id);
        m_nav->pop();
        m_nav->finishTransitions();
        QTRY_COMPARE(m_nav->currentPage(), static_cast<QWidget *>(screen));

        // The glossary opens on the lesson's subject, ICT.
        QTest::mouseClick(glossary, Qt::LeftButton);
        m_nav->finishTransitions();
        auto *words = qobject_cast<GlossaryScreen *>(m_nav->currentPage());
        QVERIFY(words);
        QCOMPARE(words->subject(), QString("ICT"));
        m_nav->pop();
        m_nav->finishTransitions();
        QTRY_COMPARE(m_nav->currentPage(), static_cast<QWidget *>(screen));

        // The menu opens under a click (at once, or a moment later on some Qts); a row is chosen as from the
        // keyboard, which every Qt's menu takes alike.
        const auto choose = [&](const char *name) {
            // Polls every 10 ms, up to 300 times (about three seconds), for the active popup menu.
            // It is started before the click because, if the menu runs its own event loop, the
            // click returns only after the menu has closed. A missing action closes the menu so
            // the test does not hang on it.
            auto *poll = new QTimer(this);
            poll->setInterval(10);
            // tries is a mutable copy held inside the lambda, so each call to choose keeps its own
            // count.
            connect(poll, &QTimer::timeout, this, [poll, name, tries = 0]() mutable {
                auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
                if (!menu && ++tries < 300) return;
                poll->stop();
                poll->deleteLater();
                QAction *action = menu ? menu->findChild<QAction *>(name) : nullptr;
                if (!action) {
                    if (menu) menu->close();
                    return;
                }
                // The action is made current and Return is pressed on the menu, as from the
                // keyboard.
                menu->setActiveAction(action);
                QTest::keyClick(menu, Qt::Key_Return);
            });
            poll->start();
            QTest::mouseClick(screen->moreOptions(), Qt::LeftButton);
        };
        // Teacher notes give the Learn step a side column holding the materials panel.
        choose("teacherNotesAction");
        auto *learn = qobject_cast<LearnStep *>(screen->currentStep());
        QTRY_VERIFY(learn->hasSideColumn() && visiblePanelTitles(learn).contains("Teaching and learning materials"));
        choose("whiteboardAction");
        // The comma operator finishes transitions on each retry before the page is checked.
        QTRY_VERIFY((m_nav->finishTransitions(), qobject_cast<WhiteboardScreen *>(m_nav->currentPage())));
    }

    // On a first opening the preview is shown with its sheet visible and the step bar hidden. The
    // seen flag is stored per lesson, not per student.
    void theGoalPreviewShowsOncePerMachine()
    {
        const QString path = m_assets->lesson("ict_y1_li_a.json", {});
        LessonScreen *screen = open(path);
        QVERIFY(screen->goalPreviewShown());
        QVERIFY(screen->goalSheet()->isVisible());
        QVERIFY(!screen->bottomNav()->isVisible());
        // Two outcomes: the first shows with a toggle naming both.
        QCOMPARE(screen->goalSheet()->findChildren<QLabel *>("goalText").size(), 1);
        // With two outcomes only one goal label shows at first. The toggle then shows both and
        // offers to show less.
        auto *toggle = screen->goalSheet()->findChild<QPushButton *>("toggleGoals");
        QVERIFY(toggle->text().startsWith("View all 2 goals"));
        QTest::mouseClick(toggle, Qt::LeftButton);
        QCOMPARE(screen->goalSheet()->findChildren<QLabel *>("goalText").size(), 2);
        QVERIFY(toggle->text().startsWith("Show less"));

        // A tap on the dimmed area dismisses it like "Start lesson".
        QTest::mouseClick(screen->goalSheet(), Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(!screen->goalPreviewShown());
        QVERIFY(screen->bottomNav()->isVisible());
        // The flag is keyed by the sample lesson's id, 1.1.1.LI.1, with no student in the key.
        QCOMPARE(Store::get(StoreKeys::lessonGoalSeen("1.1.1.LI.1")), Value(true));

        // Another student on this machine opens it without the preview.
        Store::put(QString::fromLatin1(StoreKeys::kCurrentStudentName), QStringLiteral("Kofi"));
        // A second student gets no preview, and no sheet is built at all.
        screen = open(path);
        QVERIFY(!screen->goalPreviewShown());
        QVERIFY(!screen->goalSheet());
    }

    // A back key with the goal preview open leaves the lesson in one press, marks nothing, and the preview
    // shows again on the next opening. Only "Start lesson" and the dimmed area mark it seen.
    void aBackKeyLeavesTheLessonAndTheGoalPreviewUnseen_data()
    {
        // Five ways of going back: the bar's arrow, Escape on the sheet, Alt+Left on the Start
        // lesson button, and the mouse back button on the dimmed area or on the card.
        QTest::addColumn<QString>("by");
        for (const char *by : {"the bar's arrow", "Escape", "Alt+Left", "the mouse's back button on the dimmed area",
                               "the mouse's back button on the card"})
            QTest::newRow(by) << QString::fromLatin1(by);
    }
    void aBackKeyLeavesTheLessonAndTheGoalPreviewUnseen()
    {
        QFETCH(QString, by);
        const QString path = m_assets->lesson("ict_y1_li_a.json", {});
        LessonScreen *screen = open(path);
        QWidget *sheet = screen->goalSheet();
        QVERIFY(screen->goalPreviewShown() && sheet && sheet->isVisible());
        // Activated and awaited, so the key presses arrive in an active window.
        m_nav->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_nav.get()));
        QWidget *card = sheet->findChild<QWidget *>("lessonGoalCard");
        if (by == u"the bar's arrow") QTest::mouseClick(screen->appBar()->findChild<QWidget *>("appBarBack"), Qt::LeftButton);
        else if (by == u"Escape") QTest::keyClick(sheet, Qt::Key_Escape);
        else if (by == u"Alt+Left") QTest::keyClick(sheet->findChild<QPushButton *>("startLesson"), Qt::Key_Left, Qt::AltModifier);
        else if (by.endsWith(u"dimmed area")) QTest::mouseClick(sheet, Qt::BackButton, {}, QPoint(5, 5));
        else QTest::mouseClick(card, Qt::BackButton, {}, card->rect().center());
        m_nav->finishTransitions();
        QCOMPARE(m_nav->currentPage()->objectName(), QStringLiteral("home"));
        // None of these writes the seen flag, so the next opening shows the preview again.
        QVERIFY(!Store::contains(StoreKeys::lessonGoalSeen("1.1.1.LI.1")));
        QVERIFY(open(path)->goalPreviewShown());
    }

    // Escape goes to what lies on top: a word's sheet, and only then the lesson.
    void escapeClosesWhatLiesOnTopFirst()
    {
        // One key term, so the Learn step has a vocabulary chip to open.
        LessonScreen *screen = open(m_assets->lesson("ict_y1_li_a.json", {{"keyTerms", QStringList{"Hardware"}}}));
        QVERIFY(screen->goalPreviewShown());
        QTest::mouseClick(screen->goalSheet()->findChild<QPushButton *>("startLesson"), Qt::LeftButton);
        QVERIFY(!screen->goalPreviewShown());
        QCOMPARE(m_nav->currentPage(), screen);
        QCOMPARE(Store::get(StoreKeys::lessonGoalSeen("1.1.1.LI.1")), Value(true));

        // The chip's sheet is a popup route over the lesson. Escape on it pops only the popup, and
        // the lesson stays current.
        QTest::mouseClick(screen->currentStep()->findChild<QPushButton *>("vocabularyChip"), Qt::LeftButton);
        QTRY_VERIFY(m_nav->currentRoute()->isPopup());
        m_nav->finishTransitions();
        QTest::keyClick(m_nav->currentRoute()->widget(), Qt::Key_Escape);
        QVERIFY(m_nav->currentRoute()->isPage());
        QCOMPARE(m_nav->currentPage(), screen);

        // With nothing above it, Escape on the screen leaves the lesson for home.
        QTest::keyClick(screen, Qt::Key_Escape);
        m_nav->finishTransitions();
        QCOMPARE(m_nav->currentPage()->objectName(), QStringLiteral("home"));
    }

    // Alt+Left goes back as Escape does, whatever on the lesson has the focus: a button or the scrolling page
    // would otherwise take the arrow for itself.
    void altLeftGoesBackFromAnywhereInTheLesson_data()
    {
        // Two widgets that would otherwise take the arrow key for themselves: the bar's back
        // button and the scrolling page.
        QTest::addColumn<QString>("focus");
        QTest::newRow("the bar's back button") << QStringLiteral("appBarBack");
        QTest::newRow("the scrolling page") << QStringLiteral("lessonScroll");
    }
    void altLeftGoesBackFromAnywhereInTheLesson()
    {
        QFETCH(QString, focus);
        LessonScreen *screen = open(m_assets->lesson("ict_y1_li_a.json", {}));
        QVERIFY2(screen->isLoaded(), qPrintable(screen->errorText()));
        // Dismissed directly, so focus is given to a widget of the lesson itself rather than the
        // preview.
        screen->dismissGoalPreview();
        m_nav->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_nav.get()));
        auto *target = screen->findChild<QWidget *>(focus);
        QVERIFY2(target, qPrintable(focus));
        target->setFocus();
        // Waits until focus has actually moved, since the key press is meant for the focused
        // target.
        QTRY_COMPARE(QApplication::focusWidget(), target);
        QTest::keyClick(target, Qt::Key_Left, Qt::AltModifier);
        m_nav->finishTransitions();
        QCOMPARE(m_nav->currentPage()->objectName(), QStringLiteral("home"));
    }

    // Many goals in a small window: the card scrolls to its "Start lesson" and leaves scrim to tap above it.
    void aTallGoalCardScrolls()
    {
        // Twelve long goals in a 500 × 420 window make the card taller than the sheet.
        QStringList goals;
        for (int i = 1; i <= 12; ++i) goals << QString("Goal %1: explain in your own words what this part of the lesson shows").arg(i);
        LessonScreen *screen = open(m_assets->lesson("ict_y1_li_b.json", {{"lessonOutcomes", goals}}), 500, 420);
        QWidget *sheet = screen->goalSheet();
        QTest::mouseClick(sheet->findChild<QPushButton *>("toggleGoals"), Qt::LeftButton);
        QTRY_COMPARE(sheet->findChildren<QLabel *>("goalText").size(), 12);
        auto *card = sheet->findChild<QFrame *>("lessonGoalCard");
        // The card starts below the sheet's top, leaving dimmed area above it, and ends on the
        // sheet's last pixel row.
        QTRY_VERIFY(card->y() > 0);
        QCOMPARE(card->geometry().bottom(), sheet->height() - 1);
        auto *scroll = sheet->findChild<QScrollArea *>("lessonGoalScroll");
        QVERIFY(scroll);
        QTRY_VERIFY(scroll->verticalScrollBar()->maximum() > 0);
        // Its bar keeps clear of the card's rounded top corner.
        QScrollBar *bar = scroll->verticalScrollBar();
        QTRY_VERIFY(bar->isVisible());
        // The bar's rectangle in card coordinates. Its top-right point must fall inside the card
        // rounded with a 28 px radius, so the bar is not drawn over the corner that the rounding
        // cuts away.
        const QRect placed(bar->mapTo(card, QPoint(0, 0)), bar->size());
        QPainterPath corner;
        corner.addRoundedRect(QRectF(card->rect()), 28, 28);
        QVERIFY2(corner.contains(QPointF(placed.right() + 0.5, placed.top() + 0.5)),
                 qPrintable(QStringLiteral("bar at %1,%2 on a card %3 wide").arg(placed.right()).arg(placed.top()).arg(card->width())));
        // Rows keep their natural height rather than being squeezed.
        for (QLabel *goal : sheet->findChildren<QLabel *>("goalText")) QVERIFY(goal->height() >= goal->heightForWidth(goal->width()));
        // Scrolled into view first, so the click lands on the button.
        auto *start = sheet->findChild<QPushButton *>("startLesson");
        scroll->ensureWidgetVisible(start);
        QCoreApplication::processEvents();
        QTest::mouseClick(start, Qt::LeftButton);
        QVERIFY(!screen->goalPreviewShown());
    }

    void oneGoalHasNoToggleAndNoGoalsNoPreview()
    {
        // One outcome: the preview shows, but with no toggle.
        LessonScreen *screen = open(m_assets->lesson("ict_y1_li_b.json", {{"lessonOutcomes", QStringList{"Only one"}}}));
        QVERIFY(screen->goalPreviewShown());
        QVERIFY(!screen->goalSheet()->findChild<QPushButton *>("toggleGoals"));
        QTest::mouseClick(screen->goalSheet()->findChild<QPushButton *>("startLesson"), Qt::LeftButton);
        QVERIFY(!screen->goalPreviewShown());

        // No outcomes and no objectives: no preview, and the step bar shows at once. The new id
        // matters because the lesson just started under 1.1.1.LI.1 is already marked seen, which
        // alone would suppress the preview.
        screen = open(m_assets->lesson("ict_y1_li_c.json", {{"id", "9.9.9.LI.9"}, {"lessonOutcomes", QStringList()},
                                                             {"topicObjectives", QStringList()}}));
        QVERIFY(!screen->goalPreviewShown());
        QVERIFY(screen->bottomNav()->isVisible());
    }

    // On the first step Previous is disabled and Next moves to Try it.
    void stepsMoveByButtonsStripAndSwipes()
    {
        LessonScreen *screen = openStarted(m_assets->lesson("ict_y1_li_a.json", {}));
        auto *previous = screen->bottomNav()->findChild<QPushButton *>("previousStep");
        auto *next = screen->bottomNav()->findChild<QPushButton *>("nextStep");
        QVERIFY(!previous->isEnabled());
        QVERIFY(next->isEnabled());
        QTest::mouseClick(next, Qt::LeftButton);
        QCOMPARE(screen->stepIndex(), 1);
        QCOMPARE(screen->currentStep()->objectName(), QString("tryItStep"));

        // The strip's last cell.
        QWidget *strip = screen->stepStrip();
        // The strip's last cell jumps to step 3, the last one. Next becomes disabled, and
        // moveStep(+1) stays on 3.
        QTest::mouseClick(strip, Qt::LeftButton, {}, QPoint(strip->width() - 10, 3));
        QCOMPARE(screen->stepIndex(), 3);
        QVERIFY(!next->isEnabled());
        screen->moveStep(+1);
        QCOMPARE(screen->stepIndex(), 3);

        // A quick rightward drag over the step body goes back one step; a slow one does nothing.
        QWidget *body = screen->stepBody();
        // A press, a 40 px move after 20 ms and a release 80 px to the right 20 ms later is quick
        // enough to go back from 3 to 2. The same leftward distance spread over 400 ms steps is
        // too slow to move.
        const QPoint start(body->width() / 2, 20);
        QTest::mousePress(body, Qt::LeftButton, {}, start);
        QTest::mouseMove(body, start + QPoint(40, 0), 20);
        QTest::mouseRelease(body, Qt::LeftButton, {}, start + QPoint(80, 0), 20);
        QCOMPARE(screen->stepIndex(), 2);
        QTest::mousePress(body, Qt::LeftButton, {}, start);
        QTest::mouseMove(body, start - QPoint(40, 0), 400);
        QTest::mouseRelease(body, Qt::LeftButton, {}, start - QPoint(41, 0), 400);
        QCOMPARE(screen->stepIndex(), 2);
        // A drag end of -200 is beyond the 150 limit tested in flings, so it moves forward from 2
        // to 3.
        screen->handleHorizontalDragEnd(-200);
        QCOMPARE(screen->stepIndex(), 3);
    }

    // "Next" to the step with an activity is answered on the tap: the step and its strip move at once, the
    // activity's web view is made once the step has shown and loads behind an indicator, and a second tap
    // acts on the step then shown.
    void aTapToAnActivityIsAnsweredAtOnce()
    {
        LessonScreen *screen = openStarted(m_assets->lesson("ict_y1_li_a.json", {}));
        auto *next = screen->bottomNav()->findChild<QPushButton *>("nextStep");
        QCoreApplication::processEvents();
        QTest::mouseClick(next, Qt::LeftButton);
        QCOMPARE(screen->stepIndex(), int(LessonScreen::TryIt));
        QCOMPARE(static_cast<StepCells *>(screen->stepStrip())->current(), int(LessonScreen::TryIt));
        QCOMPARE(screen->currentStep()->objectName(), QString("tryItStep"));
        // Right after the tap only the loading indicator exists; no web view has been made yet.
        QVERIFY(!screen->findChild<WebView *>());
        // A QPointer, so the indicator's deletion after the load can be seen.
        QPointer<QWidget> loading = screen->currentStep()->findChild<QWidget *>("activityLoading");
        QVERIFY(loading);
        // The web view is made once the indicator has shown, and loads under it.
        QTRY_VERIFY(screen->findChild<WebView *>());
        QVERIFY(loading && loading->isVisible());
        // Waits for one page load to finish in the activity's web view.
        QVERIFY(waitForLoads(screen->findChild<WebView *>(), 1));
        QTRY_VERIFY(!loading);

        // Two taps in a row: the second moves on from the step the first showed, and the activity left goes.
        screen->goToStep(LessonScreen::Learn);
        QTest::mouseClick(next, Qt::LeftButton);
        // Guarded so the check below can see it destroyed once the second Next has moved past Try
        // it.
        QPointer<SimulationView> left = screen->currentStep()->findChild<SimulationView *>();
        QTest::mouseClick(next, Qt::LeftButton);
        QCOMPARE(screen->stepIndex(), int(LessonScreen::Practice));
        QTRY_VERIFY(!left);
    }

    void theActivitysSpinnerStandsInTheShownPartOfItsPlace_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<int>("scroll");
        // Two laptop rows, one as the step opens and one scrolled down 300 px to check that the
        // indicator follows the page, plus a taller window.
        QTest::newRow("laptop, as the step opens") << QSize(1280, 720) << 0;
        QTest::newRow("laptop, scrolled down") << QSize(1280, 720) << 300;
        QTest::newRow("tall window") << QSize(1000, 900) << 0;
    }
    // While the activity's page loads, its turning indicator stands in the middle of the part of the activity's
    // place that shows: inside the view and above the step bar that floats over the view's foot, and it follows
    // the page as it scrolls.
    void theActivitysSpinnerStandsInTheShownPartOfItsPlace()
    {
        QFETCH(QSize, window);
        QFETCH(int, scroll);
        LessonScreen *screen = openStarted(m_assets->lesson("ict_y1_li_a.json", {}), window.width(), window.height());
        screen->goToStep(LessonScreen::TryIt);
        QCoreApplication::processEvents();
        screen->scrollArea()->verticalScrollBar()->setValue(scroll);
        QCoreApplication::processEvents();
        auto *loading = screen->currentStep()->findChild<QWidget *>("activityLoading");
        QVERIFY(loading && loading->isVisible());
        auto *spinner = loading->findChild<ProgressSpinner *>();
        QVERIFY(spinner && spinner->isVisible());
        QWidget *viewport = screen->scrollArea()->viewport();
        // The shown part of the indicator's place: its rectangle meets the viewport's, both in
        // navigator coordinates, and is then cut off just above the bottom bar's top.
        QRect shown = QRect(loading->mapTo(m_nav.get(), QPoint()), loading->size())
                    & QRect(viewport->mapTo(m_nav.get(), QPoint()), viewport->size());
        QWidget *bar = screen->bottomNav();
        QVERIFY(bar->isVisible());
        shown.setBottom(std::min(shown.bottom(), bar->mapTo(m_nav.get(), QPoint()).y() - 1));
        QVERIFY(shown.height() > spinner->height());
        const QRect at(spinner->mapTo(m_nav.get(), QPoint()), spinner->size());
        QVERIFY2(shown.contains(at), qPrintable(QStringLiteral("spinner at y %1..%2, shown part %3..%4")
                                                    .arg(at.top()).arg(at.bottom()).arg(shown.top()).arg(shown.bottom())));
        // The spinner must be centred in that part within one pixel each way.
        QVERIFY(std::abs(at.center().y() - shown.center().y()) <= 1);
        QVERIFY(std::abs(at.center().x() - shown.center().x()) <= 1);
    }

    void aSwipeOwnsItsDrag_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("startsOn");
        QTest::addColumn<int>("dx");
        QTest::addColumn<int>("endsOn");
        // Each row gives the step to start on, where the press starts, the drag distance in px and
        // the step expected after. 80 px right on a quiz option goes back from Quiz to Practice,
        // 80 px left on Learn's text goes on to Try it, and a drag inside an activity's page
        // leaves the step on Try it.
        QTest::newRow("on a quiz option") << int(LessonScreen::Quiz) << "option" << 80 << int(LessonScreen::Practice);
        QTest::newRow("on the explanation") << int(LessonScreen::Learn) << "explanation" << -80 << int(LessonScreen::TryIt);
        QTest::newRow("inside an activity") << int(LessonScreen::TryIt) << "activity" << -80 << int(LessonScreen::TryIt);
    }
    // A quick sideways drag changes step and nothing under it acts on the press: no answer, no record, no
    // narration. With no window active Qt moves no focus, which would otherwise cancel the press for us.
    void aSwipeOwnsItsDrag()
    {
        QFETCH(int, step);
        QFETCH(QString, startsOn);
        QFETCH(int, dx);
        QFETCH(int, endsOn);
        // Three questions, so the quiz has options to press.
        LessonScreen *screen = openStarted(m_assets->lesson("ict_y1_li_a.json", {{"quizQuestions", questions(3)}}));
        screen->goToStep(step);
        QCoreApplication::processEvents();
        QWidget *target = nullptr;
        QPoint at;
        QPointer<WebView> page;
        if (startsOn == "option") {
            target = qobject_cast<QuizStep *>(screen->currentStep())->card()->optionButtons().first();
            at = target->rect().center();
        } else if (startsOn == "explanation") {
            ReadAlongTextView *text = qobject_cast<LearnStep *>(screen->currentStep())->explanation()->textView();
            target = text;
            // Along the first line, so the release still lands on the text.
            at = QPoint(text->width() / 2, text->pointOf(0).y());
            // Both the press point and the point 80 px to its left must hit text, or the row would
            // not test a drag on the text.
            QVERIFY(text->offsetAt(at) >= 0 && text->offsetAt(at - QPoint(80, 0)) >= 0);
        } else {
            page = screen->currentStep()->findChild<SimulationView *>()->frame()->webView();
            QVERIFY(waitForLoads(page, 1));
            // A mark left in the page's script state. It is still 7 after the drag only if the
            // page was not reloaded.
            pageValue(page, "window.before = 7; true");
            target = page;
            at = page->rect().center();
        }
        // Scrolled into view so the press lands on the target.
        screen->scrollArea()->ensureWidgetVisible(target);
        QCoreApplication::processEvents();
        // No window is active, as the comment above the test requires.
        QApplication::setActiveWindow(nullptr);
        QVERIFY(!m_nav->isActiveWindow());

        QTest::mousePress(target, Qt::LeftButton, {}, at);
        QTest::mouseMove(target, at + QPoint(dx / 2, 0), 20);
        QTest::mouseRelease(target, Qt::LeftButton, {}, at + QPoint(dx, 0), 20);
        QCoreApplication::processEvents();

        QCOMPARE(screen->stepIndex(), endsOn);
        // No answer was selected and no quiz record was stored.
        QVERIFY(screen->quizSession().selectedAnswers().isEmpty());
        QVERIFY(Store::get(quizProgressKey("1.1.1.LI.1")).isNull());
        // Waits briefly before checking that nothing was spoken, so any narration started by the
        // press has had time to reach the engine.
        QTest::qWait(50);
        QVERIFY(m_engine->spoken.isEmpty());
        if (page) {
            QCOMPARE(page->loadsStopped(), 1);
            QCOMPARE(pageValue(page, "window.before").toInt(), 7);
        }
    }

    // The Learn step's text can be selected: a downward drag over the explanation selects (no swipe, no
    // reading), and its labels take selection too.
    void theLearnStepsTextCanBeSelected()
    {
        // Two paragraphs. Offset 30 falls in "Second one.", which starts at offset 23, so the drag
        // runs down from the first line to a later one.
        LessonScreen *screen = openStarted(m_assets->lesson("ict_y1_li_a.json", {{"explanationText", "First paragraph here.\n\nSecond one."}}));
        auto *learn = qobject_cast<LearnStep *>(screen->currentStep());
        ReadAlongTextView *text = learn->explanation()->textView();
        const QPoint from(0, text->pointOf(0).y());
        const QPoint to(0, text->pointOf(30).y());
        QTest::mousePress(text, Qt::LeftButton, {}, from);
        QTest::mouseMove(text, to, 20);
        QTest::mouseRelease(text, Qt::LeftButton, {}, to, 20);
        // The step does not change and nothing is read aloud; the selection begins with the first
        // paragraph.
        QCOMPARE(screen->stepIndex(), int(LessonScreen::Learn));
        QVERIFY(text->selectedText().startsWith("First paragraph here."));
        QVERIFY(m_engine->spoken.isEmpty());
        QLabel *hint = learn->explanation()->findChild<QLabel *>("readingHint");
        QVERIFY(hint->textInteractionFlags() & Qt::TextSelectableByMouse);
    }

    // Speech starts under the explanation's narration id. Going to step 0, the step already shown,
    // keeps it going, while step 2 stops it. With continue-offscreen on, neither a step change nor
    // leaving the lesson stops it.
    void changingStepsStopsNarrationUnlessItMayContinue()
    {
        LessonScreen *screen = openStarted(m_assets->lesson("ict_y1_li_a.json", {}));
        const QString id = QStringLiteral("explanation_1.1.1.LI.1");
        runWithoutWaiting(NarrationService::speak(id, QStringLiteral("One two.")));
        QTRY_VERIFY(NarrationService::isSpeaking(id));
        screen->goToStep(0);
        QVERIFY(NarrationService::isSpeaking(id));
        screen->goToStep(2);
        QTRY_VERIFY(!NarrationService::isSpeaking(id));

        NarrationService::setContinueOffscreen(true);
        runWithoutWaiting(NarrationService::speak(id, QStringLiteral("One two.")));
        QTRY_VERIFY(NarrationService::isSpeaking(id));
        screen->goToStep(3);
        m_nav->pop();
        m_nav->finishTransitions();
        QCoreApplication::processEvents();
        QVERIFY(NarrationService::isSpeaking(id));
    }

    // A 500 px wide window makes the page taller than its view, so the bar can scroll.
    void userScrollsHideAndShowTheBottomBar()
    {
        LessonScreen *screen = openStarted(m_assets->lesson("ict_y1_li_a.json", {}), 500);
        QScrollBar *bar = screen->scrollArea()->verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        bar->setValue(40);   // not the user's own scroll
        QVERIFY(screen->navVisible());
        // A user's step down hides the bar, moved to just below its parent's bottom; a step up
        // shows it again.
        bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        QVERIFY(!screen->navVisible());
        QCOMPARE(screen->bottomNav()->y(), screen->bottomNav()->parentWidget()->height());
        bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
        QVERIFY(screen->navVisible());
    }

    // Opening Try it scrolls its body's bottom edge to the bottom of the view over 320 ms, eased out.
    void tryItScrollsItsBodyIntoView()
    {
        m_motion->set(false);
        LessonScreen *screen = openStarted(m_assets->lesson("ict_y1_li_a.json", {}), 500, 400);
        QScrollBar *bar = screen->scrollArea()->verticalScrollBar();
        screen->goToStep(LessonScreen::TryIt);
        QTRY_VERIFY(screen->stepScroll());
        QPointer<QVariantAnimation> scroll = screen->stepScroll();
        QCOMPARE(scroll->duration(), LessonScreen::kTryItScrollMs);
        const QWidget *body = screen->stepBody();
        const int viewHeight = screen->scrollArea()->viewport()->height();
        const auto bottomShown = [&] { return body->mapTo(screen->scrollArea()->viewport(), QPoint(0, body->height())).y(); };
        const int from = bar->value();
        // The target puts the body's bottom edge at the view's bottom: the current value plus how
        // far below the view that edge sits.
        const int target = from + bottomShown() - viewHeight;
        QVERIFY(target > from);
        // Halfway through, the value is the start plus the distance times easeOut(0.5), rounded.
        // At the end it is exactly the target.
        scroll->setCurrentTime(LessonScreen::kTryItScrollMs / 2);
        QCOMPARE(bar->value(), from + int(std::lround((target - from) * curves::easeOut(0.5))));
        scroll->setCurrentTime(LessonScreen::kTryItScrollMs);
        QCOMPARE(bar->value(), target);
        QCOMPARE(bottomShown(), viewHeight);
    }

    // Any step but Try it opens at the scroll offset the page had, wherever the step before left it.
    void otherStepsOpenAtTheSameScrollOffset_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::newRow("Learn to Practice") << int(LessonScreen::Learn) << int(LessonScreen::Practice);
        QTest::newRow("Practice to Quiz") << int(LessonScreen::Practice) << int(LessonScreen::Quiz);
        QTest::newRow("Quiz to Learn") << int(LessonScreen::Quiz) << int(LessonScreen::Learn);
        QTest::newRow("Try it to Practice") << int(LessonScreen::TryIt) << int(LessonScreen::Practice);
    }
    void otherStepsOpenAtTheSameScrollOffset()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        m_motion->set(false);
        LessonScreen *screen = openStarted(m_assets->lesson("ict_y1_li_a.json", {{"quizQuestions", questions(6)}}), 460, 400);
        QScrollBar *bar = screen->scrollArea()->verticalScrollBar();
        screen->goToStep(from);
        // Any Try it scroll is run to its end first, so it cannot move the page after the offset
        // is set.
        if (QVariantAnimation *scroll = screen->stepScroll()) scroll->setCurrentTime(scroll->duration());
        QCoreApplication::processEvents();
        // Below the step's top, where the step before left the page.
        const int offset = screen->stepBody()->mapTo(screen->scrollArea()->widget(), QPoint()).y() + 16;
        // Set 16 px below the step's top, a point inside the step.
        bar->setValue(offset);
        QCOMPARE(bar->value(), offset);
        screen->goToStep(to);
        QCOMPARE(screen->stepIndex(), to);
        QCoreApplication::processEvents();
        // The new step starts no scroll animation, so the offset is not moved afterwards.
        QVERIFY(!screen->stepScroll() || screen->stepScroll()->state() != QAbstractAnimation::Running);
        QVERIFY2(offset <= bar->maximum(), "the new step is too short to show the offset kept");
        QCOMPARE(bar->value(), offset);
    }

    // Listening to the end twice in one opening gives one XP. A new opening can give one more,
    // making 2.
    void listeningToTheEndGivesOneXpPerOpening()
    {
        LessonScreen *screen = openStarted(m_assets->lesson("ict_y1_li_a.json", {{"explanationText", "Short text."}}));
        auto *learn = qobject_cast<LearnStep *>(screen->currentStep());
        // Lets each listen reach its end, so playState returns to Idle.
        m_engine->autoFinish = true;
        for (int round = 0; round < 2; ++round) {
            QTest::mouseClick(learn->explanation()->findChild<QPushButton *>("listenButton"), Qt::LeftButton);
            QTRY_COMPARE(learn->explanation()->playState(), ListenPlayback::State::Idle);
        }
        QCOMPARE(XpService::notifierFor("ICT")->value(), 1);
        QCOMPARE(screen->rewardBurst()->currentText(), std::optional<QString>("+1 XP"));
        QCOMPARE(screen->rewardBurst()->currentColor(), QColor::fromRgba(0xFF00897B));
        screen = openStarted(m_assets->lesson("ict_y1_li_a.json", {{"explanationText", "Short text."}}));
        // Called directly, it stands in for a full listen on the new screen.
        screen->onExplanationFullyListened();
        QCOMPARE(XpService::notifierFor("ICT")->value(), 2);
    }

    void keyTermsComeFromTheGlossaryOfTheSubjectFirst()
    {
        // "Bit" is in the Computing glossary only; this ICT lesson explains it from its own text.
        // Named outside the ICT lessons that the glossary derives terms from.
        LessonScreen *screen = openStarted(m_assets->lesson(
            "custom_lesson.json", {{"keyTerms", QStringList{"Hardware", "Bit", "Widget"}},
                                 {"explanationText", "Computers count. A bit is a one or a zero. Done."}}));
        // The three chips follow the keyTerms order: Hardware from the glossary, Bit from the
        // lesson's own sentence, and Widget from neither.
        auto chips = screen->currentStep()->findChildren<QPushButton *>("vocabularyChip");
        QCOMPARE(chips.size(), 3);
        QTest::mouseClick(chips[0], Qt::LeftButton);
        QTRY_VERIFY(m_nav->currentRoute()->isPopup());
        QCOMPARE(m_nav->currentRoute()->widget()->objectName(), QString("glossaryTermSheet"));
        m_nav->pop();
        m_nav->finishTransitions();

        QTest::mouseClick(chips[1], Qt::LeftButton);
        QTRY_VERIFY(m_nav->currentRoute()->isPopup());
        QWidget *sheet = m_nav->currentRoute()->widget();
        QCOMPARE(sheet->objectName(), QString("termDefinitionSheet"));
        QCOMPARE(label(sheet, "termDefinition")->text(), QString("A bit is a one or a zero."));
        m_nav->pop();

        // The lookup ignores surrounding spaces and case. A term found nowhere gets the general
        // sentence.
        QCOMPARE(lessonDefinitionForTerm(*screen->lesson(), " HARDWARE "), QString("The physical parts of a computer that you can see and touch."));
        QCOMPARE(lessonDefinitionForTerm(*screen->lesson(), "Widget"),
                 QString("Widget is an important word in this lesson. Read the highlighted sentence around it to understand how it is being used."));
    }

    void vocabularyChipsShowTheirTermsAsWritten()
    {
        // The ampersand checks that chip text is shown as written and not taken as a shortcut
        // mark.
        const QStringList terms{"RAM & ROM", "Laptop", "Desktop computer", "Input"};
        LessonScreen *screen = openStarted(m_assets->lesson("custom_lesson.json", {{"keyTerms", terms}}));
        const auto chips = screen->currentStep()->findChildren<ChipButton *>("vocabularyChip");
        QCOMPARE(chips.size(), terms.size());
        for (int i = 0; i < chips.size(); ++i) {
            QVERIFY(chips[i]->isVisible());
            // The label may carry something before the term but ends with it, while the accessible
            // name is the bare term.
            QVERIFY2(chips[i]->label().endsWith(terms[i]), qPrintable(chips[i]->label()));
            QCOMPARE(chips[i]->shownLabel(), chips[i]->label());
            QCOMPARE(shownText(chips[i]), chips[i]->label());
            QCOMPARE(chips[i]->accessibleName(), terms[i]);
        }
    }

    void teacherNotesAddTheSideColumnFrom900_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("notes");
        QTest::addColumn<bool>("side");
        QTest::addColumn<bool>("twoColumns");
        // At 1200 px, notes bring a side column and two columns. At 800 px they bring a side
        // column but a single column. Without notes there is no side column. keyPoints and
        // toolGroups are emptied, and with them empty the rows expect no side column unless notes
        // are on.
        QTest::newRow("notes off, wide") << 1200 << false << false << false;
        QTest::newRow("notes on, wide") << 1200 << true << true << true;
        QTest::newRow("notes on, narrow") << 800 << true << true << false;
    }
    void teacherNotesAddTheSideColumnFrom900()
    {
        QFETCH(int, width);
        QFETCH(bool, notes);
        QFETCH(bool, side);
        QFETCH(bool, twoColumns);
        LessonScreen *screen = openStarted(
            m_assets->lesson("ict_y1_li_a.json", {{"keyPoints", ValueList()}, {"toolGroups", ValueList()}}), width);
        if (notes) {
            QMenu *menu = screen->moreOptions()->menu();
            // aboutToShow is emitted by hand, so the menu builds its actions without opening. The
            // first action toggles notes and its text flips after the toggle; the second opens the
            // whiteboard.
            emit menu->aboutToShow();
            QCOMPARE(menu->actions().size(), 2);
            QVERIFY(menu->actions()[0]->text().endsWith("Show teacher notes"));
            QVERIFY(menu->actions()[1]->text().endsWith("Open whiteboard"));
            menu->actions()[0]->trigger();
            emit menu->aboutToShow();
            QVERIFY(menu->actions()[0]->text().endsWith("Hide teacher notes"));
        }
        QCoreApplication::processEvents();
        auto *learn = qobject_cast<LearnStep *>(screen->currentStep());
        QCOMPARE(learn->hasSideColumn(), side);
        // The two-column layout may settle only after a relayout, hence QTRY.
        QTRY_COMPARE(learn->isTwoColumn(), twoColumns);
        QCOMPARE(visiblePanelTitles(learn).contains("Teaching and learning materials"), notes);
        QCOMPARE(bool(learn->findChild<QLabel *>("contentStandard")), notes);
    }

    void tryItActivities_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<ValueMap>("changes");
        QTest::addColumn<QStringList>("titles");
        // Two entries, the first with an ampersand in its title.
        const ValueList two{ValueMap{{"title", "Save & share"}, {"file", "assets/simulations/a.html"}},
                            ValueMap{{"title", "Second"}, {"file", "assets/simulations/b.html"}}};
        // With no entries, the ICT lesson 2.2.1.LI.2 gets its own lab title, while a Computing
        // lesson with the same id gets the general title.
        QTest::newRow("ICT lab title") << "ict_y2_li_z.json"
                                       << ValueMap{{"id", "2.2.1.LI.2"}, {"tryItSimulations", ValueList()}}
                                       << QStringList{"Network protocols lab"};
        QTest::newRow("Computing gets the general title") << "comp_y2_li_z.json"
                                                          << ValueMap{{"id", "2.2.1.LI.2"}, {"tryItSimulations", ValueList()}}
                                                          << QStringList{"Format text activity"};
        // A main file already among the entries is not shown twice. One that is not among them is
        // added after the entries.
        QTest::newRow("main among the entries") << "ict_y2_li_z.json"
                                                << ValueMap{{"simulationFile", "assets/simulations/b.html"}, {"tryItSimulations", two}}
                                                << QStringList{"Save & share", "Second"};
        QTest::newRow("main after the entries") << "ict_y1_li_z.json"
                                                << ValueMap{{"id", "1.1.1.LI.1"}, {"simulationFile", "assets/simulations/c.html"}, {"tryItSimulations", two}}
                                                << QStringList{"Save & share", "Second", "Build the timetable"};
    }
    void tryItActivities()
    {
        QFETCH(QString, file);
        QFETCH(ValueMap, changes);
        QFETCH(QStringList, titles);
        LessonScreen *screen = openStarted(m_assets->lesson(file, changes));
        screen->goToStep(LessonScreen::TryIt);
        auto *section = screen->currentStep()->findChild<TryItSection *>();
        QStringList shown;
        for (const LessonActivity &a : section->activities()) shown.append(a.title);
        QCOMPARE(shown, titles);
        const auto chips = section->findChildren<QPushButton *>("activityChip");
        // Chips show only when there is more than one activity.
        QCOMPARE(chips.size(), titles.size() > 1 ? titles.size() : 0);
        for (int i = 0; i < chips.size(); ++i) QCOMPARE(shownText(chips[i]), titles[i]);   // "&" shows as written
        // At first, only the first activity's panel is shown.
        QCOMPARE(visiblePanelTitles(section), QStringList{titles.first()});
        // Only the row with three activities goes on to the chip checks.
        if (chips.size() < 3) return;
        QTest::mouseClick(chips[2], Qt::LeftButton);
        QCOMPARE(visiblePanelTitles(section), QStringList{titles[2]});
        // The chosen activity is the one live simulation in the step.
        const auto views = section->findChildren<SimulationView *>();
        QCOMPARE(views.size(), 1);
        QCOMPARE(views.first()->title(), titles[2]);
        // Its own chip again keeps the running page (and what the learner did in it) and stays chosen.
        const QPointer<SimulationView> running = views.first();
        // Clicking the chosen chip again keeps the same view and its checked state.
        QTest::mouseClick(chips[2], Qt::LeftButton);
        QCoreApplication::processEvents();
        QVERIFY(running);
        QCOMPARE(section->findChild<SimulationView *>(), running.data());
        QVERIFY(chips[2]->isChecked());
        // Leaving the step and returning resets the choice to the first activity.
        screen->goToStep(LessonScreen::Practice);
        screen->goToStep(LessonScreen::TryIt);
        section = screen->currentStep()->findChild<TryItSection *>();
        QCOMPARE(section->activityIndex(), 0);
        QCOMPARE(visiblePanelTitles(section), QStringList{titles.first()});
    }

    // After the activities, the lesson's tips say where the same thing is found in the real software.
    void theRealToolPanelListsTheLessonsTips_data()
    {
        QTest::addColumn<QStringList>("toolsAndNotes");
        QTest::newRow("two tips") << QStringList{"Word", "Home, then Font.", "Sheets & Docs", "Format menu."};
        QTest::newRow("none") << QStringList();
    }
    void theRealToolPanelListsTheLessonsTips()
    {
        QFETCH(QStringList, toolsAndNotes);
        ValueList tips;
        QStringList lines;
        // Pairs of tool and note. Each tip shows "tool: " and then its note as separate labels,
        // which are checked in this order.
        for (int i = 0; i + 1 < toolsAndNotes.size(); i += 2) {
            tips.append(ValueMap{{"tool", toolsAndNotes[i]}, {"note", toolsAndNotes[i + 1]}});
            lines << toolsAndNotes[i] + ": " << toolsAndNotes[i + 1];
        }
        LessonScreen *screen = openStarted(m_assets->lesson("ict_y1_li_z.json", {{"realWorldBridge", tips}}));
        screen->goToStep(LessonScreen::TryIt);
        QWidget *step = screen->currentStep();
        const QStringList titles = visiblePanelTitles(step);
        QCOMPARE(titles.contains("In the real tool"), !lines.isEmpty());
        if (lines.isEmpty()) return;
        // The real-tool panel is the last panel shown, after the activity.
        QCOMPARE(titles.indexOf("In the real tool"), titles.size() - 1);   // after the activity
        QWidget *panel = step->findChild<QWidget *>("realWorldBridge");
        QVERIFY(panel);
        const QStringList shown = labelTexts(panel);
        QVERIFY(shown.contains("What you just practised works the same way here — here's where to find it."));
        QCOMPARE(panel->findChildren<QWidget *>("realWorldTip").size(), tips.size());
        int at = -1;
        for (const QString &line : lines) {
            const int found = shown.indexOf(line);
            QVERIFY2(found > at, qPrintable(line));
            at = found;
        }
    }

    void practiceShowsOnlyWhatTheLessonHas()
    {
        // With practiceTask set to null, only the outcomes panel and the where-you'll-use panel
        // show.
        LessonScreen *screen = openStarted(m_assets->lesson("ict_y1_li_a.json", {{"practiceTask", nullptr}}));
        screen->goToStep(LessonScreen::Practice);
        QCOMPARE(visiblePanelTitles(screen->currentStep()),
                 (QStringList{"By the end of this lesson you should be able to", "Where you'll use this"}));
        screen = openStarted(m_assets->lesson("ict_y1_li_a.json", {}));
        screen->goToStep(LessonScreen::Practice);
        // The sample lesson has a task, giving three panels and no activity.
        QCOMPARE(visiblePanelTitles(screen->currentStep()).size(), 3);
        QVERIFY(screen->currentStep()->findChild<QWidget *>("practiceTask"));
        QVERIFY(!screen->currentStep()->findChild<SimulationView *>());

        // A practice activity comes before the task and records against this lesson.
        screen = openStarted(m_assets->lesson("ict_y1_li_a.json", {{"practiceSimulationFile", "assets/simulations/device_sorter.html"}}));
        screen->goToStep(LessonScreen::Practice);
        const QStringList titles = visiblePanelTitles(screen->currentStep());
        QCOMPARE(titles.size(), 4);
        // A practice file adds a fourth panel, the activity, third in the list and so before the
        // task. Its view records against this lesson's id and subject.
        QCOMPARE(titles.at(2), QStringLiteral("Practice activity"));
        auto *view = screen->currentStep()->findChild<SimulationView *>();
        QVERIFY(view);
        QCOMPARE(view->file(), QStringLiteral("assets/simulations/device_sorter.html"));
        QCOMPARE(view->title(), QStringLiteral("Practice activity"));
        QCOMPARE(view->lessonId(), screen->lesson()->id);
        QCOMPARE(view->subject(), QStringLiteral("ICT"));
    }

    // Only the one lesson that teaches document design shows the finished examples, after its explanation.
    void theDocumentExamplesShowForTheirLessonOnly()
    {
        // Both lessons keep the sample's id and differ only in file name, so whether the examples
        // show follows the path the screen was given.
        LessonScreen *screen = openStarted(m_assets->lesson("ict_y1_li_1_1_1_2.json", {}));
        QStringList titles = visiblePanelTitles(screen->currentStep());
        QCOMPARE(titles.indexOf("See finished examples"), titles.indexOf("Lesson focus") + 1);
        auto *view = screen->currentStep()->findChild<SimulationView *>();
        QVERIFY(view);
        QCOMPARE(view->file(), QStringLiteral("assets/simulations/document_examples.html"));
        // The examples view carries no lesson id or subject, unlike a practice activity.
        QVERIFY(view->lessonId().isEmpty());
        QVERIFY(view->subject().isEmpty());

        screen = openStarted(m_assets->lesson("ict_y1_li_1_1_1_3.json", {}));
        QVERIFY(!visiblePanelTitles(screen->currentStep()).contains("See finished examples"));
        QVERIFY(!screen->currentStep()->findChild<SimulationView *>());
    }

    void theQuizCountsSampledQuestions_data()
    {
        QTest::addColumn<int>("lessonSize");
        QTest::addColumn<QString>("counter");
        QTest::addColumn<QString>("sampled");
        // 12 questions: 8 asked, with a note naming all 12. 6 questions: all asked, and no note.
        QTest::newRow("12 questions") << 12 << "Question 1 of 8" << "Sampled from 12 questions in this lesson";
        QTest::newRow("6 questions") << 6 << "Question 1 of 6" << "";
    }
    void theQuizCountsSampledQuestions()
    {
        QFETCH(int, lessonSize);
        QFETCH(QString, counter);
        QFETCH(QString, sampled);
        LessonScreen *screen = openStarted(m_assets->lesson("ict_y1_li_a.json", {{"quizQuestions", questions(lessonSize)}}));
        QuizStep *quiz = quizOf(screen);
        QCOMPARE(label(quiz, "quizCounter")->text(), counter);
        QCOMPARE(label(quiz, "quizSampled")->isVisible(), !sampled.isEmpty());
        if (!sampled.isEmpty()) QCOMPARE(label(quiz, "quizSampled")->text(), sampled);
    }

    void aLessonWithoutQuestionsSaysSo()
    {
        LessonScreen *screen = openStarted(m_assets->lesson("ict_y1_li_a.json", {{"quizQuestions", ValueList()}}));
        QuizStep *quiz = quizOf(screen);
        // Without questions there is no card, and a label says so.
        QVERIFY(!quiz->card());
        bool said = false;
        for (QLabel *l : quiz->findChildren<QLabel *>()) said = said || l->text() == "No questions in this lesson.";
        QVERIFY(said);
    }

    void answeringShowsFeedbackCombosAndMoves()
    {
        // No explanations, so a wrong answer's feedback names the correct answer.
        LessonScreen *screen = openStarted(m_assets->lesson("ict_y1_li_a.json", {{"quizQuestions", questions(3, false)}}));
        QuizStep *quiz = quizOf(screen);
        const QList<QuizQuestion> &asked = screen->quizSession().questions();
        QVERIFY(!quiz->findChild<QPushButton *>("nextQuestion")->isVisible());

        // A wrong answer without feedback names the right one.
        optionButton(quiz, "Wrong " + asked[0].id->mid(1))->click();
        QCOMPARE(quiz->card()->feedback()->text(), "Try again. Correct answer: " + asked[0].correctAnswer);
        // A wrong answer is recorded at once: one question answered.
        QCOMPARE(Store::get(quizProgressKey("1.1.1.LI.1")).toMap().value("answered"), Value(1));
        optionButton(quiz, asked[0].correctAnswer)->click();
        QCOMPARE(quiz->card()->feedback()->text(), QString("Correct"));
        QCOMPARE(screen->rewardBurst()->currentText(), std::optional<QString>("+5 XP"));
        // A right answer gives 5 XP and a burst showing it.
        QCOMPARE(XpService::notifierFor("ICT")->value(), 5);

        quiz->findChild<QPushButton *>("nextQuestion")->click();
        QCOMPARE(quiz->questionIndex(), 1);
        QCOMPARE(label(quiz, "quizCounter")->text(), QString("Question 2 of 3"));
        optionButton(quiz, asked[1].correctAnswer)->click();
        quiz->findChild<QPushButton *>("nextQuestion")->click();
        QCOMPARE(XpService::notifierFor("ICT")->value(), 10);
        optionButton(quiz, asked[2].correctAnswer)->click();
        // The first answer of question 1 was wrong, so the run is 2.
        QVERIFY(label(quiz, "comboChip")->isVisible());
        QCOMPARE(label(quiz, "comboChip")->text(), QString("🔥 2 in a row"));
        QVERIFY(!quiz->findChild<QPushButton *>("nextQuestion")->isVisible());
        // The completed lesson also completes today's lesson quest, which brings its own points.
        const qint64 questXp = 10;
        // Three right answers give 15, plus the quest's 10, for 25.
        QCOMPARE(XpService::notifierFor("ICT")->value(), 15 + questXp);
    }

    // An answer's feedback and way on come into view above the step bar that floats over the page's foot,
    // without the page scrolling: every option stays where it was, so a second tap lands where it was aimed.
    void aQuizAnswerLeavesEveryOptionWhereItWas_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<double>("scale");
        // A wide window at normal scale, and a narrow one at 1.3 scale.
        QTest::newRow("wide") << QSize(1280, 720) << 1.0;
        QTest::newRow("narrow, extra large") << QSize(460, 480) << 1.3;
    }
    void aQuizAnswerLeavesEveryOptionWhereItWas()
    {
        QFETCH(QSize, size);
        QFETCH(double, scale);
        AppliedLook look(scale);
        // Eight options to a question: the answer's own place is below the fold from the top of the page.
        ValueList asked;
        for (const Value &question : questions(2)) {
            ValueMap q = question.toMap();
            QStringList options;
            // Eight options to each question, the first holding the correct answer's text.
            for (int i = 1; i <= 8; ++i) options.append(i == 1 ? q.value("correctAnswer").toText() : QStringLiteral("Option %1").arg(i));
            q.insert("options", options);
            asked.append(q);
        }
        LessonScreen *screen = openStarted(m_assets->lesson("ict_y1_li_a.json", {{"quizQuestions", asked}}), size.width(), size.height());
        QuizStep *quiz = quizOf(screen);
        QCoreApplication::processEvents();
        QScrollBar *bar = screen->scrollArea()->verticalScrollBar();
        const QWidget *nav = screen->bottomNav();
        QVERIFY(nav->isVisible());
        const int viewTop = screen->scrollArea()->viewport()->mapTo(screen, QPoint()).y();
        const int viewFoot = nav->mapTo(screen, QPoint()).y();
        const auto shownAt = [screen](const QWidget *w) { return w->mapTo(screen, QPoint()); };
        // The options low in the view, just above the step bar, as far as the page scrolls.
        QAbstractButton *lowest = quiz->card()->optionButtons().last();
        // Scrolls so the lowest option's bottom sits 8 px above the bar's top, or as close as the
        // page's maximum allows.
        bar->setValue(bar->value() + shownAt(lowest).y() + lowest->height() - (viewFoot - 8));
        QCoreApplication::processEvents();
        QVERIFY(shownAt(lowest).y() + lowest->height() <= viewFoot);
        QMap<QString, QPoint> before;
        // Each option's position in screen coordinates, keyed by its text.
        for (QAbstractButton *option : quiz->card()->optionButtons()) before.insert(option->text(), shownAt(option));

        QAbstractButton *tapped = quiz->card()->optionButtons().first();
        const QPoint at(6, tapped->height() / 2);
        // A move before the click gives the option the hover a real pointer would.
        QTest::mouseMove(tapped, at);
        QTest::mouseClick(tapped, Qt::LeftButton, {}, at);
        QVERIFY(screen->quizSession().selectedAnswers().contains(0));
        const auto inView = [&](const QWidget *w) {
            return w && w->isVisible() && shownAt(w).y() >= viewTop && shownAt(w).y() + w->height() <= viewFoot;
        };
        // The feedback shows in its card, or its copy floats with the way on.
        const auto shownFeedback = [quiz]() -> QWidget * {
            // When the answer dock is up, its copy of the feedback is what shows; otherwise it is
            // the card's own label.
            return quiz->answerDock() ? quiz->answerDock()->findChild<QLabel *>("quizFeedback") : quiz->card()->feedback();
        };
        QTRY_VERIFY(inView(shownFeedback()));
        QCOMPARE(qobject_cast<QLabel *>(shownFeedback())->text(), quiz->card()->feedback()->text());
        QTRY_VERIFY(inView(quiz->findChild<QPushButton *>("nextQuestion")));
        // And it stays so once every layout has run, the feedback at its full height.
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        // After several rounds of events the feedback and Next are still in view.
        QVERIFY(inView(shownFeedback()));
        QVERIFY(inView(quiz->findChild<QPushButton *>("nextQuestion")));
        QLabel *feedback = quiz->card()->feedback();
        // The feedback has its full height and is not squeezed.
        QCOMPARE(feedback->height(), feedback->heightForWidth(feedback->width()));
        for (QAbstractButton *option : quiz->card()->optionButtons())
            QCOMPARE(shownAt(option), before.value(option->text()));

        // The question at the top of the view, another option is chosen (options stay selectable): the page
        // keeps its place while the card is rebuilt.
        bar->setValue(bar->value() + shownAt(quiz->card()).y() - viewTop - 8);
        QCoreApplication::processEvents();
        before.clear();
        QAbstractButton *other = nullptr;
        for (QAbstractButton *option : quiz->card()->optionButtons()) {
            before.insert(option->text(), shownAt(option));
            // Picks an unchecked option lying fully inside the view.
            if (!option->isChecked() && shownAt(option).y() >= viewTop && shownAt(option).y() + option->height() <= viewFoot) other = option;
        }
        QVERIFY(other);
        const QString otherText = other->text();
        QTest::mouseMove(other, at);
        QTest::mouseClick(other, Qt::LeftButton, {}, at);
        // The second choice replaces the first in the session.
        QCOMPARE(screen->quizSession().selectedAnswers().value(0), otherText);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        for (QAbstractButton *option : quiz->card()->optionButtons())
            QCOMPARE(shownAt(option), before.value(option->text()));

        // Scrolled down to it by hand (the step bar slides away), the answer shows in its own place again.
        bar->triggerAction(QAbstractSlider::SliderToMaximum);
        QCoreApplication::processEvents();
        QVERIFY(!screen->navVisible());
        QCOMPARE(bar->value(), bar->maximum());
        // At the bottom of the page no dock is used; the card shows the feedback and Next itself.
        QVERIFY(!quiz->answerDock());
        QVERIFY(quiz->card()->feedback()->isVisible());
        QVERIFY(quiz->findChild<QPushButton *>("nextQuestion")->isVisible());
    }

    void textSizeAndLeavingTheStep()
    {
        LessonScreen *screen = openStarted(m_assets->lesson("ict_y1_li_a.json", {{"quizQuestions", questions(4)}}));
        QuizStep *quiz = quizOf(screen);
        // Text size runs from 0 to 4. Smaller is disabled at 0, and larger is disabled after four
        // clicks, with its tooltip changed.
        auto buttons = quiz->findChildren<QToolButton *>();
        QToolButton *smaller = nullptr, *larger = nullptr;
        for (QToolButton *b : buttons) {
            if (b->toolTip() == "Decrease quiz text size") smaller = b;
            if (b->toolTip() == "Increase quiz text size") larger = b;
        }
        QVERIFY(smaller && larger);
        QVERIFY(!smaller->isEnabled());
        for (int i = 0; i < 4; ++i) QTest::mouseClick(larger, Qt::LeftButton);
        QCOMPARE(quiz->textSizeLevel(), 4);
        QVERIFY(!larger->isEnabled());
        QCOMPARE(larger->toolTip(), QString("Maximum quiz text size"));
        QVERIFY(smaller->isEnabled());

        const QString first = screen->quizSession().questions()[0].correctAnswer;
        optionButton(quiz, first)->click();
        quiz->findChild<QPushButton *>("nextQuestion")->click();
        QCOMPARE(quiz->questionIndex(), 1);
        // Leaving the quiz and returning resets the question index and text size, but answers
        // already given stay selected.
        screen->goToStep(LessonScreen::Learn);
        quiz = quizOf(screen);
        QCOMPARE(quiz->questionIndex(), 0);
        QCOMPARE(quiz->textSizeLevel(), 0);
        QVERIFY(optionButton(quiz, first)->isChecked());
    }

    // In an 800 px window, at the quiz's largest text, long options and long activity titles wrap: the
    // page is never wider than its view, and every listen icon and chip can be reached.
    void wideContentNeverWidensThePage()
    {
        // 120 characters: the sentence repeated three times and cut to length.
        const QString longOption = QString("A very long answer option that keeps going ").repeated(3).left(120);
        QCOMPARE(longOption.size(), 120);
        const ValueList quiz{ValueMap{{"id", "q1"}, {"question", "Which one is it?"},
                                      {"options", QStringList{longOption, "Short"}}, {"correctAnswer", "Short"}}};
        ValueList activities;
        for (int i = 1; i <= 3; ++i)
            activities.append(ValueMap{{"title", QString("Activity %1 with a long title that explains in full what the learner does here").arg(i)},
                                       {"file", QString("assets/simulations/long_%1.html").arg(i)}});
        LessonScreen *screen = openStarted(m_assets->lesson("ict_y1_li_a.json", {{"quizQuestions", quiz}, {"tryItSimulations", activities}}), 800);
        QScrollArea *scroll = screen->scrollArea();
        auto fitsTheView = [scroll](QWidget *w) {
            const QRect r(w->mapTo(scroll->viewport(), QPoint(0, 0)), w->size());
            return r.left() >= 0 && r.right() < scroll->viewport()->width();
        };

        QuizStep *quizStep = quizOf(screen);
        QToolButton *larger = nullptr;
        for (QToolButton *b : quizStep->findChildren<QToolButton *>())
            if (b->toolTip() == "Increase quiz text size") larger = b;
        for (int i = 0; i < 4; ++i) QTest::mouseClick(larger, Qt::LeftButton);
        QCOMPARE(quizStep->textSizeLevel(), 4);
        // The page may be wider until layouts settle, hence the polling check.
        QTRY_VERIFY(scroll->widget()->width() <= scroll->viewport()->width());
        const auto icons = quizStep->card()->findChildren<InlineListenIcon *>();
        QCOMPARE(icons.size(), 3);   // the question and its two options
        for (InlineListenIcon *icon : icons) QVERIFY2(fitsTheView(icon), qPrintable(icon->toolTip()));
        // The long option is still one choice, taken by the keyboard as by the pointer.
        QAbstractButton *option = optionButton(quizStep, longOption);
        // Taller than two lines of its font means the text wrapped inside the one button.
        QTRY_VERIFY2(option->height() > 2 * option->fontMetrics().height(),
                     qPrintable(QString("%1x%2").arg(option->width()).arg(option->height())));
        option->setFocus();
        // Space on the focused option selects it, as a click would.
        QTest::keyClick(option, Qt::Key_Space);
        QCOMPARE(screen->quizSession().selectedAnswers().value(0), longOption);

        screen->goToStep(LessonScreen::TryIt);
        QTRY_VERIFY(scroll->widget()->width() <= scroll->viewport()->width());
        const auto chips = screen->currentStep()->findChildren<QPushButton *>("activityChip");
        // The three long entries plus one more from the sample lesson.
        QCOMPARE(chips.size(), 4);
        for (QPushButton *chip : chips) QVERIFY2(fitsTheView(chip), qPrintable(chip->text()));
        // They wrap onto lines 8 apart.
        QVERIFY(chips[1]->y() >= chips[0]->y() + chips[0]->height() + 8);
    }

    void completingShowsTheResultAndRetakes()
    {
        // Eight questions, all asked; position 3 is answered wrong.
        LessonScreen *screen = openStarted(m_assets->lesson("ict_y1_li_a.json", {{"quizQuestions", questions(8)}}));
        QuizStep *quiz = quizOf(screen);
        QSignalSpy sheet(screen, &LessonScreen::resultSheetShown);
        const QList<QuizQuestion> asked = screen->quizSession().questions();
        for (int p = 0; p < 8; ++p) {
            const QString choice = p == 3 ? QString("Wrong ") + asked[p].id->mid(1) : asked[p].correctAnswer;
            // answer() drives the session directly, without the step's buttons.
            screen->answer(p, choice);
        }
        // The sheet comes only after a delay, not as the last answer is given.
        QVERIFY(sheet.isEmpty());
        QVERIFY(sheet.wait(2000));
        QWidget *result = m_nav->currentRoute()->widget();
        QCOMPARE(result->objectName(), QString("quizResultSheet"));
        QCOMPARE(label(result, "resultTitle")->text(), QString("Quiz complete"));
        // 7 of 8 right gives three stars and mastery.
        QCOMPARE(label(result, "resultScore")->text(), QString("7 / 8"));
        QCOMPARE(label(result, "resultStars")->text().count(glyph::star), 3);
        QCOMPARE(label(result, "resultMastery")->text(), QString("Mastery achieved"));
        QCOMPARE(label(result, "newBestNoteText")->text(), QString("New best score! Previous: 6/8"));
        QVERIFY(!result->findChild<QWidget *>("perfectNote"));
        // The one missed question is added to the review schedule.
        QTRY_COMPARE(Store::get(ReviewService::scheduleKey(kStudent)).toMap().size(), 1);

        QTest::mouseClick(result->findChild<QPushButton *>("retakeQuiz"), Qt::LeftButton);
        QTRY_VERIFY(screen->quizSession().selectedAnswers().isEmpty());
        QVERIFY(!m_nav->currentRoute()->isPopup());
        QCOMPARE(quiz->questionIndex(), 0);
        // The retake starts with the question missed last time, the one at position 3.
        QCOMPARE(screen->quizSession().questions().first().id, asked[3].id);
        QVERIFY(screen->quizSession().selectedAnswers().isEmpty());
    }

    // Mastery goes by first tries: one first try wrong in four is "Keep practising", even when put right.
    // "Review answers" closes the sheet and leaves the student on the quiz with the answers given.
    void theResultSheetSaysKeepPractisingAndReviewsTheAnswers_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("putRight");
        QTest::addColumn<QString>("score");
        QTest::addColumn<QString>("mastery");
        // Mastery counts first tries. 3 of 4 falls short even when the miss is later put right,
        // while 5 of 5 reaches it, as 7 of 8 does in the test above.
        QTest::newRow("one of four wrong") << 4 << false << "3 / 4" << "Keep practising";
        QTest::newRow("one of four put right") << 4 << true << "4 / 4" << "Keep practising";
        QTest::newRow("five of five first time") << 5 << false << "5 / 5" << "Mastery achieved";
    }
    void theResultSheetSaysKeepPractisingAndReviewsTheAnswers()
    {
        QFETCH(int, count);
        QFETCH(bool, putRight);
        QFETCH(QString, score);
        QFETCH(QString, mastery);
        LessonScreen *screen = openStarted(m_assets->lesson("ict_y1_li_a.json", {{"quizQuestions", questions(count)}}));
        QuizStep *quiz = quizOf(screen);
        QSignalSpy sheet(screen, &LessonScreen::resultSheetShown);
        const QList<QuizQuestion> asked = screen->quizSession().questions();
        // The Keep practising rows answer position 0 wrong first, and putRight then answers it
        // right as well.
        const bool firstWrong = mastery == "Keep practising";
        for (int p = 0; p < count; ++p) {
            if (p == 0 && firstWrong) screen->answer(p, "Wrong " + asked[p].id->mid(1));
            if (p > 0 || !firstWrong || putRight) screen->answer(p, asked[p].correctAnswer);
        }
        QVERIFY(sheet.wait(2000));
        QWidget *result = m_nav->currentRoute()->widget();
        QCOMPARE(label(result, "resultScore")->text(), score);
        QCOMPARE(label(result, "resultMastery")->text(), mastery);
        QVERIFY(label(result, "resultMastery")->isVisible());

        const QHash<int, QString> given = screen->quizSession().selectedAnswers();
        QTest::mouseClick(result->findChild<QPushButton *>("reviewAnswers"), Qt::LeftButton);
        // The sheet's choice reaches the page in a posted call: one posted after it runs once the page acted.
        bool acted = false;
        // A zero-delay call posted after the click runs after the sheet's own posted call, so once
        // acted is true the page has handled the choice.
        QTimer::singleShot(0, this, [&acted] { acted = true; });
        QTRY_VERIFY(acted);
        m_nav->finishTransitions();
        QVERIFY(!m_nav->currentRoute()->isPopup());
        QCOMPARE(m_nav->currentPage(), static_cast<QWidget *>(screen));
        QCOMPARE(screen->currentStep(), static_cast<QWidget *>(quiz));
        QCOMPARE(screen->quizSession().selectedAnswers(), given);   // not a retake
        QCOMPARE(screen->quizSession().questions().first().id, asked.first().id);
    }

    // A correct answer that levels up shows the level and its rank; else the third, fifth, tenth or
    // fifteenth in a row shows the run; else the points alone.
    void aCorrectAnswerCelebratesALevelOrARun_data()
    {
        QTest::addColumn<qint64>("pointsBefore");
        QTest::addColumn<int>("rightInARow");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("icon");
        QTest::addColumn<QString>("sound");
        // The rank text comes from XpLevels, so the row does not hard-code it.
        const QString level2 = "Level 2! " + XpLevels::rankForLevel(2);
        // 95 + 5 reaches 100 and levels up. 85 + 3 × 5 levels up on the third answer, where the
        // level is shown instead of the run.
        QTest::newRow("a level-up") << qint64(95) << 1 << level2 << int(RewardIcon::medal) << "levelup.wav";
        QTest::newRow("three in a row") << qint64(0) << 3 << "🔥 3 in a row!" << int(RewardIcon::fire) << "reward.wav";
        QTest::newRow("a level-up on the third in a row") << qint64(85) << 3 << level2 << int(RewardIcon::medal) << "levelup.wav";
        QTest::newRow("two in a row") << qint64(0) << 2 << "+5 XP" << int(RewardIcon::checkCircle) << "reward.wav";
    }
    void aCorrectAnswerCelebratesALevelOrARun()
    {
        QFETCH(qint64, pointsBefore);
        QFETCH(int, rightInARow);
        QFETCH(QString, text);
        QFETCH(int, icon);
        QFETCH(QString, sound);
        LessonScreen *screen = openStarted(m_assets->lesson("ict_y1_li_a.json", {{"quizQuestions", questions(6)}}));
        quizOf(screen);
        if (pointsBefore > 0) XpService::add("ICT", pointsBefore);
        const QList<QuizQuestion> asked = screen->quizSession().questions();
        for (int p = 0; p < rightInARow; ++p) {
            // Cleared before each answer, so the last player made is the last answer's sound.
            FakeSoundPlayer::made().clear();
            screen->answer(p, asked[p].correctAnswer);
        }
        RewardBurst *burst = screen->rewardBurst();
        QCOMPARE(burst->currentText(), std::optional<QString>(text));
        QCOMPARE(int(burst->currentIcon()), icon);
        QTRY_VERIFY(burst->isVisibleNow());
        // The sound is played after the answer, and its player must still exist when checked.
        QTRY_VERIFY(!FakeSoundPlayer::made().isEmpty() && FakeSoundPlayer::made().last());
        QCOMPARE(FakeSoundPlayer::made().last()->file().fileName(), sound);
    }

    void backToTopicsClosesTheLesson()
    {
        LessonScreen *screen = openStarted(m_assets->lesson("ict_y1_li_a.json", {{"quizQuestions", questions(2)}}));
        quizOf(screen);
        QSignalSpy sheet(screen, &LessonScreen::resultSheetShown);
        const QList<QuizQuestion> asked = screen->quizSession().questions();
        screen->answer(0, asked[0].correctAnswer);
        screen->answer(1, asked[1].correctAnswer);
        QVERIFY(sheet.wait(2000));
        QWidget *result = m_nav->currentRoute()->widget();
        // 2 of 2 gives "Excellent!" and a perfect note, with no new-best note.
        QCOMPARE(label(result, "resultTitle")->text(), QString("Excellent!"));
        QVERIFY(result->findChild<QWidget *>("perfectNote"));
        QVERIFY(!result->findChild<QWidget *>("newBestNote"));
        QPointer<LessonScreen> guard(screen);
        QTest::mouseClick(result->findChild<QPushButton *>("backToTopics"), Qt::LeftButton);
        m_nav->finishTransitions();
        // Going back to topics destroys the lesson.
        QTRY_VERIFY(!guard);
        QCOMPARE(m_nav->currentPage()->objectName(), QString("home"));
    }

    void theResultWaitsForAStillOpenPage()
    {
        LessonScreen *screen = openStarted(m_assets->lesson("ict_y1_li_a.json", {{"quizQuestions", questions(1)}}));
        quizOf(screen);
        QPointer<LessonScreen> guard(screen);
        screen->answer(0, screen->quizSession().questions()[0].correctAnswer);
        // The page is popped before the result's delay has run out.
        m_nav->pop();
        m_nav->finishTransitions();
        QTRY_VERIFY(!guard);
        // Well past the result's delay, nothing has come up over the page left behind.
        QTest::qWait(LessonScreen::kResultDelayMs * 2);
        // Only home is left, and no popup has appeared.
        QCOMPARE(m_nav->routes().size(), 1);
        QVERIFY(!m_nav->currentRoute()->isPopup());
    }
};

// Creates the application and runs the slots. The .moc include supplies the Q_OBJECT code for the
// class defined in this .cpp.
QTEST_MAIN(TestLessonScreen)
#include "tst_lesson_screen.moc"
