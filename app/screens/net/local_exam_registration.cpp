// Part of the network library: makes the offline exam's screens for the application library.
#include "screens/net/host_exam_screen.h"
#include "screens/net/join_local_exam_screen.h"
#include "screens/net/unsaved_hand_ins_guard.h"
#include "screens/local_exam_screens.h"
#include "ui/window_close_guard.h"

namespace {
struct LocalExamRegistration {
    LocalExamRegistration()
    {
        LocalExamScreens::setFactories([]() -> QWidget * { return new HostExamScreen; },
                                       []() -> QWidget * { return new JoinLocalExamScreen; });
        // The host's hand-ins outlive the page: the window asks before they would be lost.
        windowclose::addGuard(&unsavedhandins::mayCloseWindow);
    }
};
const LocalExamRegistration localExamRegistration;
} // namespace
