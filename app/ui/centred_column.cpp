/*
 * Wraps content in a margin-free row that caps its width and keeps it in the middle.
 */
#include "ui/centred_column.h"

#include <QHBoxLayout>
#include <QWidget>

QWidget *centredColumn(QWidget *content, int maxWidth)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    content->setMaximumWidth(maxWidth);
    content->setSizePolicy(QSizePolicy::Expanding, content->sizePolicy().verticalPolicy());
    // These two matching stretches share any width the capped content cannot take, so it sits
    // centred.
    layout->addStretch(0);
    layout->addWidget(content, 1);
    layout->addStretch(0);
    return row;
}
