#pragma once
// The system keyring's connection, made ready before the first read needs it.

namespace KeyringConnection {
// Loads the keyring library, joins the session bus and agrees the session's key with the keyring on a
// thread of its own. Done as the program starts, the first read of the signed-in account then takes a
// couple of round trips instead of about 20 ms of work that would hold up the first page. Looks nothing up
// and never asks the user anything; does nothing where the library is missing.
void prepareInBackground();
} // namespace KeyringConnection
