// A host main window with both panels showing a temporary folder of photo
// names, and viewers created in-process inside it (quick view) or in a
// separate Lister window.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "PhotoFixtures.h"
#include "SeamsGuard.h"
#include "TestSupport.h"
#include "uHostMainWindow.h"
#include "uMapWindow.h"
#include "uShellSeams.h"
#include "uTCLink.h"
#include "uViewerClass.h"
#include "uViewerCommands.h"

// Posts a key press to target with the given modifiers held and handles the
// messages, as a keystroke taken from the queue would be.
void PressKey(HWND target, WPARAM key, bool ctrl, bool shift, bool alt = false);

// The photo file names of the fixture folder (positions in TLinkTest::Photos).
inline const std::vector<std::u16string> PanelNames = {u"IMG_0001.JPG", u"IMG_0002.JPG", u"IMG_0003.JPG",
                                                       u"IMG_0004.JPG", u"nopos.jpg", u"notes.txt"};

// Records the starts of the viewport timer instead of starting it; the test
// sends the timer message itself when the delay is meant to have run out.
class TManualViewportTimer {
public:
    TManualViewportTimer()
    {
        Starts = 0;
        ShellSeams().StartViewportSyncTimer = &Start;
    }
    TManualViewportTimer(const TManualViewportTimer&) = delete;
    TManualViewportTimer& operator=(const TManualViewportTimer&) = delete;

    static UINT_PTR WINAPI Start(HWND, UINT_PTR id, UINT delayMs, TIMERPROC)
    {
        ++Starts;
        Delay = delayMs;
        return id;
    }
    static inline int Starts = 0;
    static inline UINT Delay = 0;

private:
    TSeamsGuard<TShellSeams> guard_{ShellSeams()};
};

class TLinkTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The photos of the folder: four positioned, one without position;
    // selected holds indexes of photos whose Selected flag is set.
    std::unique_ptr<TPinshotList> Photos(const std::vector<int>& selected = {}) const;
    // A viewer inside a container window of parent (a panel for quick view,
    // nullptr for a separate Lister window, shown only when asked) in the
    // given transfer mode.
    HWND OpenViewer(HWND parent, int selectionSync, const std::vector<int>& selected = {}, bool shown = false);
    // Shows the host window in front; hidden top-level windows keep the other
    // tests fast (mapping a window under Wine costs about a second).
    void ShowHost();
    TViewerState& State(HWND viewer) { return *StateOf(viewer); }
    HWND Container(HWND viewer) const { return GetParent(viewer); }

    THostMainWindow Host;
    TTempDir Dir;
    std::u16string Folder;  // Dir's path, the folder both panels show
    std::vector<std::wstring> Messages;  // message boxes shown

private:
    TSeamsGuard<TShellSeams> seams_{ShellSeams()};  // the message box records while a test runs
    std::vector<HWND> containers_;
};
