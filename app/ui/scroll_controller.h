#pragma once
// The scroll position of one scrolling page, reachable from outside the page (a tab bar scrolls its page
// back to the top). A page attaches its scroll area; the controller follows it while it exists.

#include <QAbstractScrollArea>
#include <QObject>
#include <QPointer>

class QVariantAnimation;

class ScrollController : public QObject {
    Q_OBJECT
public:
    explicit ScrollController(QObject *parent = nullptr);

    void attach(QAbstractScrollArea *area);
    void detach(const QAbstractScrollArea *area);
    bool hasClients() const { return !m_area.isNull(); }
    QAbstractScrollArea *area() const { return m_area; }

    int offset() const;
    void jumpTo(int offset);
    // Eases the vertical position to `offset` over `durationMs` (ease-out cubic); at once without animations.
    void animateTo(int offset, int durationMs);

signals:
    // The attached area's vertical position changed.
    void scrolled(int offset);

private:
    QPointer<QAbstractScrollArea> m_area;
    QMetaObject::Connection m_connection;
    QVariantAnimation *m_animation = nullptr;
};
