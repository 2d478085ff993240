/*
 * AppTheme pairs a ColorScheme with three extra colours (border, card and window background) and
 * turns them into a QPalette and a Qt style sheet. light() and dark() build from precomputed seed
 * schemes, so no colour generation happens at run time. styleSheet() fills numbered placeholders
 * with scheme colours and size constants, scaling text sizes by textScale. applyToApplication()
 * installs the style, palette, font and sheet on the QApplication, then re-polishes widgets that
 * carry a sheet of their own.
 */
#include "theme/app_theme.h"

#include "theme/app_style.h"
#include "theme/current_look.h"
#include "theme/style_text.h"
#include "theme/typography.h"

#include <QApplication>
#include <QPointer>
#include <QStyle>
#include <QWidget>

namespace {

// A state layer: the content colour laid over the container at a small opacity.
QColor overlay(const QColor &base, const QColor &layer, double amount)
{
    // Blends each channel in a straight line; for example, a base red of 0.2, a layer red of 1.0
    // and an amount of 0.1 give 0.28. The result is opaque, since no alpha is passed.
    return QColor::fromRgbF(base.redF() + (layer.redF() - base.redF()) * amount,
                            base.greenF() + (layer.greenF() - base.greenF()) * amount,
                            base.blueF() + (layer.blueF() - base.blueF()) * amount);
}
// The seed's two schemes written out, in ColorScheme's order of roles from primary to surfaceTint:
// generating them is thousands of colour-space searches, tens of milliseconds at every start. tst_theme
// generates both again and compares, so a change of seed or of the method shows at once.
constexpr QRgb kSeedLight[ColorScheme::kRoleCount] = {
    0xFF545A92, 0xFFFFFFFF, 0xFFE0E0FF, 0xFF0F154B, 0xFFBDC2FF, 0xFF5C5D72, 0xFFFFFFFF, 0xFFE1E0F9, 0xFF181A2C,
    0xFF78536B, 0xFFFFFFFF, 0xFFFFD7EF, 0xFF2E1126, 0xFFBA1A1A, 0xFFFFFFFF, 0xFFFFDAD6, 0xFF410002, 0xFFFBF8FF,
    0xFF1B1B21, 0xFFE3E1EC, 0xFF46464F, 0xFFDBD9E0, 0xFFFBF8FF, 0xFFFFFFFF, 0xFFF5F2FA, 0xFFEFEDF4, 0xFFEAE7EF,
    0xFFE4E1E9, 0xFF303036, 0xFFF2EFF7, 0xFF777680, 0xFFC7C5D0, 0xFF000000, 0xFF000000, 0xFF545A92
};
// Must list its roles in the same order as kSeedLight, because schemeFrom assigns by position.
constexpr QRgb kSeedDark[ColorScheme::kRoleCount] = {
    0xFFBDC2FF, 0xFF262B61, 0xFF3C4279, 0xFFE0E0FF, 0xFF545A92, 0xFFC4C4DD, 0xFF2D2F42, 0xFF444559, 0xFFE1E0F9,
    0xFFE7B9D5, 0xFF45263C, 0xFF5E3C53, 0xFFFFD7EF, 0xFFFFB4AB, 0xFF690004, 0xFF93000A, 0xFFFFDAD6, 0xFF131318,
    0xFFE4E1E9, 0xFF46464F, 0xFFC7C5D0, 0xFF131318, 0xFF39393F, 0xFF0D0E13, 0xFF1B1B21, 0xFF1F1F25, 0xFF29292F,
    0xFF34343A, 0xFFE4E1E9, 0xFF303036, 0xFF91909A, 0xFF46464F, 0xFF000000, 0xFF000000, 0xFFBDC2FF
};

// The array-reference parameter fixes the length to kRoleCount at compile time. roles() yields
// pointers to the scheme's fields in role order, so index i of the table fills the i-th role.
ColorScheme schemeFrom(const QRgb (&roles)[ColorScheme::kRoleCount], ColorScheme::Brightness brightness)
{
    ColorScheme s;
    s.brightness = brightness;
    const auto fields = s.roles();
    for (int i = 0; i < ColorScheme::kRoleCount; ++i) *fields[i] = QColor::fromRgba(roles[i]);
    return s;
}
} // namespace

// The border, card and background colours sit outside the scheme and are fixed per look.
AppTheme AppTheme::light()
{
    return build(seedScheme(ColorScheme::Brightness::Light), QColor::fromRgba(0xFFE3E7EF),
                 Qt::white, QColor::fromRgba(0xFFF1F4FA));
}

// Each scheme is built on first use by a function-local static, which the language initialises
// once even across threads. The returned reference stays valid for the rest of the program.
const ColorScheme &AppTheme::seedScheme(ColorScheme::Brightness brightness)
{
    static const ColorScheme light = schemeFrom(kSeedLight, ColorScheme::Brightness::Light);
    static const ColorScheme dark = schemeFrom(kSeedDark, ColorScheme::Brightness::Dark);
    return brightness == ColorScheme::Brightness::Dark ? dark : light;
}

AppTheme AppTheme::dark()
{
    return build(seedScheme(ColorScheme::Brightness::Dark), QColor::fromRgba(0xFF2A2E3A),
                 QColor::fromRgba(0xFF1B1E28), QColor::fromRgba(0xFF12141C));
}

AppTheme AppTheme::build(const ColorScheme &scheme, QColor border, QColor card, QColor background)
{
    AppTheme theme;
    theme.m_scheme = scheme;
    theme.m_border = border;
    theme.m_card = card;
    theme.m_background = background;
    return theme;
}

// The two-argument setColor sets the colour for every colour group, so the active and inactive
// groups match.
QPalette AppTheme::palette() const
{
    const ColorScheme &s = m_scheme;
    QPalette p;
    p.setColor(QPalette::Window, m_background);
    p.setColor(QPalette::WindowText, s.onSurface);
    p.setColor(QPalette::Base, s.surface);
    p.setColor(QPalette::AlternateBase, s.surfaceContainer);
    p.setColor(QPalette::Text, s.onSurface);
    p.setColor(QPalette::PlaceholderText, s.onSurfaceVariant);
    p.setColor(QPalette::Button, m_card);
    p.setColor(QPalette::ButtonText, s.primary);
    p.setColor(QPalette::BrightText, s.error);
    p.setColor(QPalette::Highlight, s.primary);
    p.setColor(QPalette::HighlightedText, s.onPrimary);
    p.setColor(QPalette::Link, s.primary);
    p.setColor(QPalette::LinkVisited, s.tertiary);
    p.setColor(QPalette::ToolTipBase, s.inverseSurface);
    p.setColor(QPalette::ToolTipText, s.onInverseSurface);
    p.setColor(QPalette::Light, s.surfaceContainerLowest);
    p.setColor(QPalette::Midlight, s.surfaceContainerHigh);
    p.setColor(QPalette::Mid, m_border);
    p.setColor(QPalette::Dark, s.outline);
    p.setColor(QPalette::Shadow, s.shadow);
    // Only the three text roles get a disabled colour, onSurface at 38% opacity; the other
    // disabled roles keep the colours set above.
    const QColor disabledText = withAlpha(s.onSurface, 0.38);
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, disabledText);
    return p;
}

// Text sizes pass through Typography::scaledPx, while radii, heights and paddings stay fixed. Each
// chained arg() replaces the lowest remaining placeholder numbers, so the order of the calls must
// follow the numbering. A number used twice, such as %4, receives one value.
QString AppTheme::styleSheet(double textScale) const
{
    const ColorScheme &s = m_scheme;
    const int label = Typography::scaledPx(kButtonLabelSize, textScale);
    const int body = Typography::scaledPx(14, textScale);
    const int bodyLarge = Typography::scaledPx(16, textScale);
    const int title = Typography::scaledPx(kAppBarTitleSize, textScale);
    const QString focused = cssColour(focusedColour());
    const QString disabledFill = cssColour(withAlpha(s.onSurface, 0.12));
    const QString disabledText = cssColour(withAlpha(s.onSurface, 0.38));

    QString sheet = QStringLiteral(R"(
Card { background: %1; border: 1px solid %2; border-radius: %3px; }
FilledButton { min-height: %4px; border-radius: %5px; border: none; padding: 0 24px;
  background: %6; color: %7; font-size: %8px; font-weight: %9; }
FilledButton:hover { background: %10; }
FilledButton:pressed { background: %11; }
FilledButton:disabled { background: %12; color: %13; }
OutlinedButton { min-height: %4px; border-radius: %5px; border: 1px solid %2; padding: 0 24px;
  background: transparent; color: %6; font-size: %8px; font-weight: %9; }
OutlinedButton:hover { background: %14; }
OutlinedButton:disabled { color: %13; }
TextButton { border: none; background: transparent; color: %6; font-weight: %9; padding: 0 12px;
  min-height: 40px; border-radius: 20px; }
TextButton:hover { background: %14; }
TextButton:disabled { color: %13; }
IconButton { border: none; background: transparent; border-radius: 18px; padding: 6px; }
IconButton:hover { background: %14; }
)")
                        .arg(cssColour(m_card), cssColour(m_border))
                        .arg(kCardRadius)
                        .arg(kButtonMinHeight)
                        .arg(kButtonRadius)
                        .arg(cssColour(s.primary), cssColour(s.onPrimary))
                        .arg(label)
                        .arg(kButtonLabelWeight)
                        .arg(cssColour(overlay(s.primary, s.onPrimary, 0.08)), cssColour(overlay(s.primary, s.onPrimary, 0.12)),
                             disabledFill, disabledText, cssColour(withAlpha(s.primary, 0.08)));

    sheet += QStringLiteral(R"(
QLineEdit, QTextEdit, QPlainTextEdit { background: %1; color: %2; border: 1px solid %3; border-radius: %4px;
  padding: %5px %6px; font-size: %7px; selection-background-color: %8; selection-color: %9; }
QLineEdit:focus, QTextEdit:focus, QPlainTextEdit:focus { border: %10px solid %11; padding: %12px %13px; }
QLineEdit:disabled, QTextEdit:disabled, QPlainTextEdit:disabled { color: %14; }
)")
                 .arg(cssColour(s.surface), cssColour(s.onSurface), cssColour(m_border))
                 .arg(kFieldRadius)
                 .arg(kFieldPaddingV)
                 .arg(kFieldPaddingH)
                 .arg(bodyLarge)
                 .arg(cssColour(s.primary), cssColour(s.onPrimary))
                 .arg(kFocusedBorderWidth)
                 .arg(focused)
                 .arg(kFieldPaddingV - (kFocusedBorderWidth - 1))
                 .arg(kFieldPaddingH - (kFocusedBorderWidth - 1))
                 .arg(disabledText);

    sheet += QStringLiteral(R"(
QFrame#dialogPanel { background: %1; border-radius: %2px; }
QFrame#sheetPanel { background: %3; border-top-left-radius: %4px; border-top-right-radius: %4px; }
QFrame#snackBar { background: %5; border-radius: 4px; }
QLabel#snackBarText { color: %6; font-size: %7px; }
QPushButton#snackBarAction { color: %8; background: transparent; border: none; font-weight: 700; padding: 0 8px;
  font-size: %7px; min-height: 36px; }
AppBar { background: %9; }
AppBar QLabel#appBarTitle { color: white; font-size: %10px; font-weight: %11; }
AppBar QToolButton { color: white; background: transparent; border: none; border-radius: 20px; min-width: 40px;
  min-height: 40px; }
AppBar QToolButton:hover { background: rgba(255, 255, 255, 30); }
AppBar QToolButton::menu-indicator { image: none; width: 0; }
QToolTip { background: %5; color: %6; border: none; padding: 4px 8px; }
)")
                 .arg(cssColour(s.surfaceContainerHigh))
                 .arg(kDialogRadius)
                 .arg(cssColour(s.surfaceContainerLow))
                 .arg(kSheetRadius)
                 .arg(cssColour(s.inverseSurface), cssColour(s.onInverseSurface))
                 .arg(body)
                 .arg(cssColour(s.inversePrimary), cssColour(QColor::fromRgba(kAppBarBackground)))
                 .arg(title)
                 .arg(kAppBarTitleWeight);

    // A slider's track and knob stand out from whatever bar holds them, in either look.
    sheet += QStringLiteral(R"(
QSlider::groove:horizontal { height: 4px; background: %1; border-radius: 2px; }
QSlider::sub-page:horizontal { background: %2; border-radius: 2px; }
QSlider::handle:horizontal { background: %2; width: 18px; margin: -7px 0; border-radius: 9px; }
QSlider::handle:horizontal:disabled, QSlider::sub-page:horizontal:disabled { background: %3; }
)")
                 .arg(cssColour(s.outline), cssColour(s.primary), disabledText);
    // Added separately with its own placeholders, because it is appended after the other blocks
    // have been filled.
    sheet += QStringLiteral("AppBar QLabel#appBarSubtitle { color: rgba(255, 255, 255, 215); font-size: %1px; font-weight: %2; }\n")
                 .arg(Typography::scaledPx(kAppBarSubtitleSize, textScale))
                 .arg(kAppBarSubtitleWeight);
    // The typography rules come last, after all the colour and shape rules.
    sheet += Typography::styleSheetRules(textScale);
    return sheet;
}

namespace {
// One style everywhere, so the looks do not depend on the desktop the app runs on. Made once; a style set over
// it deletes it, and then it is made again.
void useAppStyle()
{
    // The QPointer becomes null once the style is deleted, which is how the next call knows to
    // make a new one.
    static QPointer<AppStyle> made;
    if (made) return;
    made = new AppStyle;
    QApplication::setStyle(made);
}
} // namespace

// Acts only while no application object exists yet.
void AppTheme::chooseStyleBeforeStart()
{
    if (!QCoreApplication::instance()) useAppStyle();
}

void AppTheme::applyToApplication(double textScale) const
{
    // Does nothing when the application object is not a QApplication, as in a run without widgets.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) return;
    // The style is set first, so the palette, font and sheet are applied over the style in use.
    useAppStyle();
    QApplication::setPalette(palette());
    QFont base = QApplication::font();
    // Only the pixel size changes; the family and the other font properties of the current
    // application font are kept.
    base.setPixelSize(Typography::scaledPx(14, textScale));
    QApplication::setFont(base);
    qApp->setStyleSheet(styleSheet(textScale));
    // A widget with a sheet of its own keeps the palette it was first polished with; polished again, it
    // starts from the new look.
    for (QWidget *widget : QApplication::allWidgets())
        if (!widget->styleSheet().isEmpty()) widget->setStyleSheet(widget->styleSheet());
}
