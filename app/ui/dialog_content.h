#pragma once
// The usual content of a dialog: an optional icon, a title, a text and a row of buttons, each of which
// closes the dialog with its own result.

#include "ui/buttons.h"

#include <QVariant>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QVBoxLayout;

class DialogContent : public QWidget {
    Q_OBJECT
public:
    enum class ButtonKind { Filled, Outlined, Text };

    DialogContent(const QString &title, const QString &text, QWidget *parent = nullptr);
    void setIcon(const QIcon &icon, const QColor &colour);
    // Room for fields or other content between the text and the buttons.
    QVBoxLayout *body() const { return m_body; }
    QPushButton *addAction(const QString &label, ButtonKind kind, const QVariant &result);
    // A button that does not close the dialog by itself: its owner decides what a click does.
    QPushButton *addButton(const QString &label, ButtonKind kind);
    QLabel *titleLabel() const { return m_title; }
    QLabel *textLabel() const { return m_text; }

private:
    QLabel *m_icon = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_text = nullptr;
    QVBoxLayout *m_body = nullptr;
    QHBoxLayout *m_actions = nullptr;
};
