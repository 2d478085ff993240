#pragma once
// "App lock": turning the PIN lock on and off and changing the PIN. A PIN is asked for again before it
// can be changed or the lock turned off.

#include <QCoroTask>
#include <QWidget>

#include <functional>
#include <optional>

class AppLockSettingsScreen : public QWidget {
    Q_OBJECT
public:
    explicit AppLockSettingsScreen(QWidget *parent = nullptr);

    QCoro::Task<> turnOn();
    QCoro::Task<> turnOff();
    QCoro::Task<> changePin();

    // "PIN must be at least 4 digits.", "The two PINs do not match.", or nothing when the PIN may be saved.
    static std::optional<QString> newPinError(const QString &pin, const QString &confirmation);

private:
    // Runs one of the three unless one is under way: a press while a PIN is checked or saved is ignored.
    QCoro::Task<> alone(QCoro::Task<> (AppLockSettingsScreen::*flow)());
    QCoro::Task<bool> verifyCurrentPin();
    QCoro::Task<std::optional<QString>> newPinDialog();
    void toast(const QString &text);

    std::function<void()> m_rebuild;
    bool m_busy = false;
};
