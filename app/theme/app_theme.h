#pragma once
// The app's two looks, light and dark: a colour scheme from the brand seed plus the fixed values of cards,
// buttons, fields, dialogs, app bars and snack bars, applied through the palette and one style sheet.

#include "theme/color_scheme.h"

#include <QPalette>
#include <QString>

class AppTheme {
public:
    static constexpr QRgb kSeed = 0xFF1A237E;

    static constexpr int kCardRadius = 14;
    static constexpr int kButtonRadius = 12;
    static constexpr int kButtonMinHeight = 48;
    static constexpr double kButtonLabelSize = 15;
    static constexpr int kButtonLabelWeight = 700;
    static constexpr int kFieldRadius = 12;
    static constexpr int kFieldPaddingH = 16;
    static constexpr int kFieldPaddingV = 14;
    static constexpr int kFocusedBorderWidth = 2;
    static constexpr QRgb kFocusedBorder = 0xFF1A237E;
    static constexpr int kDialogRadius = 16;
    static constexpr int kSheetRadius = 28;
    static constexpr QRgb kAppBarBackground = 0xFF1A237E;
    static constexpr double kAppBarTitleSize = 20;
    static constexpr int kAppBarTitleWeight = 700;
    static constexpr double kAppBarSubtitleSize = 13;
    static constexpr int kAppBarSubtitleWeight = 500;
    static constexpr int kAppBarScrolledElevation = 2;
    static constexpr int kThemeChangeMs = 200;

    // Fresh descriptions on each call.
    static AppTheme light();
    static AppTheme dark();
    // The seed's scheme for light or dark, written out as the tonal method generates it.
    static const ColorScheme &seedScheme(ColorScheme::Brightness brightness);
    // Before the QApplication exists: the application starts in the app's one style, rather than in the
    // desktop's and then switching (a switch repolishes everything).
    static void chooseStyleBeforeStart();

    bool isDark() const { return m_scheme.brightness == ColorScheme::Brightness::Dark; }
    const ColorScheme &scheme() const { return m_scheme; }
    QColor borderColour() const { return m_border; }
    QColor cardColour() const { return m_card; }
    QColor pageBackground() const { return m_background; }
    // A focused field's border and label: the brand indigo, which the dark look's fields would swallow, so
    // there the look's own primary.
    QColor focusedColour() const { return isDark() ? m_scheme.primary : QColor::fromRgba(kFocusedBorder); }

    QPalette palette() const;
    QString styleSheet(double textScale) const;
    // Sets the application's style, palette, default font and style sheet.
    void applyToApplication(double textScale) const;

private:
    static AppTheme build(const ColorScheme &scheme, QColor border, QColor card, QColor background);
    ColorScheme m_scheme;
    QColor m_border, m_card, m_background;
};
