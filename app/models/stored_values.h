#pragma once
// Lenient reading of the progress records kept in the store, and the one way their awaited writes fail.

#include "store/value.h"

#include <QDateTime>
#include <QStringList>

#include <stdexcept>

namespace stored {

// A stored whole number: reals are truncated (saturating, so a huge real never overflows), anything that
// is not a number (missing, null, a text after a restore) counts as 0.
qint64 wholeNumber(const Value &value);
// The same, kept within [low, high].
qint64 wholeNumberIn(const Value &value, qint64 low, qint64 high);
// A real number within [low, high] converted to a whole number without ever overflowing.
qint64 clampedWhole(double value, qint64 low, qint64 high);
// The texts of a stored list; items of another kind are skipped.
QStringList texts(const Value &value);
// A map's value under key as a map, or an empty map.
ValueMap mapAt(const ValueMap &map, const QString &key);
// Local date and time as ISO-8601 text without a zone, with milliseconds.
QString localIsoText(const QDateTime &moment);

} // namespace stored

// An awaited store write failed; the store kept its earlier value.
class StoreWriteError : public std::runtime_error {
public:
    explicit StoreWriteError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

namespace stored {
// Puts the value and throws StoreWriteError when it did not reach the file.
void putOrThrow(const QString &key, const Value &value);
}
