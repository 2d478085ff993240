// A library that loads another of the app's libraries while it is itself being loaded, as a deferred
// library's registration may: the loader must not be holding its own lock across the outer load.
#include "platform/deferred_library.h"

namespace {
const bool innerLoaded = DeferredLibrary::load("app_not_installed");
}

extern "C" Q_DECL_EXPORT bool korvaniLoadsOnStartRan()
{
    return !innerLoaded;   // the inner library is missing, so its load must have answered false
}
