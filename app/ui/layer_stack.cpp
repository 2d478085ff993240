/*
 * Keeps every child widget at the stack's full size, and raises each layer added above those
 * before it.
 */
#include "ui/layer_stack.h"

#include <QChildEvent>

LayerStack::LayerStack(QWidget *parent)
    : QWidget(parent)
{
}

void LayerStack::addLayer(QWidget *layer)
{
    layer->setParent(this);
    layer->setGeometry(rect());
    layer->raise();
    layer->show();
}

QSize LayerStack::sizeHint() const
{
    // Each dimension is the largest among the children's hints; with no children the QSize stays
    // invalid.
    QSize hint;
    for (QObject *child : children()) {
        if (auto *w = qobject_cast<QWidget *>(child)) hint = hint.expandedTo(w->sizeHint());
    }
    return hint;
}

void LayerStack::resizeEvent(QResizeEvent *)
{
    for (QObject *child : children()) {
        if (auto *w = qobject_cast<QWidget *>(child)) w->setGeometry(rect());
    }
}

void LayerStack::childEvent(QChildEvent *event)
{
    // Also fits children parented without addLayer, once they are polished.
    if (event->type() == QEvent::ChildPolished) {
        if (auto *w = qobject_cast<QWidget *>(event->child())) w->setGeometry(rect());
    }
    QWidget::childEvent(event);
}
