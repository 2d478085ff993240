#pragma once
// A PIN field of the app lock: digits only, at most six, shown as dots, asking for the numeric keyboard.

#include "ui/text_field.h"

class PinField : public TextField {
    Q_OBJECT
public:
    // A label floats above the dots; a hint shows while the field is empty and focused.
    explicit PinField(const QString &label = {}, const QString &hint = {}, QWidget *parent = nullptr);
};
