#pragma once
// The system keyring's connection, made ready before the first read needs it.

#include <memory>

// Loads the keyring library, joins the session bus and agrees the session's key with the keyring on a thread
// of its own, from construction. Done as the program starts, the first read of the signed-in account then
// takes a couple of round trips instead of the work that would hold up the first page. Looks nothing up and
// never asks the user anything; does nothing where the library is missing. Destroying it cancels a request
// still waiting for the keyring and waits for the thread.
class KeyringConnection {
public:
    KeyringConnection();
    ~KeyringConnection();
    KeyringConnection(const KeyringConnection &) = delete;
    KeyringConnection &operator=(const KeyringConnection &) = delete;

    struct Preparation;

private:
    std::unique_ptr<Preparation> m_preparation;
};
