#include "ui/async.h"

void OneShot::complete(const QVariant &value)
{
    if (m_result) return;
    m_result = value;
    // A resumed waiter may end the life of this object: nothing here is touched after the first resume.
    const auto pending = std::move(m_waiters);
    for (auto handle : pending) handle.resume();
}
