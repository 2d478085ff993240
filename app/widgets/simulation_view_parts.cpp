#include "widgets/simulation_view_parts.h"

#include "theme/current_look.h"
#include "theme/app_style.h"
#include "theme/app_theme.h"
#include "theme/theme_preferences.h"
#include "theme/palette.h"
#include "theme/style_text.h"
#include "platform/web_view.h"
#include "services/narration_service.h"
#include "services/page_bridge.h"
#include "services/page_scripts.h"
#include "ui/async.h"
#include "ui/navigator.h"
#include "ui/reduced_motion.h"
#include "ui/text_elide.h"
#include "ui/tinted_icon.h"

#include <QAccessible>
#include <QCoroTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

using namespace Qt::StringLiterals;

namespace {
// The bar keeps its light blue in both looks, so its icons keep the bar's blue, which reads on it.
QIcon barIcon(const QString &name)
{
    return tintedIconSet(name, palette::colour(palette::kBlue), 20);
}

// The page's scroll bars as the app's own, in the look shown.
WebView::PageScript scrollBarScript()
{
    return PageScripts::scrollBarScript(AppStyle::scrollBarInk(false), AppStyle::scrollBarInk(true));
}
} // namespace

NarratorCaptionBar::NarratorCaptionBar(QWidget *parent) : QFrame(parent)
{
    setObjectName(u"narratorCaptionBar"_s);
    setStyleSheet(u"#narratorCaptionBar { background: %1; border: none; border-left: 5px solid %2;"
                  " border-bottom: 1px solid %3; } #narratorCaptionBar QLabel { color: %4; }"_s
                      .arg(palette::css(palette::kBabyBlue), palette::css(palette::kBlue), palette::css(palette::kCornflower), palette::css(palette::kInkBlue)));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 6, 6, 6);
    row->setSpacing(10);

    m_icon = new QLabel(u"CC"_s, this);
    m_icon->setStyleSheet(u"font-weight: 800; border: 2px solid %1; border-radius: 4px; padding: 0 3px; color: %1;"_s.arg(palette::css(palette::kBlue)));
    row->addWidget(m_icon, 0, Qt::AlignVCenter);

    auto *content = new QVBoxLayout;
    content->setSpacing(2);
    m_title = new QLabel(u"Narrator captions"_s, this);
    m_title->setStyleSheet(u"font-weight: 700;"_s);
    m_heading = new QLabel(u"NARRATOR · WINDOWS CAPTION"_s, this);
    m_heading->setStyleSheet(u"font-size: 11px; font-weight: 700; letter-spacing: 1px; color: %1;"_s.arg(palette::css(palette::kBlue)));
    m_text = new QLabel(this);
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    m_text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    content->addWidget(m_title);
    content->addWidget(m_heading);
    content->addWidget(m_text);
    row->addLayout(content, 1);

    m_stop = new QToolButton(this);
    m_stop->setIcon(barIcon(u"volume_off"_s));
    m_stop->setIconSize(QSize(20, 20));
    m_stop->setToolTip(u"Stop narrator"_s);
    m_stop->setAccessibleName(u"Stop narrator"_s);
    m_stop->setAutoRaise(true);
    connect(m_stop, &QToolButton::clicked, this, &NarratorCaptionBar::stopRequested);
    row->addWidget(m_stop, 0, Qt::AlignVCenter);

    m_toggle = new QToolButton(this);
    m_toggle->setIconSize(QSize(20, 20));
    m_toggle->setAutoRaise(true);
    connect(m_toggle, &QToolButton::clicked, this, [this] { setCollapsed(!m_collapsed); });
    row->addWidget(m_toggle, 0, Qt::AlignVCenter);

    setMinimumHeight(kExpandedMinHeight);
    showState();
}

void NarratorCaptionBar::setCaption(const QString &caption)
{
    m_caption = caption;
    layoutCaption();
    setAccessibleName(u"Narrator instruction: "_s + caption);
    QAccessibleEvent event(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}

void NarratorCaptionBar::setCollapsed(bool collapsed)
{
    if (collapsed == m_collapsed) return;
    m_collapsed = collapsed;
    showState();
    const int target = collapsed ? kCollapsedHeight : kExpandedMinHeight;
    if (m_animation) m_animation->stop();
    auto finish = [this, collapsed] {
        if (collapsed) {
            setFixedHeight(kCollapsedHeight);
        } else {
            setMinimumHeight(kExpandedMinHeight);
            setMaximumHeight(QWIDGETSIZE_MAX);
        }
    };
    if (ReducedMotion::animationsDisabled()) {
        finish();
        return;
    }
    auto *animation = new QVariantAnimation(this);
    animation->setDuration(kResizeMs);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    animation->setStartValue(height());
    animation->setEndValue(target);
    connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) { setFixedHeight(v.toInt()); });
    connect(animation, &QVariantAnimation::finished, this, finish);
    m_animation = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void NarratorCaptionBar::showState()
{
    m_title->setVisible(m_collapsed);
    m_heading->setVisible(!m_collapsed);
    m_text->setVisible(!m_collapsed);
    m_toggle->setIcon(barIcon(m_collapsed ? u"expand_more"_s : u"expand_less"_s));
    const QString tip = m_collapsed ? u"Show narrator captions"_s : u"Collapse narrator captions"_s;
    m_toggle->setToolTip(tip);
    m_toggle->setAccessibleName(tip);
}

void NarratorCaptionBar::layoutCaption()
{
    m_text->setText(elideToLines(m_caption, m_text->font(), m_text->width(), kCaptionLines));
}

void NarratorCaptionBar::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    layoutCaption();
}

const QString SimulationPane::kWaitingCaption = u"Waiting for the narrator…"_s;

SimulationPane::SimulationPane(SimulationPaneOptions options, QWidget *routeHost, QWidget *parent)
    : QWidget(parent), m_options(std::move(options)), m_caption(kWaitingCaption)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_captionBar = new NarratorCaptionBar(this);
    m_captionBar->setCaption(m_caption);
    connect(m_captionBar, &NarratorCaptionBar::stopRequested, this, &SimulationPane::stopNarrator);
    column->addWidget(m_captionBar);
    // Whether the page speaks for itself, and so has no bar, is known once its scripts are in: until then the bar
    // keeps its room and shows nothing, so a page that goes on to drop it never showed a light strip meanwhile,
    // and one that keeps it shows it where its room already was.
    QSizePolicy room = m_captionBar->sizePolicy();
    room.setRetainSizeWhenHidden(true);
    m_captionBar->setSizePolicy(room);
    m_captionBar->hide();

    m_view = WebView::create(m_options.file, PageScripts::speechPolyfillUserScripts() << PageScripts::darkStartScript(viewIsDark()) << scrollBarScript(), this);
    m_view->setObjectName(m_options.webKey);
    column->addWidget(m_view, 1);
    // The web view's first frames can be white before its page is there: the page's colour lies over it until
    // the page has drawn itself with its dark colours and its polish. (Measured under Xvfb: without it a white
    // frame on 2 of 6 first openings after start-up, with it on none of 16.)
    if (viewIsDark()) cover();
    m_view->installEventFilter(this);

    QPointer<SimulationPane> self(this);
    PageBridge::registerSpeechBridge(m_view, SpeechHostCallbacks{
        [self] { return !self.isNull(); },
        [self](const QString &caption) {
            if (!self) return;
            self->m_caption = caption;
            if (self->m_captionBar) self->m_captionBar->setCaption(caption);
        },
        [self] {
            if (self) self->dropCaptionBar();
        }});
    QWidget *host = routeHost ? routeHost : this;
    if (m_options.closeHandler) PageBridge::registerSimulationCloseBridge(m_view->bridge(), host);
    if (m_options.game) {
        PageBridge::registerGameResultBridge(m_view->bridge(), host, *m_options.game, m_options.student, m_options.subject);
    } else if (!m_options.lessonId.isEmpty()) {
        PageBridge::registerLabCompletionBridge(m_view->bridge(), host, m_options.file, m_options.lessonId, m_options.subject);
    }

    connect(m_view, &WebView::loadStopped, this, [this](bool ok) { runWithoutWaiting(injectScripts(ok)); });
    // A change of look reaches the open page at once, and its next load from its first frame.
    connect(&themeModeNotifier(), &ThemeModeNotifier::changed, this, [this] {
        m_view->setDocumentStartScript(PageScripts::darkStartScript(viewIsDark()));
        const WebView::PageScript bars = scrollBarScript();
        m_view->setDocumentStartScript(bars);
        m_view->runJavaScriptWithoutWaiting(bars.source);
        // The cover holds the dark page's colour: the page's own colours from now on.
        uncover();
        if (m_injections > 0) m_view->runJavaScriptWithoutWaiting(PageScripts::tabletPolishScript(viewIsDark()));
    });
    connect(m_view, &WebView::backRequested, this, [this] {
        if (Navigator *navigator = Navigator::of(this)) navigator->backKey();
    });
}

bool SimulationPane::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view && m_cover && (event->type() == QEvent::Resize || event->type() == QEvent::Move)) {
        m_cover->setGeometry(m_view->geometry());
        m_cover->raise();
    }
    return QWidget::eventFilter(watched, event);
}

bool SimulationPane::event(QEvent *event)
{
    // Moved to another page (full screen and back), the view draws its first frame there afresh, and that
    // frame can be the page without its dark colours: covered again until the page has drawn a few frames.
    if (event->type() == QEvent::ParentChange && viewIsDark() && m_injections > 0) {
        cover();
        runWithoutWaiting(uncoverWhenDrawn(true));
    }
    return QWidget::event(event);
}

void SimulationPane::cover()
{
    if (!m_cover) {
        m_cover = new QWidget(this);
        m_cover->setObjectName(QStringLiteral("webCover"));
        m_cover->setAttribute(Qt::WA_StyledBackground);
    }
    m_cover->setStyleSheet(QStringLiteral("background: %1;").arg(viewTheme().pageBackground().name()));
    m_cover->setGeometry(m_view->geometry());
    m_cover->raise();
    m_cover->show();
}

void SimulationPane::uncover()
{
    if (!m_cover) return;
    m_cover->deleteLater();
    m_cover = nullptr;
}

SimulationPane::~SimulationPane()
{
    if (!NarrationService::continueOffscreen()) NarrationService::stop();
}

void SimulationPane::dropCaptionBar()
{
    if (m_captionHidden) return;
    m_captionHidden = true;
    QSizePolicy noRoom = m_captionBar->sizePolicy();
    noRoom.setRetainSizeWhenHidden(false);
    m_captionBar->setSizePolicy(noRoom);
    m_captionBar->hide();
}

void SimulationPane::stopNarrator()
{
    NarrationService::stop();
    m_view->runJavaScriptWithoutWaiting(PageBridge::cancelPageSpeechScript());
}

QCoro::Task<> SimulationPane::injectScripts(bool loaded)
{
    QPointer<SimulationPane> self(this);
    const QVariant spokenGuide = co_await m_view->runJavaScript(PageScripts::accessibilityScript());
    if (!self) co_return;
    // Its answer comes with the script, where the page's own call may come later; a page that failed to load
    // answers nothing and keeps its bar.
    if (spokenGuide.typeId() == QMetaType::Bool && spokenGuide.toBool()) dropCaptionBar();
    else if (!m_captionHidden) m_captionBar->show();
    co_await m_view->runJavaScript(PageScripts::tabletPolishScript(viewIsDark()));
    if (!self) co_return;
    if (m_options.game) {
        co_await m_view->runJavaScript(PageScripts::gameBridgeScript(*m_options.game));
    } else if (!m_options.lessonId.isEmpty()) {
        co_await m_view->runJavaScript(PageScripts::labCompletionScript());
    }
    if (!self) co_return;
    ++m_injections;
    emit scriptsInjected();
    if (!self || !m_cover) co_return;
    co_await uncoverWhenDrawn(loaded);
}

QCoro::Task<> SimulationPane::uncoverWhenDrawn(bool drawing)
{
    // What the scripts changed reaches the screen a few frames later: until then the view can still show
    // the page as it was, light. (Under Xvfb on Qt 6.8, removed as soon as the scripts were in, the cover
    // let a light frame through on 4 of 30 dark openings.) A page that failed to load draws nothing to wait
    // for; one that draws no frames, hidden, loses the cover after the last poll. A later wait (the next
    // load's, or a move's) takes over from this one.
    QPointer<SimulationPane> self(this);
    const int wait = ++m_coverWaits;
    if (drawing) {
        co_await m_view->runJavaScript(PageScripts::countFramesScript());
        for (int poll = 0; self && m_coverWaits == wait && poll < kFrameWaitPolls; ++poll) {
            if ((co_await m_view->runJavaScript(PageScripts::framesCountedScript())).toBool()) break;
            co_await QCoro::sleepFor(std::chrono::milliseconds(kFrameWaitPollMs));
        }
        if (!self || m_coverWaits != wait) co_return;
    }
    uncover();
}
