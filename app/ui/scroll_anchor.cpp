#include "ui/scroll_anchor.h"

#include "ui/input_rules.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>

namespace {

// Holds one widget of the content (the one last pointed at, else the first in view) at the height it shows
// at: whenever it or what holds it moves, the area scrolls it back.
class ScrollAnchor : public QObject, private InputWatcher {
public:
    explicit ScrollAnchor(QScrollArea *area) : QObject(area), m_area(area), m_content(area->widget())
    {
        // One of the application's input rules: it sees every event before its widget does, what the pointer is
        // over as it moves or presses before any widget of the content acts, and every move or new size of the
        // content and of the anchor's chain.
        InputRules::addWatcher(this);
        // A scroll of anyone else's (the user, a reveal) is where the anchor now shows.
        connect(bar(), &QScrollBar::valueChanged, this, [this] {
            if (m_restoring) return;
            if (!anchorInView()) clearChain();
            remember();
        });
    }
    ~ScrollAnchor() override { InputRules::removeWatcher(this); }

private:
    void watch(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseMove:
        case QEvent::MouseButtonPress:
            if (watched->isWidgetType() && m_content && m_content->isAncestorOf(static_cast<QWidget *>(watched)))
                pointedAt(static_cast<QWidget *>(watched), static_cast<QMouseEvent *>(event)->position().toPoint());
            break;
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::LayoutRequest:
            // The content itself moves only as it scrolls; what moves inside it is what a layout moved. The area
            // moves or shrinks when something pinned above it comes or goes.
            if ((watched == m_content && event->type() != QEvent::Move) || watched == m_area || isInChain(watched)) {
                restore();
                if (!m_queued) {
                    m_queued = true;
                    // Once the area has taken in the content's new height, the room to scroll by is there.
                    QMetaObject::invokeMethod(this, [this] {
                        m_queued = false;
                        restore();
                    }, Qt::QueuedConnection);
                }
            }
            break;
        default:
            break;
        }
    }

    QScrollBar *bar() const { return m_area->verticalScrollBar(); }
    // Where the widget shows in what holds the area, so the area's own move counts too.
    int shownAt(const QWidget *widget) const
    {
        const QWidget *frame = m_area->parentWidget() ? m_area->parentWidget() : m_area;
        return widget->mapTo(frame, QPoint()).y();
    }
    bool isInChain(QObject *object) const
    {
        for (const auto &link : m_chain)
            if (link.first == object) return true;
        return false;
    }

    void pointedAt(QWidget *receiver, QPoint at)
    {
        QWidget *deepest = receiver->childAt(at);
        anchorOn(deepest ? deepest : receiver);
    }

    // The chain from the anchor up to the content's child that holds it: a row rebuilt meanwhile leaves its
    // card to hold on to.
    bool anchorInView() const
    {
        for (const auto &[widget, y] : m_chain) {
            if (!widget || !widget->isVisible()) continue;
            const int top = widget->mapTo(m_area->viewport(), QPoint()).y();
            return top + widget->height() > 0 && top < m_area->viewport()->height();
        }
        return false;
    }

    void clearChain() { m_chain.clear(); }

    void anchorOn(QWidget *anchor)
    {
        if (!m_chain.isEmpty() && m_chain.first().first == anchor) return;
        clearChain();
        for (QWidget *w = anchor; w && w != m_content; w = w->parentWidget()) m_chain.append({w, 0});
        remember();
    }

    // Without a pointer: the first child of the content that shows in the view.
    void anchorOnFirstInView()
    {
        QWidget *first = nullptr;
        for (QWidget *child : m_content->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            if (child->isVisible() && child->geometry().bottom() >= bar()->value() && (!first || child->y() < first->y()))
                first = child;
        if (first) anchorOn(first);
    }

    void remember()
    {
        if (m_chain.isEmpty()) {
            anchorOnFirstInView();
            return;
        }
        for (auto &link : m_chain)
            if (link.first) link.second = shownAt(link.first);
    }

    void restore()
    {
        if (!m_content) return;
        if (m_chain.isEmpty()) {
            anchorOnFirstInView();
            return;
        }
        for (const auto &[widget, y] : std::as_const(m_chain)) {
            if (!widget || !widget->isVisible()) continue;
            const int moved = shownAt(widget) - y;
            if (moved != 0) {
                m_restoring = true;
                bar()->setValue(bar()->value() + moved);
                m_restoring = false;
            }
            return;
        }
        clearChain();
        anchorOnFirstInView();
    }

    QScrollArea *m_area;
    QPointer<QWidget> m_content;
    QList<std::pair<QPointer<QWidget>, int>> m_chain;
    bool m_queued = false;
    bool m_restoring = false;
};

} // namespace

void keepScrollAnchor(QScrollArea *area)
{
    if (area && area->widget()) new ScrollAnchor(area);
}
