#pragma once
// Libraries of the app's own that start-up does not wait for: the web engine's, the media (sound and speech)
// and the network map libraries of their own, which would hold up the first frame. Each lies beside the
// application library and registers what it provides with it as it loads; they are loaded in the background
// once the first frame is up, or here and now by the first thing that needs one.

#include <QString>

namespace DeferredLibrary {

constexpr char kWeb[] = "app_web";
constexpr char kMedia[] = "app_media";
constexpr char kNet[] = "app_net";

// Loads the named library unless it is loaded already, waiting for a background load of it that is under
// way. False when it cannot be loaded (an incomplete installation).
bool load(const char *name);

// Starts loading them all in the background, one after the other.
void preloadAll();

// Waits for the background loads to end: the program does so before its application object goes.
void finishPreloading();

} // namespace DeferredLibrary
