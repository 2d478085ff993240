// The program on Windows: one running copy, a console for diagnostics, COM, then the application library,
// whose main window is placed, themed and revealed natively.
#include "main.h"

#include "com_apartment.h"
#include "command_line.h"
#include "console.h"
#include "single_instance.h"
#include "title_bar.h"
#include "version_block.h"
#include "window_geometry.h"
#include "window_messages.h"

#include <QApplication>
#include <QEvent>
#include <QMetaObject>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <windows.h>
#include <dwmapi.h>

#include <string>
#include <vector>

using namespace korvani::win32;

namespace {

void setCloaked(HWND window, BOOL cloaked)
{
    DwmSetWindowAttribute(window, DWMWA_CLOAK, &cloaked, sizeof cloaked);
}

// The window is shown cloaked, so that it paints without being seen; after its first paint it is placed
// once more (the toolkit may have moved it while showing) and uncloaked.
class FirstPaintReveal : public QObject {
public:
    FirstPaintReveal(QWidget *window, HWND handle) : QObject(window), m_window(window), m_handle(handle)
    {
        window->windowHandle()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Expose && m_window->windowHandle()->isExposed()) {
            watched->removeEventFilter(this);
            // Queued: the expose event paints and flushes the window before this runs.
            QMetaObject::invokeMethod(this, [this] { reveal(); }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    void reveal()
    {
        if (m_window) {
            placeWindow(m_handle);
            setCloaked(m_handle, FALSE);
        }
        deleteLater();
    }

    QPointer<QWidget> m_window;
    HWND m_handle;
};

void failStart()
{
    // Runs once the event loop starts, which then ends with 1.
    QMetaObject::invokeMethod(qApp, [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
}

void placeAndShow(QWidget *window)
{
    const auto handle = reinterpret_cast<HWND>(window->winId());
    if (!handle || !window->windowHandle() || !placeWindow(handle)) {
        failStart();
        return;
    }
    SyncTitleBarTheme(handle);
    attachWindowMessages(handle);
    setCloaked(handle, TRUE);
    new FirstPaintReveal(window, handle);
    window->showNormal();
}

// The application reads its version from the program's version block.
void takeVersionFromBlock()
{
    if (const auto block = VersionBlock::read(programPath())) {
        const std::wstring version = block->text(L"ProductVersion");
        if (!version.empty()) QCoreApplication::setApplicationVersion(QString::fromStdWString(version));
    }
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    // Libraries loaded later by name never come from the working directory.
    SetDllDirectoryW(L"");

    SingleInstanceGuard instance;
    if (instance.anotherCopyRuns()) {
        raiseRunningCopy();
        return 0;
    }
    prepareConsole();
    ComApartment com;

    // The program's own path, not the launcher's first argument, so that nothing resolves against the
    // working directory; then every argument after the program name.
    std::vector<std::string> arguments{WideToUtf8(programPath().c_str())};
    for (std::string &argument : CommandLineArgumentsUtf8()) arguments.push_back(std::move(argument));
    std::vector<char *> argv;
    for (std::string &argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    int argc = int(arguments.size());

    HostHooks hooks;
    hooks.windowCreated = [](QWidget *window) {
        takeVersionFromBlock();
        placeAndShow(window);
    };
    return korvaniMain(argc, argv.data(), hooks);
}
