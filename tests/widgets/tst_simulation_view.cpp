#include "helpers/student_identity.h"
#include "models/sub_strand_games.h"
#include "platform/web_view.h"
#include "screens/simulation_screen.h"
#include "screens/strand_selection_pages.h"
#include "services/game_progress_service.h"
#include "services/narration_service.h"
#include "services/xp_service.h"
#include "support/animation_clock.h"
#include "support/motion.h"
#include "support/narration_fixture.h"
#include "support/web_fixture.h"
#include "ui/app_bar.h"
#include "ui/navigator.h"
#include "ui/snack_bar.h"
#include "ui/system_ui.h"
#include "widgets/simulation_view.h"
#include "widgets/simulation_view_parts.h"

#include <QTest>

#include <memory>
#include <QVBoxLayout>
#include <QPushButton>
#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <QWindow>

using namespace Qt::StringLiterals;

class TestSimulationView : public QObject {
    Q_OBJECT
    std::unique_ptr<NarrationFixture> m_narration;
    std::unique_ptr<MotionSetting> m_motion;
    std::unique_ptr<Navigator> m_nav;

    // A lesson-like page holding the view, on the root navigator of a window of this size.
    SimulationView *openInLesson(QSize window, const QString &file = u"assets/simulations/packet_journey.html"_s)
    {
        m_nav->resize(window);
        auto *lesson = new QWidget;
        auto *column = new QVBoxLayout(lesson);
        auto *view = new SimulationView(file, u"A packet's journey"_s, u"1.1.3.LI.1"_s, u"ICT"_s, lesson);
        column->addWidget(view);
        column->addStretch();
        m_nav->push(lesson);
        m_nav->finishTransitions();
        return view;
    }

    // The page's own surface in the pane's web view, the deepest widget that takes the focus, clicked as the
    // student does.
    static QWidget *clickedActivity(SimulationPane *pane)
    {
        QWidget *surface = nullptr;
        for (QWidget *w : pane->webView()->findChildren<QWidget *>())
            if (w->focusPolicy() != Qt::NoFocus && w->isVisible()) surface = w;
        if (surface) QTest::mouseClick(surface, Qt::LeftButton, {}, surface->rect().center());
        return surface;
    }

private Q_SLOTS:
    void init()
    {
        m_narration = std::make_unique<NarrationFixture>();
        Store::put(QString::fromLatin1(StoreKeys::kCurrentStudentName), Value(u"Ama"_s));
        m_motion = std::make_unique<MotionSetting>(true);
        m_nav = std::make_unique<Navigator>();
        m_nav->setKey(&Navigator::rootKey());
        m_nav->push(new QWidget);
        m_nav->show();
    }
    void cleanup()
    {
        m_nav.reset();
        m_motion.reset();
        XpService::resetForTesting();
        SystemUi::resetForTesting();
        m_narration.reset();
    }

    void frameHeight_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<int>("height");
        QTest::newRow("1280x720") << QSize(1280, 720) << 590;
        QTest::newRow("1920x1080") << QSize(1920, 1080) << 950;
        QTest::newRow("portrait 800x1280") << QSize(800, 1280) << 780;
        QTest::newRow("portrait 600x700") << QSize(600, 700) << 518;
        QTest::newRow("short landscape") << QSize(1000, 400) << 320;
        QTest::newRow("tall portrait floor") << QSize(600, 610) << 460;
    }
    void frameHeight()
    {
        QFETCH(QSize, window);
        QFETCH(int, height);
        QCOMPARE(SimulationView::frameHeight(window), height);
    }

    // The shortest side of the window picks the form, and a resize across it rebuilds the other one.
    void formFollowsTheWindow()
    {
        SimulationView *view = openInLesson(QSize(900, 599));
        QVERIFY(view->isLauncher());
        QVERIFY(!view->frame());
        m_nav->resize(900, 600);
        QTRY_VERIFY(!view->isLauncher());
        QVERIFY(view->frame());
        QCOMPARE(view->frame()->parentWidget()->height(), SimulationView::frameHeight(QSize(900, 600)));
        m_nav->resize(599, 900);
        QTRY_VERIFY(view->isLauncher());
    }

    // Each tap on the launcher opens a fresh activity page.
    void launcherOpensFreshPages()
    {
        SimulationView *view = openInLesson(QSize(500, 800));
        auto *open = view->findChild<QPushButton *>(u"openActivityButton"_s);
        QVERIFY(open);
        QTest::mouseClick(open, Qt::LeftButton);
        m_nav->finishTransitions();
        auto *first = qobject_cast<SimulationScreen *>(m_nav->currentPage());
        QVERIFY(first);
        QCOMPARE(first->title(), u"A packet's journey"_s);
        m_nav->pop();
        m_nav->finishTransitions();
        QTest::mouseClick(open, Qt::LeftButton);
        m_nav->finishTransitions();
        auto *second = qobject_cast<SimulationScreen *>(m_nav->currentPage());
        QVERIFY(second && second != first);
    }

    // Full screen moves the running page, not a copy: what the student did stays; Esc brings it back.
    void fullScreenKeepsThePage()
    {
        SimulationView *view = openInLesson(QSize(1280, 720));
        QWidget *lesson = m_nav->currentPage();
        SimulationPane *frame = view->frame();
        QVERIFY(waitForLoads(frame->webView(), 1));
        QTRY_VERIFY_WITH_TIMEOUT(frame->injections() >= 1, 60000);
        pageValue(frame->webView(), u"document.getElementById('next').click(); document.getElementById('next').click(); true"_s);
        QCOMPARE(pageValue(frame->webView(), u"document.querySelector('.hop.here').textContent"_s).toString(),
                 u"Internet service provider"_s);

        QTest::mouseClick(view->fullScreenButton(), Qt::LeftButton);
        m_nav->finishTransitions();
        QVERIFY(view->isExpanded());
        QVERIFY(m_nav->currentPage() != lesson);
        QVERIFY(m_nav->currentPage()->isAncestorOf(frame));
        QCOMPARE(SystemUi::mode(), SystemUi::Mode::ImmersiveSticky);
        QVERIFY(view->fullScreenButton()->isHidden());
        auto *placeholder = view->findChild<QLabel *>(u"placeholderText"_s);
        QCOMPARE(placeholder->text(), u"Viewing \"A packet's journey\" full screen"_s);
        QVERIFY(placeholder->isVisibleTo(view));

        QTest::keyClick(m_nav.get(), Qt::Key_Escape);
        m_nav->finishTransitions();
        QVERIFY(!view->isExpanded());
        QTRY_COMPARE(m_nav->currentPage(), lesson);
        QCOMPARE(view->frame(), frame);
        QVERIFY(view->isAncestorOf(frame));
        QVERIFY(!view->fullScreenButton()->isHidden());
        QTRY_COMPARE(SystemUi::mode(), SystemUi::Mode::EdgeToEdge);
        QCOMPARE(frame->webView()->loadsStopped(), 1);
        QCOMPARE(pageValue(frame->webView(), u"document.querySelector('.hop.here').textContent"_s).toString(),
                 u"Internet service provider"_s);
    }

    void reopenedWhileClosingStillLeaves_data()
    {
        QTest::addColumn<QString>("leave");
        QTest::newRow("back button") << u"back"_s;
        QTest::newRow("Escape") << u"escape"_s;
        QTest::newRow("Alt+Left") << u"alt-left"_s;
        QTest::newRow("Exit full screen") << u"exit"_s;
    }
    // Full screen opened again while the last full-screen page still slides away: the frame stays on the new
    // page when the old one goes, and each way back brings the student to the lesson with the frame.
    void reopenedWhileClosingStillLeaves()
    {
        QFETCH(QString, leave);
        m_motion->set(false);
        SimulationView *view = openInLesson(QSize(1280, 720));
        QWidget *lesson = m_nav->currentPage();
        SimulationPane *frame = view->frame();
        QTest::mouseClick(view->fullScreenButton(), Qt::LeftButton);
        m_nav->finishTransitions();
        QPointer<QWidget> first = m_nav->currentPage();
        QVERIFY(first != lesson);

        QTest::keyClick(m_nav.get(), Qt::Key_Escape);
        QVERIFY(m_nav->isTransitioning());
        QVERIFY(!view->fullScreenButton()->isHidden());
        QTest::mouseClick(view->fullScreenButton(), Qt::LeftButton);
        QWidget *second = m_nav->currentPage();
        QVERIFY(second != lesson && second != first);
        // The first page finishes going while the second slides in.
        QTRY_VERIFY(!first);
        m_nav->finishTransitions();
        QVERIFY(view->isExpanded());
        QVERIFY(second->isAncestorOf(frame));
        QVERIFY(frame->isVisibleTo(second));

        if (leave == u"back") {
            auto *back = second->findChild<QToolButton *>(u"appBarBack"_s);
            QVERIFY(back && back->isVisibleTo(second));
            QTest::mouseClick(back, Qt::LeftButton);
        } else if (leave == u"escape") {
            QTest::keyClick(m_nav.get(), Qt::Key_Escape);
        } else if (leave == u"alt-left") {
            QTest::keyClick(m_nav.get(), Qt::Key_Left, Qt::AltModifier);
        } else {
            auto *exit = second->findChild<QToolButton *>(u"exitFullScreen"_s);
            QVERIFY(exit);
            QTest::mouseClick(exit, Qt::LeftButton);
        }
        m_nav->finishTransitions();
        QTRY_COMPARE(m_nav->currentPage(), lesson);
        QVERIFY(!view->isExpanded());
        QVERIFY(view->isAncestorOf(frame));
        QVERIFY(frame->isVisibleTo(view));
        QTRY_COMPARE(SystemUi::mode(), SystemUi::Mode::EdgeToEdge);
    }

    // Alt+Left and Escape leave the full screen from wherever the focus is on it: its bar's buttons would
    // otherwise take the arrow for moving the focus, and the running page either key for itself once the student
    // has clicked inside it.
    void backKeysLeaveTheFullScreenFromItsFocus_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("the exit button, Alt+Left") << u"exitFullScreen"_s << int(Qt::Key_Left) << int(Qt::AltModifier);
        QTest::newRow("the activity, Alt+Left") << u"activity"_s << int(Qt::Key_Left) << int(Qt::AltModifier);
        QTest::newRow("the exit button, Escape") << u"exitFullScreen"_s << int(Qt::Key_Escape) << int(Qt::NoModifier);
        QTest::newRow("the activity, Escape") << u"activity"_s << int(Qt::Key_Escape) << int(Qt::NoModifier);
    }
    void backKeysLeaveTheFullScreenFromItsFocus()
    {
        QFETCH(QString, focus);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        SimulationView *view = openInLesson(QSize(1280, 720));
        QWidget *lesson = m_nav->currentPage();
        SimulationPane *frame = view->frame();
        QVERIFY(waitForLoads(frame->webView(), 1));
        m_nav->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_nav.get()));
        QTest::mouseClick(view->fullScreenButton(), Qt::LeftButton);
        m_nav->finishTransitions();
        QWidget *page = m_nav->currentPage();
        QVERIFY(page != lesson);
        QWidget *target = focus == u"activity"_s ? clickedActivity(frame) : page->findChild<QWidget *>(focus);
        QVERIFY(target);
        target->setFocus();
        QTRY_VERIFY(target->hasFocus());
        QTest::keyClick(m_nav->windowHandle(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        m_nav->finishTransitions();
        QTRY_COMPARE(m_nav->currentPage(), lesson);
        QVERIFY(!view->isExpanded());
        QVERIFY(view->isAncestorOf(frame));
    }

    // Escape closes an activity's own page from inside the activity too.
    void escapeClosesTheActivityPageFromInsideIt()
    {
        m_nav->resize(1280, 720);
        QWidget *below = m_nav->currentPage();
        auto *screen = new SimulationScreen(u"assets/simulations/cpu_cycle.html"_s, u"Step through the CPU"_s);
        m_nav->push(screen);
        m_nav->finishTransitions();
        QVERIFY(waitForLoads(screen->pane()->webView(), 1));
        m_nav->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_nav.get()));
        QWidget *surface = clickedActivity(screen->pane());
        QVERIFY(surface);
        QTRY_VERIFY(surface->hasFocus());
        QTest::keyClick(m_nav->windowHandle(), Qt::Key_Escape);
        m_nav->finishTransitions();
        QTRY_COMPARE(m_nav->currentPage(), below);
    }

    void aPressDuringTheSlideIsActedOn_data()
    {
        QTest::addColumn<QString>("press");
        QTest::newRow("the bar's back arrow") << u"appBarBack"_s;
        QTest::newRow("Exit full screen") << u"exitFullScreen"_s;
        QTest::newRow("Escape") << u"escape"_s;
    }
    // A back press 100 ms after "Full screen", while the full-screen page still slides in, is acted on once the
    // slide allows: the student ends on the lesson, the frame back in it. A press on a button goes where the
    // student aimed: where the button stands once the page is in. "Full screen" pressed again while the page
    // slides away opens it again.
    void aPressDuringTheSlideIsActedOn()
    {
        QFETCH(QString, press);
        m_motion->set(false);
        SimulationView *view = openInLesson(QSize(1280, 720));
        QWidget *lesson = m_nav->currentPage();
        SimulationPane *frame = view->frame();
        const auto fullScreenButtonAt = [&] {
            return view->fullScreenButton()->mapTo(m_nav.get(), view->fullScreenButton()->rect().center());
        };
        // Once the lesson is laid out in the window.
        QTRY_COMPARE(m_nav->childAt(fullScreenButtonAt()), view->fullScreenButton());
        const QPoint fullScreenAt = fullScreenButtonAt();
        // Through the window, as the pointer does: to whatever lies at that point.
        QWindow *window = m_nav->windowHandle();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // The slides move only as the test moves their time.
        AnimationClock clock;
        QTest::mouseClick(window, Qt::LeftButton, {}, fullScreenAt);
        QWidget *page = m_nav->currentPage();
        QVERIFY(page != lesson);
        clock.pass(100);
        QVERIFY(m_nav->isTransitioning());
        if (press == u"escape"_s) {
            QTest::keyClick(m_nav.get(), Qt::Key_Escape);
        } else {
            auto *button = page->findChild<QToolButton *>(press);
            QVERIFY(button);
            // Where it stands on the page in place.
            QTest::mouseClick(window, Qt::LeftButton, {}, button->mapTo(page, button->rect().center()));
        }
        QTRY_COMPARE(m_nav->currentPage(), lesson);
        QVERIFY(!view->isExpanded());
        QVERIFY(view->isAncestorOf(frame));

        QVERIFY(m_nav->isTransitioning());
        QTest::mouseClick(window, Qt::LeftButton, {}, fullScreenAt);
        QTRY_VERIFY(view->isExpanded());
        m_nav->finishTransitions();
        QVERIFY(m_nav->currentPage() != lesson);
        QVERIFY(m_nav->currentPage()->isAncestorOf(frame));
    }

    void sampleGamesReachTheRecord_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("play");
        // "Play: Flip & Match" opens titled so and is recorded as "Flip & Match"; a mission keeps its title.
        QTest::newRow("memory match") << subStrandTitleKey(u"ICT"_s, u"Year 1"_s, u"Sub-Strand 1: Organising, Managing and Presenting Information"_s)
            << u"for (var i = 0; i < pairs.length; i++) { var c = document.querySelectorAll('[data-pair=\"' + i + '\"]'); flip(c[0]); flip(c[1]); }"_s;
        QTest::newRow("sort") << u"comp_y2_s1_ss2_assessment"_s
            << u"(function step() { if (document.getElementById('endScreen').classList.contains('active')) return;"
               u" if (!busy) answer(terms[at][1]); setTimeout(step, 60); })()"_s;
        QTest::newRow("mission") << subStrandTitleKey(u"ICT"_s, u"Year 3"_s, u"Sub-Strand 1: Presentation & DTP Tools"_s)
            << u"while (at < missions.length) choose(missions[at][2])"_s;
    }
    // The sample pack's games, opened as the topic path opens them and played, land in the student's game
    // progress: the page shows the title as listed, the record keeps the short one.
    void sampleGamesReachTheRecord()
    {
        QFETCH(QString, key);
        QFETCH(QString, play);
        const SubStrandGame *game = subStrandGameFor(key);
        QVERIFY(game);
        m_nav->resize(1280, 720);
        auto *screen = qobject_cast<SimulationScreen *>(TopicPathPages::game()(*game, u"Ama"_s, u"ICT"_s));
        QVERIFY(screen);
        QCOMPARE(screen->title(), game->title);
        QCOMPARE(screen->appBar()->title(), game->title);
        m_nav->push(screen);
        m_nav->finishTransitions();
        QTRY_VERIFY_WITH_TIMEOUT(screen->pane()->injections() >= 1, 90000);
        pageValue(screen->pane()->webView(), play + u"; true"_s);
        QTRY_COMPARE_WITH_TIMEOUT(GameProgressService::read(u"Ama"_s).plays, qint64(1), 30000);
        const Value recorded = Store::get(GameProgressService::progressKey(u"Ama"_s))[u"games"_s][game->id][u"title"_s];
        QCOMPARE(recorded.toText(), game->config().title);
        QVERIFY(GameProgressService::read(u"Ama"_s).pointsBalance > 0);
        QTRY_VERIFY(m_nav->snackBars()->currentText().contains(u"net game points saved."_s));
        QVERIFY(XpService::notifierFor(u"ICT"_s)->value() > 0);
    }

    // Closing the activity page from its app bar takes it off the stack.
    void closeActivityPops()
    {
        auto *screen = new SimulationScreen(u"assets/simulations/code_playground.html"_s, u"Code Playground"_s);
        m_nav->push(screen);
        m_nav->finishTransitions();
        auto *close = screen->findChild<QToolButton *>(u"closeActivity"_s);
        QVERIFY(close);
        QTest::mouseClick(close, Qt::LeftButton);
        m_nav->finishTransitions();
        QVERIFY(!qobject_cast<SimulationScreen *>(m_nav->currentPage()));
    }
};

QTEST_MAIN(TestSimulationView)
#include "tst_simulation_view.moc"
