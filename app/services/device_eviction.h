#pragma once
// The backend's answer that this account was signed in on another device: sign out, say so once,
// and start again at the role gate.

#include "platform/backend_http.h"

#include <functional>

class DeviceEviction {
public:
    static constexpr char kDefaultMessage[] =
        "This account reached its 2-device limit and is now signed in elsewhere. Sign in again to reconnect here.";

    // true when the answer is this device's sign-out; the handling then runs on without being awaited.
    static bool checkResponse(const HttpResponse &response);
    // message: the server's text (may be empty), or null for none.
    static QCoro::Task<> handle(QString message);

    // Shows the "Signed out" dialog with the given text and completes when it closes. Installed by
    // the root view; without it no dialog is shown.
    static void setDialogPresenter(std::function<QCoro::Task<>(QString text)> presenter);
    static void resetForTesting();
};
