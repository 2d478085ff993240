#include "ui/curves.h"

#include <cmath>
#include <numbers>

namespace curves {

namespace {
double bezier(double p1, double p2, double s)
{
    const double u = 1.0 - s;
    return 3 * u * u * s * p1 + 3 * u * s * s * p2 + s * s * s;
}
} // namespace

double cubic(double a, double b, double c, double d, double t)
{
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    // x(s) is monotonic for control points inside [0, 1]; find s with x(s) = t by bisection.
    double lo = 0, hi = 1;
    for (int i = 0; i < 40; ++i) {
        const double mid = (lo + hi) / 2;
        if (bezier(a, c, mid) < t) lo = mid; else hi = mid;
    }
    return bezier(b, d, (lo + hi) / 2);
}

double elasticOut(double t, double period)
{
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    const double s = period / 4.0;
    return std::pow(2.0, -10 * t) * std::sin((t - s) * (2 * std::numbers::pi) / period) + 1.0;
}

} // namespace curves
