// The GPU child itself: its widget library maps the GL libraries' Qt side, which the first frame does not need.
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
