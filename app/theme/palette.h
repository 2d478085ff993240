/*
 * Holds each shared colour as a compile-time QRgb, so a page turns one into a QColor with colour()
 * or into style-sheet text with css(). Nothing here depends on the current look or the colour
 * scheme.
 */
#pragma once
// The fixed colours that pages share: the brand's indigo and the signal colours of marks, states and
// badges. They keep their hue in both looks; pass one through readableOn where it must be read.

#include "theme/style_text.h"

#include <QColor>
#include <QRgb>
#include <QString>

namespace palette {

// kIndigo holds the same value as AppTheme::kSeed, kFocusedBorder and kAppBarBackground, but each
// is its own constant, so changing the brand colour means changing all four.
inline constexpr QRgb kIndigo = 0xFF1A237E;
inline constexpr QRgb kIndigoLight = 0xFF3949AB;
inline constexpr QRgb kGreen = 0xFF2E7D32;
inline constexpr QRgb kBrightGreen = 0xFF4CAF50;
inline constexpr QRgb kRed = 0xFFC62828;
inline constexpr QRgb kOrange = 0xFFEF6C00;
inline constexpr QRgb kAmber = 0xFFFFB300;
// kGrey matches none of the numbered greys below, kGrey100 to kGrey800, so they do not stand in
// for one another.
inline constexpr QRgb kGrey = 0xFF757575;

// The other fixed colours pages draw with, each named once here. Distinct values keep distinct names, even
// where two are close (kBrightOrange is not kOrange).
inline constexpr QRgb kWhite = 0xFFFFFFFF;
// Every constant in this namespace has FF in its top byte, the alpha in QRgb's 0xAARRGGBB layout,
// so all of them are opaque.
inline constexpr QRgb kBlack = 0xFF000000;
// From kBabyBlue to kYellowAmber the names run in alphabetical order; a new colour goes in its
// place there, once no existing name is found to hold its value.
inline constexpr QRgb kBabyBlue = 0xFFE3F2FD;
inline constexpr QRgb kBlue = 0xFF1565C0;
inline constexpr QRgb kBrightOrange = 0xFFFB8C00;
inline constexpr QRgb kBrightRed = 0xFFD32F2F;
inline constexpr QRgb kBrightViolet = 0xFF8B46F0;
inline constexpr QRgb kBrown = 0xFFB45309;
inline constexpr QRgb kCharcoal = 0xFF1B1B1F;
inline constexpr QRgb kCobalt = 0xFF1D4ED8;
inline constexpr QRgb kCocoa = 0xFF5D4037;
inline constexpr QRgb kCornflower = 0xFF90CAF9;
inline constexpr QRgb kCream = 0xFFFBF1DA;
inline constexpr QRgb kDarkAmber = 0xFFFF8F00;
inline constexpr QRgb kDarkGreen = 0xFF1B5E20;
inline constexpr QRgb kDarkRed = 0xFFB71C1C;
inline constexpr QRgb kDeepCyan = 0xFF00838F;
inline constexpr QRgb kDeepGold = 0xFFD97706;
inline constexpr QRgb kDeepIndigo = 0xFF161D66;
inline constexpr QRgb kDeepOrange = 0xFFE65100;
inline constexpr QRgb kDeepPurple = 0xFF5E35B1;
inline constexpr QRgb kDeepTeal = 0xFF00695C;
inline constexpr QRgb kDeepViolet = 0xFF6D28D9;
inline constexpr QRgb kDimGrey = 0xFF555555;
inline constexpr QRgb kDuskIndigo = 0xFF232D8A;
inline constexpr QRgb kEmerald = 0xFF15803D;
inline constexpr QRgb kFlameOrange = 0xFFFF5722;
inline constexpr QRgb kForestGreen = 0xFF166534;
inline constexpr QRgb kFrostBlue = 0xFFEFF6FF;
inline constexpr QRgb kGold = 0xFFF59E0B;
// A ramp named by step: the higher the number, the darker the grey.
inline constexpr QRgb kGrey100 = 0xFFF5F5F5;
inline constexpr QRgb kGrey200 = 0xFFEEEEEE;
inline constexpr QRgb kGrey300 = 0xFFE0E0E0;
inline constexpr QRgb kGrey400 = 0xFFBDBDBD;
inline constexpr QRgb kGrey500 = 0xFF9E9E9E;
inline constexpr QRgb kGrey700 = 0xFF616161;
inline constexpr QRgb kGrey800 = 0xFF424242;
inline constexpr QRgb kHighlightYellow = 0xFFFFF3A3;
inline constexpr QRgb kIceBlue = 0xFFD7E2FF;
inline constexpr QRgb kIndigoBorder = 0xFFC5CAE9;
inline constexpr QRgb kInkBlue = 0xFF0D2A4A;
inline constexpr QRgb kLeafGreen = 0xFF43A047;
inline constexpr QRgb kLemon = 0xFFFDD835;
inline constexpr QRgb kLightBlue = 0xFF0288D1;
inline constexpr QRgb kLightOrange = 0xFFFFA726;
inline constexpr QRgb kMarkerYellow = 0xFFF9A825;
inline constexpr QRgb kMidIndigo = 0xFF3F51B5;
inline constexpr QRgb kMidnightIndigo = 0xFF0D1245;
inline constexpr QRgb kMint = 0xFFDCFCE7;
inline constexpr QRgb kMist = 0xFFF3F4F6;
inline constexpr QRgb kNavy = 0xFF1E3A8A;
inline constexpr QRgb kNearBlack = 0xFF212121;
inline constexpr QRgb kNightBlue = 0xFF081A46;
inline constexpr QRgb kOchre = 0xFFB8860B;
// The pale colours sit together by the alphabetical order, from kPaleAmber to kPaleUmber.
inline constexpr QRgb kPaleAmber = 0xFFFFF8E1;
inline constexpr QRgb kPaleAzure = 0xFFE3F0FC;
inline constexpr QRgb kPaleCyan = 0xFFE0F5F7;
inline constexpr QRgb kPaleGold = 0xFFFFE082;
inline constexpr QRgb kPaleGreen = 0xFFE8F5E9;
inline constexpr QRgb kPaleIndigo = 0xFFE8EAF6;
inline constexpr QRgb kPaleOrange = 0xFFFFF3E0;
inline constexpr QRgb kPalePeach = 0xFFFCE9DC;
inline constexpr QRgb kPalePlum = 0xFFF1E4F7;
inline constexpr QRgb kPaleRaspberry = 0xFFF9E3EC;
inline constexpr QRgb kPaleSage = 0xFFE5F2E6;
inline constexpr QRgb kPaleSky = 0xFFEEF7FF;
inline constexpr QRgb kPaleTeal = 0xFFE0F2F0;
inline constexpr QRgb kPaleUmber = 0xFFEEE6E3;
inline constexpr QRgb kPaper = 0xFFFFFCF2;
inline constexpr QRgb kPlum = 0xFF6A1B9A;
inline constexpr QRgb kPowderBlue = 0xFFBFDBFE;
inline constexpr QRgb kPurple = 0xFF8E24AA;
inline constexpr QRgb kRoyalBlue = 0xFF123FA4;
inline constexpr QRgb kSand = 0xFFE8D9B0;
inline constexpr QRgb kScarlet = 0xFFE53935;
inline constexpr QRgb kSkyBlue = 0xFF1E88E5;
inline constexpr QRgb kSlate = 0xFF5F6368;
inline constexpr QRgb kSoftGreen = 0xFF81C784;
inline constexpr QRgb kSoftIndigo = 0xFF9FA8DA;
inline constexpr QRgb kSpokenYellow = 0xFFFFF176;
inline constexpr QRgb kTeal = 0xFF00897B;
inline constexpr QRgb kUmber = 0xFF6D4C41;
inline constexpr QRgb kViolet = 0xFF7B3FE4;
inline constexpr QRgb kYellowAmber = 0xFFFFC107;

// kBadgeMint and kBadgeLemon carry a prefix because kMint and kLemon already name other values, as
// the rule on distinct names requires.
inline constexpr QRgb kBadgeMint = 0xFF6EE7B7;
inline constexpr QRgb kAqua = 0xFF67E8F9;
inline constexpr QRgb kSunflower = 0xFFFBBF24;
inline constexpr QRgb kTangerine = 0xFFFB923C;
inline constexpr QRgb kLilac = 0xFFC084FC;
inline constexpr QRgb kBadgeLemon = 0xFFFDE047;
inline constexpr QRgb kRaspberry = 0xFFAD1457;

// A palette colour (alpha included) as a QColor.
inline QColor colour(QRgb rgba)
{
    // QColor::fromRgba reads the top byte as alpha, while QColor's own QRgb constructor drops it
    // and makes the colour opaque.
    return QColor::fromRgba(rgba);
}

// A palette colour (alpha included) as a style-sheet value, "#aarrggbb".
inline QString css(QRgb rgba)
{
    // Always the eight-digit #aarrggbb form, even for these opaque colours, unlike cssColour,
    // which writes an opaque colour as #rrggbb.
    return cssArgb(colour(rgba));
}

} // namespace palette
