// Pages in the smallest window (460 x 480) and at the Extra large text size: nothing is cut off, squeezed
// or hidden out of reach. The app's own style sheet and fonts are applied, as the program does.
#include "helpers/student_identity.h"
#include "platform/hosted_auth_client.h"
#include "screens/account_screen.h"
#include "screens/assessment_screen.h"
#include "screens/basic_computing_lesson_screen.h"
#include "screens/home_shell_screen.h"
#include "screens/splash_screen.h"
#include "screens/strand_selection_screen.h"
#include "screens/guided_learning_screen.h"
#include "screens/net/host_exam_screen.h"
#include "screens/lesson_screen.h"
#include "screens/role_choice_screen.h"
#include "widgets/achievement_card.h"
#include "widgets/daily_quests_card.h"
#include "widgets/export_actions.h"
#include "screens/lock_screen.h"
#include "screens/subject_hub_screen.h"
#include "screens/teacher_landing_screen.h"
#include "screens/teacher_welcome_tour_screen.h"
#include "screens/whiteboard_screen.h"
#include "services/api_config.h"
#include "services/net/lan_host_service.h"
#include "services/lock_service.h"
#include "services/lucky_dip_service.h"
#include "services/streak_service.h"
#include "services/tour_service.h"
#include "services/xp_service.h"
#include "store/store.h"
#include "support/fake_backend.h"
#include "support/lan_fixture.h"
#include "support/narration_fixture.h"
#include "support/contrast.h"
#include "support/page_host.h"
#include "support/quiz_records.h"
#include "support/widget_finders.h"
#include "theme/app_theme.h"
#include "theme/current_look.h"
#include "theme/text_scale.h"
#include "theme/theme_preferences.h"
#include "ui/clock.h"
#include "ui/text_field.h"
#include "widgets/guided_empty_state.h"
#include "widgets/guided_tutor_look.h"
#include "widgets/lesson_sections.h"
#include "widgets/quiz_step.h"
#include "widgets/tour_carousel.h"
#include "widgets/xp_badge.h"

#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTest>
#include <QToolButton>

namespace {

// Factor passed to setFontScale for the largest text size. Tests compare the fetched scale with it
// to switch on checks that only hold at that size, so a row meant for them must use this constant.
constexpr double kExtraLarge = 1.3;
// Tests compare the fetched size with this by width and height to switch on checks that only hold
// in the smallest window, such as the continue button staying in view after the home page is
// scrolled to its end.
const QSize kSmallest(460, 480);

QString describe(const QWidget *w)
{
    // Failure messages name a label by its text. A label with no text is taken to show a picture
    // and is named by objectName with a marker. Any other widget goes by objectName, which is
    // empty if none was set, so its entry can read blank.
    if (auto *label = qobject_cast<const QLabel *>(w)) return label->text().isEmpty() ? w->objectName() + " (picture)" : label->text();
    return w->objectName();
}

// What under `root` runs out sideways past something that holds it (its right part is cut off, with no way
// to see it), and any sideways scroll bar.
QStringList cutSideways(const QWidget *root)
{
    QStringList cut;
    // The window is the common frame, so a widget and each of its ancestors can be compared in the
    // same coordinates.
    const QWidget *window = root->window();
    for (const QWidget *w : root->findChildren<QWidget *>()) {
        // Visibility is judged relative to root, so a root page that is not yet shown in its
        // window is still checked.
        if (!w->isVisibleTo(root)) continue;
        if (auto *bar = qobject_cast<const QScrollBar *>(w); bar && bar->orientation() == Qt::Horizontal) {
            // A QAbstractScrollArea keeps its bars inside a container widget, so the grandparent
            // is the scroll area itself, and its name goes in the report.
            cut << QStringLiteral("a sideways scroll bar under ") + bar->parentWidget()->parentWidget()->objectName();
            continue;
        }
        // Only labels, buttons and line edits are measured, since they carry text a reader would
        // lose. Plain frames and containers may run past their holders without a report.
        if (!qobject_cast<const QLabel *>(w) && !qobject_cast<const QAbstractButton *>(w) && !qobject_cast<const QLineEdit *>(w)) continue;
        const int left = w->mapTo(window, QPoint(0, 0)).x();
        // Every ancestor up to the window is tried, not only the parent, because a widget can fit
        // its parent while that parent runs past a holder further up.
        for (const QWidget *holder = w->parentWidget(); holder; holder = holder->parentWidget()) {
            const int holderLeft = holder->mapTo(window, QPoint(0, 0)).x();
            // One pixel of slack on each side absorbs rounding. A holder at x 10, 100 wide, spans
            // 10 to 110; a widget at 12 that is 99 wide ends at 111 and passes, while one 100 wide
            // ends at 112 and is reported.
            if (left < holderLeft - 1 || left + w->width() > holderLeft + holder->width() + 1) {
                cut << describe(w) + QStringLiteral(" (past the side of ") + holder->metaObject()->className() + u' '
                           + holder->objectName() + u')';
                // The first ancestor that cuts the widget ends the walk, so each widget is listed
                // at most once.
                break;
            }
            // The walk stops at the window even if the window has a parent widget, because nothing
            // above it is in view.
            if (holder == window) break;
        }
    }
    return cut;
}

// The widgets a layout places, through its inner layouts.
void placedBy(const QLayout *layout, QList<const QWidget *> &out)
{
    // Spacer items have neither a widget nor a layout and are skipped. Widgets placed by a child
    // widget's own layout are not gathered here; they are reached when the caller visits that
    // child as a holder.
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (const QWidget *w = item->widget()) out << w;
        else if (const QLayout *inner = item->layout()) placedBy(inner, out);
    }
}

// Two things one layout places side by side that lie over each other: a row with more than its room. A
// decoration laid over the rest on purpose (it lets every click through) does not count.
QStringList overlapping(const QWidget *root)
{
    // Each overlap is listed once per pair, in the order the layout holds them.
    QStringList cut;
    // The root's own layout too: a dialog places its rows in it.
    QList<QWidget *> holders = root->findChildren<QWidget *>();
    // findChildren never returns root itself, so root is added at the front. The cast is only
    // there because the list holds non-const pointers.
    holders.prepend(const_cast<QWidget *>(root));
    for (const QWidget *holder : std::as_const(holders)) {
        // Root is checked even when it is not shown yet; other holders must be visible relative to
        // root.
        if (!holder->layout() || (holder != root && !holder->isVisibleTo(root))) continue;
        QList<const QWidget *> placed;
        placedBy(holder->layout(), placed);
        // Widgets that pass every click through are dropped before pairing, so an overlay laid
        // over the rest on purpose is never reported.
        placed.removeIf([](const QWidget *w) { return w->testAttribute(Qt::WA_TransparentForMouseEvents); });
        // Every pair is compared. Widgets placed by one layout are all children of the holder, so
        // their geometries share a frame. QRect::intersects needs shared area: a widget 50 wide at
        // x 0 ends at 49, so a neighbour starting at x 50 only touches it and is not reported.
        for (qsizetype i = 0; i < placed.size(); ++i)
            for (qsizetype j = i + 1; j < placed.size(); ++j)
                if (placed[i]->isVisibleTo(root) && placed[j]->isVisibleTo(root) && placed[i]->geometry().intersects(placed[j]->geometry()))
                    cut << describe(placed[i]) + QStringLiteral(" over ") + describe(placed[j]);
    }
    return cut;
}

// What under `root` shows less than it holds: wrapped text too low for its lines, a single line squeezed
// below its height or its width, a picture smaller than its pixmap, a chip that cuts its label.
QStringList cutOff(const QWidget *root)
{
    // Entries from cutOffLabels, the sideways check and the overlap check come first. The loops
    // below add pictures, labels, buttons, fields, badges and chips, so one widget can appear more
    // than once.
    QStringList cut = cutOffLabels(root) + cutSideways(root) + overlapping(root);
    for (const QLabel *label : root->findChildren<QLabel *>()) {
        if (!label->isVisibleTo(root)) continue;
        // A label that holds a pixmap is judged only by the picture and never by its text.
        const QPixmap pixmap = label->pixmap();
        if (!pixmap.isNull()) {
            // deviceIndependentSize divides by the pixmap's device pixel ratio. For example, a 96
            // by 96 pixmap at ratio 2 needs a label only 48 by 48.
            const QSize need = (pixmap.deviceIndependentSize()).toSize();
            if (label->width() < need.width() || label->height() < need.height()) cut << describe(label);
            continue;
        }
        // Rich text is skipped because font metrics would measure its markup, not what is shown.
        // Empty text has nothing to lose.
        if (label->text().isEmpty() || label->textFormat() == Qt::RichText) continue;
        // For wrapped text only the width of each word is tested here; the label's height is not
        // measured in this loop.
        if (label->wordWrap()) {
            // A word wider than the label has nowhere to wrap: its end is cut.
            for (const QString &word : label->text().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
                if (label->fontMetrics().horizontalAdvance(word) > label->contentsRect().width() + 1) {
                    // One word too wide is enough, so the loop stops and the label is listed once.
                    cut << describe(label);
                    break;
                }
            continue;
        }
        // The whole text is measured with no flags, so a newline counts as a new line in the
        // height.
        const QSize text = label->fontMetrics().size(0, label->text());
        // Height must be full, but width may be one pixel short. Text measuring 120 fits a label
        // 119 wide, but not one 118 wide.
        if (label->height() < text.height() || label->width() < text.width() - 1) cut << describe(label);
    }
    // Chips are left to their own loop below. A button whose height depends on its width, as a
    // wrapping button does, is judged by height at its current width; any other is judged by width
    // against its size hint.
    for (const QPushButton *button : root->findChildren<QPushButton *>())
        if (button->isVisibleTo(root) && !button->text().isEmpty() && !qobject_cast<const lessonkit::ChipButton *>(button)
            && (button->hasHeightForWidth() ? button->height() < button->heightForWidth(button->width())
                                            : button->width() < button->sizeHint().width()))
            cut << shownText(button);
    // A field needs its label's width plus the horizontal padding on both sides. A label 100
    // pixels wide with padding p therefore needs a field at least 100 + 2p wide.
    for (const TextField *field : root->findChildren<TextField *>())
        if (field->isVisibleTo(root) && !field->labelText().isEmpty()
            && field->width() < field->fontMetrics().horizontalAdvance(field->labelText()) + 2 * AppTheme::kFieldPaddingH)
            cut << field->labelText();
    // A badge is measured against its minimum size hint rather than its size hint, so only a badge
    // below that smallest size is reported.
    for (const XpBadge *badge : root->findChildren<XpBadge *>())
        if (badge->isVisibleTo(root) && badge->width() < badge->minimumSizeHint().width())
            cut << badge->text();
    // Any difference between the shown label and the full label counts, whether it is an elision
    // or something else.
    for (const lessonkit::ChipButton *chip : root->findChildren<lessonkit::ChipButton *>())
        if (chip->isVisibleTo(root) && chip->shownLabel() != chip->label()) cut << chip->label();
    return cut;
}

// True when `widget` lies inside what its window shows, or can be scrolled there.
bool reachable(QWidget *widget)
{
    // Each enclosing scroll area first brings the widget into view, the innermost first, since the
    // walk goes upward. Scroll positions change as a side effect, so later reads of geometry see
    // the scrolled page.
    for (QWidget *w = widget->parentWidget(); w; w = w->parentWidget()) {
        if (auto *area = qobject_cast<QScrollArea *>(w)) {
            // An area whose content does not hold the widget is passed over. This covers a widget
            // that lies in the area's own bars or frame, or an area with no content set.
            if (!area->widget() || !area->widget()->isAncestorOf(widget)) continue;
            area->ensureWidgetVisible(widget, 0, 0);
        }
    }
    QWidget *window = widget->window();
    const QRect shown = QRect(widget->mapTo(window, QPoint(0, 0)), widget->size());
    // The whole rectangle must lie in the window; a widget that is only partly shown counts as out
    // of reach.
    if (!window->rect().contains(shown)) return false;
    // No ancestor on the way up clips it.
    for (QWidget *w = widget->parentWidget(); w && w != window; w = w->parentWidget())
        if (!QRect(w->mapTo(window, QPoint(0, 0)), w->size()).contains(shown)) return false;
    // True only if every scroll could bring the widget fully into the window and no ancestor clips
    // it.
    return true;
}

} // namespace

// Names what is cut when something is.
#define VERIFY_WHOLE(root)                                                                                                \
    do {                                                                                                                   \
        const QStringList cut = cutOff(root);                                                                              \
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral(" | "))));                                              \
    } while (false)

// Each test slot opens its own window through openWindow, builds one page in it and checks it with
// cutOff and reachable. init and cleanup reset the shared stores and services around every row.
class TestTightLayouts : public QObject {
    Q_OBJECT
    std::unique_ptr<NarrationFixture> m_narration;
    // Reset in openWindow and in cleanup, so each data row starts with a new window and the
    // previous row's pages are gone first.
    std::unique_ptr<PageHost> m_host;

    // A fresh window of this size at this text size, with the look applied as the program applies it: at
    // once, and again on each change of text size, before the pages follow the change.
    void openWindow(QSize size, double scale)
    {
        // The old window goes first; its connection to TextScale::changed has that window as
        // context, so the connection ends with it. The font scale and the look are then applied
        // before the new host exists, so its pages are built with them.
        m_host.reset();
        setFontScale(scale);
        viewTheme().applyToApplication(TextScale::effective());
        m_host = std::make_unique<PageHost>(size);
        // The window is the context object, so this connection is dropped when the window is
        // destroyed, and a later test's window never reapplies the look twice.
        connect(&TextScale::instance(), &TextScale::changed, m_host->window(),
                [] { viewTheme().applyToApplication(TextScale::effective()); });
    }
    // The home shell of a student a few days in: many points, a streak, a lesson mastered, one to resume.
    HomeShellScreen *openHomeShell()
    {
        const QString ama = QStringLiteral("Ama Mensah");
        // Points are reset first so points from earlier rows do not add to the total the page
        // shows.
        XpService::resetForTesting();
        XpService::add(QStringLiteral("ICT"), 12480, ama);
        // The streak, the quiz record, the last opened lesson, the lucky dip claim and the tour
        // flag are all written before the shell is built, so the screen finds them when it is
        // created.
        Store::put(StreakService::keyFor(ama), ValueMap{{"current", 3}, {"best", 5}, {"lastDay", Clock::today()}});
        putQuizRecord(ama, QStringLiteral("1.1.1.LI.1"), {{"completed", true}, {"mastered", true}, {"bestFirstTryScore", 5}, {"total", 5}});
        Store::put(lastOpenedKey(), ValueMap{{"subject", "ICT"}, {"year", "Year 1"}, {"lessonId", "1.1.2.LI.1"},
                                             {"title", "Input, Output and Storage Devices"},
                                             {"asset", "assets/content/ict_y1_s1_ss2_li_1.json"}});
        Store::put(LuckyDipService::claimedKey(ama, Clock::today()), true);
        TourService::markWelcomeTourSeen();
        auto *shell = show(new HomeShellScreen(ama));
        // The short wait lets queued events run before the layout is settled.
        QTest::qWait(50);
        m_host->settle();
        return shell;
    }
    // A lesson page's goal preview, then each of its steps.
    template <typename Lesson>
    void verifyEveryStepWhole(Lesson *lesson)
    {
        // A failing QVERIFY here returns from this helper only. The test is already marked failed,
        // and the calling slot carries on from where it stopped.
        QVERIFY(QTest::qWaitFor([lesson] { return lesson->isLoaded(); }, 3000));
        m_host->settle();
        // The goal preview is checked whole while it shows, before it is dismissed and the steps
        // are walked.
        QVERIFY(lesson->goalPreviewShown());
        VERIFY_WHOLE(lesson);
        lesson->dismissGoalPreview();
        // Each step from 0 up to kStepCount − 1 is opened directly and settled, so any type passed
        // here needs kStepCount, goToStep, isLoaded, goalPreviewShown and dismissGoalPreview.
        for (int step = 0; step < Lesson::kStepCount; ++step) {
            lesson->goToStep(step);
            m_host->settle();
            VERIFY_WHOLE(lesson);
        }
    }
    static SubjectSelectionScreen *hubOf(HomeShellScreen *shell)
    {
        // Gives null if the Home tab holds another page type, and callers use the result without
        // checking it.
        return qobject_cast<SubjectSelectionScreen *>(shell->tabPage(HomeShellScreen::Home));
    }
    // Scrolls the home page until the continue card has gone up under the title bar.
    void scrollHomeDown(SubjectSelectionScreen *hub)
    {
        QScrollBar *bar = hub->scrollArea()->verticalScrollBar();
        // The maximum is the end of the page, whatever the window and text size.
        bar->setValue(bar->maximum());
        m_host->settle();
    }
    template <typename Page>
    Page *show(Page *page)
    {
        // The push is started without waiting for it. finishTransitions then jumps any animation
        // to its end, so the page is in place before the settle.
        runWithoutWaiting(m_host->navigator()->push(page));
        m_host->navigator()->finishTransitions();
        m_host->settle();
        return page;
    }
    void resize(QSize size)
    {
        // The wait after settling gives the new size time to reach layouts that respond on a later
        // event.
        m_host->window()->resize(size);
        m_host->settle();
        QTest::qWait(20);
    }
    static void addSizes()
    {
        // Every slot that uses these rows fetches both columns by these names.
        QTest::addColumn<QSize>("size");
        QTest::addColumn<double>("scale");
        // Five rows: the smallest and a wide window at normal and Extra large text, and a middle
        // width at Extra large only.
        QTest::newRow("smallest") << kSmallest << 1.0;
        QTest::newRow("wide") << QSize(1280, 720) << 1.0;
        QTest::newRow("smallest, extra large") << kSmallest << kExtraLarge;
        QTest::newRow("wide, extra large") << QSize(1280, 720) << kExtraLarge;
        QTest::newRow("middle, extra large") << QSize(820, 640) << kExtraLarge;
    }
    LessonScreen *openLesson()
    {
        // Returns null if loading takes over three seconds, so each caller must check the result.
        // On success the goal preview is dismissed and the page settled on its first step.
        auto *lesson = show(new LessonScreen(QStringLiteral("assets/content/ict_y1_s1_ss1_li_1.json")));
        if (!QTest::qWaitFor([lesson] { return lesson->isLoaded(); }, 3000)) return nullptr;
        lesson->dismissGoalPreview();
        m_host->settle();
        return lesson;
    }

private slots:
    // The platform's own text factor is fixed at 1, so each row's scale is measured from the same
    // starting point on any machine.
    void initTestCase() { TextScale::setPlatformScaleForTesting(1.0); }
    void init()
    {
        // Each row gets its own narration fixture and default theme preferences. A current student
        // name is stored, which the welcome test removes and then puts back.
        m_narration = std::make_unique<NarrationFixture>();
        resetThemePreferencesForTesting();
        Store::put(QString::fromLatin1(StoreKeys::kCurrentStudentName), QStringLiteral("Ama Mensah"));
    }
    void cleanup()
    {
        // The window and its pages go first, before the services they use are reset. Narration is
        // torn down last.
        m_host.reset();
        HostedAuthClient::resetForTesting();
        LockService::resetForTesting();
        // An empty style sheet lets the next row's openWindow start from the plain application
        // style.
        qApp->setStyleSheet(QString());
        m_narration.reset();
    }

    void homeShellTabsShowWhole_data() { addSizes(); }
    void homeShellTabsShowWhole()
    {
        QFETCH(QSize, size);
        QFETCH(double, scale);
        openWindow(size, scale);
        HomeShellScreen *shell = openHomeShell();
        VERIFY_WHOLE(shell);
        SubjectSelectionScreen *hub = hubOf(shell);
        scrollHomeDown(hub);
        // Looked up after the scroll, and used without a null check.
        auto *resume = hub->findChild<QPushButton *>(QStringLiteral("continueLearningButton"));
        // A tall window shows the whole page without scrolling the continue card away.
        QVERIFY(resume->isVisible() || size != kSmallest);
        VERIFY_WHOLE(shell);
        // The floating button and the pinned title bar keep clear of the scroll bar.
        if (QScrollBar *bar = hub->scrollArea()->verticalScrollBar(); bar->isVisible()) {
            // The scroll bar's left edge, measured in the hub's own coordinates.
            const int barLeft = bar->mapTo(hub, QPoint(0, 0)).x();
            if (resume->isVisible()) QVERIFY(resume->geometry().right() < barLeft);
            // Only direct children of the hub are tried, apart from the scroll area, and only
            // those shorter than the hub. This leaves out full-height layers and keeps the
            // overlays such as the pinned title bar.
            for (QWidget *top : hub->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
                if (top->isVisible() && top != hub->scrollArea() && top->height() < hub->height())
                    QVERIFY2(top->geometry().right() < barLeft, top->metaObject()->className());
        }
        // The three other tabs are opened in turn. Each must be shown, whole, and have every
        // visible button reachable. reachable scrolls the tab's areas as it goes.
        for (const int tab : {HomeShellScreen::Review, HomeShellScreen::Progress, HomeShellScreen::Account}) {
            shell->selectDestination(tab);
            m_host->settle();
            QVERIFY(shell->tabPage(tab)->isVisible());
            VERIFY_WHOLE(shell);
            for (QAbstractButton *button : shell->tabPage(tab)->findChildren<QAbstractButton *>())
                if (button->isVisibleTo(shell)) QVERIFY2(reachable(button), qPrintable(button->text()));
        }
    }

    // Today's goals from the home page: every row whole at its natural height; where the window is too low for
    // them the goals scroll, with the app's bars, under the sheet's handle and title, which stay.
    void dailyGoalsSheetShowsWhole_data() { addSizes(); }
    void dailyGoalsSheetShowsWhole()
    {
        QFETCH(QSize, size);
        QFETCH(double, scale);
        openWindow(size, scale);
        HomeShellScreen *shell = openHomeShell();
        auto *card = shell->findChild<DailyQuestsCard *>();
        QVERIFY(card);
        // The card is scrolled into view first, because a click at the centre of a card out of
        // view would not reach it.
        hubOf(shell)->scrollArea()->ensureWidgetVisible(card);
        m_host->settle();
        QTest::mouseClick(card, Qt::LeftButton, {}, card->rect().center());
        Navigator *navigator = m_host->navigator();
        // QTRY_VERIFY polls until the navigator's current route becomes a bottom sheet, or fails
        // after its default timeout.
        QTRY_VERIFY(navigator->currentRoute()->kind() == Route::Kind::BottomSheet);
        m_host->settle();
        QWidget *sheet = navigator->currentRoute()->widget();
        VERIFY_WHOLE(sheet);
        QList<QWidget *> rows = sheet->findChildren<QWidget *>(QStringLiteral("questRow"));
        // Exactly three goal rows are expected.
        QCOMPARE(rows.size(), 3);
        for (QWidget *row : std::as_const(rows)) {
            const QList<QLabel *> texts = row->findChildren<QLabel *>();
            for (QLabel *text : texts)
                QVERIFY2(text->height() >= (text->wordWrap() ? text->heightForWidth(text->width()) : text->sizeHint().height()),
                         qPrintable(text->text()));
        }
        QLabel *title = nullptr;
        for (QLabel *label : sheet->findChildren<QLabel *>())
            if (label->text() == u"Today’s learning goals") title = label;
        QVERIFY(title);
        // The handle is looked up in the sheet's parent, not in the sheet.
        QWidget *handle = sheet->parentWidget()->findChild<QWidget *>(QStringLiteral("dragHandle"));
        QVERIFY(handle);
        // The title's place is recorded before reachable scrolls the list, so the comparison below
        // shows whether the title stays pinned while the rows move.
        const QPoint titleAt = title->mapTo(m_host->window(), QPoint());
        auto *list = sheet->findChild<QScrollArea *>(QStringLiteral("dailyQuestsList"));
        QVERIFY(list);
        // The list is only required to scroll in the smallest window at Extra large text; at other
        // sizes it may or may not scroll.
        if (size == kSmallest && scale == kExtraLarge) QVERIFY(list->verticalScrollBar()->maximum() > 0);
        for (QWidget *row : std::as_const(rows)) {
            // Each row is scrolled into view in turn. After each one, the title and handle must
            // still be reachable, and the title must sit where it was.
            QVERIFY(reachable(row));
            QVERIFY(reachable(title) && reachable(handle));
            QCOMPARE(title->mapTo(m_host->window(), QPoint()), titleAt);
        }
        QVERIFY(scrollBarsOutOfTheLook(m_host->window()).isEmpty());
    }

    // Signed in, with a class: the account actions and the danger zone.
    void signedInAccountShowsWhole_data() { addSizes(); }
    void signedInAccountShowsWhole()
    {
        QFETCH(QSize, size);
        QFETCH(double, scale);
        openWindow(size, scale);
        FakeBackend backend;
        // The fake backend answers the classes request with one pending class, and the client is
        // pointed at it before the page is built.
        backend.on("GET", QStringLiteral("/api/me/classes"),
                   FakeBackend::json(200, R"({"classes":[{"id":1,"name":"SHS 1 Science B","teacher":"Mrs Akosua Boateng","status":"pending"}]})"));
        ApiConfig::setBaseUrlForTesting(backend.baseUrl());
        HostedAuthClient::setSignedInForTesting(AuthUser{QStringLiteral("uid-1"), QStringLiteral("ama.mensah@example.com"), QString()},
                                                QStringLiteral("token"));
        auto *account = show(new AccountScreen);
        // The class name appearing as a label shows the request has come back and the page has
        // rebuilt with it.
        QTRY_VERIFY(labelTexts(account).contains(QStringLiteral("SHS 1 Science B")));
        m_host->settle();
        VERIFY_WHOLE(account);
        for (QAbstractButton *button : account->findChildren<QAbstractButton *>())
            if (button->isVisibleTo(account)) QVERIFY2(reachable(button), qPrintable(button->text()));
        // The base URL goes back to normal so later rows do not reach this backend.
        ApiConfig::resetForTesting();
    }

    // The same layout as before, once the text size is back: every text and button of the home page where
    // it was, the floating button included.
    void textSizeChangeReachesTheHomeLayout()
    {
        openWindow(kSmallest, 1.0);
        HomeShellScreen *shell = openHomeShell();
        SubjectSelectionScreen *hub = hubOf(shell);
        scrollHomeDown(hub);
        auto *resume = hub->findChild<QPushButton *>(QStringLiteral("continueLearningButton"));
        // At normal text size in the smallest window the continue button must show once the page
        // is scrolled to its end.
        QVERIFY(resume->isVisible());
        QWidget *page = hub->scrollArea()->widget();
        // Each text and button by what it reads (a card may build its contents anew for a new text size).
        auto layout = [&] {
            QStringList at;
            for (const QWidget *w : hub->findChildren<QWidget *>()) {
                if (!w->isVisibleTo(hub) || (!qobject_cast<const QLabel *>(w) && !qobject_cast<const QAbstractButton *>(w))) continue;
                // Widgets inside the scrolled page are placed relative to the page, so the scroll
                // offset does not change them; anything outside it is placed relative to the hub.
                const QWidget *frame = page->isAncestorOf(w) ? page : hub;
                const QRect r(w->mapTo(frame, QPoint(0, 0)), w->size());
                // Each entry is keyed by what the widget reads, not by the widget itself, so a
                // card that builds its contents anew still compares equal. Sorting removes any
                // dependence on child order.
                at << QStringLiteral("%1 at %2,%3 %4x%5").arg(describe(w)).arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
            }
            at.sort();
            return at;
        };
        const QStringList atDefault = layout();
        const QRect resumeAtDefault = resume->geometry();

        // setFontScale must report success for both changes.
        QVERIFY(setFontScale(kExtraLarge));
        m_host->settle();
        QVERIFY(resume->isVisible());
        // At Extra large text the button keeps at least the width of its size hint and stays
        // inside the hub.
        QVERIFY2(resume->width() >= resume->sizeHint().width(), qPrintable(QString::number(resume->width())));
        QVERIFY(hub->rect().contains(resume->geometry()));
        VERIFY_WHOLE(shell);

        QVERIFY(setFontScale(1.0));
        m_host->settle();
        // Back at normal size, the button and every text must return to the exact rectangles
        // recorded before.
        QCOMPARE(resume->geometry(), resumeAtDefault);
        QCOMPARE(layout(), atDefault);
        VERIFY_WHOLE(shell);
    }

    void welcomePageShowsWhole_data()
    {
        addSizes();
        // Two 700-wide rows are added to the common five.
        QTest::newRow("700 wide") << QSize(700, 800) << 1.0;
        QTest::newRow("700 wide, extra large") << QSize(700, 800) << kExtraLarge;
    }
    void welcomePageShowsWhole()
    {
        QFETCH(QSize, size);
        QFETCH(double, scale);
        openWindow(size, scale);
        // With no stored student the splash opens as for a first visit. Continuing without an
        // account must switch it to name entry.
        Store::remove(QString::fromLatin1(StoreKeys::kCurrentStudentName));
        auto *welcome = show(new SplashScreen);
        VERIFY_WHOLE(welcome);
        QVERIFY(clickButton(welcome, QStringLiteral("Continue without an account")));
        m_host->settle();
        QCOMPARE(welcome->mode(), SplashScreen::Mode::EnteringName);
        VERIFY_WHOLE(welcome);
        // The name is stored again before a second splash is built, so that one opens in its
        // returning mode.
        Store::put(QString::fromLatin1(StoreKeys::kCurrentStudentName), QStringLiteral("Ama Mensah"));
        auto *returning = show(new SplashScreen);
        QCOMPARE(returning->mode(), SplashScreen::Mode::Returning);
        VERIFY_WHOLE(returning);
        for (QAbstractButton *button : returning->findChildren<QAbstractButton *>())
            if (button->isVisibleTo(returning)) QVERIFY2(reachable(button), qPrintable(button->text()));
    }

    // The role choice's brand keeps every word of its name whole, down to the narrowest wide card.
    void roleChoiceShowsWhole_data()
    {
        addSizes();
        // Two 680-wide rows are added to the common five.
        QTest::newRow("680 wide") << QSize(680, 800) << 1.0;
        QTest::newRow("680 wide, extra large") << QSize(680, 800) << kExtraLarge;
    }
    void roleChoiceShowsWhole()
    {
        QFETCH(QSize, size);
        QFETCH(double, scale);
        openWindow(size, scale);
        auto *choice = show(new RoleChoiceScreen);
        VERIFY_WHOLE(choice);
    }

    // The share dialog: nothing lies over its picture, which keeps at least half its size, and the switch and
    // the buttons can be reached.
    void shareDialogShowsWhole_data() { addSizes(); }
    void shareDialogShowsWhole()
    {
        QFETCH(QSize, size);
        QFETCH(double, scale);
        openWindow(size, scale);
        auto *dialog = new AchievementShareDialog(QStringLiteral("Ama Mensah"),
                                                  {QStringLiteral("ICT"), QStringLiteral("Seven-day streak"), QStringLiteral("built a 7-day learning streak"),
                                                   QString(), QStringLiteral("flame"), 0xFFEF6C00, QDate(2026, 3, 5)});
        // The dialog goes through the navigator's dialog path. Transitions are finished and
        // settled as in show.
        runWithoutWaiting(m_host->navigator()->showDialog(dialog));
        m_host->navigator()->finishTransitions();
        m_host->settle();
        VERIFY_WHOLE(dialog);
        // The first-name switch and the action row must each be reachable.
        const QList<QWidget *> parts{dialog->firstNameSwitch(), dialog->actions()};
        for (QWidget *part : parts)
            QVERIFY2(reachable(part), part->metaObject()->className());
        // Integer division then one pixel of slack: with a height of 401 the card needs 200 − 1 =
        // 199.
        QVERIFY(dialog->card()->height() >= AchievementCard::kHeight / 2 - 1);
    }

    // After "Next" on a page scrolled to its end, a step other than Try it opens at the offset the page had,
    // as far as the new step lets it scroll.
    void aLessonStepOpensWhereThePageIs_data() { addSizes(); }
    void aLessonStepOpensWhereThePageIs()
    {
        QFETCH(QSize, size);
        QFETCH(double, scale);
        openWindow(size, scale);
        LessonScreen *lesson = openLesson();
        QVERIFY(lesson);
        QScrollBar *bar = lesson->scrollArea()->verticalScrollBar();
        auto *next = lesson->findChild<QPushButton *>(QStringLiteral("nextStep"));
        QVERIFY(next);
        // openLesson leaves the lesson on step 0, so each press of Next must land on the next
        // index, which is checked before anything else.
        for (int step = 1; step < LessonScreen::kStepCount; ++step) {
            bar->setValue(bar->maximum());
            // The offset is read back after setting it, so it is the real end of the step just
            // left.
            const int offset = bar->value();
            next->click();
            QCOMPARE(lesson->stepIndex(), step);
            m_host->settle();
            if (step == LessonScreen::TryIt) continue;   // it scrolls to its end: the lesson screen's tests
            // Expected is the old offset, clamped to the new step's range. An offset of 900 with a
            // new maximum of 600 should give 600; with a new maximum of 1200 it should stay at
            // 900.
            QVERIFY2(bar->value() == std::min(offset, bar->maximum()),
                     qPrintable(QStringLiteral("step %1 at %2 of %3, was at %4").arg(step).arg(bar->value()).arg(bar->maximum()).arg(offset)));
        }
    }

    void topicPathShowsWhole_data() { addSizes(); }
    void topicPathShowsWhole()
    {
        QFETCH(QSize, size);
        QFETCH(double, scale);
        openWindow(size, scale);
        const QString ama = QStringLiteral("Ama Mensah");
        // One lesson mastered and one only opened, so the path shows both kinds of progress.
        putQuizRecord(ama, QStringLiteral("1.1.1.LI.1"), {{"completed", true}, {"mastered", true}, {"bestScore", 5}, {"total", 5}});
        putQuizRecord(ama, QStringLiteral("1.1.1.LI.2"), {{"opened", true}, {"bestScore", 2}, {"total", 5}});
        auto *path = show(new StrandSelectionScreen(QStringLiteral("ICT"), QStringLiteral("Year 1"), ama));
        // The outline loads after the page is shown, so the test waits for it before the layout is
        // checked.
        QVERIFY(QTest::qWaitFor([path] { return path->isOutlineLoaded(); }, 3000));
        m_host->settle();
        VERIFY_WHOLE(path);
    }

    void basicLessonShowsWhole_data() { addSizes(); }
    void basicLessonShowsWhole()
    {
        QFETCH(QSize, size);
        QFETCH(double, scale);
        openWindow(size, scale);
        // The basic computing lesson goes through the same template as the ICT lesson below, with
        // its own step count.
        verifyEveryStepWhole(show(new BasicComputingLessonScreen(QStringLiteral("assets/content/basic/basic7_s1_ss1_li_1.json"))));
    }

    void lessonPageShowsWhole_data() { addSizes(); }
    void lessonPageShowsWhole()
    {
        QFETCH(QSize, size);
        QFETCH(double, scale);
        openWindow(size, scale);
        verifyEveryStepWhole(show(new LessonScreen(QStringLiteral("assets/content/ict_y1_s1_ss1_li_1.json"))));
    }

    void tutorSignInExplainsInWholeLines_data() { addSizes(); }
    void tutorSignInExplainsInWholeLines()
    {
        QFETCH(QSize, size);
        QFETCH(double, scale);
        openWindow(size, scale);
        // Signed out, so the tutor shows its sign-in view, which must be whole, with its button
        // reachable.
        HostedAuthClient::resetForTesting();
        auto *tutor = show(new GuidedLearningScreen(QStringLiteral("1.1.1.LI.1"), QStringLiteral("Hardware"), QStringLiteral("lesson_qa"),
                                                    QStringLiteral("Hardware"), {}, {}));
        QWidget *view = tutor->findChild<QWidget *>(QStringLiteral("tutorSignInView"));
        QVERIFY(view && view->isVisible());
        VERIFY_WHOLE(view);
        QVERIFY(reachable(tutor->findChild<QPushButton *>(QStringLiteral("tutorSignInButton"))));
    }

    void tutorStarterPromptsShowWhole_data() { addSizes(); }
    void tutorStarterPromptsShowWhole()
    {
        QFETCH(QSize, size);
        QFETCH(double, scale);
        openWindow(size, scale);
        const QStringList prompts{QStringLiteral("Explain \"Input, Output and Storage Devices\" in simple terms"),
                                  QStringLiteral("Give me a Ghanaian example"), QStringLiteral("What does \"RAM & ROM\" mean?"),
                                  QStringLiteral("Quiz me on this topic")};
        // The prompt callback does nothing, since no prompt is pressed. Each prompt must show as a
        // button with its full text.
        auto *page = show(new guided::EmptyState({guided::kLessonQa, prompts, {}, [](const QString &) {}, {}, {}, {}, {}}));
        VERIFY_WHOLE(page);
        for (const QString &prompt : prompts) QVERIFY2(buttonWithText(page, prompt), qPrintable(prompt));
    }

    void learnAndTryItChipsShowWholeLabels_data() { addSizes(); }
    void learnAndTryItChipsShowWholeLabels()
    {
        QFETCH(QSize, size);
        QFETCH(double, scale);
        openWindow(size, scale);
        LessonScreen *lesson = openLesson();
        QVERIFY(lesson);
        // The first step must hold vocabulary chips, and the step as a whole must have nothing cut
        // off.
        const auto vocabulary = lesson->currentStep()->findChildren<lessonkit::ChipButton *>(QStringLiteral("vocabularyChip"));
        QVERIFY(!vocabulary.isEmpty());
        QCOMPARE(cutOff(lesson->currentStep()), QStringList());
        lesson->goToStep(LessonScreen::TryIt);
        m_host->settle();
        const auto activities = lesson->currentStep()->findChildren<lessonkit::ChipButton *>(QStringLiteral("activityChip"));
        // More than one activity chip is required, and each must show its full label.
        QVERIFY(activities.size() > 1);
        for (const auto *chip : activities) QCOMPARE(chip->shownLabel(), chip->label());
    }

    void anAnsweredQuizShowsItsWayOn_data() { addSizes(); }
    void anAnsweredQuizShowsItsWayOn()
    {
        QFETCH(QSize, size);
        QFETCH(double, scale);
        openWindow(size, scale);
        LessonScreen *lesson = openLesson();
        QVERIFY(lesson);
        lesson->goToStep(LessonScreen::Quiz);
        m_host->settle();
        // The student at the question, its top at the top of the view.
        auto *quiz = qobject_cast<QuizStep *>(lesson->currentStep());
        QScrollBar *bar = lesson->scrollArea()->verticalScrollBar();
        // The current value plus the card's top within the viewport, minus 8, puts the card 8
        // pixels below the view's top. At value 200 with the card at 150, the bar goes to 342.
        bar->setValue(bar->value() + quiz->card()->mapTo(lesson->scrollArea()->viewport(), QPoint()).y() - 8);
        m_host->settle();
        // The first question is answered with its correct answer, so the button to the next
        // question appears.
        lesson->answer(0, lesson->quizSession().questions()[0].correctAnswer);
        m_host->settle();
        QTest::qWait(50);
        auto *next = lesson->currentStep()->findChild<QPushButton *>(QStringLiteral("nextQuestion"));
        QVERIFY(next);
        QTRY_VERIFY(next->isVisible());
        // Without scrolling by hand: the button shows in the page's view, clear of the step bar.
        QRect viewport(lesson->scrollArea()->viewport()->mapTo(lesson, QPoint(0, 0)), lesson->scrollArea()->viewport()->size());
        // The view's bottom is raised to just above the step bar when that bar shows, so a button
        // hidden behind it does not count as shown.
        if (QWidget *nav = lesson->bottomNav(); nav && nav->isVisible()) viewport.setBottom(nav->mapTo(lesson, QPoint(0, 0)).y() - 1);
        // Polled, because the page may still be scrolling the button into view.
        QTRY_VERIFY(viewport.contains(QRect(next->mapTo(lesson, QPoint(0, 0)), next->size())));
    }

    void lockScreenKeepsItsCircleAndWidth_data() { addSizes(); }
    void lockScreenKeepsItsCircleAndWidth()
    {
        QFETCH(QSize, size);
        QFETCH(double, scale);
        openWindow(size, scale);
        // A PIN is set first, so the lock screen asks for one.
        QVERIFY(QCoro::waitFor(LockService::setPin(QStringLiteral("0123"))).ok);
        auto *lock = show(new LockScreen);
        QWidget *column = lock->findChild<QWidget *>(QStringLiteral("lockColumn"));
        QVERIFY(column);
        VERIFY_WHOLE(lock);
        // The column's width with no failed tries, which every wrong PIN below must keep.
        const int width = column->width();
        auto *field = lock->findChild<QLineEdit *>();
        // Four wrong PINs. After each one the field must clear, the column keep its width and the
        // page stay whole.
        for (const char *wrong : {"1111", "2222", "3333", "4444"}) {
            field->setText(QString::fromLatin1(wrong));
            QTest::keyClick(field, Qt::Key_Return);
            QTRY_VERIFY(field->text().isEmpty());   // the PIN is checked on a worker
            m_host->settle();
            QCOMPARE(column->width(), width);
            VERIFY_WHOLE(lock);
        }
        // After the fourth wrong PIN the waiting message must show.
        QVERIFY(lock->findChild<QLabel *>(QStringLiteral("lockWait"))->isVisible());
    }

    void hubSubjectCardsHoldTheirTexts_data()
    {
        QTest::addColumn<int>("width");
        // Widths only, each at height 720 and Extra large text, so no row uses addSizes.
        for (const int width : {460, 640, 820, 1000, 1280}) QTest::newRow(qPrintable(QString::number(width))) << width;
    }
    void hubSubjectCardsHoldTheirTexts()
    {
        QFETCH(int, width);
        openWindow(QSize(width, 720), kExtraLarge);
        // The lucky dip is marked claimed for today before the hub is built.
        Store::put(LuckyDipService::claimedKey(QStringLiteral("Ama Mensah"), Clock::today()), true);
        auto *hub = show(new SubjectSelectionScreen(QStringLiteral("Ama Mensah")));
        VERIFY_WHOLE(hub);
    }

    void assessmentFieldsShowTheirLabels_data() { addSizes(); }
    void assessmentFieldsShowTheirLabels()
    {
        QFETCH(QSize, size);
        QFETCH(double, scale);
        openWindow(size, scale);
        auto *assessment = show(new AssessmentScreen(QStringLiteral("assets/assessments/ict_y1_s2_ss1_assessment.json")));
        // The assessment loads after the page is shown and may take up to three seconds.
        QVERIFY(QTest::qWaitFor([assessment] { return assessment->isLoaded(); }, 3000));
        m_host->settle();
        VERIFY_WHOLE(assessment);
    }

    void teacherPagesFitTheSmallestWindow_data() { addSizes(); }
    void teacherPagesFitTheSmallestWindow()
    {
        QFETCH(QSize, size);
        QFETCH(double, scale);
        openWindow(size, scale);
        auto *landing = show(new TeacherLandingScreen);
        VERIFY_WHOLE(landing);
        // Every label is tried here, visible or not, while buttons are limited to those visible on
        // the page.
        for (QLabel *label : landing->findChildren<QLabel *>()) QVERIFY2(reachable(label), qPrintable(describe(label)));
        for (QAbstractButton *button : landing->findChildren<QAbstractButton *>())
            if (button->isVisibleTo(landing)) QVERIFY2(reachable(button), qPrintable(button->text()));

        auto *tour = show(new TeacherWelcomeTourScreen);
        auto *carousel = tour->findChild<TourCarousel *>();
        for (int i = 0; i < carousel->pageCount(); ++i) {
            // A duration of 0 puts each page in place at once, so its layout can be checked
            // without waiting.
            carousel->animateToPage(i, 0);
            QWidget *page = carousel->pageWidget(i);
            VERIFY_WHOLE(page);
            // A short window scrolls the page rather than cut its icon or texts.
            QVERIFY(page->findChild<QLabel *>(QStringLiteral("tourPageIcon")));
            for (QLabel *label : page->findChildren<QLabel *>()) QVERIFY2(reachable(label), qPrintable(describe(label)));
        }
    }

    // The hosting page while a class hands in: a long name, a long address, lines from several computers,
    // hand-ins kept apart with their button, one refused, and one that could not be saved.
    void hostingPageFitsWithAClassHandingIn_data() { addSizes(); }
    void hostingPageFitsWithAClassHandingIn()
    {
        QFETCH(QSize, size);
        QFETCH(double, scale);
        LanFixture lan;
        // A long local address is fixed before the page reads it, so the address line is at its
        // widest.
        LanHostService::setLocalAddressesForTesting(QStringList{QStringLiteral("192.168.100.200")});
        FakeBackend backend;
        // A sample package with one student name replaced by a long one, served by the fake
        // backend for the exam code typed below.
        const QByteArray package = samplePackageJson(3).replace("\"Ama\"", "\"Nana Akosua Serwaa Boatemaa-Owusu\"");
        backend.on("GET", QStringLiteral("/api/host/exams/MOCK1/package"), FakeBackend::json(200, "{\"package\":" + package + "}"));
        ApiConfig::setBaseUrlForTesting(backend.baseUrl());
        openWindow(size, scale);
        auto *hosting = show(new HostExamScreen);
        hosting->findChild<QLineEdit *>(QStringLiteral("hostCodeField"))->setText(QStringLiteral("MOCK1"));
        QCoro::waitFor(hosting->download());
        QCoro::waitFor(hosting->startSession());
        QVERIFY(LanHostService::isRunning());
        const QString submit = QStringLiteral("/submit?code=") + LanHostService::sessionCode();
        // Posts a hand-in for a student id with an attempt id, from a 127.0.0.x address chosen by
        // from, and returns the HTTP status.
        auto send = [&](qint64 id, const QByteArray &attempt, int from) {
            const QByteArray body = "{\"clientSubmissionId\":\"" + attempt + "\",\"studentId\":" + QByteArray::number(id) + "}";
            return LanFixture::post(submit, body, "application/json", QHostAddress(QStringLiteral("127.0.0.%1").arg(from))).status;
        };
        // Two hand-ins from different computers are accepted.
        QCOMPARE(send(7, "a", 21), 200);
        QCOMPARE(send(8, "b", 22), 200);
        // New attempts for the same student from other computers are kept apart, each answered
        // with 409, up to kMaxApartPerStudent. One more is refused with 403.
        for (int i = 0; i < LanHostService::kMaxApartPerStudent; ++i) QCOMPARE(send(7, "c", 30 + i), 409);
        QCOMPARE(send(7, "c", 40), 403);
        {
            // Writes fail only while this object lives, so this hand-in cannot be saved and gets
            // 503. The notice below must then show.
            FailingWrites full;
            QCOMPARE(send(100, "d", 23), 503);
        }
        m_host->settle();
        QVERIFY(hosting->findChild<QWidget *>(QStringLiteral("notStoredNotice"))->isVisible());
        QVERIFY(hosting->findChild<QWidget *>(QStringLiteral("refusedHandIns")));
        VERIFY_WHOLE(hosting);
        for (QLabel *label : hosting->findChildren<QLabel *>())
            if (label->isVisibleTo(hosting)) QVERIFY2(reachable(label), qPrintable(describe(label)));
        for (QAbstractButton *button : hosting->findChildren<QAbstractButton *>())
            if (button->isVisibleTo(hosting)) QVERIFY2(reachable(button), qPrintable(button->text()));
        // The service is stopped and the URL and address overrides cleared, so later rows start
        // without them.
        QCoro::waitFor(LanHostService::stop());
        ApiConfig::resetForTesting();
        LanHostService::setLocalAddressesForTesting(std::nullopt);
    }

    void whiteboardToolsShowWithoutScrolling_data() { addSizes(); }
    void whiteboardToolsShowWithoutScrolling()
    {
        QFETCH(QSize, size);
        QFETCH(double, scale);
        openWindow(size, scale);
        auto *board = show(new WhiteboardScreen);
        auto *toolbar = board->findChild<QWidget *>(QStringLiteral("whiteboardToolbar"));
        QVERIFY(toolbar);
        // The toolbar's rectangle in the board's coordinates. Each tool must lie wholly inside it.
        const QRect bar(toolbar->mapTo(board, QPoint(0, 0)), toolbar->size());
        for (QWidget *tool : {static_cast<QWidget *>(board->findChild<QSlider *>(QStringLiteral("widthSlider"))),
                              static_cast<QWidget *>(board->findChild<QToolButton *>(QStringLiteral("backgroundMenu")))}) {
            QVERIFY(tool && tool->isVisible());
            QVERIFY2(bar.contains(QRect(tool->mapTo(board, QPoint(0, 0)), tool->size())), qPrintable(tool->objectName()));
        }
        // No scroll bar inside the toolbar may show. If the toolbar is itself a scroll area, its
        // sideways bar must stay hidden too.
        for (auto *scroll : toolbar->findChildren<QScrollBar *>()) QVERIFY(!scroll->isVisible());
        if (auto *area = qobject_cast<QScrollArea *>(toolbar)) QVERIFY(!area->horizontalScrollBar()->isVisible());
    }
};

// Builds the application object the widgets need and runs each private slot for every one of its
// data rows, with init before and cleanup after each.
QTEST_MAIN(TestTightLayouts)
#include "tst_tight_layouts.moc"
