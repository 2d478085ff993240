#pragma once
// Every font size of the app goes through here, so the effective text scale reaches all text: widgets
// name a text style (the style sheet sizes it), painted text asks for a font.

#include <QFont>
#include <QString>

class QWidget;

enum class TextStyle {
    DisplayLarge, DisplayMedium, DisplaySmall,
    HeadlineLarge, HeadlineMedium, HeadlineSmall,
    TitleLarge, TitleMedium, TitleSmall,
    BodyLarge, BodyMedium, BodySmall,
    LabelLarge, LabelMedium, LabelSmall,
};

class Typography {
public:
    struct Spec {
        const char *name;
        double size;   // logical pixels at scale 1
        int weight;    // CSS weight, 100..900
    };
    static Spec spec(TextStyle style);

    // A logical size at the given scale (the effective one when omitted), in whole pixels.
    static int scaledPx(double size, double scale);
    static int scaledPx(double size);
    static QFont font(TextStyle style);
    static QFont font(double size, int weight);
    // The widget's text takes the style; it follows later scale changes through the style sheet.
    static void setStyle(QWidget *widget, TextStyle style);
    // The style-sheet rules of every text style at one scale.
    static QString styleSheetRules(double scale);
};
