#pragma once
// The three button kinds of the theme; the style sheet gives each its shape and colours.

#include "theme/current_look.h"

#include <QPushButton>
#include <QToolButton>

// Push, tool, radio and check buttons read a lone "&" as a shortcut marker and hide it: text that is not
// our own goes through this so that it shows as written.
QString literalButtonText(const QString &text);

// Disabling a focused button of the kit (a busy one) never hands the focus on as Tab would, into the content,
// which would scroll the page to it: the focus stays on the button. (Where a second press goes is one of the
// application's input rules, ui/input_rules.h.)

// What the three kinds share: a label that may wrap onto more lines when the button gets less than one
// line's width (a long label in a narrow window or at a large text size), instead of widening what holds it.
class KitButton : public QPushButton {
    Q_OBJECT
public:
    explicit KitButton(const QString &text, QWidget *parent = nullptr);
    // Off by default: a button keeps its one-line width as a plain push button does.
    void setLabelWraps(bool wraps);
    bool labelWraps() const { return m_wraps; }

    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize minimumSizeHint() const override;
    // An icon of the app's set (":/icons/<name>.svg") in a colour of the look (none: the button's own ink,
    // the look's colour on its primary fill for a filled button, the primary colour for the others), tinted
    // again on every change of look: a colour fixed when the page was built all but vanishes in the other look.
    void setIconFromLook(const QString &name, int size, LookColour colour = {});

protected:
    void paintEvent(QPaintEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    // The room around the one-line label: padding, border, icon and the gap beside it.
    QSize chrome() const;
    bool m_wraps = false;
};

class FilledButton : public KitButton {
    Q_OBJECT
public:
    explicit FilledButton(const QString &text, QWidget *parent = nullptr);
};

class OutlinedButton : public KitButton {
    Q_OBJECT
public:
    explicit OutlinedButton(const QString &text, QWidget *parent = nullptr);
};

class TextButton : public KitButton {
    Q_OBJECT
public:
    explicit TextButton(const QString &text, QWidget *parent = nullptr);
};

// A compact round button that shows one icon of the app's set in the look's primary colour (dimmed while
// disabled); its name (our own text) is its tooltip and what screen readers say.
class IconButton : public QToolButton {
    Q_OBJECT
public:
    IconButton(const QString &resource, const QString &name, int iconSize = 20, QWidget *parent = nullptr);
    void setIconResource(const QString &resource);
    void setName(const QString &name);

protected:
    void changeEvent(QEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void paintIcon();
    QString m_resource;
};
