/*
 * Converts between sRGB and HCT: hue and chroma from the CAM16 appearance model, with CIE L* as
 * tone, under one fixed set of viewing conditions built once. fromArgb goes from sRGB to linear
 * light to XYZ, then takes hue and chroma from CAM16 and tone from luminance. solve goes the other
 * way: it fixes luminance from the tone and searches CAM16 lightness J for that luminance. When
 * the result falls outside sRGB, it searches for the largest chroma that fits.
 */
#include "support/hct.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace {

using Vec3 = std::array<double, 3>;
using Mat3 = std::array<Vec3, 3>;

Vec3 mul(const Mat3 &m, const Vec3 &v)
{
    return {m[0][0] * v[0] + m[0][1] * v[1] + m[0][2] * v[2],
            m[1][0] * v[0] + m[1][1] * v[1] + m[1][2] * v[2],
            m[2][0] * v[0] + m[2][1] * v[1] + m[2][2] * v[2]};
}

// Cofactors over the determinant; the matrix must be non-singular, as the determinant is divided
// by unchecked.
Mat3 inverse(const Mat3 &m)
{
    const double a = m[0][0], b = m[0][1], c = m[0][2];
    const double d = m[1][0], e = m[1][1], f = m[1][2];
    const double g = m[2][0], h = m[2][1], i = m[2][2];
    const double det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
    return {Vec3{(e * i - f * h) / det, (c * h - b * i) / det, (b * f - c * e) / det},
            Vec3{(f * g - d * i) / det, (a * i - c * g) / det, (c * d - a * f) / det},
            Vec3{(d * h - e * g) / det, (b * g - a * h) / det, (a * e - b * d) / det}};
}

// Linear sRGB (0..100) to CIE XYZ under D65.
const Mat3 kRgbToXyz = {Vec3{0.41233895, 0.35762064, 0.18051042},
                        Vec3{0.2126, 0.7152, 0.0722},
                        Vec3{0.01932141, 0.11916382, 0.95034478}};
// Built once at static initialisation from the forward matrix, so the two stay inverses of each
// other.
const Mat3 kXyzToRgb = inverse(kRgbToXyz);

// CAM16's cone space.
const Mat3 kXyzToCam16 = {Vec3{0.401288, 0.650173, -0.051461},
                          Vec3{-0.250268, 1.204414, 0.045854},
                          Vec3{-0.002079, 0.048952, 0.953127}};
const Mat3 kCam16ToXyz = inverse(kXyzToCam16);

const Vec3 kWhiteD65 = {95.047, 100.0, 108.883};

// A 0..255 channel to linear light on a 0..100 scale through the sRGB transfer curve, e.g. 255
// gives 100 and 0 gives 0.
double linearise(int channel)
{
    const double c = channel / 255.0;
    return 100.0 * (c <= 0.040449936 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
}

int delinearise(double linear)
{
    const double c = linear / 100.0;
    const double v = c <= 0.0031308 ? c * 12.92 : 1.055 * std::pow(c, 1.0 / 2.4) - 0.055;
    // Rounded and clamped, so linear values a little outside 0..100, as inGamut's tolerance lets
    // through, still give a valid channel.
    return std::clamp(int(std::lround(v * 255.0)), 0, 255);
}

Vec3 xyzFromArgb(QRgb argb)
{
    return mul(kRgbToXyz, {linearise(qRed(argb)), linearise(qGreen(argb)), linearise(qBlue(argb))});
}

double sign(double v) { return v < 0 ? -1.0 : (v > 0 ? 1.0 : 0.0); }
double toRadians(double deg) { return deg * std::numbers::pi / 180.0; }

// The default viewing conditions: D65 white, a mid-grey background (L* 50) under average surround.
struct Viewing {
    double n, aw, nbb, ncb, c, nc, fl, fLRoot, z;
    Vec3 rgbD;

    Viewing()
    {
        const double adaptingLuminance = 200.0 / std::numbers::pi * colour_math::yFromLstar(50.0) / 100.0;
        const double backgroundLstar = 50.0;
        const double surround = 2.0;
        const Vec3 rgbW = mul(kXyzToCam16, kWhiteD65);
        const double f = 0.8 + surround / 10.0;
        // With surround 2, f is 1.0, so c comes from the upper pair: 0.59 + 0.10 × 1.0 = 0.69.
        c = f >= 0.9 ? 0.59 + (0.69 - 0.59) * ((f - 0.9) * 10.0) : 0.525 + (0.59 - 0.525) * ((f - 0.8) * 10.0);
        nc = f;
        // Degree of adaptation, clamped into 0..1; at full adaptation rgbD scales each white cone
        // channel to 100.
        double d = f * (1.0 - (1.0 / 3.6) * std::exp((-adaptingLuminance - 42.0) / 92.0));
        d = std::clamp(d, 0.0, 1.0);
        for (int i = 0; i < 3; ++i) rgbD[i] = d * (100.0 / rgbW[i]) + 1.0 - d;
        const double k = 1.0 / (5.0 * adaptingLuminance + 1.0);
        const double k4 = k * k * k * k;
        const double k4F = 1.0 - k4;
        fl = k4 * adaptingLuminance + 0.1 * k4F * k4F * std::cbrt(5.0 * adaptingLuminance);
        n = colour_math::yFromLstar(backgroundLstar) / kWhiteD65[1];
        z = 1.48 + std::sqrt(n);
        nbb = 0.725 / std::pow(n, 0.2);
        ncb = nbb;
        Vec3 rgbA;
        for (int i = 0; i < 3; ++i) {
            const double factor = std::pow(fl * rgbD[i] * rgbW[i] / 100.0, 0.42);
            rgbA[i] = 400.0 * factor / (factor + 27.13);
        }
        // The white's achromatic response; J is later taken against it, so an achromatic response
        // equal to it gives J 100.
        aw = (2.0 * rgbA[0] + rgbA[1] + 0.05 * rgbA[2]) * nbb;
        fLRoot = std::pow(fl, 0.25);
    }
};

const Viewing &viewing()
{
    static const Viewing v;
    return v;
}

struct Cam {
    double hue, chroma, j;
};

Cam camFromXyz(const Vec3 &xyz)
{
    const Viewing &v = viewing();
    const Vec3 cone = mul(kXyzToCam16, xyz);
    Vec3 adapted;
    for (int i = 0; i < 3; ++i) {
        const double d = v.rgbD[i] * cone[i];
        // Compresses the magnitude and restores the sign afterwards, since a negative base raised
        // to a fractional power has no real value.
        const double af = std::pow(v.fl * std::abs(d) / 100.0, 0.42);
        adapted[i] = sign(d) * 400.0 * af / (af + 27.13);
    }
    const auto [r, g, b] = adapted;
    const double a = (11.0 * r - 12.0 * g + b) / 11.0;
    const double bb = (r + g - 2.0 * b) / 9.0;
    const double u = (20.0 * r + 20.0 * g + 21.0 * b) / 20.0;
    const double p2 = (40.0 * r + 20.0 * g + b) / 20.0;
    double hue = std::atan2(bb, a) * 180.0 / std::numbers::pi;
    if (hue < 0) hue += 360.0;
    if (hue >= 360.0) hue -= 360.0;
    const double ac = p2 * v.nbb;
    const double j = 100.0 * std::pow(ac / v.aw, v.c * v.z);
    const double huePrime = hue < 20.14 ? hue + 360.0 : hue;
    const double eHue = 0.25 * (std::cos(toRadians(huePrime) + 2.0) + 3.8);
    const double p1 = 50000.0 / 13.0 * eHue * v.nc * v.ncb;
    const double t = p1 * std::hypot(a, bb) / (u + 0.305);
    const double alpha = std::pow(t, 0.9) * std::pow(1.64 - std::pow(0.29, v.n), 0.73);
    // Chroma scales alpha by the square root of J/100, which xyzFromCam divides back out.
    return {hue, alpha * std::sqrt(j / 100.0), j};
}

Vec3 xyzFromCam(double j, double chroma, double hue)
{
    const Viewing &v = viewing();
    // Zero chroma or zero J gives alpha zero, avoiding the division by sqrt(0) that undoing
    // camFromXyz would need.
    const double alpha = (chroma == 0.0 || j == 0.0) ? 0.0 : chroma / std::sqrt(j / 100.0);
    const double t = std::pow(alpha / std::pow(1.64 - std::pow(0.29, v.n), 0.73), 1.0 / 0.9);
    const double hRad = toRadians(hue);
    const double eHue = 0.25 * (std::cos(hRad + 2.0) + 3.8);
    const double ac = v.aw * std::pow(j / 100.0, 1.0 / v.c / v.z);
    const double p1 = eHue * (50000.0 / 13.0) * v.nc * v.ncb;
    const double p2 = ac / v.nbb;
    const double hSin = std::sin(hRad), hCos = std::cos(hRad);
    const double gamma = 23.0 * (p2 + 0.305) * t / (23.0 * p1 + 11.0 * t * hCos + 108.0 * t * hSin);
    const double a = gamma * hCos, b = gamma * hSin;
    const Vec3 adapted = {(460.0 * p2 + 451.0 * a + 288.0 * b) / 1403.0,
                          (460.0 * p2 - 891.0 * a - 261.0 * b) / 1403.0,
                          (460.0 * p2 - 220.0 * a - 6300.0 * b) / 1403.0};
    Vec3 cone;
    for (int i = 0; i < 3; ++i) {
        // Clamped at zero, as an adapted response past 400 in size has no real cone value.
        const double base = std::max(0.0, 27.13 * std::abs(adapted[i]) / (400.0 - std::abs(adapted[i])));
        cone[i] = sign(adapted[i]) * (100.0 / v.fl) * std::pow(base, 1.0 / 0.42) / v.rgbD[i];
    }
    return mul(kCam16ToXyz, cone);
}

// For one hue and chroma, the CAM16 lightness J whose colour has luminance y. Luminance rises with J.
double jForLuminance(double hue, double chroma, double y)
{
    // Bisection over J in 0..150: 60 halvings shrink the interval below double precision's step,
    // and the last midpoint is returned.
    double lo = 0.0, hi = 150.0;
    for (int i = 0; i < 60; ++i) {
        const double mid = (lo + hi) / 2.0;
        if (xyzFromCam(mid, chroma, hue)[1] < y) lo = mid; else hi = mid;
    }
    return (lo + hi) / 2.0;
}

bool inGamut(const Vec3 &linearRgb)
{
    // Allows a small overshoot past 0..100, so results sitting on the gamut's edge after bisection
    // still count.
    constexpr double kTolerance = 0.01;
    return std::all_of(linearRgb.begin(), linearRgb.end(),
                       [](double c) { return c >= -kTolerance && c <= 100.0 + kTolerance; });
}

QRgb argbFromLinear(const Vec3 &linearRgb)
{
    return qRgb(delinearise(linearRgb[0]), delinearise(linearRgb[1]), delinearise(linearRgb[2]));
}

} // namespace

namespace colour_math {

double lstarFromY(double y)
{
    const double ratio = y / 100.0;
    // CIE's split between the cube-root part and the linear part near black; yFromLstar uses the
    // same constants so the two invert each other.
    constexpr double e = 216.0 / 24389.0;
    constexpr double kappa = 24389.0 / 27.0;
    const double f = ratio > e ? std::cbrt(ratio) : (kappa * ratio + 16.0) / 116.0;
    return 116.0 * f - 16.0;
}

double yFromLstar(double lstar)
{
    constexpr double e = 216.0 / 24389.0;
    constexpr double kappa = 24389.0 / 27.0;
    const double ft = (lstar + 16.0) / 116.0;
    const double ft3 = ft * ft * ft;
    return 100.0 * (ft3 > e ? ft3 : (116.0 * ft - 16.0) / kappa);
}

double lstarFromArgb(QRgb argb)
{
    return lstarFromY(xyzFromArgb(argb)[1]);
}

QRgb argbFromLstar(double lstar)
{
    const double y = yFromLstar(lstar);
    // Equal linear channels give a neutral grey, e.g. tone 0 gives black and tone 100 white.
    return argbFromLinear({y, y, y});
}

} // namespace colour_math

Hct Hct::fromArgb(QRgb argb)
{
    const Vec3 xyz = xyzFromArgb(argb);
    const Cam cam = camFromXyz(xyz);
    return {cam.hue, cam.chroma, colour_math::lstarFromY(xyz[1])};
}

QRgb Hct::solve(double hue, double chroma, double tone)
{
    // Near-zero chroma and tones at either end become a grey of that tone.
    if (chroma < 0.0001 || tone < 0.0001 || tone > 99.9999) return colour_math::argbFromLstar(tone);
    // Wraps any hue into 0..360, e.g. -30 becomes 330 and 725 becomes 5.
    hue = std::fmod(std::fmod(hue, 360.0) + 360.0, 360.0);
    const double y = colour_math::yFromLstar(tone);
    // Each candidate chroma gets its own J, so every colour tried keeps the requested luminance
    // and only its colourfulness changes.
    auto colourAt = [&](double c) { return mul(kXyzToRgb, xyzFromCam(jForLuminance(hue, c, y), c, hue)); };

    const Vec3 wanted = colourAt(chroma);
    if (inGamut(wanted)) return argbFromLinear(wanted);
    // Too colourful for sRGB at this tone: the most chroma that still fits.
    double lo = 0.0, hi = chroma;
    // lo stays in gamut throughout; 30 halvings narrow the chroma to within the asked chroma
    // divided by about a billion.
    for (int i = 0; i < 30; ++i) {
        const double mid = (lo + hi) / 2.0;
        if (inGamut(colourAt(mid))) lo = mid; else hi = mid;
    }
    return argbFromLinear(colourAt(lo));
}
