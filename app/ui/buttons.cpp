#include "ui/buttons.h"

#include "ui/haptics.h"

namespace {
void setUp(QPushButton *button)
{
    button->setCursor(Qt::PointingHandCursor);
    button->setAutoDefault(false);
    // Buttons start things: the selection tick of every such control.
    QObject::connect(button, &QPushButton::clicked, button, [] { Haptics::selectionClick(); });
}
} // namespace

FilledButton::FilledButton(const QString &text, QWidget *parent)
    : QPushButton(text, parent)
{
    setUp(this);
}

OutlinedButton::OutlinedButton(const QString &text, QWidget *parent)
    : QPushButton(text, parent)
{
    setUp(this);
}

TextButton::TextButton(const QString &text, QWidget *parent)
    : QPushButton(text, parent)
{
    setUp(this);
}
