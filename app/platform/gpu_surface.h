#pragma once
// The GPU surface that web views draw into. A window that gains its first GPU child changes its surface
// type and, when Qt rebuilds it for that, shows black meanwhile; a hidden GPU child given beforehand spares
// web views that. Setting it up loads the GL libraries and the software rasteriser, so the main window first
// shows without it and gains it right after its first frame, in place where the windowing system allows.

#include <functional>

class QWidget;

class GpuSurface {
public:
    // Before the QApplication exists: keeps the shared GL context from being made as the application
    // starts (the web engine and the toolkit would each make it then). prepare() makes it.
    static void deferSharedContext();

    // Gives `window` its hidden GPU child, once. A window without a native window yet gets it as it is; a
    // shown one is switched to the GPU surface in place, never rebuilt. Does nothing where OpenGL does not
    // work: web views then draw in software and no surface changes.
    static void prepare(QWidget *window);

    // Prepares `window` right after its first frame has been drawn, after running `then` (other work that
    // waits for the first frame).
    static void prepareAfterFirstFrame(QWidget *window, const std::function<void()> &then = {});

    // Makes the shared GL context if start-up left it for later, and prepares at once every window still
    // waiting for its first frame. Called before a web view is made, so that the web engine finds the
    // context and no web view meets a window without the surface.
    static void prepareWaiting();

    // Makes the hidden child; the library that provides it sets it as it loads.
    using ChildFactory = QWidget *(*)(QWidget *window);
    static void setChildFactory(ChildFactory factory);

    // The hidden child's object name, for tests.
    static constexpr char kChildName[] = "gpuSurface";
};
