// The GPU child itself, registered as the application library loads.
#include "platform/gpu_surface.h"

#include <QOpenGLWidget>

namespace {
struct GpuChildRegistration {
    GpuChildRegistration()
    {
        GpuSurface::setChildFactory([](QWidget *window) -> QWidget * { return new QOpenGLWidget(window); });
    }
};
const GpuChildRegistration gpuChildRegistration;
} // namespace
