/*
 * Stores each first-run tour's seen flag as a boolean under its own store key. Reading treats
 * anything but a stored true as unseen. Marking or resetting writes true or false and returns the
 * store's write result.
 */
#include "services/tour_service.h"

#include "helpers/student_identity.h"
#include "store/store.h"

namespace {
// Only a stored true counts: a restored or hand-edited value of another kind means not seen.
bool seen(const char *key)
{
    const Value v = Store::get(QString::fromLatin1(key));
    return v.isBool() && v.toBool();
}
store::WriteResult setSeen(const char *key, bool value) { return Store::put(QString::fromLatin1(key), Value(value)); }
} // namespace

bool TourService::hasSeenWelcomeTour() { return seen(StoreKeys::kHasSeenWelcomeTour); }
store::WriteResult TourService::markWelcomeTourSeen() { return setSeen(StoreKeys::kHasSeenWelcomeTour, true); }
// Writes false rather than removing the key; seen() reads a false and a missing key alike.
store::WriteResult TourService::resetWelcomeTour() { return setSeen(StoreKeys::kHasSeenWelcomeTour, false); }
bool TourService::hasSeenTeacherTour() { return seen(StoreKeys::kHasSeenTeacherTour); }
store::WriteResult TourService::markTeacherTourSeen() { return setSeen(StoreKeys::kHasSeenTeacherTour, true); }
store::WriteResult TourService::resetTeacherTour() { return setSeen(StoreKeys::kHasSeenTeacherTour, false); }
