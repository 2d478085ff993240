/*
 * Shows an HTML activity inside a lesson in one of two forms, picked by the window's shortest
 * side: an inline box holding a SimulationPane, or a launcher card that pushes a separate activity
 * page. chooseForm runs at construction, on show and on each resize of the top-level window, and
 * rebuilds only when the wanted form differs from the one built. expand moves the one frame onto
 * an ExpandedSimulationPage pushed on the navigator. collapseFrom, pageGone and the end of the
 * push all bring it back through reclaimFrame, and m_page plus the m_expansions counter let only
 * the current opening's page return it. The frame belongs to the box or to the expanded page, and
 * the view's destructor deletes it when it is not in the box.
 */
#include "widgets/simulation_view.h"

#include "theme/app_theme.h"
#include "theme/color_scheme.h"
#include "theme/current_look.h"
#include "theme/palette.h"
#include "theme/style_text.h"
#include "ui/app_bar.h"
#include "ui/async.h"
#include "ui/buttons.h"
#include "ui/labels.h"
#include "ui/navigator.h"
#include "ui/progress_spinner.h"
#include "ui/system_ui.h"
#include "ui/visible_part.h"
#include "platform/web_view.h"
#include "widgets/simulation_view_parts.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// The full-screen page that borrows the lesson's frame while it is open.
class ExpandedSimulationPage : public QWidget {
public:
    // Taking the frame as a child moves it out of the lesson's box; immersive mode stays until the
    // destructor restores edge-to-edge.
    ExpandedSimulationPage(const QString &title, SimulationView *owner, SimulationPane *frame) : m_owner(owner)
    {
        setObjectName(u"expandedSimulationPage"_s);
        SystemUi::setMode(SystemUi::Mode::ImmersiveSticky);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        auto *bar = new AppBar(title, this);
        bar->setTitleElided(true);
        QToolButton *exit = bar->addIconAction(u"close_fullscreen"_s, u"Exit full screen"_s);
        exit->setObjectName(u"exitFullScreen"_s);
        connect(exit, &QToolButton::clicked, this, [this] {
            // collapse fails when this page no longer holds the frame, so the page closes its own
            // route instead.
            if (!collapse()) closeRouteOf(this);
        });
        column->addWidget(bar);
        frame->setParent(this);
        column->addWidget(frame, 1);
        frame->show();
        // A back request puts the frame back into the lesson. A page that no longer holds the frame (its lesson
        // opened full screen again while this one was still closing) has nothing to give back and just closes.
        new PopGuard(this, [this] { return !collapse(); });
    }

    // This body runs before QWidget deletes the children, so pageGone can move the frame back into
    // the view's box first; without a box the frame goes with this page.
    ~ExpandedSimulationPage() override
    {
        if (m_owner) m_owner->pageGone(this);
        SystemUi::setMode(SystemUi::Mode::EdgeToEdge);
    }

private:
    // False when the owning view is gone or has since opened another page.
    bool collapse() { return m_owner && m_owner->collapseFrom(this); }

    QPointer<SimulationView> m_owner;
};

// The page's colour with a turning indicator, over the frame's place while its page loads. Its first paint
// says the form has reached the screen. The indicator stands in the middle of the part of the place that shows:
// the frame can be taller than the view, and the lesson's step bar floats over the view's foot.
class ActivityLoading : public QWidget {
public:
    std::function<void()> onFirstPaint;
    explicit ActivityLoading(QWidget *parent) : QWidget(parent), m_spinner(new ProgressSpinner(this))
    {
        setObjectName(u"activityLoading"_s);
        setAttribute(Qt::WA_StyledBackground);
        styleFromLook(this, [] { return u"#activityLoading { background: %1; border-radius: 8px; }"_s.arg(viewTheme().pageBackground().name()); });
        // A scroll moves the page under the place, a resize moves what floats over it.
        for (QWidget *w = parent; w; w = w->parentWidget()) w->installEventFilter(this);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QWidget::paintEvent(event);
        // std::exchange empties the callback, so only the first paint calls it.
        if (auto first = std::exchange(onFirstPaint, nullptr)) first();
    }
    void showEvent(QShowEvent *) override { placeSpinner(); }
    void resizeEvent(QResizeEvent *) override { placeSpinner(); }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Move || event->type() == QEvent::Resize) placeSpinner();
        // Only watches; every event still reaches its target.
        return false;
    }

private:
    void placeSpinner()
    {
        const QRect shown = visiblePart(this);
        // When no part shows, the spinner falls back to the centre of the whole widget.
        const QRect area = shown.isEmpty() ? rect() : shown;
        QRect spot(QPoint(), m_spinner->size());
        spot.moveCenter(area.center());
        m_spinner->move(spot.topLeft());
    }

    ProgressSpinner *m_spinner;
};

class LauncherCard : public QFrame {
public:
    std::function<void()> onTap;
    using QFrame::QFrame;

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Only a left release that ends inside the card counts, so pressing and dragging off
        // cancels the tap.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap) onTap();
        QFrame::mouseReleaseEvent(event);
    }
};

} // namespace

SimulationView::SimulationView(QString file, QString title, QString lessonId, QString subject, QWidget *parent)
    : QWidget(parent), m_file(std::move(file)), m_title(std::move(title)), m_lessonId(std::move(lessonId)),
      m_subject(std::move(subject))
{
    (new QVBoxLayout(this))->setContentsMargins(0, 0, 0, 0);
    // With no parent yet, window() is the view itself; showEvent chooses again once it sits in its
    // real window.
    chooseForm();
}

SimulationView::~SimulationView()
{
    // The frame may sit on the expanded page; it goes with the view either way.
    if (m_frame && m_frame->parent() != m_box) delete m_frame.data();
}

int SimulationView::frameHeight(QSize window)
{
    const double h = window.height();
    // Landscape height 800 gives clamp(670, 320, 752) = 670; height 300 gives 320. The max keeps
    // the upper bound at or above 320, as std::clamp requires. Portrait height 1000 gives 740, and
    // 1200 is capped at 780.
    if (window.width() > window.height()) return int(std::clamp(h - 130.0, 320.0, std::max(320.0, 0.94 * h)));
    return int(std::clamp(0.74 * h, 460.0, 780.0));
}

bool SimulationView::showsInlineFrame(QSize window)
{
    // A 1024×560 window has a shortest side of 560, so it gets the launcher.
    return std::min(window.width(), window.height()) >= kInlineMinShortestSide;
}

void SimulationView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    QWidget *top = window();
    // A new top-level window moves the resize filter; no filter is installed when the view is its
    // own window.
    if (top != m_window) {
        if (m_window) m_window->removeEventFilter(this);
        m_window = top;
        if (top != this) top->installEventFilter(this);
    }
    chooseForm();
}

bool SimulationView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::Resize) chooseForm();
    // Keeps the loading cover the same size as the box.
    if (watched == m_box && m_loading && event->type() == QEvent::Resize) m_loading->setGeometry(m_box->rect());
    return QWidget::eventFilter(watched, event);
}

void SimulationView::chooseForm()
{
    const QSize size = window() ? window()->size() : QSize();
    const bool wantInline = showsInlineFrame(size);
    // Resizes while expanded are not acted on; reclaimFrame calls chooseForm again when the frame
    // returns.
    if (m_expanded) return;  // the frame is on the full-screen page; the form is settled when it comes back
    if (wantInline && m_inline) {
        // Same form: only the box height follows the window, and the running frame is kept.
        m_box->setFixedHeight(frameHeight(size));
        return;
    }
    if (!wantInline && m_launcher) return;
    // Switching form deletes the frame, so its page starts afresh in the new form.
    clearForm();
    if (wantInline) buildInline();
    else buildLauncher();
    emit formChanged();
}

void SimulationView::clearForm()
{
    delete m_frame.data();
    delete m_loading.data();
    m_frameToCome = false;
    // Deleting the form's root also deletes the box, placeholder and button under it, hence the
    // raw pointers are cleared below.
    delete m_inline;
    delete m_launcher;
    m_inline = nullptr;
    m_launcher = nullptr;
    m_box = nullptr;
    m_placeholder = nullptr;
    m_fullScreen = nullptr;
}

void SimulationView::buildInline()
{
    m_inline = new QWidget(this);
    auto *column = new QVBoxLayout(m_inline);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);

    auto *fullScreen = new TextButton(u"Full screen"_s, m_inline);
    // In the button's own colour: the platform's window icon is dark on the dark look's page.
    fullScreen->setIconFromLook(u"open_in_new"_s, 18);
    m_fullScreen = fullScreen;
    m_fullScreen->setObjectName(u"fullScreenButton"_s);
    connect(m_fullScreen, &QPushButton::clicked, this, &SimulationView::expand);
    column->addWidget(m_fullScreen, 0, Qt::AlignRight);

    m_box = new QFrame(m_inline);
    m_box->setObjectName(u"simulationBox"_s);
    m_box->setStyleSheet(u"#simulationBox { border-radius: 8px; }"_s);
    auto *boxLayout = new QVBoxLayout(m_box);
    boxLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_box);

    m_placeholder = new QFrame(m_box);
    m_placeholder->setObjectName(u"collapsedPlaceholder"_s);
    m_placeholder->setStyleSheet(u"#collapsedPlaceholder { background: %1; border-radius: 8px; }"_s.arg(cssArgb(withAlpha(palette::colour(palette::kIndigo), 20 / 255.0))));
    auto *placeholderColumn = new QVBoxLayout(m_placeholder);
    QLabel *icon = iconLabel(u"open_in_full"_s, 32, LookColour([] { return viewScheme().primary; }), m_placeholder);
    auto *text = new QLabel(u"Viewing \"%1\" full screen"_s.arg(m_title), m_placeholder);
    text->setObjectName(u"placeholderText"_s);
    text->setTextFormat(Qt::PlainText);
    text->setAlignment(Qt::AlignCenter);
    placeholderColumn->addStretch();
    placeholderColumn->addWidget(icon, 0, Qt::AlignHCenter);
    placeholderColumn->addWidget(text);
    placeholderColumn->addStretch();
    boxLayout->addWidget(m_placeholder);

    layout()->addWidget(m_inline);
    // The fixed height comes from frameHeight, so the box keeps its size while the frame is still
    // to come.
    m_box->setFixedHeight(frameHeight(window() ? window()->size() : QSize()));
    // There is no frame yet; this only sets whether the button, placeholder and indicator show.
    showFrameInBox();
    makeFrameAfterPaint();
}

void SimulationView::makeFrameAfterPaint()
{
    auto *loading = new ActivityLoading(m_box);
    m_loading = loading;
    m_frameToCome = true;
    m_box->installEventFilter(this);
    loading->setGeometry(m_box->rect());
    loading->raise();
    loading->show();
    // After the paint has reached the screen: the first web view starts the web engine, which holds the
    // window's thread for a while.
    QPointer<SimulationView> self(this);
    loading->onFirstPaint = [self] {
        // A zero-delay timer lets the painted frame reach the screen before the web view is made;
        // self both guards the timer and is checked again.
        QTimer::singleShot(0, self, [self] {
            if (self) self->makeFrame();
        });
    };
}

SimulationPane *SimulationView::frame()
{
    makeFrame();
    return m_frame;
}

void SimulationView::makeFrame()
{
    // At most one frame per inline form; clearForm resets m_frameToCome, so a late timer does
    // nothing.
    if (!m_box || m_frame || !m_frameToCome) return;
    m_frameToCome = false;
    m_frame = new SimulationPane({m_file, m_file, m_lessonId, m_subject, false, std::nullopt, {}}, nullptr, m_box);
    m_box->layout()->addWidget(m_frame);
    showFrameInBox();
    if (m_loading) {
        // The new frame would otherwise cover the indicator. Once the page stops loading the
        // indicator is deleted, and m_loading turns null.
        m_loading->raise();
        connect(m_frame->webView(), &WebView::loadStopped, m_loading, &QObject::deleteLater);
    }
}

void SimulationView::showFrameInBox()
{
    // Expanded, the box shows the placeholder, and the button and indicator are hidden.
    m_fullScreen->setVisible(!m_expanded);
    m_placeholder->setVisible(m_expanded);
    if (m_loading) m_loading->setVisible(!m_expanded);
    if (m_frame && !m_expanded) {
        // Coming back from the expanded page, the frame is reparented and added to the box's
        // layout again.
        if (m_frame->parent() != m_box) {
            m_frame->setParent(m_box);
            m_box->layout()->addWidget(m_frame);
        }
        m_frame->show();
    }
}

void SimulationView::buildLauncher()
{
    auto *card = new LauncherCard(this);
    card->setObjectName(u"simulationLauncher"_s);
    card->setCursor(Qt::PointingHandCursor);
    card->setStyleSheet(u"#simulationLauncher { background: %1; border: 1px solid %2; border-radius: 14px; }"_s
                            .arg(cssArgb(withAlpha(palette::colour(palette::kIndigo), 17 / 255.0)), cssArgb(withAlpha(palette::colour(palette::kIndigo), 51 / 255.0))));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(8);
    auto *icon = new QLabel(u"👆"_s, card);
    icon->setStyleSheet(u"font-size: 32px;"_s);
    auto *title = new QLabel(m_title, card);
    title->setTextFormat(Qt::PlainText);
    title->setStyleSheet(u"font-weight: 700;"_s);
    title->setWordWrap(true);
    auto *hint = new QLabel(u"Interactive activity — opens full screen for the best fit."_s, card);
    hint->setWordWrap(true);
    auto *open = new FilledButton(u"Open activity"_s, card);
    open->setObjectName(u"openActivityButton"_s);
    open->setIconFromLook(u"play_arrow"_s, 18);
    for (QLabel *label : {icon, title, hint}) {
        label->setAlignment(Qt::AlignCenter);
        column->addWidget(label);
    }
    column->addWidget(open, 0, Qt::AlignCenter);
    // The card and its button both push a fresh activity page; the launcher form never makes a
    // frame.
    card->onTap = [this] { openFreshFullScreen(); };
    connect(open, &QPushButton::clicked, this, &SimulationView::openFreshFullScreen);
    m_launcher = card;
    layout()->addWidget(card);
}

SimulationView::ActivityPage &SimulationView::activityPage()
{
    // One function-local static shared by every view; it is empty until setActivityPage is called.
    static ActivityPage page;
    return page;
}

void SimulationView::setActivityPage(ActivityPage page)
{
    activityPage() = std::move(page);
}

void SimulationView::openFreshFullScreen()
{
    Navigator *navigator = Navigator::of(this);
    // With no navigator or no registered page, a tap does nothing.
    if (!navigator || !activityPage()) return;
    runWithoutWaiting(navigator->push(activityPage()(m_file, m_title, m_lessonId, m_subject)));
}

void SimulationView::expand()
{
    // A tap before the first paint still gets a frame, made here at once.
    makeFrame();
    if (m_expanded || !m_frame) return;
    // The root navigator is preferred, so the page covers the whole window.
    Navigator *navigator = Navigator::root() ? Navigator::root() : Navigator::of(this);
    if (!navigator) return;
    m_expanded = true;
    auto *page = new ExpandedSimulationPage(m_title, this, m_frame);
    m_page = page;
    // Numbers this opening: if opening 1's page ends after opening 2 began, m_expansions is 2, and
    // waitForPage for 1 returns at once.
    const int expansion = ++m_expansions;
    showFrameInBox();
    QPointer<SimulationView> self(this);
    // Only this opening's page gives the frame back: an earlier one may finish closing after a new one opened.
    auto waitForPage = [](QPointer<SimulationView> self, int expansion, QCoro::Task<QVariant> pushed) -> QCoro::Task<> {
        co_await pushed;
        if (!self || !self->m_expanded || self->m_expansions != expansion) co_return;
        self->reclaimFrame();
    };
    runWithoutWaiting(waitForPage(self, expansion, navigator->push(page)));
}

void SimulationView::collapse()
{
    if (m_page) collapseFrom(m_page);
}

bool SimulationView::collapseFrom(const QWidget *page)
{
    if (!m_expanded || !page || page != m_page) return false;
    // reclaimFrame clears m_page, so the page is held here to remove its route afterwards.
    QPointer<QWidget> held = m_page;
    reclaimFrame();
    Navigator *navigator = Navigator::root() ? Navigator::root() : Navigator::of(this);
    if (navigator && held) navigator->removeRouteOf(held);
    return true;
}

void SimulationView::pageGone(const QWidget *page)
{
    // Pages from earlier openings are ignored.
    if (page == m_page) reclaimFrame();
}

void SimulationView::reclaimFrame()
{
    // Cleared before showFrameInBox, so the frame goes back into the box and the placeholder
    // hides. The chooseForm that follows applies any resize from the expanded time, and a switch
    // to the launcher then deletes the frame.
    m_expanded = false;
    m_page = nullptr;
    if (!m_box) return;
    showFrameInBox();
    chooseForm();
}
