/*
 * Looks up a shown button by its raw text or by an accessible-name prefix, and clicks it.
 */
#include "support/visible_buttons.h"

#include <QAbstractButton>
#include <QtTest>

QAbstractButton *visibleButton(const QWidget *root, const QString &text)
{
    if (!root) return nullptr;
    // The first visible match in findChildren order wins.
    for (QAbstractButton *b : root->findChildren<QAbstractButton *>())
        if ((b->text() == text || b->accessibleName().startsWith(text)) && b->isVisibleTo(root)) return b;
    return nullptr;
}

bool clickButton(const QWidget *root, const QString &text)
{
    QAbstractButton *button = visibleButton(root, text);
    if (!button) return false;
    QTest::mouseClick(button, Qt::LeftButton);
    return true;
}
