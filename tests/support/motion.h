#pragma once
// Sets the platform's "switch animations off" answer for one test.

#include "ui/reduced_motion.h"

class MotionSetting {
public:
    explicit MotionSetting(bool animationsDisabled) { set(animationsDisabled); }
    ~MotionSetting() { ReducedMotion::instance().setOverrideForTesting(std::nullopt); }
    void set(bool animationsDisabled) { ReducedMotion::instance().setOverrideForTesting(animationsDisabled); }
};
