// PinshotHostSim: shows a path with the Lister plug-in as the file manager's
// Lister would, in a separate Lister window beside a stand-in for the file
// manager's main window. Its left panel (the active one) lists the folder of
// the shown photos, its right panel that folder's parent, so the map's
// selection transfer can be tried by hand. Interactive by default; with
// --screenshot it waits, writes a PNG of the viewer window, prints one summary
// line and exits; --host-screenshot then also presses Ctrl+Shift+S in the
// map, writes a PNG of the main window and prints what the left panel selects.
// Like the file manager it is DPI-aware (per monitor where the system has
// it): its windows are sized for the display's DPI, or for --dpi N (which
// should be the display's DPI; under Wine the prefix's LogPixels, which
// run.sh sets for the run). --size is given in 96-DPI pixels.
// --host dc behaves as the second host style (uHostSim.h) with a main window
// that answers nothing; --quick-view shows the map inside the right panel of
// the main window instead (the screenshot is then of the main window);
// --keys TEXT presses those keys in the map before the screenshot (N: the
// next file of the panel). A path the plug-in declines is shown as the
// host's next viewer would take it over.
//
//   PinshotHostSim [--plugin FILE] [--host tc|dc] [--quick-view] [--keys TEXT] [--size WxH] [--dpi N]
//                  [--dark] [--wait SECONDS] [--screenshot FILE.png [--host-screenshot FILE.png]] PATH
#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cwctype>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "link/uTCPaths.h"
#include "photos/uPhotoSources.h"
#include "settings/uOptions.h"
#include "uHostMainWindow.h"
#include "uHostSim.h"
#include "uPlatform.h"
#include "uStrings.h"
#include "uWinHelpers.h"

namespace {

struct TArguments {
    std::u16string Plugin;
    std::u16string Path;
    std::u16string Screenshot;
    std::u16string HostScreenshot;
    std::u16string Keys;
    THostStyle Host = THostStyle::Commander;
    bool QuickView = false;
    int Width = 1200;
    int Height = 800;
    int WaitSeconds = 5;
    int Dpi = 0;  // 0: the display's
    bool Dark = false;
};

// Per-monitor DPI awareness as the file manager has it, else system DPI
// awareness; looked up at run time for older systems.
void BecomeDpiAware()
{
    using TSetContext = BOOL(WINAPI*)(HANDLE);
    const HMODULE user32 = GetModuleHandleW(L"user32.dll");
    const auto setContext = user32 ? reinterpret_cast<TSetContext>(reinterpret_cast<void*>(
                                         GetProcAddress(user32, "SetProcessDpiAwarenessContext")))
                                   : nullptr;
    const HANDLE perMonitorV2 = reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-4));
    if (!setContext || !setContext(perMonitorV2)) SetProcessDPIAware();
}

int DisplayDpi()
{
    HDC screen = GetDC(nullptr);
    const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen) ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : 96;
}

std::u16string ExeFolder()
{
    const std::u16string exe = plat::ModulePath();
    return exe.substr(0, exe.find_last_of(u"\\/") + 1);
}

bool ParseArguments(TArguments& args)
{
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv) return false;
    std::unique_ptr<wchar_t*, decltype(&LocalFree)> owner(argv, &LocalFree);
    auto text = [&](int i) { return std::u16string(U16Text(argv[i])); };
    for (int i = 1; i < argc; ++i) {
        const std::u16string a = text(i);
        const bool hasValue = i + 1 < argc;
        if (a == u"--plugin" && hasValue) args.Plugin = text(++i);
        else if (a == u"--screenshot" && hasValue) args.Screenshot = text(++i);
        else if (a == u"--host-screenshot" && hasValue) args.HostScreenshot = text(++i);
        else if (a == u"--host" && hasValue) {
            if (!ParseHostStyle(text(++i), args.Host)) return false;
        } else if (a == u"--keys" && hasValue) args.Keys = text(++i);
        else if (a == u"--quick-view") args.QuickView = true;
        else if (a == u"--wait" && hasValue) args.WaitSeconds = std::wcstol(argv[++i], nullptr, 10);
        else if (a == u"--dpi" && hasValue) {
            args.Dpi = std::wcstol(argv[++i], nullptr, 10);
            if (args.Dpi < 48 || args.Dpi > 480) return false;
        }
        else if (a == u"--size" && hasValue) {
            wchar_t* end = nullptr;
            args.Width = std::wcstol(argv[++i], &end, 10);
            args.Height = end && *end == L'x' ? std::wcstol(end + 1, nullptr, 10) : 0;
        } else if (a == u"--dark") args.Dark = true;
        else if (args.Path.empty() && a.rfind(u"--", 0) != 0) args.Path = plat::ExpandFullPath(a);
        else return false;
    }
    if (args.Plugin.empty()) args.Plugin = ExeFolder() + PluginFileName();
    return !args.Path.empty() && args.Width > 0 && args.Height > 0 && args.WaitSeconds >= 0 &&
           (args.HostScreenshot.empty() || !args.Screenshot.empty());
}

std::string Utf8(const std::u16string& text) { return Utf16ToUtf8(text); }

// The photos of path as the plug-in loads them, with the settings next to it.
void LoadLikeThePlugin(const std::u16string& plugin, const std::u16string& path, TPinshotList& photos)
{
    const std::u16string folder = plugin.substr(0, plugin.find_last_of(u"\\/") + 1);
    TGeoOptions options;
    LoadOptionsFromFile(folder + u"PinshotLister.ini", options);
    LoadPhotoSource(path, photos, options);
}

// "PATH: N photos, M with position (EXIF a, XMP sidecar b)".
std::string Summary(const std::u16string& path, const TPinshotList& photos)
{
    int positioned = 0;
    std::map<std::string, int> bySource;
    for (int i = 0; i < photos.Count(); ++i) {
        const TPinshot& photo = photos.GetPhoto(i);
        if (!photo.HasPosition) continue;
        ++positioned;
        ++bySource[Utf8(MetadataSourceName(photo.MetadataSource))];
    }
    std::string line = Utf8(path) + ": " + std::to_string(photos.Count()) + " photos, " +
                       std::to_string(positioned) + " with position";
    std::string sources;
    for (const auto& [name, count] : bySource) sources += (sources.empty() ? "" : ", ") + name + " " + std::to_string(count);
    if (!sources.empty()) line += " (" + sources + ")";
    return line;
}

// folder without a trailing separator, except a drive root ("C:\").
std::u16string PlainFolder(std::u16string_view folder)
{
    std::u16string plain = TrimPathDelimiter(folder);
    if (plain.size() == 2 && plain[1] == u':') plain += u'\\';
    return plain;
}

// The folder that holds path; a drive root for a drive root.
std::u16string FolderOf(const std::u16string& path)
{
    const std::u16string plain = TrimPathDelimiter(path);
    return PlainFolder(std::u16string_view(plain).substr(0, plain.find_last_of(u"\\/")));
}

// The folder a file-manager panel would show for path: the folder itself, or
// the folder of its first photo (a photo, or the first entry of a manifest).
std::u16string ShownFolder(const std::u16string& path, const TPinshotList& photos)
{
    if (plat::DirectoryExists(path)) return PlainFolder(path);
    return FolderOf(photos.Count() > 0 ? photos.GetPhoto(0).FileName : path);
}

// The names a panel lists for folder: subfolders first, then files, each
// group in name order.
std::vector<std::u16string> PanelNames(const std::u16string& folder)
{
    std::vector<std::u16string> folders, files;
    plat::EnumerateDirectory(folder, [&](const plat::TDirEntry& entry) {
        (entry.IsDirectory ? folders : files).push_back(entry.Name);
        return true;
    });
    SortNames(folders, 0, static_cast<std::int32_t>(folders.size()) - 1);
    SortNames(files, 0, static_cast<std::int32_t>(files.size()) - 1);
    folders.insert(folders.end(), files.begin(), files.end());
    return folders;
}

void ShowFolderInPanel(THostMainWindow& main, int side, const std::u16string& folder)
{
    main.SetFolder(side, folder, PanelNames(folder));
}

// The panel's entries as paths, and the index of path among them (0 when absent).
std::vector<std::u16string> PanelPaths(const std::u16string& folder, const std::u16string& path, int& index)
{
    std::vector<std::u16string> paths;
    const std::u16string prefix = folder.ends_with(u'\\') ? folder : folder + u'\\';
    for (const auto& name : PanelNames(folder)) paths.push_back(prefix + name);
    const auto at = std::find(paths.begin(), paths.end(), path);
    index = at == paths.end() ? 0 : static_cast<int>(at - paths.begin());
    return paths;
}

// Each character of keys pressed in the viewer, as keystrokes taken from the
// queue; the photos then loaded.
void PressKeys(THostSim& host, const std::u16string& keys)
{
    for (char16_t key : keys) {
        if (!host.Viewer()) return;
        PostMessageW(host.Viewer(), WM_KEYDOWN, static_cast<WPARAM>(std::towupper(key)), 1);
        THostSim::PumpFor(300);
        host.WaitForLoad();
    }
}

// Ctrl+Shift+S pressed in the viewer, as a keystroke taken from the queue.
void PressTransferKey(HWND viewer)
{
    BYTE keys[256];
    GetKeyboardState(keys);
    BYTE held[256];
    std::copy(std::begin(keys), std::end(keys), std::begin(held));
    held[VK_CONTROL] = held[VK_LCONTROL] = held[VK_SHIFT] = held[VK_LSHIFT] = 0x80;
    SetKeyboardState(held);
    PostMessageW(viewer, WM_KEYDOWN, 'S', 1);
    THostSim::PumpFor(500);
    SetKeyboardState(keys);
}

int Fail(const char* text)
{
    std::fprintf(stderr, "PinshotHostSim: %s\n", text);
    return 1;
}

}  // namespace

int main()
{
    BecomeDpiAware();
    TArguments args;
    if (!ParseArguments(args))
        return Fail("usage: PinshotHostSim [--plugin FILE] [--host tc|dc] [--quick-view] [--keys TEXT] [--size WxH] "
                    "[--dpi N] [--dark] [--wait SECONDS] [--screenshot FILE.png [--host-screenshot FILE.png]] PATH");
    const int displayDpi = DisplayDpi();
    const int dpi = args.Dpi ? args.Dpi : displayDpi;
    if (dpi != displayDpi)
        std::fprintf(stderr, "PinshotHostSim: the display has %d DPI, the windows are sized for %d\n", displayDpi, dpi);
    const auto scaled = [dpi](int v) { return MulDiv(v, dpi, 96); };
    args.Width = scaled(args.Width);
    args.Height = scaled(args.Height);
    TPinshotList photos;
    LoadLikeThePlugin(args.Plugin, args.Path, photos);

    // The main window exists before the viewer, which looks for it when it
    // is created; the Lister window stands to its right (in quick view the
    // map takes the right panel of a wider main window).
    const int mainWidth = args.QuickView ? 2 * args.Width : scaled(400);
    THostMainWindow main;
    main.AnswersNothing = args.Host == THostStyle::Dc;
    if (!main.Create(mainWidth, args.Height, true)) return Fail("cannot create the main window");
    SetWindowPos(main.Main(), nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    const std::u16string folder = ShownFolder(args.Path, photos);
    ShowFolderInPanel(main, 1, folder);
    ShowFolderInPanel(main, 2, FolderOf(folder));
    main.ActiveSide = 1;

    THostSim host(args.Host);
    int panelIndex = 0;
    host.SetPanelFiles(PanelPaths(folder, args.Path, panelIndex), panelIndex);
    if (!host.LoadPlugin(args.Plugin)) return Fail("the plug-in library or one of its exports is missing");
    if (!host.DetectAccepts(args.Path)) return Fail("the plug-in's detect string does not accept this path");
    if (args.QuickView) {
        RECT panel{};
        GetClientRect(main.Panel(2), &panel);
        if (!host.CreateQuickView(main.Panel(2), panel.right, panel.bottom)) return Fail("cannot create quick view");
        SetFocus(main.FileList(1));  // quick view leaves the focus in the panel
    } else {
        if (!host.CreateLister(args.Width, args.Height, true)) return Fail("cannot create the Lister window");
        SetWindowPos(host.Lister(), nullptr, mainWidth, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    }
    const bool opened = host.Open(args.Path, args.Dark ? LCP_DARKMODE : 0);
    if (!opened && args.Screenshot.empty()) return Fail("the plug-in declined the path");
    if (!opened) ShowWindow(host.Lister(), SW_SHOWNOACTIVATE);  // the second host keeps it hidden until a viewer loads
    if (args.Screenshot.empty()) {
        host.RunUntilClosed();
        return 0;
    }
    if (!host.WaitForLoad()) return Fail("the photos did not finish loading");
    PressKeys(host, args.Keys);
    THostSim::PumpFor(args.WaitSeconds * 1000);
    HWND shown = args.QuickView ? main.Main() : host.Viewer() ? host.Viewer() : host.Lister();
    bool saved = shown && SaveWindowPng(shown, args.Screenshot);
    if (!host.Fallbacks.empty())
        std::printf("%s: declined, shown by the host's next viewer\n", Utf8(host.Fallbacks.back()).c_str());
    else if (host.Loads.back() == args.Path)
        std::printf("%s\n", Summary(args.Path, photos).c_str());
    else {
        TPinshotList shown;
        LoadLikeThePlugin(args.Plugin, host.Loads.back(), shown);
        std::printf("%s\n", Summary(host.Loads.back(), shown).c_str());
    }
    if (!args.HostScreenshot.empty() && host.Viewer()) {
        TMessageBoxCloser boxes;  // the second host's main window answers nothing
        PressTransferKey(host.Viewer());
        saved = SaveWindowPng(main.Main(), args.HostScreenshot) && saved;
        std::printf("left panel %s: %zu of %zu entries selected by Ctrl+Shift+S\n", Utf8(folder).c_str(),
                    main.SelectedNames(1).size(), PanelNames(folder).size());
        for (const auto& text : boxes.Texts) std::printf("message: %s\n", Utf8(text).c_str());
    }
    std::fflush(stdout);
    host.CloseViewer();
    return saved ? 0 : Fail("cannot capture the windows");
}
