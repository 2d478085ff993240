#include "screens/local_exam_screens.h"

namespace {
LocalExamScreens::Factory hostFactory = nullptr;
LocalExamScreens::Factory joinFactory = nullptr;

QWidget *made(const LocalExamScreens::Factory &factory)
{
    return factory ? factory() : nullptr;
}
} // namespace

QWidget *LocalExamScreens::newHostScreen()
{
    return made(hostFactory);
}

QWidget *LocalExamScreens::newJoinScreen()
{
    return made(joinFactory);
}

void LocalExamScreens::setFactories(Factory host, Factory join)
{
    hostFactory = host;
    joinFactory = join;
}
