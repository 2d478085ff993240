/*
 * Keeps the role as text under one store key; a stored value that is not text reads as a null
 * string, which matches neither role.
 */
#include "services/app_role.h"

#include "helpers/student_identity.h"
#include "store/store.h"

namespace {
QString key() { return QString::fromLatin1(StoreKeys::kAppRole); }
}

QString AppRole::value()
{
    const Value stored = Store::get(key());
    return stored.isText() ? stored.toText() : QString();
}

bool AppRole::isStudent() { return value() == QLatin1String(kStudent); }
bool AppRole::isTeacher() { return value() == QLatin1String(kTeacher); }

store::WriteResult AppRole::setStudent() { return Store::put(key(), Value(QString::fromLatin1(kStudent))); }
store::WriteResult AppRole::setTeacher() { return Store::put(key(), Value(QString::fromLatin1(kTeacher))); }
// After removal, value() reads a null string again.
store::WriteResult AppRole::clear() { return Store::remove(key()); }
