#include "ui/navigator.h"

#include "ui/curves.h"
#include "ui/popup_overlay.h"
#include "ui/reduced_motion.h"
#include "ui/snack_bar.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QShortcut>
#include <QTimer>
#include <QVariantAnimation>
#include <QWindow>

namespace {
using CompletionPtr = std::shared_ptr<OneShot>;

// Awaiters resume from the event loop, after the change that completed them has fully happened.
void completeLater(const CompletionPtr &completion, const QVariant &result)
{
    QTimer::singleShot(0, qApp, [completion, result] { completion->complete(result); });
}

// A route removed from below never ran its own close; its awaiter learns of it (with no result) only once
// the route's widget is gone, so a page removed with it finds itself closed.
void completeAfterDeletion(QWidget *frame, const CompletionPtr &completion)
{
    if (!frame) {
        completeLater(completion, {});
        return;
    }
    QObject::connect(frame, &QObject::destroyed, qApp, [completion] { completeLater(completion, {}); });
}

void retire(QWidget *frame)
{
    if (!frame) return;
    frame->hide();
    frame->deleteLater();
}

QWidget *firstFocusable(QWidget *root)
{
    if (!root) return nullptr;
    const auto children = root->findChildren<QWidget *>();
    for (QWidget *child : children) {
        if ((child->focusPolicy() & Qt::TabFocus) && child->isEnabled() && !child->isHidden()) return child;
    }
    return nullptr;
}
} // namespace

BackDismissible::BackDismissible(QWidget *layer, std::function<void()> dismiss)
    : QObject(layer)
    , m_dismiss(std::move(dismiss))
{
}

namespace {
// The layer drawn last of those that show: later siblings and deeper children lie on top.
BackDismissible *topmostLayer(const QWidget *route)
{
    BackDismissible *top = nullptr;
    for (BackDismissible *layer : route->findChildren<BackDismissible *>())
        if (layer->layer()->isVisibleTo(route)) top = layer;
    return top;
}
} // namespace

PopGuard::PopGuard(QWidget *page, std::function<bool()> mayPop)
    : QObject(page)
    , m_mayPop(std::move(mayPop))
{
}

Navigator::Navigator(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("navigator"));
    m_snackBars = new SnackBarHost(this);
    // Alt+Left goes back wherever the focus is on the page: a button or a scroll area would otherwise take the
    // arrow as its own and it would never reach the navigator. A field that uses the key claims it first.
    auto *back = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Left), this);
    back->setContext(Qt::WidgetWithChildrenShortcut);
    connect(back, &QShortcut::activated, this, [this] { backKey(); });
    m_focusWatch = connect(qApp, &QApplication::focusChanged, this, [this](QWidget *old, QWidget *now) {
        if (now || !old || !isAncestorOf(old)) return;
        const qsizetype index = indexOf(old);
        QPointer<QWidget> holder = index >= 0 ? m_routes.at(index)->m_frame.data() : nullptr;
        // Once the change is over: what let go of the focus may be on its way out, its page with it.
        QTimer::singleShot(0, this, [this, holder] { keepKeysOnPage(holder); });
    });
}

Navigator::~Navigator()
{
    // Its pages go after this part of it, letting go of the focus as they do.
    disconnect(m_focusWatch);
    if (m_key && m_key->m_navigator == this) m_key->m_navigator = nullptr;
    watchPresses(false);
    if (m_transition) m_transition->stop();
    for (const auto &route : std::as_const(m_routes)) completeLater(route->m_completion, {});
    m_routes.clear();
}

Navigator *Navigator::of(const QWidget *widget)
{
    for (QWidget *w = const_cast<QWidget *>(widget); w; w = w->parentWidget()) {
        if (auto *navigator = qobject_cast<Navigator *>(w)) return navigator;
    }
    return nullptr;
}

NavigatorKey &Navigator::rootKey()
{
    static NavigatorKey key;
    return key;
}

void Navigator::setKey(NavigatorKey *key)
{
    if (m_key && m_key->m_navigator == this) m_key->m_navigator = nullptr;
    m_key = key;
    if (key) key->m_navigator = this;
}

QCoro::Task<QVariant> Navigator::awaitCompletion(CompletionPtr completion)
{
    co_return co_await *completion;
}

Navigator::RoutePtr Navigator::makeRoute(Route::Kind kind, QWidget *widget, QWidget *frame, const QString &name)
{
    auto route = std::make_shared<Route>();
    route->m_kind = kind;
    route->m_widget = widget;
    route->m_frame = frame;
    route->m_name = name;
    return route;
}

void Navigator::insertOnTop(const RoutePtr &route)
{
    QWidget *frame = route->m_frame;
    if (frame->parentWidget() != this) frame->setParent(this);
    if (route->isPage()) frame->setAutoFillBackground(true);
    frame->setGeometry(rect());
    m_routes.append(route);
    frame->show();
    restack();
}

QCoro::Task<QVariant> Navigator::push(QWidget *page, PageOptions options)
{
    finishTransitions();
    const Route *previous = currentRoute();
    QWidget *outgoing = currentPage();
    auto route = makeRoute(Route::Kind::Page, page, page, options.name);
    insertOnTop(route);
    notify([&](NavigatorObserver *o) { o->didPush(route.get(), previous); });
    if (outgoing) slide(page, outgoing, true, [this] { restack(); });
    focusRoute(*route);
    return awaitCompletion(route->m_completion);
}

QCoro::Task<QVariant> Navigator::pushReplacement(QWidget *page, QVariant result, PageOptions options)
{
    finishTransitions();
    if (m_routes.isEmpty()) return push(page, options);
    const RoutePtr old = m_routes.takeLast();
    QWidget *outgoing = old->isPage() ? old->m_frame.data() : nullptr;
    if (!outgoing) retire(old->m_frame);
    auto route = makeRoute(Route::Kind::Page, page, page, options.name);
    insertOnTop(route);
    notify([&](NavigatorObserver *o) { o->didReplace(route.get(), old.get()); });
    completeLater(old->m_completion, result);
    if (outgoing) {
        slide(page, outgoing, true, [this, outgoing = QPointer<QWidget>(outgoing)] {
            retire(outgoing);
            restack();
        });
    }
    focusRoute(*route);
    return awaitCompletion(route->m_completion);
}

QCoro::Task<QVariant> Navigator::pushAndRemoveUntil(QWidget *page, RoutePredicate keep, PageOptions options)
{
    finishTransitions();
    const Route *previous = currentRoute();
    QPointer<QWidget> outgoing = currentPage();
    auto route = makeRoute(Route::Kind::Page, page, page, options.name);
    insertOnTop(route);
    notify([&](NavigatorObserver *o) { o->didPush(route.get(), previous); });

    QList<RoutePtr> removed;
    for (qsizetype i = m_routes.size() - 2; i >= 0; --i) {
        if (keep && keep(*m_routes.at(i))) break;
        removed.append(m_routes.takeAt(i));
    }
    const qsizetype newIndex = m_routes.indexOf(route);
    const Route *below = newIndex > 0 ? m_routes.at(newIndex - 1).get() : nullptr;
    for (const RoutePtr &r : std::as_const(removed)) {
        notify([&](NavigatorObserver *o) { o->didRemove(r.get(), below); });
        completeAfterDeletion(r->m_frame, r->m_completion);
        if (r->m_frame != outgoing) retire(r->m_frame);
    }
    const bool outgoingRemoved = std::any_of(removed.begin(), removed.end(),
                                             [&](const RoutePtr &r) { return r->m_frame == outgoing; });
    if (outgoing) {
        slide(page, outgoing, true, [this, outgoing, outgoingRemoved] {
            if (outgoingRemoved) retire(outgoing);
            restack();
        });
    }
    focusRoute(*route);
    return awaitCompletion(route->m_completion);
}

QCoro::Task<QVariant> Navigator::showDialog(QWidget *content, DialogOptions options)
{
    finishTransitions();
    auto *overlay = new DialogOverlay(content, options.barrierDismissible, this);
    return pushPopup(Route::Kind::Dialog, overlay, options.barrierDismissible, options.name);
}

QCoro::Task<QVariant> Navigator::showBottomSheet(QWidget *content, SheetOptions options)
{
    finishTransitions();
    auto *overlay = new SheetOverlay(content, options.isDismissible, options.enableDrag, options.showDragHandle,
                                     options.isScrollControlled, this);
    return pushPopup(Route::Kind::BottomSheet, overlay, options.isDismissible, options.name);
}

QCoro::Task<QVariant> Navigator::pushPopup(Route::Kind kind, PopupOverlay *overlay, bool dismissible,
                                           const QString &name)
{
    QWidget *content = overlay->content();
    auto route = makeRoute(kind, content, overlay, name);
    route->m_dismissible = dismissible;
    connect(overlay, &PopupOverlay::dismissRequested, this,
            [this, w = QPointer<QWidget>(content)] { if (w) removeRouteOf(w); });
    const Route *previous = currentRoute();
    insertOnTop(route);
    notify([&](NavigatorObserver *o) { o->didPush(route.get(), previous); });
    overlay->animateIn();
    focusRoute(*route);
    return awaitCompletion(route->m_completion);
}

bool Navigator::pop(const QVariant &result)
{
    if (m_routes.size() <= 1) return false;
    closeRoute(m_routes.last(), result, true);
    return true;
}

bool Navigator::maybePop(const QVariant &result)
{
    if (m_routes.isEmpty()) return false;
    const QScopedValueRollback inBackRequest(m_inBackRequest, true);
    const RoutePtr &top = m_routes.last();
    if (QWidget *widget = top->m_widget) {
        if (BackDismissible *layer = topmostLayer(widget)) {
            layer->dismiss();
            return true;
        }
        if (auto *guard = widget->findChild<PopGuard *>(QString(), Qt::FindDirectChildrenOnly)) {
            if (!guard->mayPop()) return true;
        }
    }
    // A popup that its caller made non-dismissible is closed only by its own buttons.
    if (top->isPopup() && !top->m_dismissible) return true;
    return pop(result);
}

bool Navigator::backKey()
{
    if (m_closingItself && isTransitioning()) return true;
    return maybePop();
}

void Navigator::popUntil(const RoutePredicate &predicate)
{
    while (m_routes.size() > 1 && !predicate(*m_routes.last())) pop();
}

void Navigator::removeRouteOf(const QWidget *widget, const QVariant &result)
{
    const qsizetype index = indexOf(widget);
    if (index < 0) return;
    // The first route stays: there would be nothing left to show.
    if (m_routes.size() <= 1) return;
    closeRoute(m_routes.at(index), result, index == m_routes.size() - 1);
}

void Navigator::closeRoute(RoutePtr route, const QVariant &result, bool popped)
{
    finishTransitions();
    const qsizetype index = m_routes.indexOf(route);
    if (index < 0) return;
    m_routes.removeAt(index);
    if (!popped) {
        const Route *below = index > 0 ? m_routes.at(index - 1).get() : nullptr;
        notify([&](NavigatorObserver *o) { o->didRemove(route.get(), below); });
        completeAfterDeletion(route->m_frame, route->m_completion);
        retire(route->m_frame);
        restack();
        return;
    }
    notify([&](NavigatorObserver *o) { o->didPop(route.get(), currentRoute()); });
    completeLater(route->m_completion, result);
    QWidget *revealed = currentPage();
    if (route->isPage() && revealed && route->m_frame) {
        QPointer<QWidget> outgoing = route->m_frame.data();
        restack();
        slide(revealed, outgoing, false, [this, outgoing] {
            retire(outgoing);
            restack();
        });
        m_closingItself = isTransitioning() && !m_inBackRequest;
    } else {
        retire(route->m_frame);
        restack();
    }
    if (!m_routes.isEmpty()) focusRoute(*m_routes.last());
}

qsizetype Navigator::indexOf(const QWidget *widget) const
{
    if (!widget) return -1;
    for (qsizetype i = m_routes.size() - 1; i >= 0; --i) {
        const QWidget *own = m_routes.at(i)->m_widget;
        if (own && (own == widget || own->isAncestorOf(widget))) return i;
    }
    return -1;
}

bool Navigator::isCurrent(const QWidget *widget) const
{
    return widget && !m_routes.isEmpty() && m_routes.last()->m_widget == widget;
}

const Route *Navigator::currentRoute() const
{
    return m_routes.isEmpty() ? nullptr : m_routes.last().get();
}

const Route *Navigator::routeOf(const QWidget *widget) const
{
    const qsizetype index = indexOf(widget);
    return index < 0 ? nullptr : m_routes.at(index).get();
}

QList<const Route *> Navigator::routes() const
{
    QList<const Route *> list;
    for (const auto &route : m_routes) list.append(route.get());
    return list;
}

const Route *Navigator::topPageRoute() const
{
    for (qsizetype i = m_routes.size() - 1; i >= 0; --i) {
        if (m_routes.at(i)->isPage()) return m_routes.at(i).get();
    }
    return nullptr;
}

QWidget *Navigator::currentPage() const
{
    const Route *page = topPageRoute();
    return page ? page->widget() : nullptr;
}

void Navigator::addObserver(NavigatorObserver *observer)
{
    if (observer && !m_observers.contains(observer)) m_observers.append(observer);
}

void Navigator::removeObserver(NavigatorObserver *observer)
{
    m_observers.removeAll(observer);
}

template<typename Fn>
void Navigator::notify(Fn fn)
{
    const auto observers = m_observers;
    for (NavigatorObserver *observer : observers) fn(observer);
}

void Navigator::restack()
{
    const Route *topPage = topPageRoute();
    bool abovePage = topPage == nullptr;
    if (abovePage) m_snackBars->raise();
    for (const auto &route : std::as_const(m_routes)) {
        QWidget *frame = route->m_frame;
        if (route.get() == topPage) abovePage = true;
        if (!frame) continue;
        const bool sliding = m_transition && frame->property("sliding").toBool();
        frame->setVisible(abovePage || sliding);
        frame->raise();
        if (route.get() == topPage) m_snackBars->raise();
    }
}

bool Navigator::isTransitioning() const
{
    return m_transition && m_transition->state() == QAbstractAnimation::Running;
}

void Navigator::finishTransitions()
{
    if (!m_transition) return;
    QVariantAnimation *animation = m_transition;
    m_transition = nullptr;
    animation->stop();
    animation->deleteLater();
    auto done = std::move(m_transitionDone);
    m_transitionDone = nullptr;
    m_arriving = nullptr;
    m_closingItself = false;
    if (done) done();
    if (!m_pressTarget) watchPresses(false);
}

void Navigator::watchPresses(bool on)
{
    if (on == m_watchingPresses) return;
    m_watchingPresses = on;
    if (on) InputRules::addRedirect(this);
    else InputRules::removeRedirect(this);
}

bool Navigator::redirectPress(QObject *watched, QMouseEvent *event)
{
    // A redirected press's release is taken from the window: the widget first pressed may have gone with its page,
    // and the window would have no one to give it to.
    if (watched->isWidgetType() ? !isAncestorOf(static_cast<QWidget *>(watched))
                                : !m_pressTarget || watched != static_cast<QObject *>(window()->windowHandle()))
        return false;
    QWidget *receiver = qobject_cast<QWidget *>(watched);
    const bool press = event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick;
    if (press && isTransitioning() && event->button() == Qt::BackButton) {
        // The mouse's back button is a back key, not a press aimed at a place.
        event->setAccepted(backKey());
        return true;
    }
    if (press && isTransitioning()) {
        // What the user pressed on the page that arrives takes the press where it shows now, as ever.
        if (receiver && m_arriving && (receiver == m_arriving || m_arriving->isAncestorOf(receiver))
            && InputRules::deliverCopy(receiver, event))
            return true;
        // Anything else (a page that leaves or is being covered, a place the arriving one has not reached) was
        // aimed at where things are going.
        finishTransitions();
        QWidget *target = childAt(mapFromGlobal(event->globalPosition().toPoint()));
        m_pressTarget = target ? target : this;
        watchPresses(true);   // for its release, now that the slide is over
        InputRules::deliverCopy(m_pressTarget, event);
        return true;
    }
    // A new press once the slide is over starts afresh: a redirected press whose release went elsewhere (a
    // menu opened on the press takes it) must not take this one too.
    if (!m_pressTarget || (press && !isTransitioning())) {
        m_pressTarget = nullptr;
        if (!isTransitioning()) watchPresses(false);
        return false;
    }
    QWidget *target = m_pressTarget;
    if (event->type() == QEvent::MouseButtonRelease) m_pressTarget = nullptr;
    InputRules::deliverCopy(target, event);
    if (!m_pressTarget && !isTransitioning()) watchPresses(false);
    return true;
}

void Navigator::slide(QWidget *incoming, QWidget *outgoing, bool forward, std::function<void()> done)
{
    auto reset = [](QWidget *w) {
        if (!w) return;
        w->setProperty("sliding", false);
        w->move(0, 0);
    };
    if (ReducedMotion::animationsDisabled() || !isVisible() || width() <= 0) {
        done();
        reset(incoming);
        reset(outgoing);
        return;
    }
    QPointer<QWidget> in(incoming), out(outgoing);
    for (QWidget *w : {incoming, outgoing}) {
        w->setProperty("sliding", true);
        w->show();
    }
    // The page that moves over the other is the new one going forward and the leaving one going back.
    (forward ? incoming : outgoing)->raise();
    m_snackBars->raise();

    auto *animation = new QVariantAnimation(this);
    animation->setDuration(kPageTransitionMs);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    const int w = width();
    auto place = [in, out, forward, w](double t) {
        const double e = curves::easeOutCubic(t);
        if (forward) {
            if (in) in->move(int(w * (1.0 - e)), 0);
            if (out) out->move(int(-w / 3.0 * e), 0);
        } else {
            if (out) out->move(int(w * e), 0);
            if (in) in->move(int(-w / 3.0 * (1.0 - e)), 0);
        }
    };
    place(0.0);
    connect(animation, &QVariantAnimation::valueChanged, this, [place](const QVariant &v) { place(v.toDouble()); });
    m_transition = animation;
    m_transitionDone = [in, out, reset, done = std::move(done)] {
        reset(in);
        reset(out);
        done();
    };
    connect(animation, &QVariantAnimation::finished, this, [this] { finishTransitions(); });
    m_arriving = incoming;
    watchPresses(true);
    animation->start();
}

void Navigator::focusRoute(const Route &route)
{
    QWidget *target = firstFocusable(route.m_frame);
    if (!target) target = route.isPopup() ? route.m_frame.data() : this;
    if (target) target->setFocus(Qt::OtherFocusReason);
}

void Navigator::keepKeysOnPage(QWidget *route)
{
    // Unless something has taken it meanwhile, or the window is not the one in front, or the pages do not show
    // (a lock over them).
    if (QApplication::focusWidget() || !isActiveWindow() || !isVisible()) return;
    // The route that held it, where it still shows; else the navigator, which takes the page's keys as its own.
    (route && route->isVisible() ? route : this)->setFocus(Qt::OtherFocusReason);
}

void Navigator::resizeEvent(QResizeEvent *)
{
    finishTransitions();
    for (const auto &route : std::as_const(m_routes)) {
        if (route->m_frame) route->m_frame->setGeometry(rect());
    }
    m_snackBars->reposition();
}

void Navigator::keyPressEvent(QKeyEvent *event)
{
    // Escape, the back key and Alt+Left (only that: the platform's back shortcuts include Backspace on some).
    const bool altLeft = event->key() == Qt::Key_Left && (event->modifiers() & ~Qt::KeypadModifier) == Qt::AltModifier;
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Back || altLeft) {
        event->setAccepted(backKey());
        return;
    }
    QWidget::keyPressEvent(event);
}

void Navigator::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::BackButton) {
        event->setAccepted(backKey());
        return;
    }
    QWidget::mousePressEvent(event);
}

void closeRouteOf(QWidget *widget, const QVariant &result)
{
    if (Navigator *navigator = Navigator::of(widget)) navigator->removeRouteOf(widget, result);
}
