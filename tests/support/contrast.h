#pragma once
// Measuring what a user can read: contrast ratios of colours and of painted pixels, and the texts of a
// shown window that read too faintly against what is painted behind them or do not fit their place.

#include <QColor>
#include <QImage>
#include <QRect>
#include <QList>
#include <QString>

#include <optional>

class QWidget;

double luminance(QColor c);
double contrast(QColor a, QColor b);
// The strongest contrast any pixel of `area` has against `background`.
double strongestContrast(const QImage &image, const QRect &area, QColor background);
// How many pixels of `area` show exactly this colour: a given colour kept as it is.
int exactPixels(const QImage &image, const QRect &area, const QColor &colour);
// The colour most pixels of `area` have: what lies behind a text or a control drawn there. Pixels close to
// `apartFrom` (a text's own ink) do not count, unless there are no others.
QColor dominantColour(const QImage &image, const QRect &area, std::optional<QColor> apartFrom = std::nullopt);

class QSlider;

// Where a slider's knob is, and the part of its track past the knob, in its own coordinates.
std::pair<QRect, QRect> sliderParts(const QSlider *slider);

struct ContrastFinding {
    QString widget;   // class and object name, and the page-level parent that names it
    QString text;     // the text shown, or the control's kind
    QColor ink, behind;
    double ratio = 0;
    double needed = 0;
};

// Every enabled text that shows in `window` (labels, buttons, fields) against the pixels painted behind it
// (4.5:1), and every slider against the colour around it (3:1). `shot` is `window->grab()`.
QList<ContrastFinding> faintTexts(QWidget *window, const QImage &shot);

// The marks that show in `window` and all but vanish on what is painted behind them (3:1): a button's icon
// in its own colour, and the ring of an answer to choose. `shot` is `window->grab()`.
QList<ContrastFinding> faintMarks(QWidget *window, const QImage &shot);

// The scroll bars that show in `window` drawn by a style sheet's rule instead of the app's style: with arrows
// and a groove, out of the look.
QStringList scrollBarsOutOfTheLook(QWidget *window);

// The texts that show in `window` and do not fit: a wrapped label too low for its lines, a single line
// narrower or lower than its text, a button narrower than its label.
QStringList clippedTexts(QWidget *window);
