#pragma once
// The look shown now (light or dark, following the theme-mode notifier), for every page and widget.

#include <QColor>
#include <QString>

#include <functional>

class QObject;
class QWidget;

class AppTheme;
struct ColorScheme;

// A colour worked out from the look shown at the moment it is used: a widget asks for it when it polishes or
// paints, never once when it is built.
using LookColour = std::function<QColor()>;

// The light look unless the mode is dark (or follows a dark platform).
bool viewIsDark();
// The look shown now; both looks are built once (a colour scheme takes many tone solves to make).
const AppTheme &viewTheme();
// The colour scheme of the look shown now.
const ColorScheme &viewScheme();
// The primary colour as it reads on a surface that stays light in both looks (a white pill, a pale card).
QColor primaryOnLight();
// The light look's page: what a faded picture of paper shows over in both looks.
QColor pageOnLight();
// A faint tint as it shows on white: the dark look draws it so where a fixed colour would otherwise sit
// dark on a dark page (a navy icon on its own faint disc).
QColor tintOnWhite(const QColor &translucent);
// A translucent colour as it lands on an opaque one.
QColor landedOn(const QColor &colour, const QColor &below);
// The colour seen through, at an alpha of 0..1: the one way to add alpha. A byte alpha n written n / 255.0
// gives that very byte (and the colour QColor::fromRgba would make of it).
QColor withAlpha(QColor colour, double alpha);

// `ink` as it must show on `background` to be read (4.5:1 for text, 3:1 for a control): the same hue made
// lighter on a dark background or darker on a light one, only as far as needed. A fixed brand or subject
// colour keeps its hue in both looks this way.
QColor readableOn(const QColor &ink, const QColor &background, double ratio = 4.5);
// The ink of text (or, at 3:1, of an icon) on `fill`, above all on a fill that stays the same in both looks (a
// cream box, a pale reward row, a white card): `preferred` when it reads there, as it lands on the fill when it
// is translucent, else readableOn it (an ink on the wrong side of the fill, white on a bright green: the text
// colour of whichever look reads there); with no preferred ink, that text colour.
QColor inkOn(const QColor &fill, const QColor &preferred = {}, double ratio = 4.5);
// A colour the design gives a text or icon (a subject's colour, a reward's amber) on a background that follows
// the look (the page, a card, a sheet): exactly that colour in the light look; in the dark look, where the
// light look's colour would not read, readableOn that background. On a fill that stays the same in both looks
// the given colour is used as it is.
QColor givenInk(const QColor &ink, const QColor &background, double ratio = 4.5);
// A soft fill of a hue for a chip, disc, track or tinted card, following the look: `pale` (the light look's
// pale colour of that hue) in the light look, and in the dark look a dim tint of `hue` over the dark card, so
// it never stands as a light patch on the dark page.
QColor softFill(const QColor &pale, const QColor &hue);

// Runs `apply` now and again after every change of look or text size for as long as `owner` lives, so the
// colours, sizes and tinted pictures it sets come from the look shown at that moment, not from the one a
// page was built in.
void followLook(QObject *owner, std::function<void()> apply);
// The widget's own style sheet, made again from the current look on every change.
void styleFromLook(QWidget *widget, std::function<QString()> sheet);
// A field's hint in the look's hint colour: a style sheet that sets the field's text colour would otherwise
// draw the hint in that colour at half strength, too faint to read.
void hintFromLook(QWidget *field);
// The widget's text in one colour of the current look's scheme, with any further rules of its own.
void inkFromLook(QWidget *widget, QColor ColorScheme::*ink, const QString &moreRules = {});
