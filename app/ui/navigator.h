#pragma once
// One stack of routes inside the main window: full pages, and popups (dialogs, bottom sheets) laid over
// them as in-window overlays. push() answers, when awaited, the result the route was popped with.

#include "ui/async.h"
#include "ui/input_rules.h"

#include <QCoroTask>
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <memory>

class Navigator;
class PopupOverlay;
class SnackBarHost;
class QVariantAnimation;


class Route {
public:
    enum class Kind { Page, Dialog, BottomSheet };

    Kind kind() const { return m_kind; }
    bool isPage() const { return m_kind == Kind::Page; }
    bool isPopup() const { return m_kind != Kind::Page; }
    // The page itself, or the content of a dialog or sheet.
    QWidget *widget() const { return m_widget; }
    QString name() const { return m_name; }

private:
    friend class Navigator;
    Kind m_kind = Kind::Page;
    QPointer<QWidget> m_widget;
    QPointer<QWidget> m_frame;      // what sits in the navigator: the page, or the popup's overlay
    QString m_name;
    bool m_dismissible = true;      // popups: a tap outside closes them
    std::shared_ptr<OneShot> m_completion = std::make_shared<OneShot>();
};

// Sees every change of one navigator's stack; previousRoute is the route below (or now on top), or null.
class NavigatorObserver {
public:
    virtual ~NavigatorObserver() = default;
    virtual void didPush(const Route *route, const Route *previousRoute) { Q_UNUSED(route) Q_UNUSED(previousRoute) }
    virtual void didPop(const Route *route, const Route *previousRoute) { Q_UNUSED(route) Q_UNUSED(previousRoute) }
    virtual void didReplace(const Route *newRoute, const Route *oldRoute) { Q_UNUSED(newRoute) Q_UNUSED(oldRoute) }
    virtual void didRemove(const Route *route, const Route *previousRoute) { Q_UNUSED(route) Q_UNUSED(previousRoute) }
};

// Finds one navigator from anywhere, for as long as it exists.
class NavigatorKey {
public:
    Navigator *currentNavigator() const { return m_navigator; }

private:
    friend class Navigator;
    QPointer<Navigator> m_navigator;
};

// Attached to a page (as its child) to decide whether a back request may close it. The decider may
// start its own work instead (ask, collapse a panel) and answer false.
class PopGuard : public QObject {
    Q_OBJECT
public:
    PopGuard(QWidget *page, std::function<bool()> mayPop);
    bool mayPop() const { return m_mayPop(); }

private:
    std::function<bool()> m_mayPop;
};

// Marks a layer drawn over its page rather than pushed as a route of its own (a preview, an in-page sheet):
// a back request closes the topmost such layer that shows before it reaches the page under it. Attached to
// the layer as its child; `dismiss` takes the layer away.
class BackDismissible : public QObject {
    Q_OBJECT
public:
    BackDismissible(QWidget *layer, std::function<void()> dismiss);
    QWidget *layer() const { return static_cast<QWidget *>(parent()); }
    void dismiss() const { m_dismiss(); }

private:
    std::function<void()> m_dismiss;
};

struct PageOptions {
    QString name;
};

struct DialogOptions {
    bool barrierDismissible = true;
    QString name;
};

struct SheetOptions {
    bool isDismissible = true;        // a tap outside closes it
    bool enableDrag = true;           // dragging it down closes it
    bool showDragHandle = false;
    bool isScrollControlled = false;  // may take the height it needs, not only 9/16 of the window
    QString name;
};

using RoutePredicate = std::function<bool(const Route &)>;

class Navigator : public QWidget, private PressRedirect {
    Q_OBJECT
public:
    static constexpr int kPageTransitionMs = 400;
    static constexpr int kPopupTransitionMs = 200;

    explicit Navigator(QWidget *parent = nullptr);
    ~Navigator() override;

    // The nearest navigator around a widget (pages, dialog contents and sheet contents all have one).
    static Navigator *of(const QWidget *widget);
    // The application's root navigator, reached through its key.
    static NavigatorKey &rootKey();
    static Navigator *root() { return rootKey().currentNavigator(); }
    void setKey(NavigatorKey *key);

    // The navigator takes the widget over; it is deleted when its route leaves the stack.
    QCoro::Task<QVariant> push(QWidget *page, PageOptions options = {});
    // The new page takes the place of the top route, which completes with `result`.
    QCoro::Task<QVariant> pushReplacement(QWidget *page, QVariant result = {}, PageOptions options = {});
    // Pushes, then removes the routes below the new one down to the first that `keep` accepts.
    QCoro::Task<QVariant> pushAndRemoveUntil(QWidget *page, RoutePredicate keep, PageOptions options = {});
    QCoro::Task<QVariant> showDialog(QWidget *content, DialogOptions options = {});
    QCoro::Task<QVariant> showBottomSheet(QWidget *content, SheetOptions options = {});

    // Closes the top route with `result`; the first route is never popped. Answers whether it popped.
    bool pop(const QVariant &result = {});
    // A back request: closes the top route's topmost in-page layer (BackDismissible) when one shows, else
    // asks the top page's PopGuard first. Answers whether the request was handled (a layer closed, popped, or
    // refused by the guard); false when there is nothing to pop.
    bool maybePop(const QVariant &result = {});
    // A back key (Escape, the back key, Alt+Left, the mouse's back button): a back request, except while the top
    // page slides away closing itself, where it is that same closing and closes nothing more. Answers as maybePop.
    bool backKey();
    void popUntil(const RoutePredicate &predicate);
    // Closes the route of this widget wherever it is in the stack.
    void removeRouteOf(const QWidget *widget, const QVariant &result = {});

    bool canPop() const { return m_routes.size() > 1; }
    bool isCurrent(const QWidget *widget) const;
    const Route *currentRoute() const;
    const Route *routeOf(const QWidget *widget) const;
    QList<const Route *> routes() const;
    // The page the user sees under any popups.
    QWidget *currentPage() const;

    void addObserver(NavigatorObserver *observer);
    void removeObserver(NavigatorObserver *observer);

    SnackBarHost *snackBars() const { return m_snackBars; }
    // True while a page slides in or out.
    bool isTransitioning() const;
    void finishTransitions();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    using RoutePtr = std::shared_ptr<Route>;
    static QCoro::Task<QVariant> awaitCompletion(std::shared_ptr<OneShot> completion);

    RoutePtr makeRoute(Route::Kind kind, QWidget *widget, QWidget *frame, const QString &name);
    void insertOnTop(const RoutePtr &route);
    QCoro::Task<QVariant> pushPopup(Route::Kind kind, PopupOverlay *overlay, bool dismissible, const QString &name);
    // By value: the route leaves m_routes inside, and must outlive that.
    void closeRoute(RoutePtr route, const QVariant &result, bool popped);
    qsizetype indexOf(const QWidget *widget) const;
    const Route *topPageRoute() const;
    void restack();
    void slide(QWidget *incoming, QWidget *outgoing, bool forward, std::function<void()> done);
    void focusRoute(const Route &route);
    // Keys reach the page whatever let go of the focus there (a field told to let it go as a form starts sending,
    // a widget hidden): with no focus in the window they would go to the window and never reach here. `route` is
    // the frame of the route that had it.
    void keepKeysOnPage(QWidget *route);
    template<typename Fn> void notify(Fn fn);
    // A press while pages slide is acted on, never lost: on the page that arrives, where it shows; anywhere else
    // the slide ends first and the press goes to what lies at that point then, its release and moves after it.
    // The first of the application's input rules (ui/input_rules.h), taken part in only meanwhile.
    void watchPresses(bool on);
    bool redirectPress(QObject *receiver, QMouseEvent *event) override;

    QList<RoutePtr> m_routes;
    QList<NavigatorObserver *> m_observers;
    NavigatorKey *m_key = nullptr;
    SnackBarHost *m_snackBars = nullptr;
    QPointer<QVariantAnimation> m_transition;
    std::function<void()> m_transitionDone;
    QPointer<QWidget> m_arriving;       // the page that is on top once the slide ends
    QMetaObject::Connection m_focusWatch;
    bool m_inBackRequest = false;       // inside maybePop
    bool m_closingItself = false;       // the slide is a page's leaving that no back request asked for
    bool m_watchingPresses = false;
    QPointer<QWidget> m_pressTarget;    // where a press made during a slide went, until its release
};

// Closes the route that holds this widget (a page, or a dialog's or sheet's content) with a result.
void closeRouteOf(QWidget *widget, const QVariant &result = {});
