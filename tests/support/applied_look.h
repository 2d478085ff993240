#pragma once
// The program's look at a text size, applied as the program applies it; the tests' plain look comes back after.

#include "theme/app_theme.h"
#include "theme/current_look.h"
#include "theme/text_scale.h"
#include "theme/theme_preferences.h"

#include <QApplication>
#include <QFont>
#include <QPalette>
#include <QStyle>

struct AppliedLook {
    const QString sheet = qApp->styleSheet();
    const QFont font = QApplication::font();
    const QPalette palette = QApplication::palette();
    const QString style = QApplication::style()->name();
    explicit AppliedLook(double scale)
    {
        setFontScale(scale);
        viewTheme().applyToApplication(TextScale::effective());
    }
    ~AppliedLook()
    {
        qApp->setStyleSheet(sheet);
        QApplication::setFont(font);
        QApplication::setPalette(palette);
        QApplication::setStyle(style);
        resetThemePreferencesForTesting();
    }
};
