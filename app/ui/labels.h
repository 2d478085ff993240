#pragma once
// The app's label makers, one of each kind: plain text, text at a size, weight and colour, a pill of text, a
// symbol drawn as an icon, and a tinted icon. Their text is shown literally (outside text never reads as
// markup).

#include "theme/color_scheme.h"
#include "theme/current_look.h"
#include "theme/typography.h"

#include <QColor>
#include <QLabel>

// Plain text in the widget's own font, wrapping unless told not to.
QLabel *plainLabel(const QString &text, QWidget *parent = nullptr, bool wrap = true);
// The same in one of the theme's text styles.
QLabel *plainLabel(const QString &text, QWidget *parent, TextStyle style, bool wrap = true);
// Holds a label to its first `lines` lines of text, measured again whenever its font changes (a change of
// text size reaches it with no rebuild).
void limitToLines(QLabel *label, int lines);

// Text on one line at a logical size and weight, following a change of text size, in a colour (none: the
// inherited one).
QLabel *styledText(const QString &text, double size, int weight, const QColor &colour = {}, QWidget *parent = nullptr);
// The same in a colour worked out again on every change of look.
QLabel *styledText(const QString &text, double size, int weight, LookColour colour, QWidget *parent = nullptr);
// The same in a colour of the current look's scheme.
QLabel *styledText(const QString &text, double size, int weight, QColor ColorScheme::*ink, QWidget *parent = nullptr);
// A widget's property holding the colour the design gives its ink, set while that very colour shows: such an
// ink is kept even where it reads below 4.5:1 (white on a bright green), and checks of readability take it as
// given.
inline constexpr char kGivenInk[] = "givenInk";
// Marks `widget`'s ink as the given colour (or clears the mark when `shown` differs from it) and hands back
// what shows.
QColor markGivenInk(QWidget *widget, const QColor &given, const QColor &shown);
// Text in a colour the design gives: exactly that colour on a fill that stays the same in both looks (no
// `under`), or on a background of the look (`under`) exactly in the light look and readable in the dark one
// (givenInk).
QLabel *givenText(const QString &text, double size, int weight, const QColor &colour, QWidget *parent = nullptr,
                  LookColour under = {}, double ratio = 4.5);
// givenText on the page's background.
QLabel *givenTextOnPage(const QString &text, double size, int weight, const QColor &colour, QWidget *parent = nullptr);
// A rounded pill of text.
QLabel *pillLabel(const QString &text, double size, int weight, const QColor &colour, const QColor &background,
                  const QColor &border = Qt::transparent, QWidget *parent = nullptr);
// The label, wrapping its text.
QLabel *wrapped(QLabel *label);
// The label, under an object name.
QLabel *named(QLabel *label, const QString &name);

// The icon :/icons/<name>.svg at a size, filled with a colour, letting clicks through to what holds it;
// named "icon_<name>".
QLabel *iconLabel(const QString &name, int size, const QColor &colour, QWidget *parent = nullptr);
// The same tinted again on every change of look.
QLabel *iconLabel(const QString &name, int size, LookColour colour, QWidget *parent = nullptr);
// The same in a colour the design gives (see givenText), reading at 3:1 on `under` where it must.
QLabel *givenIcon(const QString &name, int size, const QColor &colour, QWidget *parent = nullptr, LookColour under = {});

// A symbol drawn as an icon, centred in a box of its pixel size, in a colour (none: the inherited one).
QLabel *glyphLabel(const QString &symbol, int size, const QColor &colour, QWidget *parent = nullptr);
// The same in a colour of the current look's scheme.
QLabel *glyphLabel(const QString &symbol, int size, QColor ColorScheme::*ink, QWidget *parent = nullptr);
// The same in a colour worked out again on every change of look.
QLabel *glyphLabel(const QString &symbol, int size, LookColour ink, QWidget *parent = nullptr);
// The same in a colour the design gives (see givenText): an icon, so it reads at 3:1 where it must.
QLabel *givenGlyph(const QString &symbol, int size, const QColor &colour, QWidget *parent = nullptr, LookColour under = {});
