#pragma once
// The media library (Qt 6.4) closes its PulseAudio connections without holding their event loop's lock,
// at exit and when the sound server drops one, while the loop's own thread runs on: now and then
// PulseAudio finds its lists changed under it and aborts the process. This library defines the calls that
// close a connection ahead of PulseAudio's own, so they run holding the connection's loop.

namespace PulseContextGuard {
// How many connections opened so far run on a loop that their closing holds.
int watchedContexts();
} // namespace PulseContextGuard
