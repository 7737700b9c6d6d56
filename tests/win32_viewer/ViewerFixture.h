// A viewer created in this process inside a Lister-like parent window, with
// photos built in memory or written as small geotagged JPEGs.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "map/uMarkerLayout.h"
#include "PhotoFixtures.h"
#include "settings/uOptions.h"
#include "uHostSim.h"
#include "uMapWindow.h"
#include "uViewerClass.h"
#include "uViewerCommands.h"
#include "viewer/uViewerState.h"

// The host style the host-style tests run in: "--host dc" on the command line
// of the test program, else the file manager the plug-in is written for.
THostStyle TestHostStyle();

// Options as without a settings file, with tiles off and thumbnails off.
TGeoOptions QuietOptions();

// A top-level window standing in for Lister; records the keys posted to it.
class TListerWindow {
public:
    TListerWindow(int clientWidth, int clientHeight);
    ~TListerWindow();
    TListerWindow(const TListerWindow&) = delete;
    TListerWindow& operator=(const TListerWindow&) = delete;

    HWND Handle() const { return wnd_; }
    // WM_KEYDOWN and WM_KEYUP messages received, as (message, key).
    std::vector<std::pair<UINT, WPARAM>> Keys;

private:
    static LRESULT CALLBACK Proc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam);
    HWND wnd_ = nullptr;
};

// Client point of a photo's marker anchor in the current view.
POINT AnchorOf(const TViewerState& s, int index);
LPARAM PointParam(int x, int y);
// Sets or clears the held state of Ctrl and Shift for GetKeyState.
void HoldKeys(bool ctrl, bool shift);

class ViewerTest : public testing::Test {
protected:
    ViewerTest() : lister_(1000, 700) {}
    ~ViewerTest() override { Close(); }

    // Creates the viewer; the state is then in s.
    void Open(std::unique_ptr<TPinshotList> photos, const TGeoOptions& options = QuietOptions(),
              bool sourceIsFolder = true);
    void Open(const std::vector<TPhotoEntry>& entries) { Open(MakePhotos(entries)); }
    void Close();
    LRESULT Send(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) { return SendMessageW(viewer, msg, wParam, lParam); }
    void Key(WPARAM key) { Send(WM_KEYDOWN, key, 1); }
    // The sidebar's rows as shown.
    std::vector<std::wstring> SidebarRows() const;

    TListerWindow lister_;
    HWND viewer = nullptr;
    TViewerState* s = nullptr;
};
