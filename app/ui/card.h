#pragma once
// A card of the theme: flat, rounded, edged in the border colour, filled with the card colour.

#include <QFrame>

class Card : public QFrame {
    Q_OBJECT
public:
    explicit Card(QWidget *parent = nullptr);
};
