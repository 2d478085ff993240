#include "screens/local_exam_screens.h"

#include "platform/deferred_library.h"

namespace {
LocalExamScreens::Factory hostFactory = nullptr;
LocalExamScreens::Factory joinFactory = nullptr;

QWidget *made(const LocalExamScreens::Factory &factory)
{
    // Waits for a load under way, so the factory is read only once its library has finished loading.
    DeferredLibrary::load(DeferredLibrary::kNet);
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
