/*
 * Maps each text style to a name, a base pixel size and a weight, and rounds sizes to whole pixels
 * at a scale. Widgets carry a textStyle property that the rules from styleSheetRules match, so
 * installing a sheet built at a new scale resizes them. Painted text calls font, which reads
 * TextScale::effective at that moment, so a font asked for before a scale change keeps its old
 * size.
 */
#include "theme/typography.h"

#include "theme/text_scale.h"

#include <QApplication>
#include <QStyle>
#include <QWidget>
#include <cmath>

namespace {
// styleSheetRules emits one rule per entry here, so a style missing from this list gets no rule.
constexpr TextStyle kAllStyles[] = {
    TextStyle::DisplayLarge, TextStyle::DisplayMedium, TextStyle::DisplaySmall,
    TextStyle::HeadlineLarge, TextStyle::HeadlineMedium, TextStyle::HeadlineSmall,
    TextStyle::TitleLarge, TextStyle::TitleMedium, TextStyle::TitleSmall,
    TextStyle::BodyLarge, TextStyle::BodyMedium, TextStyle::BodySmall,
    TextStyle::LabelLarge, TextStyle::LabelMedium, TextStyle::LabelSmall,
};
}

Typography::Spec Typography::spec(TextStyle style)
{
    switch (style) {
    case TextStyle::DisplayLarge: return {"displayLarge", 57, 400};
    case TextStyle::DisplayMedium: return {"displayMedium", 45, 400};
    case TextStyle::DisplaySmall: return {"displaySmall", 36, 400};
    case TextStyle::HeadlineLarge: return {"headlineLarge", 32, 400};
    case TextStyle::HeadlineMedium: return {"headlineMedium", 28, 400};
    case TextStyle::HeadlineSmall: return {"headlineSmall", 24, 400};
    case TextStyle::TitleLarge: return {"titleLarge", 22, 400};
    case TextStyle::TitleMedium: return {"titleMedium", 16, 500};
    case TextStyle::TitleSmall: return {"titleSmall", 14, 500};
    case TextStyle::BodyLarge: return {"bodyLarge", 16, 400};
    case TextStyle::BodyMedium: return {"bodyMedium", 14, 400};
    case TextStyle::BodySmall: return {"bodySmall", 12, 400};
    case TextStyle::LabelLarge: return {"labelLarge", 14, 500};
    case TextStyle::LabelMedium: return {"labelMedium", 12, 500};
    case TextStyle::LabelSmall: return {"labelSmall", 11, 500};
    }
    // Reached only for a value outside the enum, which is then sized as bodyMedium.
    return {"bodyMedium", 14, 400};
}

int Typography::scaledPx(double size, double scale)
{
    // Rounds to the nearest pixel, never below one: 16 at scale 1.15 is 18.4, giving 18; 0.4
    // rounds to 0 and becomes 1.
    return qMax(1, int(std::lround(size * scale)));
}

int Typography::scaledPx(double size)
{
    return scaledPx(size, TextScale::effective());
}

QFont Typography::font(double size, int weight)
{
    // Starts from the application font so its family carries over; the pixel size replaces any
    // point size.
    QFont f = QApplication::font();
    f.setPixelSize(scaledPx(size));
    f.setWeight(QFont::Weight(weight));
    return f;
}

QFont Typography::font(TextStyle style)
{
    const Spec s = spec(style);
    return font(s.size, s.weight);
}

void Typography::setStyle(QWidget *widget, TextStyle style)
{
    widget->setProperty("textStyle", QString::fromLatin1(spec(style).name));
    // Unpolishing and then polishing makes the style re-match the sheet's property selectors
    // against the new textStyle value.
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
}

QString Typography::styleSheetRules(double scale)
{
    QString rules;
    for (TextStyle style : kAllStyles) {
        const Spec s = spec(style);
        // At scale 1.15, titleMedium gives *[textStyle="titleMedium"] { font-size: 18px;
        // font-weight: 500; }.
        rules += QStringLiteral("*[textStyle=\"%1\"] { font-size: %2px; font-weight: %3; }\n")
                     .arg(QString::fromLatin1(s.name))
                     .arg(scaledPx(s.size, scale))
                     .arg(s.weight);
    }
    return rules;
}
