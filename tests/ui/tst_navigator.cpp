/*
 * Tests a Navigator that keeps a stack of routes, pages and popups (dialogs and bottom sheets),
 * and hands each push a QCoro task that completes with the result the route closes with. Each test
 * starts from a fresh, shown navigator holding only "home", with a RecordingObserver attached
 * before that first push, so its events begin with "push:home<-[page]" and tests skip it with
 * mid(1) or mid(3). With the MotionSetting as init creates it, changes complete at once; tests
 * that need a slide call motion->set(false) and drive time with AnimationClock, or finish slides
 * with finishTransitions. FakeClock fixes the time between pointer events in the drag and snack
 * bar cases.
 */
#include "support/animation_clock.h"
#include "support/fake_clock.h"
#include "support/motion.h"
#include "ui/dialog_content.h"
#include "ui/navigator.h"
#include "ui/popup_overlay.h"
#include "ui/snack_bar.h"

#include <QCoroTask>
#include <QPushButton>
#include <QWindow>
#include <QSignalSpy>
#include <QTest>

namespace {

// Returns a parentless widget; once pushed, the navigator deletes it when its route goes, which
// the QPointer checks below rely on. The name is what stack() and the observer print.
QWidget *page(const QString &name)
{
    auto *w = new QWidget;
    w->setObjectName(name);
    return w;
}

QString nameOf(const Route *route)
{
    // Gives "-" for a missing route or widget, which is what the first route's previous shows as,
    // e.g. "push:home<-[page]".
    return route && route->widget() ? route->widget()->objectName() : QStringLiteral("-");
}

// Records every change as "event:route<previous[kind]".
class RecordingObserver : public NavigatorObserver {
public:
    // A member of the test object, so it outlives each navigator; init clears it before the new
    // navigator's first push.
    QStringList events;
    void didPush(const Route *r, const Route *p) override { record("push", r, p); }
    void didPop(const Route *r, const Route *p) override { record("pop", r, p); }
    void didReplace(const Route *r, const Route *p) override { record("replace", r, p); }
    void didRemove(const Route *r, const Route *p) override { record("remove", r, p); }

private:
    void record(const char *what, const Route *r, const Route *p)
    {
        // The kind tag comes from the changed route, not the previous one: showing a dialog over
        // home records "push:dialog<home[popup]".
        events << QStringLiteral("%1:%2<%3[%4]").arg(QLatin1String(what), nameOf(r), nameOf(p),
                                                    r->isPage() ? QStringLiteral("page") : QStringLiteral("popup"));
    }
};

// Lists names bottom first, so after pushing "second" over "home" it reads {"home", "second"}.
QStringList stack(const Navigator &nav)
{
    QStringList names;
    for (const Route *r : nav.routes()) names << nameOf(r);
    return names;
}

// Resumes after `task` completes and notes whether `watched` was already deleted by then.
QCoro::Task<bool> resumedAfterDeletion(QCoro::Task<QVariant> task, QPointer<QWidget> watched)
{
    // Suspends until the awaited route completes; the QPointer is read only on resuming, so the
    // result says whether deletion came first.
    co_await task;
    co_return watched.isNull();
}

// Walks up from the current route's widget to the first PopupOverlay ancestor; a plain page has
// none and gets nullptr.
PopupOverlay *topOverlay(const Navigator &nav)
{
    const Route *route = nav.currentRoute();
    if (!route || !route->widget()) return nullptr;
    for (QWidget *w = route->widget(); w; w = w->parentWidget()) {
        if (auto *overlay = qobject_cast<PopupOverlay *>(w)) return overlay;
    }
    return nullptr;
}

} // namespace

class TestNavigator : public QObject {
    Q_OBJECT

private:
    // Held by pointer so cleanup can destroy each test's navigator, and with it every route
    // widget, before the next init.
    std::unique_ptr<Navigator> nav;
    RecordingObserver observer;
    // Reset after the navigator in cleanup, so the navigator is gone before the setting it was
    // built under.
    std::unique_ptr<MotionSetting> motion;

private slots:
    void init()
    {
        motion = std::make_unique<MotionSetting>(true);
        nav = std::make_unique<Navigator>();
        nav->resize(800, 600);
        observer.events.clear();
        nav->addObserver(&observer);
        nav->push(page("home"));
        nav->show();
        // Key and mouse clicks in the tests reach widgets only once the window is exposed.
        QVERIFY(QTest::qWaitForWindowExposed(nav.get()));
    }

    void cleanup()
    {
        nav.reset();
        motion.reset();
    }

    void pushCompletesWithThePoppedResult()
    {
        QPointer<QWidget> details = page("details");
        auto result = nav->push(details);
        QVERIFY(nav->isCurrent(details));
        QVERIFY(!details->isHidden());
        QVERIFY(nav->canPop());

        QVERIFY(nav->pop(42));
        // The push's task completes with the value given to pop, here 42.
        QCOMPARE(QCoro::waitFor(result), QVariant(42));
        QVERIFY(nav->isCurrent(nav->currentPage()));
        QCOMPARE(stack(*nav), QStringList({"home"}));
        // The popped widget is deleted later rather than at once, so QTRY polls for it.
        QTRY_VERIFY(details.isNull());
        QCOMPARE(observer.events, QStringList({"push:home<-[page]", "push:details<home[page]", "pop:details<home[page]"}));
    }

    void theFirstRouteIsNeverPopped()
    {
        // Home is the only route; both pop and maybePop refuse and report false.
        QVERIFY(!nav->pop());
        QVERIFY(!nav->maybePop());
        QCOMPARE(stack(*nav), QStringList({"home"}));
    }

    void pageBelowIsHiddenAndShownAgain()
    {
        QWidget *home = nav->currentPage();
        nav->push(page("details"));
        QVERIFY(home->isHidden());
        nav->pop();
        QVERIFY(!home->isHidden());
    }

    void replacementCompletesTheOldRouteWithTheGivenResult()
    {
        QPointer<QWidget> first = page("first");
        auto firstResult = nav->push(first);
        nav->pushReplacement(page("second"), QStringLiteral("replaced"));
        QCOMPARE(stack(*nav), QStringList({"home", "second"}));
        // The replaced route's task completes with the value passed to pushReplacement, and the
        // replace event names it as the previous route.
        QCOMPARE(QCoro::waitFor(firstResult), QVariant(QStringLiteral("replaced")));
        QTRY_VERIFY(first.isNull());
        QCOMPARE(observer.events.last(), QStringLiteral("replace:second<first[page]"));
    }

    void removeUntilKeepsTheFirstAcceptedRoute()
    {
        nav->push(page("a"));
        nav->push(page("b"));
        nav->pushAndRemoveUntil(page("c"), [](const Route &r) { return r.widget()->objectName() == "home"; });
        QCOMPARE(stack(*nav), QStringList({"home", "c"}));
        // mid(3) skips the pushes of home, a and b; removals run from the top down, b then a, each
        // naming home, the kept route, as previous.
        QCOMPARE(observer.events.mid(3),
                 QStringList({"push:c<b[page]", "remove:b<home[page]", "remove:a<home[page]"}));
    }

    void removeUntilNothingLeavesOnlyTheNewPage()
    {
        // A page awaiting a route that is removed with it resumes only once it is gone itself.
        QPointer<QWidget> lesson = page("lesson");
        nav->push(lesson);
        QPointer<QWidget> sheet = page("sheet");
        auto sheetResult = nav->showBottomSheet(sheet);
        // The lesson awaits the sheet over it, so removing both checks the order of resuming and
        // deleting.
        auto lessonSawItselfGone = resumedAfterDeletion(std::move(sheetResult), lesson);

        // A null predicate keeps nothing: every old route goes, top first, each removal with "-"
        // as previous, while the push names the sheet, then on top.
        nav->pushAndRemoveUntil(page("gate"), nullptr);
        QCOMPARE(stack(*nav), QStringList({"gate"}));
        QVERIFY(!nav->canPop());
        QVERIFY(QCoro::waitFor(lessonSawItselfGone));
        QVERIFY(sheet.isNull());
        QCOMPARE(observer.events.mid(3), QStringList({"push:gate<sheet[page]", "remove:sheet<-[popup]",
                                                      "remove:lesson<-[page]", "remove:home<-[page]"}));
    }

    void popupsAreToldApartFromPages()
    {
        QWidget *home = nav->currentPage();
        auto dialog = nav->showDialog(page("dialog"));
        // Under a popup, currentPage still gives home though home is no longer current.
        QCOMPARE(nav->currentRoute()->kind(), Route::Kind::Dialog);
        QCOMPARE(nav->currentPage(), home);
        QVERIFY(!nav->isCurrent(home));
        QVERIFY(!home->isHidden());   // the page stays visible under its popup
        nav->pop(true);
        QCOMPARE(QCoro::waitFor(dialog), QVariant(true));
        nav->showBottomSheet(page("sheet"));
        QCOMPARE(nav->currentRoute()->kind(), Route::Kind::BottomSheet);
        nav->pop();
        QCOMPARE(observer.events.mid(1), QStringList({"push:dialog<home[popup]", "pop:dialog<home[popup]",
                                                      "push:sheet<home[popup]", "pop:sheet<home[popup]"}));
    }

    void backRequestsAskThePage_data()
    {
        QTest::addColumn<bool>("guardAllows");
        QTest::addColumn<bool>("popped");
        QTest::newRow("guard refuses") << false << false;
        QTest::newRow("guard allows") << true << true;
    }
    // The guard is asked once per Escape; refusing keeps {"home", "exam"}, allowing pops back to
    // {"home"}.
    void backRequestsAskThePage()
    {
        QFETCH(bool, guardAllows);
        QFETCH(bool, popped);
        QWidget *exam = page("exam");
        int asked = 0;
        new PopGuard(exam, [&] { ++asked; return guardAllows; });
        nav->push(exam);
        QTest::keyClick(nav->currentPage(), Qt::Key_Escape);
        QCOMPARE(asked, 1);
        QCOMPARE(stack(*nav).size(), popped ? 1 : 2);
    }

    // Back goes to what lies on top: a dialog, then the page's shown in-page layers from the one drawn last,
    // then the page itself. A hidden layer is passed over.
    void backRequestsCloseTheTopmostLayerFirst()
    {
        QWidget *lesson = page("lesson");
        QStringList closed;
        auto layer = [&](const QString &name, QWidget *parent) {
            auto *w = new QWidget(parent);
            w->setObjectName(name);
            new BackDismissible(w, [w, &closed] {
                closed << w->objectName();
                w->hide();
            });
            return w;
        };
        QWidget *preview = layer("preview", lesson);
        layer("hidden", lesson)->hide();
        QWidget *inner = layer("inner", preview);
        nav->push(lesson);
        // Slides must be over before the dialog and key clicks, so each step acts on a settled
        // stack.
        nav->finishTransitions();
        auto *content = new DialogContent(QStringLiteral("Hint"), QStringLiteral("Tap a word."));
        nav->showDialog(content);
        nav->finishTransitions();

        // The dialog is on top, so the first Escape pops it and closes no layer.
        QTest::keyClick(content, Qt::Key_Escape);
        QCOMPARE(stack(*nav), (QStringList{"home", "lesson"}));
        QVERIFY(closed.isEmpty());
        QTest::keyClick(inner, Qt::Key_Escape);
        QCOMPARE(closed, QStringList{"inner"});
        // Inner is hidden now and "hidden" never showed, so this Escape closes preview, the shown
        // layer left; the stack is untouched.
        QTest::keyClick(lesson, Qt::Key_Escape);
        QCOMPARE(closed, (QStringList{"inner", "preview"}));
        QCOMPARE(stack(*nav), (QStringList{"home", "lesson"}));
        // No shown layer remains, so Escape pops the lesson page itself and closes nothing more.
        QTest::keyClick(lesson, Qt::Key_Escape);
        QCOMPARE(stack(*nav), QStringList{"home"});
        QCOMPARE(closed, (QStringList{"inner", "preview"}));
    }

    void dialogBarrier_data()
    {
        QTest::addColumn<bool>("dismissible");
        QTest::newRow("tap outside closes") << true;
        QTest::newRow("tap outside is ignored") << false;
    }
    void dialogBarrier()
    {
        QFETCH(bool, dismissible);
        QWidget *content = page("dialog");
        content->setMinimumSize(200, 120);
        auto result = nav->showDialog(content, {.barrierDismissible = dismissible});
        PopupOverlay *overlay = topOverlay(*nav);
        QVERIFY(overlay);
        // The panel is centred, so its geometry contains the overlay's centre and (5, 5) lies
        // outside it on the barrier.
        QVERIFY(overlay->panel()->geometry().contains(overlay->rect().center()));
        QTest::mouseClick(overlay, Qt::LeftButton, {}, overlay->panel()->geometry().center());
        QCOMPARE(stack(*nav).size(), 2);   // a tap on the dialog itself never closes it
        QTest::mouseClick(overlay, Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(stack(*nav).size(), dismissible ? 1 : 2);
        if (dismissible) {
            // A dialog closed by tapping the barrier completes with an invalid QVariant, not a
            // value.
            QVERIFY(!QCoro::waitFor(result).isValid());
            return;
        }
        // Escape is a back request, which a non-dismissible dialog refuses as well.
        QTest::keyClick(overlay, Qt::Key_Escape);
        QCOMPARE(stack(*nav).size(), 2);
    }

    void dialogButtonsCloseWithTheirResult()
    {
        auto *content = new DialogContent(QStringLiteral("Signed out"), QStringLiteral("Sign in again."));
        // The third argument is the result the action closes the dialog with; OK's true is what
        // the task delivers.
        content->addAction(QStringLiteral("Cancel"), DialogContent::ButtonKind::Text, false);
        QPushButton *ok = content->addAction(QStringLiteral("OK"), DialogContent::ButtonKind::Filled, true);
        auto result = nav->showDialog(content);
        QVERIFY(!ok->isHidden());
        QTest::mouseClick(ok, Qt::LeftButton);
        QCOMPARE(QCoro::waitFor(result), QVariant(true));
        QCOMPARE(stack(*nav), QStringList({"home"}));
    }

    void sheetDrag_data()
    {
        QTest::addColumn<int>("distance");
        QTest::addColumn<int>("msBeforeRelease");
        QTest::addColumn<bool>("enableDrag");
        QTest::addColumn<bool>("closed");
        // 200 passes half of the 300 px panel; 40 px does not, and closes only when released 20 ms
        // after the last move rather than 300 ms.
        QTest::newRow("past half its height") << 200 << 300 << true << true;
        QTest::newRow("a short slow pull settles back") << 40 << 300 << true << false;
        QTest::newRow("a short quick flick closes") << 40 << 20 << true << true;
        QTest::newRow("dragging switched off") << 200 << 300 << false << false;
    }
    void sheetDrag()
    {
        QFETCH(int, distance);
        QFETCH(int, msBeforeRelease);
        QFETCH(bool, enableDrag);
        QFETCH(bool, closed);
        // With the fake clock, the gap between press, moves and release is exactly 10, 10 and
        // msBeforeRelease, so the release speed is the same on every run.
        FakeClock clock;
        auto *content = page("sheet");
        content->setFixedHeight(300);
        nav->showBottomSheet(content, {.enableDrag = enableDrag, .showDragHandle = true});
        auto *overlay = static_cast<SheetOverlay *>(topOverlay(*nav));
        QWidget *panel = overlay->panel();
        // The sheet sits on the overlay's bottom edge; the panel is at least its 300 px content,
        // the drag handle possibly adding more.
        QCOMPARE(panel->geometry().bottom(), overlay->rect().bottom());
        QVERIFY(panel->height() >= 300);

        // The panel moves under the pointer, so every position is taken from one fixed point on screen.
        const QPoint start = panel->mapToGlobal(QPoint(20, 20));
        auto at = [&](int dy) { return panel->mapFromGlobal(start + QPoint(0, dy)); };
        QTest::mousePress(panel, Qt::LeftButton, {}, at(0));
        clock.advance(10);
        QTest::mouseMove(panel, at(distance / 2));
        clock.advance(10);
        QTest::mouseMove(panel, at(distance));
        if (enableDrag) QCOMPARE(overlay->dragOffset(), distance);
        clock.advance(msBeforeRelease);
        QTest::mouseRelease(panel, Qt::LeftButton, {}, at(distance));
        QCOMPARE(stack(*nav).size(), closed ? 1 : 2);
        // A drag that does not close the sheet brings its offset back to zero.
        if (!closed) QCOMPARE(overlay->dragOffset(), 0);
    }

    void nonDismissibleSheetClosesOnlyItself()
    {
        auto *content = new DialogContent(QString(), QStringLiteral("Lesson complete"));
        QPushButton *done = content->addAction(QStringLiteral("Done"), DialogContent::ButtonKind::Filled, 1);
        auto result = nav->showBottomSheet(content, {.isDismissible = false, .enableDrag = false});
        PopupOverlay *overlay = topOverlay(*nav);
        QTest::mouseClick(overlay, Qt::LeftButton, {}, QPoint(5, 5));
        // maybePop reports true, yet the non-dismissible sheet stays, as the barrier tap left it;
        // only its own Done action closes it, with 1.
        QVERIFY(nav->maybePop());
        QCOMPARE(stack(*nav).size(), 2);
        QTest::mouseClick(done, Qt::LeftButton);
        QCOMPARE(QCoro::waitFor(result), QVariant(1));
    }

    void sheetHeightIsBoundedUnlessScrollControlled_data()
    {
        QTest::addColumn<bool>("scrollControlled");
        QTest::addColumn<int>("expectedHeight");
        // The window is 600 px high from init, so the cap is 600 * 9 / 16 = 337 in integer
        // arithmetic, below the 500 px content.
        QTest::newRow("at most 9/16 of the window") << false << 600 * 9 / 16;
        QTest::newRow("scroll-controlled takes what it needs") << true << 500;
    }
    void sheetHeightIsBoundedUnlessScrollControlled()
    {
        QFETCH(bool, scrollControlled);
        QFETCH(int, expectedHeight);
        auto *content = page("tall");
        content->setFixedHeight(500);
        nav->showBottomSheet(content, {.isScrollControlled = scrollControlled});
        QCOMPARE(topOverlay(*nav)->panel()->height(), expectedHeight);
    }

    void snackBarsWaitTheirTurn()
    {
        SnackBarHost *bars = nav->snackBars();
        QSignalSpy hidden(bars, &SnackBarHost::hidden);
        // The first bar lasts 20 ms; the second waits in the queue until the hidden signal, then
        // shows with its own 4000 ms.
        bars->show(QStringLiteral("Saved."), 20);
        bars->show(QStringLiteral("Address filled in."), 4000);
        QVERIFY(bars->isVisible());
        QCOMPARE(bars->currentText(), QStringLiteral("Saved."));
        QCOMPARE(bars->waiting(), 1);
        // Floating: held off the edges of the window.
        QCOMPARE(bars->geometry().left(), SnackBarHost::kMarginSide);
        // QRect::bottom() is top + height - 1, hence the -1 when measuring the gap to the window's
        // bottom edge.
        QCOMPARE(nav->height() - bars->geometry().bottom() - 1, SnackBarHost::kMarginBottom);

        QVERIFY(hidden.wait(2000));
        QCOMPARE(bars->currentText(), QStringLiteral("Address filled in."));
        QCOMPARE(bars->currentDurationMs(), 4000);
        bars->hideCurrent();
        QVERIFY(!bars->isShowing());
        QVERIFY(!bars->isVisible());
    }

    void snackBarsStayAbovePagesAndUnderPopups()
    {
        nav->snackBars()->show(QStringLiteral("Wrong PIN"));
        nav->push(page("next"));
        auto siblings = nav->children();
        // Siblings paint in the order of children(), so a higher index stands above.
        auto z = [&](QObject *o) { return siblings.indexOf(o); };
        QVERIFY(z(nav->snackBars()) > z(nav->currentPage()));
        nav->showDialog(page("dialog"));
        siblings = nav->children();
        QVERIFY(z(nav->snackBars()) < z(topOverlay(*nav)));
        // A widget inside a popup finds the navigator's one snack bar host.
        QCOMPARE(SnackBarHost::of(nav->currentRoute()->widget()), nav->snackBars());
    }

    void pagesSlideInFromTheRight()
    {
        motion->set(false);
        QWidget *home = nav->currentPage();
        QWidget *next = page("next");
        nav->push(next);
        QVERIFY(nav->isTransitioning());
        // Starts at the right edge; once the slide ends, both pages are at the origin with the old
        // one hidden.
        QVERIFY(next->x() >= nav->width() - 1);   // starts off to the right
        QVERIFY(!home->isHidden());               // the old page shows while the new one slides over it
        QTRY_VERIFY_WITH_TIMEOUT(!nav->isTransitioning(), 3000);
        QCOMPARE(next->pos(), QPoint(0, 0));
        QVERIFY(home->isHidden());
        QCOMPARE(home->pos(), QPoint(0, 0));

        // A change during a slide first finishes it.
        nav->pop();
        QVERIFY(nav->isTransitioning());
        nav->push(page("other"));
        QCOMPARE(stack(*nav), QStringList({"home", "other"}));
        nav->finishTransitions();
        QVERIFY(home->isHidden());
    }

    // A press while a page slides in is never lost: one on a button of the arriving page, where it shows now,
    // presses it there; one where nothing of it has arrived yet goes to what lies at that point once the slide
    // is over, the button the user aimed at included, press and release alike.
    void aPressDuringASlideIsActedOn()
    {
        motion->set(false);
        AnimationClock clock;
        QWidget *next = page("next");
        auto *button = new QPushButton(QStringLiteral("Go"), next);
        button->setGeometry(20, 20, 80, 40);
        QSignalSpy clicked(button, &QPushButton::clicked);
        QWindow *window = nav->windowHandle();

        nav->push(next);
        // 60 ms into the slide, the page has moved part way and still transitions.
        clock.pass(60);
        QVERIFY(nav->isTransitioning());
        QVERIFY(next->x() > 0);
        // Where it shows now.
        QTest::mouseClick(window, Qt::LeftButton, {}, button->mapTo(nav.get(), button->rect().center()));
        QCOMPARE(clicked.size(), 1);
        QVERIFY(nav->isTransitioning());

        nav->pop();
        nav->finishTransitions();
        nav->push(next = page("again"));
        button = new QPushButton(QStringLiteral("Go"), next);
        button->setGeometry(20, 20, 80, 40);
        // A child added to a widget already shown starts hidden in Qt, so this button must be
        // shown by hand.
        button->show();
        QSignalSpy clickedAgain(button, &QPushButton::clicked);
        QVERIFY(nav->isTransitioning());
        // Where it will stand: the page has not reached there yet.
        QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(60, 40));
        QVERIFY(!nav->isTransitioning());
        QCOMPARE(clickedAgain.size(), 1);
    }

    // A back key that comes while a page slides away closing itself (a form that closes once saved) is that
    // same closing, whichever key it is; one that comes while a back key's closing slides is a request of its own.
    void aBackKeyWhileAPageClosesItselfIsThatClosing_data()
    {
        QTest::addColumn<bool>("closesItself");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QStringList>("left");
        // Both self-closing and back key leave {"home", "settings"} when the second key is taken
        // as the same closing; two back keys pop twice, down to {"home"}.
        const QStringList oneBack{"home", "settings"};
        QTest::newRow("closes itself, Escape") << true << "escape" << oneBack;
        QTest::newRow("closes itself, Alt+Left") << true << "alt-left" << oneBack;
        QTest::newRow("closes itself, the mouse's back button") << true << "mouse" << oneBack;
        QTest::newRow("Escape, Escape") << false << "escape" << QStringList{"home"};
    }
    void aBackKeyWhileAPageClosesItselfIsThatClosing()
    {
        QFETCH(bool, closesItself);
        QFETCH(QString, key);
        QFETCH(QStringList, left);
        nav->push(page("settings"));
        QWidget *codes = page("codes");
        nav->push(codes);
        nav->finishTransitions();
        motion->set(false);
        AnimationClock clock;
        // closeRouteOf closes the route from within the page, as a saved form would; the else
        // branch starts the same slide with a back key instead.
        if (closesItself) closeRouteOf(codes);
        else QTest::keyClick(nav.get(), Qt::Key_Escape);
        QVERIFY(nav->isTransitioning());
        clock.pass(30);
        if (key == "escape") QTest::keyClick(nav->window()->windowHandle(), Qt::Key_Escape);
        else if (key == "alt-left") QTest::keyClick(nav->window()->windowHandle(), Qt::Key_Left, Qt::AltModifier);
        else QTest::mouseClick(nav->window()->windowHandle(), Qt::BackButton, {}, QPoint(nav->width() / 2, 100));
        // Lets the whole slide run out before checking what the second key did.
        clock.pass(Navigator::kPageTransitionMs);
        nav->finishTransitions();
        QCOMPARE(stack(*nav), left);
    }

    // A page that closed itself without a slide (animations off) leaves nothing behind: a back key during the
    // next page's slide in goes back from it.
    void aBackKeyDuringASlideInAfterAStillClosingGoesBack()
    {
        QWidget *form = page("form");
        nav->push(form);
        // Motion is still as init set it, so this closing ends at once and no slide is left
        // running.
        closeRouteOf(form);
        QVERIFY(!nav->isTransitioning());
        motion->set(false);
        AnimationClock clock;
        nav->push(page("next"));
        clock.pass(30);
        QVERIFY(nav->isTransitioning());
        // This Escape pops "next", the only page closing then, leaving home.
        QTest::keyClick(nav->window()->windowHandle(), Qt::Key_Escape);
        clock.pass(Navigator::kPageTransitionMs);
        nav->finishTransitions();
        QCOMPARE(stack(*nav), QStringList({"home"}));
    }

    void widgetsFindTheirNavigator()
    {
        auto *content = new QWidget;
        auto *button = new QPushButton(content);
        nav->showDialog(content);
        // Navigator::of finds the navigator from a widget nested inside a dialog's content.
        QCOMPARE(Navigator::of(button), nav.get());
        // Closing from the button closes its dialog route with 7, leaving home only.
        closeRouteOf(button, 7);
        QCOMPARE(stack(*nav), QStringList({"home"}));
        QCOMPARE(Navigator::of(nullptr), nullptr);
    }

    void theRootKeyFollowsItsNavigator()
    {
        QCOMPARE(Navigator::root(), nullptr);
        // Before setKey, no navigator holds the root key; once the holder is destroyed, root() is
        // null again.
        nav->setKey(&Navigator::rootKey());
        QCOMPARE(Navigator::root(), nav.get());
        nav.reset();
        QCOMPARE(Navigator::root(), nullptr);
    }
};

// QTEST_MAIN starts a full widget application, which the windows and input events here need.
QTEST_MAIN(TestNavigator)
#include "tst_navigator.moc"
