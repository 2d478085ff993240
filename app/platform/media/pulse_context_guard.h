#pragma once
// The media library before Qt 6.8 closes its PulseAudio connection without holding its event loop's lock,
// at exit and when the sound server drops it, while the loop's own thread runs on: now and then PulseAudio
// finds its lists changed under it and aborts the process. This library defines the calls that close a
// connection ahead of PulseAudio's own, so they run holding the connection's loop. Built only for those
// versions (KORVANI_PULSE_GUARD).

namespace PulseContextGuard {
// How many connections opened so far run on a loop that their closing holds.
int watchedContexts();
} // namespace PulseContextGuard
