// PinshotHostSim: shows a path with the Lister plug-in as the file manager's
// Lister would. Interactive by default; with --screenshot it waits, writes a
// PNG of the viewer window, prints one summary line and exits.
//
//   PinshotHostSim [--plugin FILE] [--size WxH] [--dark] [--wait SECONDS]
//                  [--screenshot FILE.png] PATH
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "uHostSim.h"
#include "uOptions.h"
#include "uPhotoSources.h"
#include "uPlatform.h"
#include "uStrings.h"

namespace {

struct TArguments {
    std::u16string Plugin;
    std::u16string Path;
    std::u16string Screenshot;
    int Width = 1200;
    int Height = 800;
    int WaitSeconds = 5;
    bool Dark = false;
};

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
    auto text = [&](int i) { return std::u16string(reinterpret_cast<const char16_t*>(argv[i])); };
    for (int i = 1; i < argc; ++i) {
        const std::u16string a = text(i);
        const bool hasValue = i + 1 < argc;
        if (a == u"--plugin" && hasValue) args.Plugin = text(++i);
        else if (a == u"--screenshot" && hasValue) args.Screenshot = text(++i);
        else if (a == u"--wait" && hasValue) args.WaitSeconds = std::wcstol(argv[++i], nullptr, 10);
        else if (a == u"--size" && hasValue) {
            wchar_t* end = nullptr;
            args.Width = std::wcstol(argv[++i], &end, 10);
            args.Height = end && *end == L'x' ? std::wcstol(end + 1, nullptr, 10) : 0;
        } else if (a == u"--dark") args.Dark = true;
        else if (args.Path.empty() && a.rfind(u"--", 0) != 0) args.Path = plat::ExpandFullPath(a);
        else return false;
    }
    if (args.Plugin.empty()) args.Plugin = ExeFolder() + PluginFileName();
    return !args.Path.empty() && args.Width > 0 && args.Height > 0 && args.WaitSeconds >= 0;
}

std::string Utf8(const std::u16string& text) { return Utf16ToUtf8(text); }

// "PATH: N photos, M with position (EXIF a, XMP sidecar b)", from the same
// loading the plug-in does, with the settings next to the plug-in.
std::string Summary(const TArguments& args)
{
    const std::u16string folder = args.Plugin.substr(0, args.Plugin.find_last_of(u"\\/") + 1);
    TGeoOptions options;
    LoadOptionsFromFile(folder + u"PinshotLister.ini", options);
    TPinshotList photos;
    LoadPhotoSource(args.Path, photos, options);
    int positioned = 0;
    std::map<std::string, int> bySource;
    for (int i = 0; i < photos.Count(); ++i) {
        const TPinshot& photo = photos.GetPhoto(i);
        if (!photo.HasPosition) continue;
        ++positioned;
        ++bySource[Utf8(MetadataSourceName(photo.MetadataSource))];
    }
    std::string line = Utf8(args.Path) + ": " + std::to_string(photos.Count()) + " photos, " +
                       std::to_string(positioned) + " with position";
    std::string sources;
    for (const auto& [name, count] : bySource) sources += (sources.empty() ? "" : ", ") + name + " " + std::to_string(count);
    if (!sources.empty()) line += " (" + sources + ")";
    return line;
}

int Fail(const char* text)
{
    std::fprintf(stderr, "PinshotHostSim: %s\n", text);
    return 1;
}

}  // namespace

int main()
{
    TArguments args;
    if (!ParseArguments(args))
        return Fail("usage: PinshotHostSim [--plugin FILE] [--size WxH] [--dark] [--wait SECONDS] "
                    "[--screenshot FILE.png] PATH");
    THostSim host;
    if (!host.LoadPlugin(args.Plugin)) return Fail("the plug-in library or one of its exports is missing");
    if (!host.DetectAccepts(args.Path)) return Fail("the plug-in's detect string does not accept this path");
    if (!host.CreateLister(args.Width, args.Height, true)) return Fail("cannot create the Lister window");
    if (!host.Open(args.Path, args.Dark ? LCP_DARKMODE : 0)) return Fail("the plug-in declined the path");
    if (args.Screenshot.empty()) {
        host.RunUntilClosed();
        return 0;
    }
    THostSim::PumpFor(args.WaitSeconds * 1000);
    const bool saved = host.SaveViewerPng(args.Screenshot);
    host.CloseViewer();
    std::printf("%s\n", Summary(args).c_str());
    std::fflush(stdout);
    return saved ? 0 : Fail("cannot capture the viewer window");
}
