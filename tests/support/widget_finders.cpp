/*
 * Finds buttons and labels the way a user sees them and checks how labels fit. shownText strips
 * the shortcut marks a style hides, and every button lookup compares against that text. The label
 * helpers walk findChildren under a root and judge visibility relative to that root.
 */
#include "support/widget_finders.h"

#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

QString shownText(const QAbstractButton *button)
{
    const QString text = button->text();
    // Only these four kinds have their text drawn by the style. The wrapping radio button is a
    // QRadioButton too, but it is excluded and keeps every '&'.
    const bool styleDrawn = (qobject_cast<const QPushButton *>(button) || qobject_cast<const QToolButton *>(button)
                             || qobject_cast<const QCheckBox *>(button) || qobject_cast<const QRadioButton *>(button))
                            && !button->inherits("lessonkit::WrappingRadioButton");
    if (!styleDrawn) return text;
    QString shown;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A '&' is dropped and the character after it is kept, so "&&" gives one '&' and a
        // trailing lone '&' ends the text: "Save && &Quit&" shows "Save & Quit".
        if (text[i] == QLatin1Char('&') && ++i == text.size()) break;
        shown.append(text[i]);
    }
    return shown;
}

QAbstractButton *visibleButton(const QWidget *root, const QString &text)
{
    if (!root) return nullptr;
    for (QAbstractButton *b : root->findChildren<QAbstractButton *>())
        if ((shownText(b) == text || b->accessibleName().startsWith(text)) && b->isVisibleTo(root)) return b;
    return nullptr;
}

bool clickButton(const QWidget *root, const QString &text)
{
    QAbstractButton *button = visibleButton(root, text);
    if (!button) return false;
    QTest::mouseClick(button, Qt::LeftButton);
    return true;
}

QStringList labelTexts(const QWidget *root, Among among)
{
    QStringList out;
    for (const QLabel *l : root->findChildren<QLabel *>())
        if (among == Among::All || l->isVisibleTo(root)) out.append(l->text());
    return out;
}

QStringList cutOffLabels(const QWidget *root)
{
    QStringList cut;
    for (const QLabel *label : root->findChildren<QLabel *>()) {
        if (!label->isVisibleTo(root) || !label->wordWrap() || label->text().isEmpty()) continue;
        // A label lower than heightForWidth at its current width cannot show all its wrapped
        // lines.
        if (label->height() < label->heightForWidth(label->width())) cut << label->text();
    }
    return cut;
}

bool wholeInScrollViewport(const QWidget *widget)
{
    // Only the nearest scroll-area ancestor is tested; the widget's origin is mapped into that
    // area's viewport coordinates.
    for (const QWidget *w = widget->parentWidget(); w; w = w->parentWidget())
        if (auto *area = qobject_cast<const QAbstractScrollArea *>(w)) {
            const QRect placed(widget->mapTo(area->viewport(), QPoint(0, 0)), widget->size());
            return widget->isVisible() && area->viewport()->rect().contains(placed);
        }
    return false;
}
