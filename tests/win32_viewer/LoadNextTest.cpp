// The next file in an open viewer of the plug-in library: what the user set
// in the viewer stays, the manifest's file manager is adopted.
#include <string>

#include "TestSupport.h"
#include "uHostMainWindow.h"
#include "uHostSim.h"
#include "uStrings.h"
#include "ViewerFixture.h"

namespace {

const std::u16string PluginFile = Utf8ToUtf16(std::string_view(PINSHOT_PLUGIN_FILE));

std::u16string PluginFolder() { return PluginFile.substr(0, PluginFile.find_last_of(u"\\/") + 1); }

// The viewer state behind a window of the plug-in library (built from the same
// sources, so of the same layout).
const TViewerState& PluginState(HWND viewer)
{
    return *reinterpret_cast<const TViewerState*>(GetWindowLongPtrW(viewer, GWLP_USERDATA));
}

}  // namespace

TEST(LoadNext, KeepsWhatTheUserSetInTheViewerAndAdoptsTheManifestsOrigin)
{
    // Tiles off for the library's viewers: no network requests from tests.
    ASSERT_TRUE(WriteFileText(PluginFolder() + u"PinshotLister.ini", "[PinshotLister]\r\nuseTiles=0\r\n"));
    TTempDir dir;
    WritePhotoFiles(dir.Path(), {{u"a.jpg", 48.1, 11.5}, {u"b.jpg", 48.2, 11.6}});
    {
        THostSim host;
        ASSERT_TRUE(host.LoadPlugin(PluginFile));
        ASSERT_TRUE(host.CreateLister(900, 600, false));
        ASSERT_TRUE(host.Open(dir.File(u"a.jpg")));
        ASSERT_TRUE(host.WaitForLoad());
        HWND viewer = host.Viewer();
        const TViewerState& s = PluginState(viewer);

        for (const WPARAM key : {'T', 'M', 'I', 'O'}) SendMessageW(viewer, WM_KEYDOWN, key, 1);
        SendMessageW(viewer, WM_CHAR, '?', 1);
        HoldKeys(true, false);
        SendMessageW(viewer, WM_KEYDOWN, 'D', 1);  // hides the sidebar
        HoldKeys(false, false);
        ASSERT_FALSE(s.SidebarVisible);
        const std::int32_t mode = s.DisplayMode, style = s.MapStyle, previews = s.Options.ShowThumbnails;
        const bool byTime = s.SidebarByTime;
        EXPECT_EQ(mode, DisplayActive);
        EXPECT_NE(style, 0);
        EXPECT_TRUE(byTime);
        EXPECT_TRUE(s.HelpVisible);

        // A manifest naming a file manager window of this process, right panel.
        THostMainWindow fileManager;  // the file manager's main window class, hidden, answering nothing
        fileManager.AnswersNothing = true;
        ASSERT_TRUE(fileManager.Create(100, 100, false));
        const std::u16string manifest = dir.File(u"selection.pinshotlist");
        ASSERT_TRUE(WriteFileText(manifest, "PINSHOTLIST/1;SOURCE=FILE\r\nPINSHOTLIST/TC=" +
                                                std::to_string(reinterpret_cast<std::uintptr_t>(fileManager.Main())) +
                                                ";" + std::to_string(GetCurrentProcessId()) + ";2\r\n" +
                                                Utf16ToUtf8(dir.File(u"b.jpg")) + "\r\n"));
        ASSERT_EQ(host.OpenNext(manifest), LISTPLUGIN_OK);
        ASSERT_TRUE(host.WaitForLoad());
        ASSERT_EQ(s.Photos->Count(), 1);
        EXPECT_EQ(Show(s.Photos->GetPhoto(0).DisplayName), "b.jpg");
        EXPECT_EQ(s.DisplayMode, mode);
        EXPECT_EQ(s.MapStyle, style);
        EXPECT_EQ(s.Options.ShowThumbnails, previews);
        EXPECT_EQ(s.SidebarByTime, byTime);
        EXPECT_TRUE(s.HelpVisible);
        EXPECT_TRUE(s.SidebarVisible) << "decided again for the new source";
        EXPECT_EQ(s.TCWindow, reinterpret_cast<THandle>(fileManager.Main()));
        EXPECT_EQ(s.TCPid, GetCurrentProcessId());
        EXPECT_EQ(s.TCSide, 2);
        host.CloseViewer();
    }
    plat::DeleteFilePath(PluginFolder() + u"PinshotLister.ini");
}
