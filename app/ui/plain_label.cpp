#include "ui/plain_label.h"

QLabel *plainLabel(const QString &text, QWidget *parent, TextStyle style, bool wrap)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(wrap);
    Typography::setStyle(label, style);
    return label;
}
