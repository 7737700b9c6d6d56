// The exported entry points. Each loads the settings afresh, checks that the
// path yields a photo and lets the viewer load the list in the background; none lets an exception reach the host, and
// each masks floating-point exceptions for its duration.
#include "uWlxApi.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "photos/uMetadataIndex.h"
#include "photos/uPhotoSources.h"
#include "photos/uUnpositionedFile.h"
#include "settings/uOptions.h"
#include "uMapWindow.h"
#include "uPlatform.h"
#include "uViewerClass.h"
#include "uWinHelpers.h"

namespace {

std::u16string WideArg(const wchar_t* text) { return text ? std::u16string(U16Text(text)) : u""; }

std::u16string AnsiArg(const char* text)
{
    if (!text) return {};
    const std::string bytes(text);
    return plat::AnsiToUtf16(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

// The settings file's values, with the metadata index beside the tile cache.
TGeoOptions LoadViewerOptions()
{
    TGeoOptions options;
    LoadOptions(options);
    options.MetadataIndexFile = DefaultMetadataIndexFile();
    return options;
}

// A viewer for the source with its photos loading in the background; none
// when the source yields no photo or is a file better shown by another viewer,
// so that the host tries its other viewers.
HWND LoadViewer(HWND parentWin, const std::u16string& path, int showFlags)
{
    const TGeoOptions options = LoadViewerOptions();
    TPhotoSource source = ReadPhotoSource(path);
    if (!PhotoSourceHasPhoto(source) || DeclineWithoutPosition(source, options)) return nullptr;
    const bool isFolder = PhotoSourceIsFolder(source);
    HWND viewer = CreateMapViewer(parentWin, std::make_unique<TPinshotList>(), options, isFolder,
                                  (showFlags & LCP_DARKMODE) != 0, LiveTCOrigin(source.Manifest));
    if (!viewer) return nullptr;
    try {
        LoadMapViewer(viewer, std::move(source), options, isFolder, std::nullopt);
    } catch (...) {
        CloseMapViewer(viewer);
        throw;
    }
    return viewer;
}

// The current photos stay shown until the new source's list is complete.
int LoadNext(HWND listWin, const std::u16string& path)
{
    const TGeoOptions options = LoadViewerOptions();
    TPhotoSource source = ReadPhotoSource(path);
    if (!PhotoSourceHasPhoto(source) || DeclineWithoutPosition(source, options)) return LISTPLUGIN_ERROR;
    const bool isFolder = PhotoSourceIsFolder(source);
    const TManifestOrigin origin = LiveTCOrigin(source.Manifest);
    return LoadMapViewer(listWin, std::move(source), options, isFolder, origin) ? LISTPLUGIN_OK : LISTPLUGIN_ERROR;
}

}  // namespace

extern "C" {

HWND WINAPI ListLoadW(HWND parentWin, const wchar_t* fileToLoad, int showFlags)
{
    const TFloatingPointGuard fpu;
    if (!fileToLoad) return nullptr;
    try {
        return LoadViewer(parentWin, WideArg(fileToLoad), showFlags);
    } catch (...) {
        return nullptr;
    }
}

HWND WINAPI ListLoad(HWND parentWin, const char* fileToLoad, int showFlags)
{
    const TFloatingPointGuard fpu;
    try {
        const std::u16string path = AnsiArg(fileToLoad);
        return ListLoadW(parentWin, WideText(path), showFlags);
    } catch (...) {
        return nullptr;
    }
}

int WINAPI ListLoadNextW(HWND /*parentWin*/, HWND listWin, const wchar_t* fileToLoad, int /*showFlags*/)
{
    const TFloatingPointGuard fpu;
    try {
        return LoadNext(listWin, WideArg(fileToLoad));
    } catch (...) {
        return LISTPLUGIN_ERROR;
    }
}

int WINAPI ListLoadNext(HWND parentWin, HWND listWin, const char* fileToLoad, int showFlags)
{
    const TFloatingPointGuard fpu;
    try {
        const std::u16string path = AnsiArg(fileToLoad);
        return ListLoadNextW(parentWin, listWin, WideText(path), showFlags);
    } catch (...) {
        return LISTPLUGIN_ERROR;
    }
}

void WINAPI ListCloseWindow(HWND listWin)
{
    const TFloatingPointGuard fpu;
    try {
        CloseMapViewer(listWin);
    } catch (...) {
    }
}

void WINAPI ListGetDetectString(char* detectString, int maxLen)
{
    if (!detectString || maxLen <= 0) return;
    const std::size_t count = std::min<std::size_t>(sizeof DetectString - 1, static_cast<std::size_t>(maxLen) - 1);
    std::memcpy(detectString, DetectString, count);
    detectString[count] = 0;
}

int WINAPI ListSendCommand(HWND listWin, int command, int parameter)
{
    const TFloatingPointGuard fpu;
    try {
        if (command == LC_NEWPARAMS) {
            if (parameter & LCP_FITTOWINDOW) FitMapViewer(listWin);
            SetTCDarkMode(listWin, (parameter & LCP_DARKMODE) != 0);
        } else if (command == LC_COPY) {
            CopyMapViewerPosition(listWin);
        }
    } catch (...) {
    }
    return LISTPLUGIN_OK;
}

void WINAPI ListSetDefaultParams(TListDefaultParamStruct* params)
{
    const TFloatingPointGuard fpu;
    try {
        if (!params || params->Size < static_cast<int>(sizeof *params)) return;
        const char* name = params->DefaultIniName;
        SetRecommendedIniFile(AnsiArg(std::string(name, strnlen(name, sizeof params->DefaultIniName)).c_str()));
    } catch (...) {
    }
}

}  // extern "C"

BOOL WINAPI DllMain(HINSTANCE /*instance*/, DWORD reason, LPVOID reserved)
{
    // Only on FreeLibrary: at process exit the window system may be gone.
    if (reason == DLL_PROCESS_DETACH && !reserved) UnregisterViewerClass();
    return TRUE;
}
