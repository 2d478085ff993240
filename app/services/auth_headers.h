#pragma once
// The headers of a signed-in backend call, and this installation's device identity.

#include "platform/backend_http.h"

#include <optional>

class DeviceIdentity {
public:
    // 32 lower-case hex digits, made once per installation and kept in the store.
    static QString id();
    static QString generate();
    static void resetForTesting();
};

class AuthHeaders {
public:
    // nullopt when nobody is signed in, no token can be had, or the backend address would expose it.
    static QCoro::Task<std::optional<HeaderList>> build();
};
