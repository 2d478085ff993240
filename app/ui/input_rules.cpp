#include "ui/input_rules.h"

#include <QApplication>
#include <QList>
#include <QMouseEvent>
#include <QPointer>

#include <utility>

namespace {

bool isMouse(QEvent::Type type)
{
    return type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick || type == QEvent::MouseButtonRelease
        || type == QEvent::MouseMove;
}

bool isSecondPress(const QMouseEvent *mouse)
{
    return mouse->type() == QEvent::MouseButtonDblClick || mouse->flags().testFlag(Qt::MouseEventCreatedDoubleClick);
}

// Rule 2. Looks at each press as its first receiver gets it (the widget under the pointer, or where rule 1 sent
// it): the press that the system makes the second of a double click, and the release after it, go to nothing
// unless that widget took the first press as well.
class SecondPress {
public:
    // Answers whether the event goes no further.
    bool drops(QObject *receiver, QMouseEvent *mouse)
    {
        const QEvent::Type type = mouse->type();
        if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick && type != QEvent::MouseButtonRelease)
            return false;
        // The same press passed on to the receiver's parents (Qt sends each a copy) is not looked at again.
        if (type == m_seenType && mouse->timestamp() == m_seenAt && mouse->globalPosition() == m_seenWhere) return m_dropping;
        m_seenType = type;
        m_seenAt = mouse->timestamp();
        m_seenWhere = mouse->globalPosition();
        if (type == QEvent::MouseButtonRelease) {
            m_dropping = std::exchange(m_dropRelease, false);
        } else if (!isSecondPress(mouse)) {
            m_firstPress = receiver;
            m_dropping = false;
        } else {
            m_dropping = m_firstPress != receiver;
            m_dropRelease = m_dropping;
        }
        if (m_dropping) mouse->accept();
        return m_dropping;
    }
    // A copy sent on is judged where it arrives, even at the point and time of one judged before.
    void forgetSeen() { m_seenType = QEvent::None; }

private:
    QPointer<QObject> m_firstPress;
    QEvent::Type m_seenType = QEvent::None;
    quint64 m_seenAt = 0;
    QPointF m_seenWhere;
    bool m_dropping = false;
    bool m_dropRelease = false;
};

struct Rules {
    QList<PressRedirect *> redirects;
    QList<InputWatcher *> watchers;
    SecondPress secondPress;
    bool copying = false;   // a copy from rule 1 is on its way to its widget and that widget's parents
};

Rules &rules()
{
    static Rules state;
    return state;
}

class RulesFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        Rules &r = rules();
        if (isMouse(event->type())) {
            auto *mouse = static_cast<QMouseEvent *>(event);
            if (!r.copying) {
                const auto redirects = r.redirects;
                for (PressRedirect *redirect : redirects)
                    if (r.redirects.contains(redirect) && redirect->redirectPress(watched, mouse)) return true;
            }
            if (watched->isWidgetType() && r.secondPress.drops(watched, mouse)) return true;
        }
        const auto watchers = r.watchers;
        for (InputWatcher *watcher : watchers)
            if (r.watchers.contains(watcher)) watcher->watch(watched, event);
        return false;
    }
};

// Once, as the application object is made: before any page, button or anchor exists.
void installRules()
{
    if (QCoreApplication *app = QCoreApplication::instance()) app->installEventFilter(new RulesFilter(app));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(installRules)

void InputRules::addRedirect(PressRedirect *redirect)
{
    if (!rules().redirects.contains(redirect)) rules().redirects.append(redirect);
}

void InputRules::removeRedirect(PressRedirect *redirect)
{
    rules().redirects.removeAll(redirect);
}

void InputRules::addWatcher(InputWatcher *watcher)
{
    if (!rules().watchers.contains(watcher)) rules().watchers.append(watcher);
}

void InputRules::removeWatcher(InputWatcher *watcher)
{
    rules().watchers.removeAll(watcher);
}

bool InputRules::deliverCopy(QWidget *target, QMouseEvent *event)
{
    Rules &r = rules();
    const QPointF global = event->globalPosition();
    QMouseEvent copy(event->type(), target->mapFromGlobal(global), target->window()->mapFromGlobal(global), global,
                     event->button(), event->buttons(), event->modifiers(), event->pointingDevice());
    // The original's time (and type: a double click's stays one): the copies Qt passes on to the target's parents
    // are known for the same press by it, and a later press at the same place is not taken for this one.
    copy.setTimestamp(event->timestamp());
    r.secondPress.forgetSeen();
    const bool wasCopying = std::exchange(r.copying, true);
    QApplication::sendEvent(target, &copy);
    r.copying = wasCopying;
    return copy.isAccepted();
}
