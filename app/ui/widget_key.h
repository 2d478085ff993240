#pragma once
// A handle on one on-screen control that another part of the app must find later (a tour's target):
// the page that builds the control attaches it; the finder reads it while the control exists.

#include <QPointer>
#include <QWidget>

class WidgetKey {
public:
    void attach(QWidget *widget) { m_widget = widget; }
    QWidget *widget() const { return m_widget; }

private:
    QPointer<QWidget> m_widget;
};

// Attaches a control to a key when there is one.
inline void attachKey(WidgetKey *key, QWidget *widget)
{
    if (key) key->attach(widget);
}
