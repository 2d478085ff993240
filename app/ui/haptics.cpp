#include "ui/haptics.h"

namespace {
QList<Haptics::Kind> &log()
{
    static QList<Haptics::Kind> kinds;
    return kinds;
}
} // namespace

const QList<Haptics::Kind> &Haptics::requested()
{
    return log();
}

void Haptics::resetForTesting()
{
    log().clear();
}

void Haptics::record(Kind kind)
{
    // Bounded: the log only serves tests, and a long session must not grow it for ever.
    if (log().size() >= 256) log().removeFirst();
    log().append(kind);
}
