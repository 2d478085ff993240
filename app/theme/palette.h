#pragma once
// The fixed colours that pages share: the brand's indigo and the signal colours of marks, states and
// badges. They keep their hue in both looks; pass one through readableOn where it must be read.

#include <QRgb>

namespace palette {

inline constexpr QRgb kIndigo = 0xFF1A237E;
inline constexpr QRgb kIndigoLight = 0xFF3949AB;
inline constexpr QRgb kGreen = 0xFF2E7D32;
inline constexpr QRgb kBrightGreen = 0xFF4CAF50;
inline constexpr QRgb kRed = 0xFFC62828;
inline constexpr QRgb kOrange = 0xFFEF6C00;
inline constexpr QRgb kAmber = 0xFFFFB300;
inline constexpr QRgb kGrey = 0xFF757575;

} // namespace palette
