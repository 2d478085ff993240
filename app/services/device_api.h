#pragma once
// Tells the backend that this device signed in.

#include <QCoroTask>
#include <chrono>

class DeviceApi {
public:
    static constexpr std::chrono::seconds kDeadline{15};
    static constexpr char kLabel[] = "Windows PC";
    // Never fails; the answer is not read.
    static QCoro::Task<> registerLogin();
};
