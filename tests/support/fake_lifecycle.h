#pragma once
// Takes the app lifecycle over for one test: states change only when the test says so.

#include "ui/app_lifecycle.h"

class FakeLifecycle {
public:
    FakeLifecycle() { AppLifecycle::instance().takeOverForTesting(); }
    ~FakeLifecycle() { AppLifecycle::instance().releaseForTesting(); }
    void moveTo(AppLifecycle::State state) { AppLifecycle::instance().driveForTesting(state); }
};
