// The Lister plug-in interface: its constants, its parameter record and the
// exported entry points of PinshotLister.wlx / .wlx64.
#pragma once

#include <windows.h>

#include "uDetectString.h"

inline constexpr int LISTPLUGIN_OK = 0;
inline constexpr int LISTPLUGIN_ERROR = 1;
inline constexpr int LC_COPY = 1;
inline constexpr int LC_NEWPARAMS = 2;
inline constexpr int LC_SELECTALL = 3;
inline constexpr int LCP_FITTOWINDOW = 2;
inline constexpr int LCP_DARKMODE = 128;

struct TListDefaultParamStruct {
    int Size;
    DWORD PluginInterfaceVersionLow;
    DWORD PluginInterfaceVersionHi;
    char DefaultIniName[260];
};

// Function types of the exports, as a host calls them.
using TListLoadW = HWND(WINAPI*)(HWND parentWin, const wchar_t* fileToLoad, int showFlags);
using TListLoad = HWND(WINAPI*)(HWND parentWin, const char* fileToLoad, int showFlags);
using TListLoadNextW = int(WINAPI*)(HWND parentWin, HWND listWin, const wchar_t* fileToLoad, int showFlags);
using TListLoadNext = int(WINAPI*)(HWND parentWin, HWND listWin, const char* fileToLoad, int showFlags);
using TListCloseWindow = void(WINAPI*)(HWND listWin);
using TListGetDetectString = void(WINAPI*)(char* detectString, int maxLen);
using TListSendCommand = int(WINAPI*)(HWND listWin, int command, int parameter);
using TListSetDefaultParams = void(WINAPI*)(TListDefaultParamStruct* params);
