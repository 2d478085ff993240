#pragma once
// The easing curves the app's animations name, as functions of progress 0..1.

namespace curves {

// A cubic Bézier from (0,0) to (1,1) with control points (a,b) and (c,d), as CSS defines them.
double cubic(double a, double b, double c, double d, double t);

inline double easeOut(double t) { return cubic(0.0, 0.0, 0.58, 1.0, t); }
inline double easeInOut(double t) { return cubic(0.42, 0.0, 0.58, 1.0, t); }
inline double easeOutCubic(double t) { return cubic(0.215, 0.61, 0.355, 1.0, t); }
double elasticOut(double t, double period = 0.4);

// The curve applied only within [begin, end] of the parent progress: 0 before, 1 after.
template<typename Curve>
double interval(double begin, double end, double t, Curve curve)
{
    if (t <= begin) return 0.0;
    if (t >= end) return 1.0;
    return curve((t - begin) / (end - begin));
}

} // namespace curves
