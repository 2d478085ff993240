/*
 * A frame with a styled background, so the style sheet paints its fill and edge.
 */
#include "ui/card.h"

Card::Card(QWidget *parent)
    : QFrame(parent)
{
    setAttribute(Qt::WA_StyledBackground);
}
