#pragma once
// Small shared pieces of the first-run and sign-in pages: icons in one colour, buttons in a brand colour,
// headings, the compact brand row, and a text field with its error line.

#include "theme/palette.h"
#include "theme/color_scheme.h"

#include <QIcon>
#include <QWidget>

class AuthBrandPanel;
class QAbstractButton;
class QLabel;
class QPushButton;
class QVBoxLayout;
class TextField;

namespace authkit {
inline constexpr QRgb kBrandBlue = palette::kIndigo;
inline constexpr QRgb kAmber = palette::kAmber;

// The colour roles of the look in use, light or dark.
// An icon of the app's set (":/icons/<name>.svg") in one colour.
QIcon icon(const QString &name, const QColor &colour, int size = 24);
// Gives a filled button its own fill colour (white label and icon).
void setFill(QPushButton *button, QRgb colour);
// The pages' heading: the label kit's plain text in the headline style, bolder, named "heading".
QLabel *heading(const QString &text, QWidget *parent = nullptr);
// The compact brand panels' top row: a small logo beside "Korvani Learn".
QWidget *compactBrandRow(QWidget *parent = nullptr);
// A column without margins on the widget, its rows this far apart.
QVBoxLayout *column(QWidget *widget, int spacing);
} // namespace authkit

// A labelled field with an optional leading icon and an error line under it (hidden while empty).
class AuthFormField : public QWidget {
    Q_OBJECT
public:
    explicit AuthFormField(const QString &label, QWidget *parent = nullptr);
    TextField *edit() const { return m_edit; }
    QString text() const;
    void setLeadingIcon(const QString &iconName);
    void setError(const QString &error);
    QString error() const;
    QLabel *errorLabel() const { return m_error; }

private:
    TextField *m_edit = nullptr;
    QLabel *m_error = nullptr;
};
