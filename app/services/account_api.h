#pragma once
// Deletes the signed-in account's data on the backend.

#include <QCoroTask>
#include <chrono>

class AccountApi {
public:
    static constexpr std::chrono::seconds kDeadline{20};
    // true only when the backend confirmed; never fails.
    static QCoro::Task<bool> deleteAccount();
};
