// PinshotTileSession: one scripted map session through the host simulator,
// for tools/tile-session.sh. Loads the given plug-in library (its INI beside
// it chooses the tile server), opens PATH and either plays the session (pan
// ten screens right and back, zoom in twice and out twice, close) or only
// opens the view again and closes it (--reopen). The tile cache lives in the
// temporary folder given by --temp.
//
//   PinshotTileSession --plugin FILE --temp FOLDER [--reopen] PATH
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <memory>
#include <string>

#include "uHostSim.h"
#include "uStrings.h"
#include "uWinHelpers.h"

namespace {

constexpr int ViewWidth = 800;
constexpr int ViewHeight = 600;
constexpr int KeysPerScreen = ViewWidth / 50;  // the viewer pans 50 pixels per arrow key

void PressKey(HWND viewer, WPARAM key)
{
    PostMessageW(viewer, WM_KEYDOWN, key, 0);
    THostSim::PumpFor(20);
}

void Wheel(HWND viewer, int notches)
{
    RECT r{};
    GetWindowRect(viewer, &r);
    const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    PostMessageW(viewer, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(notches * WHEEL_DELTA)), at);
    THostSim::PumpFor(1500);
}

void PlaySession(HWND viewer)
{
    for (int i = 0; i < 10 * KeysPerScreen; ++i) PressKey(viewer, VK_RIGHT);
    THostSim::PumpFor(1500);
    for (int i = 0; i < 10 * KeysPerScreen; ++i) PressKey(viewer, VK_LEFT);
    THostSim::PumpFor(1500);
    Wheel(viewer, 1);
    Wheel(viewer, 1);
    Wheel(viewer, -1);
    Wheel(viewer, -1);
}

}  // namespace

int main()
{
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv) return 2;
    std::unique_ptr<wchar_t*, decltype(&LocalFree)> owner(argv, &LocalFree);
    std::u16string plugin, temp, path;
    bool reopen = false;
    for (int i = 1; i < argc; ++i) {
        const std::u16string a(U16Text(argv[i]));
        if (a == u"--plugin" && i + 1 < argc) plugin = U16Text(argv[++i]);
        else if (a == u"--temp" && i + 1 < argc) temp = U16Text(argv[++i]);
        else if (a == u"--reopen") reopen = true;
        else path = a;
    }
    if (plugin.empty() || temp.empty() || path.empty()) {
        std::fprintf(stderr, "usage: PinshotTileSession --plugin FILE --temp FOLDER [--reopen] PATH\n");
        return 2;
    }
    // The plug-in's tile cache goes into the temporary folder.
    SetEnvironmentVariableW(L"TMP", WideText(temp));
    SetEnvironmentVariableW(L"TEMP", WideText(temp));

    THostSim host;
    if (!host.LoadPlugin(plugin) || !host.CreateLister(ViewWidth, ViewHeight, true) || !host.Open(path)) {
        std::fprintf(stderr, "the plug-in did not open the view\n");
        return 1;
    }
    THostSim::PumpFor(4000);
    if (!reopen) PlaySession(host.Viewer());
    const DWORD start = GetTickCount();
    host.CloseViewer();
    std::printf("close_ms=%lu\n", static_cast<unsigned long>(GetTickCount() - start));
    return 0;
}
