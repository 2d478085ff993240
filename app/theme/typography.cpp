#include "theme/typography.h"

#include "theme/text_scale.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QStyle>
#include <QWidget>
#include <cmath>
#include <iterator>

namespace {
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
    return {"bodyMedium", 14, 400};
}

int Typography::scaledPx(double size, double scale)
{
    return qMax(1, int(std::lround(size * scale)));
}

int Typography::scaledPx(double size)
{
    return scaledPx(size, TextScale::effective());
}

QFont Typography::font(double size, int weight)
{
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
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
}

QString Typography::styleSheetRules(double scale)
{
    QString rules;
    for (TextStyle style : kAllStyles) {
        const Spec s = spec(style);
        rules += QStringLiteral("*[textStyle=\"%1\"] { font-size: %2px; font-weight: %3; }\n")
                     .arg(QString::fromLatin1(s.name))
                     .arg(scaledPx(s.size, scale))
                     .arg(s.weight);
    }
    return rules;
}

FontWarmUp::FontWarmUp()
{
    // The sign-in and role pages' styles first.
    static constexpr TextStyle kOrder[] = {
        TextStyle::HeadlineLarge, TextStyle::BodyLarge,    TextStyle::TitleMedium,  TextStyle::BodySmall,
        TextStyle::HeadlineSmall, TextStyle::TitleLarge,   TextStyle::BodyMedium,   TextStyle::LabelLarge,
        TextStyle::TitleSmall,    TextStyle::LabelMedium,  TextStyle::LabelSmall,   TextStyle::HeadlineMedium,
        TextStyle::DisplaySmall,  TextStyle::DisplayMedium, TextStyle::DisplayLarge,
    };
    m_timer.setInterval(0);
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
        // The first font costs most: the font list, the first style's font for Latin text, and its shaping
        // each get a turn of their own, so that a reply start-up waits for is not held up behind all three.
        if (m_step == 0)
            QFontDatabase::families();
        else if (m_step == 1)
            QFontMetrics(Typography::font(kOrder[0])).horizontalAdvance(QLatin1Char('A'));
        else
            QFontMetrics(Typography::font(kOrder[m_step - 2])).horizontalAdvance(QStringLiteral("Ag"));
        if (++m_step == int(std::size(kOrder)) + 2) m_timer.stop();
    });
    // Started by a posted call, so that what the caller posted before (the keyring request) runs first.
    QMetaObject::invokeMethod(&m_timer, qOverload<>(&QTimer::start), Qt::QueuedConnection);
}
