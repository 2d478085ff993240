// Every way into the glossary and the whiteboard: the lesson player's bar and menu, the Learn step's
// shortcut, the year picker's book button and the teacher landing page.
#include "helpers/student_identity.h"
#include "screens/class_selection_screen.h"
#include "screens/glossary_screen.h"
#include "screens/lesson_screen.h"
#include "screens/teacher_landing_screen.h"
#include "screens/whiteboard_screen.h"
#include "services/glossary_service.h"
#include "store/store.h"
#include "support/narration_fixture.h"
#include "support/page_host.h"
#include "support/widget_finders.h"
#include "ui/app_bar.h"
#include "widgets/learn_step.h"

#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QTest>

namespace {

// Returns the first tool button in the page's AppBar whose accessibleName equals the given text,
// or nullptr when no button matches; the tooltip itself is not read.
QToolButton *barAction(QWidget *page, const QString &tooltip)
{
    for (auto *button : page->findChild<AppBar *>()->findChildren<QToolButton *>())
        if (button->accessibleName() == tooltip) return button;
    return nullptr;
}

} // namespace

class TestStudyAidEntries : public QObject {
    Q_OBJECT

    LessonScreen *openLesson(PageHost &host)
    {
        auto *screen = new LessonScreen(QStringLiteral("assets/content/comp_y1_s1_ss1_li_1.json"));
        // The spy exists before the push, so a load that finishes inside settle() is still
        // recorded.
        QSignalSpy loaded(screen, &LessonScreen::loadFinished);
        host.navigator()->push(screen);
        host.settle();
        // Waits up to 2000 ms only when neither the signal nor isLoaded() shows the load as done.
        if (loaded.isEmpty() && !screen->isLoaded()) loaded.wait(2000);
        screen->dismissGoalPreview();
        // Pending events run so the dismissed preview is gone before the caller looks for widgets
        // on the screen.
        QCoreApplication::processEvents();
        return screen;
    }

private slots:
    // Runs after every test, so glossary state left by one test cannot change the next.
    void cleanup() { GlossaryService::resetForTesting(); }

    void theLessonPlayerOpensTheGlossaryOfItsSubjectAndTheWhiteboard()
    {
        NarrationFixture narration;
        // The current student name is stored before the lesson screen is built.
        Store::put(QString::fromLatin1(StoreKeys::kCurrentStudentName), QStringLiteral("Ama"));
        PageHost host;
        LessonScreen *lesson = openLesson(host);
        QVERIFY(lesson->isLoaded());

        QToolButton *glossary = barAction(lesson, "Glossary");
        QVERIFY(glossary && glossary->isEnabled());
        QTest::mouseClick(glossary, Qt::LeftButton);
        host.settle();
        // host.current<GlossaryScreen>() is null unless the page now on top is a GlossaryScreen.
        auto *page = host.current<GlossaryScreen>();
        QVERIFY(page);
        QCOMPARE(page->subject(), QStringLiteral("Computing"));
        host.navigator()->pop();
        host.settle();

        QMenu *menu = lesson->moreOptions()->menu();
        // Emitting aboutToShow lets the menu do what it does when it opens, without showing it;
        // the action is looked up only after that.
        emit menu->aboutToShow();
        QAction *whiteboard = menu->findChild<QAction *>("whiteboardAction");
        // Only the end of the text is checked, so anything placed before the words is allowed.
        QVERIFY(whiteboard && whiteboard->text().endsWith("Open whiteboard"));
        whiteboard->trigger();
        host.settle();
        QVERIFY(host.current<WhiteboardScreen>());
        host.navigator()->pop();
        host.settle();

        // The Learn step offers the whiteboard only with teacher notes on.
        QVERIFY(!lesson->findChild<QPushButton *>("whiteboardShortcut"));
        lesson->setTeacherNotesShown(true);
        // Events are processed so the screen reacts to the changed setting before the current step
        // is inspected.
        QCoreApplication::processEvents();
        auto *learn = qobject_cast<LearnStep *>(lesson->currentStep());
        QVERIFY(learn && learn->hasSideColumn());
        // clickButton reports whether a button with that text was found and clicked.
        QVERIFY(clickButton(learn, "Open whiteboard"));
        host.settle();
        QVERIFY(host.current<WhiteboardScreen>());
    }

    void theYearPickerBookButtonOpensTheSubjectsGlossary()
    {
        NarrationFixture narration;
        PageHost host;
        auto *picker = new ClassSelectionScreen(QStringLiteral("General Science"), QStringLiteral("Ama"));
        host.navigator()->push(picker);
        host.settle();
        QToolButton *book = barAction(picker, "General Science glossary");
        QVERIFY(book);
        QCOMPARE(book->toolTip(), QStringLiteral("General Science glossary"));
        QTest::mouseClick(book, Qt::LeftButton);
        host.settle();
        auto *page = host.current<GlossaryScreen>();
        QVERIFY(page);
        QCOMPARE(page->appBar()->title(), QStringLiteral("General Science glossary"));
    }

    void theTeacherLandingPageOpensTheWhiteboard()
    {
        NarrationFixture narration;
        PageHost host;
        host.navigator()->push(new TeacherLandingScreen);
        host.settle();
        QVERIFY(clickButton(host.navigator()->currentPage(), "Whiteboard (for Zoom / Meet)"));
        host.settle();
        QVERIFY(host.current<WhiteboardScreen>());
    }
};

QTEST_MAIN(TestStudyAidEntries)
#include "tst_study_aid_entries.moc"
