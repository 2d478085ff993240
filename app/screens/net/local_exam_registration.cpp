// Part of the network library: makes the offline exam's screens for the application library.
#include "screens/net/host_exam_screen.h"
#include "screens/net/join_local_exam_screen.h"
#include "screens/local_exam_screens.h"

namespace {
struct LocalExamRegistration {
    LocalExamRegistration()
    {
        LocalExamScreens::setFactories([]() -> QWidget * { return new HostExamScreen; },
                                       []() -> QWidget * { return new JoinLocalExamScreen; });
    }
};
const LocalExamRegistration localExamRegistration;
} // namespace
