// Tests of the Windows layer, run under Wine. One group per run: host_win32_tests <group>.

#include "child_process.h"
#include "com_apartment.h"
#include "command_line.h"
#include "console.h"
#include "hex.h"
#include "single_instance.h"
#include "title_bar.h"
#include "version_block.h"
#include "window_geometry.h"
#include "window_messages.h"

#include <windows.h>
#include <objbase.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

using namespace korvani::win32;

namespace {

// Counts failed checks across the whole group; main turns any count above zero into exit code 1.
int failures = 0;

// The condition's source text becomes the failure message, so a failed line can be found without
// extra detail.
#define CHECK(condition) check((condition), #condition, __FILE__, __LINE__, "")
#define CHECK_EQ(actual, expected) checkEqual((actual), (expected), #actual, __FILE__, __LINE__)

// Flushing after each failure gets the line written out even if the run later ends abruptly.
void check(bool ok, const char *what, const char *file, int line, const std::string &detail)
{
    if (ok) return;
    ++failures;
    std::printf("FAIL %s:%d: %s %s\n", file, line, what, detail.c_str());
    std::fflush(stdout);
}

std::string show(const std::string &text) { return "\"" + text + "\""; }
// Wide strings are shown as quoted UTF-8; any other type falls back to the template and its
// operator<<.
std::string show(const std::wstring &text) { return show(WideToUtf8(text.c_str())); }
template <typename T> std::string show(const T &value)
{
    std::ostringstream out;
    out << value;
    return out.str();
}

template <typename A, typename E>
void checkEqual(const A &actual, const E &expected, const char *what, const char *file, int line)
{
    if (actual == expected) return;
    check(false, what, file, line, "= " + show(actual) + ", expected " + show(expected));
}

// Splits on newlines; a trailing newline adds no empty last element, so "a\n" gives {"a"} and
// empty text gives none.
std::vector<std::string> lines(const std::string &text)
{
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) result.push_back(line);
    return result;
}

// ---- arguments

void testArguments()
{
    struct Case {
        const char *name;
        const wchar_t *text;
        std::string utf8;
    };
    // 40000 units is above the limit that the last case expects WideToUtf8 to cut at, 32767.
    const std::wstring longText(40000, L'a');
    const Case cases[] = {
        {"null", nullptr, ""},
        {"empty", L"", ""},
        {"ascii", L"plain", "plain"},
        {"two-byte", L"\u00e9", "\xc3\xa9"},
        {"surrogate pair", L"\U0001F600", "\xf0\x9f\x98\x80"},
        {"unpaired high surrogate", L"a\xd800" L"b", ""},
        {"unpaired low surrogate", L"\xdc00", ""},
        {"cut at 32767 units", longText.c_str(), std::string(32767, 'a')},
    };
    for (const Case &c : cases) {
        if (WideToUtf8(c.text) != c.utf8) check(false, c.name, __FILE__, __LINE__, "WideToUtf8");
    }

    // The real process command line, split and converted in the helper.
    struct Run {
        const wchar_t *arguments;
        std::vector<std::string> expected;
    };
    // The helper prints each argument after the mode as hex, one per line. A bad argument becomes
    // an empty line while its neighbours still come through, and "args" alone prints nothing.
    const Run runs[] = {
        {L"args \"a b\" \"\" \u00e9 plain", {"a b", "", "\xc3\xa9", "plain"}},
        {L"args one \xd800 three", {"one", "", "three"}},
        {L"args", {}},
    };
    for (const Run &run : runs) {
        ChildProcess helper;
        CHECK(helper.start(run.arguments));
        std::string output;
        CHECK_EQ(helper.finish(&output), 0);
        std::vector<std::string> expected;
        // The expected arguments are hex-encoded as well, to match what the helper prints.
        for (const auto &argument : run.expected) expected.push_back(hex(argument));
        const auto received = lines(output);
        // The count is compared first so that a mismatch reports the two sizes; the full
        // comparison then prints the raw output.
        CHECK_EQ(received.size(), expected.size());
        if (received != expected) check(false, "arguments", __FILE__, __LINE__, output);
    }
}

// ---- version block, icon and manifest

void testVersion()
{
    const auto block = VersionBlock::read(helperPath());
    CHECK(block.has_value());
    if (!block) return;
    const std::map<std::wstring, std::wstring> texts = {
        {L"ProductVersion", L"1.0.3+4"},     {L"FileVersion", L"1.0.3+4"},
        {L"ProductName", L"Korvani Learn"},  {L"FileDescription", L"Korvani Learn"},
        {L"CompanyName", L"Korvani"},        {L"InternalName", L"korvani_learn"},
        {L"OriginalFilename", L"korvani_learn.exe"},
    };
    for (const auto &[name, value] : texts) {
        if (block->text(name.c_str()) != value)
            check(false, "version text", __FILE__, __LINE__, show(name) + " = " + show(block->text(name.c_str())));
    }
    CHECK(!block->text(L"LegalCopyright").empty());
    CHECK(block->text(L"NoSuchValue").empty());

    const auto fixed = block->fixed();
    CHECK(fixed.has_value());
    if (fixed) {
        CHECK_EQ(fixed->dwFileVersionMS, DWORD(MAKELONG(0, 1)));
        CHECK_EQ(fixed->dwFileVersionLS, DWORD(MAKELONG(4, 3)));
        CHECK_EQ(fixed->dwProductVersionMS, DWORD(MAKELONG(0, 1)));
        CHECK_EQ(fixed->dwProductVersionLS, DWORD(MAKELONG(4, 3)));
        CHECK_EQ(fixed->dwFileType, DWORD(VFT_APP));
        CHECK_EQ(fixed->dwFileOS, DWORD(VOS__WINDOWS32));
    }
    // This test program has no version block of its own.
    CHECK(!VersionBlock::read(programPath()).has_value());

    // Loaded as a data file only, so the helper's resources can be read without running any of its
    // code.
    HMODULE module = LoadLibraryExW(helperPath().c_str(), nullptr,
                                    LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    CHECK(module != nullptr);
    if (!module) return;
    auto resource = [module](LPCWSTR type, LPCWSTR name) -> std::string {
        HRSRC found = FindResourceW(module, name, type);
        if (!found) return {};
        const auto *data = static_cast<const char *>(LockResource(LoadResource(module, found)));
        return data ? std::string(data, SizeofResource(module, found)) : std::string();
    };

#pragma pack(push, 2)
    // Packed to 2 bytes so that it is 14 bytes long, the size of one entry in an icon group; the
    // group's 6-byte header comes before the entries.
    struct GroupEntry {
        BYTE width, height, colors, reserved;
        WORD planes, bitCount;
        DWORD bytes;
        WORD id;
    };
#pragma pack(pop)
    const std::string group = resource(RT_GROUP_ICON, MAKEINTRESOURCEW(101));
    // The exact size proves the group holds one entry.
    CHECK_EQ(group.size(), size_t(6 + sizeof(GroupEntry)));
    if (group.size() == 6 + sizeof(GroupEntry)) {
        GroupEntry entry;
        std::memcpy(&entry, group.data() + 6, sizeof entry);
        CHECK_EQ(int(entry.width), 48);
        CHECK_EQ(int(entry.height), 48);
        CHECK_EQ(int(entry.bitCount), 32);
        // The group entry's id names the RT_ICON resource that holds the image.
        const std::string image = resource(RT_ICON, MAKEINTRESOURCEW(entry.id));
        // Bytes 0 to 7 are the PNG signature. In the IHDR, width and height are big-endian words
        // at offsets 16 and 20, so the 48 lies in their low bytes, at 19 and 23.
        CHECK(image.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0);
        // IHDR: width, height, bit depth 8, colour type 6 (RGBA): 32 bits per pixel.
        CHECK(image.size() > 26 && image[16 + 3] == 48 && image[20 + 3] == 48 && image[24] == 8 && image[25] == 6);
    }

    const std::string manifest = resource(RT_MANIFEST, MAKEINTRESOURCEW(1));
    // Each part is found by substring search, so the manifest's layout and whitespace do not
    // matter.
    for (const char *part : {"level=\"asInvoker\"", "uiAccess=\"false\"", ">PerMonitorV2<",
                             "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"}) {
        if (manifest.find(part) == std::string::npos) check(false, part, __FILE__, __LINE__, "not in the manifest");
    }
    FreeLibrary(module);
}

// ---- COM

void testCom()
{
    APTTYPE type{};
    APTTYPEQUALIFIER qualifier{};
    {
        ComApartment apartment;
        CHECK(SUCCEEDED(CoGetApartmentType(&type, &qualifier)));
        // ComApartment starts a single-threaded apartment, and on this first thread it is the main
        // one.
        CHECK_EQ(int(type), int(APTTYPE_MAINSTA));
        {
            // A refused start on a thread that already has another apartment must not end the first one.
            HRESULT inner = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
            // The thread is already single-threaded, so asking for a multithreaded apartment is
            // refused.
            CHECK_EQ(inner, RPC_E_CHANGED_MODE);
            // Constructed and destroyed after the refused start, so the check just below shows
            // that its destructor left the outer apartment running.
            ComApartment refused;
        }
        CHECK(SUCCEEDED(CoGetApartmentType(&type, &qualifier)));
    }
    // Once the outer ComApartment is gone, the thread has no apartment left.
    CHECK_EQ(CoGetApartmentType(&type, &qualifier), CO_E_NOTINITIALIZED);
}

// ---- DPI placement

void setLogPixels(std::optional<DWORD> dpi)
{
    // Sets or removes the per-user LogPixels value; the helper started after it is expected to
    // take its DPI from it.
    HKEY key = nullptr;
    RegCreateKeyExW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                    nullptr);
    if (dpi) RegSetValueExW(key, L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE *>(&*dpi), sizeof *dpi);
    else RegDeleteValueW(key, L"LogPixels");
    RegCloseKey(key);
}

void testDpi()
{
    struct Case {
        UINT dpi;
        const char *expected;
    };
    // 10 × 120 / 96 = 12.5, cut to 12; the next line shows that -12.5 is cut toward zero as well.
    CHECK_EQ(scaledWindowRect({10, 10}, {1280, 720}, 120).left, 12L);   // 12.5 truncated
    CHECK_EQ(scaledWindowRect({-10, 10}, {1280, 720}, 120).left, -12L); // toward zero
    // Each size scales by dpi / 96: at 120 it is 1.25, so 1280 × 720 becomes 1600 × 900 at 12, 12;
    // at 144 it is 1.5.
    const Case cases[] = {{96, "10 10 1280 720"}, {120, "12 12 1600 900"}, {144, "15 15 1920 1080"}};
    for (const Case &c : cases) {
        setLogPixels(c.dpi);
        ChildProcess helper;
        CHECK(helper.start(L"place"));
        std::string output;
        CHECK_EQ(helper.finish(&output), 0);
        // Hidden, and aware of each monitor's DPI through the manifest.
        const std::string expected = std::string(c.expected) + " 0 " + std::to_string(DPI_AWARENESS_PER_MONITOR_AWARE);
        if (output != expected + "\n")
            check(false, "placement", __FILE__, __LINE__, "at " + std::to_string(c.dpi) + ": " + output);
    }
    setLogPixels(std::nullopt);
}

// ---- title bar and window messages

std::vector<BOOL> darkModeCalls;
// Passed where the title-bar code takes its dark-mode setter; it only records each flag and
// reports success, so no real window attribute changes.
HRESULT recordDarkMode(HWND, BOOL dark)
{
    darkModeCalls.push_back(dark);
    return S_OK;
}

void setAppsUseLightTheme(std::optional<DWORD> value, DWORD type = REG_DWORD)
{
    HKEY key = nullptr;
    RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize", 0,
                    nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr);
    if (!value) RegDeleteValueW(key, L"AppsUseLightTheme");
    else if (type == REG_DWORD)
        RegSetValueExW(key, L"AppsUseLightTheme", 0, REG_DWORD, reinterpret_cast<const BYTE *>(&*value), 4);
    else RegSetValueExW(key, L"AppsUseLightTheme", 0, REG_SZ, reinterpret_cast<const BYTE *>(L"0"), 4);
    RegCloseKey(key);
}

// Counts the messages that reach the window's own procedure, to show that attachWindowMessages
// passes them on.
int userMessages = 0;
LRESULT CALLBACK countingProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_USER || message == WM_DWMCOLORIZATIONCOLORCHANGED) ++userMessages;
    return DefWindowProcW(window, message, wParam, lParam);
}

HWND createTestWindow()
{
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = countingProcedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"KorvaniTestWindow";
    RegisterClassW(&windowClass);
    return CreateWindowExW(0, windowClass.lpszClassName, L"test", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr,
                           nullptr, windowClass.hInstance, nullptr);
}

void testTitleBar()
{
    HWND window = createTestWindow();
    CHECK(window != nullptr);

    struct Case {
        const char *name;
        std::optional<DWORD> value;
        DWORD type;
        std::vector<BOOL> calls;
    };
    // 0 asks for dark and any other number for light. A missing value or a text value leads to no
    // call at all.
    const Case cases[] = {
        {"dark", 0, REG_DWORD, {TRUE}},
        {"light", 1, REG_DWORD, {FALSE}},
        {"other number", 2, REG_DWORD, {FALSE}},
        {"missing", std::nullopt, REG_DWORD, {}},
        {"text", 0, REG_SZ, {}},
    };
    for (const Case &c : cases) {
        setAppsUseLightTheme(c.value, c.type);
        darkModeCalls.clear();
        SyncTitleBarTheme(window, recordDarkMode);
        if (darkModeCalls != c.calls) check(false, c.name, __FILE__, __LINE__, "dark-mode calls differ");
    }

    // Each colour-mode notice reads the value again; the window's own procedure still sees every message.
    CHECK(attachWindowMessages(window, recordDarkMode));
    // A second attach on the same window is refused.
    CHECK(!attachWindowMessages(window, recordDarkMode));
    darkModeCalls.clear();
    setAppsUseLightTheme(0);
    SendMessageW(window, WM_DWMCOLORIZATIONCOLORCHANGED, 0, 0);
    setAppsUseLightTheme(1);
    SendMessageW(window, WM_DWMCOLORIZATIONCOLORCHANGED, 0, 0);
    SendMessageW(window, WM_USER, 0, 0);
    CHECK((darkModeCalls == std::vector<BOOL>{TRUE, FALSE}));
    // Two colour-mode notices plus one WM_USER make 3.
    CHECK_EQ(userMessages, 3);

    RECT suggested{100, 50, 1100, 850};
    // The window takes the rectangle suggested with the new DPI exactly.
    SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
    RECT now{};
    GetWindowRect(window, &now);
    CHECK((now.left == 100 && now.top == 50 && now.right == 1100 && now.bottom == 850));

    DestroyWindow(window);
    setAppsUseLightTheme(std::nullopt);
}

// ---- single instance

struct FirstCopy {
    // A helper run in "first" mode, which holds the single-instance guard and prints its window
    // handle as a decimal number on its first line.
    ChildProcess process;
    HWND window = nullptr;

    bool start(const wchar_t *show)
    {
        if (!process.start(std::wstring(L"first ") + show)) return false;
        std::string line;
        if (!process.readLine(line)) return false;
        window = reinterpret_cast<HWND>(uintptr_t(std::stoull(line)));
        // The handle is valid only while the helper runs, so this also shows the window exists.
        return IsWindow(window);
    }
    int close()
    {
        // The default handling of WM_CLOSE destroys the window, the helper's WM_DESTROY ends its
        // message loop, and the helper exits with 0.
        PostMessageW(window, WM_CLOSE, 0, 0);
        return process.wait();
    }
};

// Returns -1 when the helper cannot start; otherwise its exit code: 0 when another copy ran and
// was raised, 4 when none ran.
int runSecondCopy()
{
    ChildProcess second;
    if (!second.start(L"second")) return -1;
    return second.finish();
}

void waitUntil(const std::function<bool()> &condition)
{
    // Waits at most 100 × 50 ms, 5 seconds, and returns either way; the caller's own check reports
    // a timeout.
    for (int i = 0; i < 100 && !condition(); ++i) Sleep(50);
}

void testSingleInstance()
{
    // No copy runs: the start goes on as the first copy.
    CHECK_EQ(runSecondCopy(), 4);

    // Minimised: restored. Visible: only brought forward, and still normal.
    for (const wchar_t *show : {L"minimized", L"normal"}) {
        FirstCopy first;
        CHECK(first.start(show));
        // The helper's window is minimized only for "minimized"; for "normal" it is shown as
        // normal.
        CHECK_EQ(bool(IsIconic(first.window)), std::wstring(show) == L"minimized");
        CHECK_EQ(runSecondCopy(), 0);
        // The raise happens in the other process, so the state is polled before it is checked.
        waitUntil([&] { return !IsIconic(first.window); });
        CHECK(!IsIconic(first.window));
        CHECK(IsWindowVisible(first.window));
        CHECK_EQ(first.close(), 0);
    }
    {
        // The first copy has no window of that title yet: the second still ends with 0.
        FirstCopy first;
        // The window is titled "Other", so the second copy finds the guard taken but no window to
        // raise, and still exits with 0.
        CHECK(first.start(L"untitled"));
        CHECK_EQ(runSecondCopy(), 0);
        CHECK_EQ(first.close(), 0);
    }
    // The first copy ended and released the mutex: a new start runs normally.
    CHECK_EQ(runSecondCopy(), 4);

    {
        // A window with the same title in another program is left alone.
        SingleInstanceGuard guard;
        CHECK(!guard.anotherCopyRuns());
        HWND stranger = createTestWindow();
        SetWindowTextW(stranger, kWindowTitle);
        ShowWindow(stranger, SW_SHOWMINIMIZED);
        // Windows are matched by title and by the executable that owns them: the stranger belongs
        // to this test program, not to the helper.
        CHECK(findProgramWindow(kWindowTitle, programPath()) == stranger);
        CHECK(findProgramWindow(kWindowTitle, helperPath()) == nullptr);
        CHECK_EQ(runSecondCopy(), 0);
        // The second copy looks only for a window owned by the helper's executable, so the
        // stranger stays minimized.
        CHECK(IsIconic(stranger));
        DestroyWindow(stranger);
    }
}

// ---- console

void testConsole()
{
    // Started from a console: the helper takes it over. CTest starts this program without one.
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    // Any console this program has is replaced by a new one that the helper can take over.
    FreeConsole();
    CHECK(AllocConsole());
    // Standard output goes back to the handle from before, so this program's own report still
    // reaches whoever started it.
    SetStdHandle(STD_OUTPUT_HANDLE, output);
    {
        ChildProcess helper;
        CHECK(helper.start(L"console"));
        CHECK_EQ(helper.finish(), 10 + int(korvani::win32::ConsoleSource::Parent));
    }
    {
        // Under a debugger with a console to take over, no new one opens.
        ChildProcess helper;
        CHECK(helper.start(L"console", ChildProcess::Debugged));
        CHECK_EQ(helper.finish(), 10 + int(korvani::win32::ConsoleSource::Parent));
    }
    // With no console left, a plain start runs without one, while a debugged start opens its own.
    FreeConsole();
    {
        ChildProcess helper;
        CHECK(helper.start(L"console"));
        CHECK_EQ(helper.finish(), 10 + int(korvani::win32::ConsoleSource::None));
    }
    {
        ChildProcess helper;
        CHECK(helper.start(L"console", ChildProcess::Debugged));
        std::string output;
        // The helper must have written to its own console as well: it returns 20 instead when that
        // fails.
        CHECK_EQ(helper.finish(&output), 10 + int(korvani::win32::ConsoleSource::Own));
    }
}

} // namespace

int main(int argc, char **argv)
{
    const std::map<std::string, void (*)()> groups = {
        {"arguments", testArguments}, {"version", testVersion}, {"com", testCom},
        {"dpi", testDpi},             {"title_bar", testTitleBar}, {"single_instance", testSingleInstance},
        {"console", testConsole},
    };
    // A missing or unknown group name prints the usage line and exits with 2, distinct from 1 for
    // failed checks.
    const auto group = argc > 1 ? groups.find(argv[1]) : groups.end();
    if (group == groups.end()) {
        std::printf("usage: host_win32_tests <group>\n");
        return 2;
    }
    group->second();
    // Failures are counted across the one group run, so the summary and exit code cover all of its
    // checks.
    std::printf("%s: %s\n", argv[1], failures ? "FAILED" : "passed");
    return failures ? 1 : 0;
}
