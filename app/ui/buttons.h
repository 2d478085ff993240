#pragma once
// The three button kinds of the theme; the style sheet gives each its shape and colours.

#include <QPushButton>

class FilledButton : public QPushButton {
    Q_OBJECT
public:
    explicit FilledButton(const QString &text, QWidget *parent = nullptr);
};

class OutlinedButton : public QPushButton {
    Q_OBJECT
public:
    explicit OutlinedButton(const QString &text, QWidget *parent = nullptr);
};

class TextButton : public QPushButton {
    Q_OBJECT
public:
    explicit TextButton(const QString &text, QWidget *parent = nullptr);
};
