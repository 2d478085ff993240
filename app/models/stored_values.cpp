/*
 * Lenient converters from stored values to whole numbers, text lists and maps, plus a store write
 * that throws StoreWriteError when it fails.
 */
#include "models/stored_values.h"

#include "store/store.h"

#include <cmath>
#include <limits>

namespace stored {

qint64 clampedWhole(double value, qint64 low, qint64 high)
{
    // NaN has no whole value, so it reads as 0 pulled into the range; with low 5 it gives 5.
    if (std::isnan(value)) return std::clamp<qint64>(0, low, high);
    const double t = std::trunc(value);
    // Bounds are compared as doubles before converting, since converting a double beyond qint64's
    // range is undefined; double(max) rounds up to 2^63, so the >= test catches it.
    if (t <= double(low)) return low;
    if (t >= double(high)) return high;
    return qint64(t);
}

qint64 wholeNumber(const Value &value)
{
    if (value.isInt()) return value.toInt();
    if (value.isReal())
        return clampedWhole(value.toReal(), std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max());
    return 0;
}

qint64 wholeNumberIn(const Value &value, qint64 low, qint64 high)
{
    return std::clamp(wholeNumber(value), low, high);
}

QStringList texts(const Value &value)
{
    QStringList out;
    for (const Value &item : value.toList())
        if (item.isText()) out.append(item.toText());
    return out;
}

ValueMap mapAt(const ValueMap &map, const QString &key)
{
    return map.value(key).toMap();
}

QString localIsoText(const QDateTime &moment)
{
    return moment.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

void putOrThrow(const QString &key, const Value &value)
{
    const store::WriteResult result = Store::put(key, value);
    if (!result.ok) throw StoreWriteError(result.error);
}

} // namespace stored
