// The plug-in library in a host, run once per host style (the test program's
// "--host dc" switch): what the user does in the host and what the host sees
// of it.
#include <algorithm>

#include "TestSupport.h"
#include "uHostMainWindow.h"
#include "uHostSim.h"
#include "uStrings.h"
#include "ViewerFixture.h"

namespace {

const std::u16string PluginFile = Utf8ToUtf16(std::string_view(PINSHOT_PLUGIN_FILE));

std::u16string PluginFolder() { return PluginFile.substr(0, PluginFile.find_last_of(u"\\/") + 1); }

const TViewerState* PluginState(HWND viewer)
{
    return reinterpret_cast<const TViewerState*>(GetWindowLongPtrW(viewer, GWLP_USERDATA));
}

long GuiObjects(DWORD kind) { return static_cast<long>(GetGuiResources(GetCurrentProcess(), kind)); }

void SetModifiers(bool ctrl, bool shift)
{
    BYTE keys[256];
    GetKeyboardState(keys);
    keys[VK_CONTROL] = keys[VK_LCONTROL] = ctrl ? 0x80 : 0;
    keys[VK_SHIFT] = keys[VK_LSHIFT] = shift ? 0x80 : 0;
    SetKeyboardState(keys);
}

int CountOf(const std::vector<WPARAM>& keys, WPARAM key) { return static_cast<int>(std::count(keys.begin(), keys.end(), key)); }

class HostStyleTest : public testing::Test {
protected:
    HostStyleTest() : host(TestHostStyle()) {}

    void SetUp() override
    {
        // Tiles off for the library's viewers: no network requests from tests.
        ASSERT_TRUE(WriteFileText(PluginFolder() + u"PinshotLister.ini", "[PinshotLister]\r\nuseTiles=0\r\n"));
        ASSERT_TRUE(host.LoadPlugin(PluginFile)) << Show(PluginFile);
        WritePhotoFiles(dir.Path(), {{u"a.jpg", 48.1, 11.5}, {u"b.jpg", 48.2, 11.6}, {u"c.jpg", 48.3, 11.7}});
        ASSERT_TRUE(WriteFileText(dir.File(u"notes.txt"), "no media"));
        host.SetPanelFiles({dir.File(u"a.jpg"), dir.File(u"b.jpg"), dir.File(u"c.jpg"), dir.File(u"missing.jpg"),
                            dir.File(u"notes.txt")});
    }
    void TearDown() override
    {
        SetModifiers(false, false);
        host.CloseViewer();
        host.UnloadPlugin();
        plat::DeleteFilePath(PluginFolder() + u"PinshotLister.ini");
    }

    bool Dc() const { return host.Style() == THostStyle::Dc; }

    // A key pressed while the map has the focus, taken from the queue as a
    // keystroke; what the host then does is done on return.
    void Press(WPARAM key, bool ctrl = false, bool shift = false)
    {
        SetModifiers(ctrl, shift);
        PostMessageW(host.Viewer(), WM_KEYDOWN, key, 1);
        PumpMessagesFor(60);
        SetModifiers(false, false);
        host.WaitForLoad();
    }

    // Hidden Lister windows unless a test needs them shown: painting is slow
    // under emulation.
    void OpenPhoto(bool visible = false)
    {
        ASSERT_TRUE(host.CreateLister(800, 600, visible));
        ASSERT_TRUE(host.ShowPanelFile(0));
        ASSERT_TRUE(host.WaitForLoad());
    }

    TTempDir dir;
    THostSim host;
};

TEST_F(HostStyleTest, APhotoFillsItsListerWindow)
{
    OpenPhoto(true);
    EXPECT_EQ(PluginState(host.Viewer())->Photos->Count(), 1);
    RECT lister{}, viewer{};
    GetClientRect(host.Lister(), &lister);
    GetClientRect(host.Viewer(), &viewer);
    EXPECT_EQ(viewer.right, lister.right);
    EXPECT_EQ(viewer.bottom, lister.bottom);
    EXPECT_TRUE(IsWindowVisible(host.Viewer()));
    if (Dc()) {
        // Told the defaults before the first load and again for the viewer;
        // the viewer was made in a hidden "Window" and moved into it afterwards.
        EXPECT_EQ(host.DefaultParamsCalls, 2);
        EXPECT_FALSE(host.ParentVisibleDuringLoad);
        wchar_t name[16] = {};
        GetClassNameW(host.Lister(), name, 16);
        EXPECT_STREQ(name, L"Window");
    }
}

TEST_F(HostStyleTest, AFolderOpensWhereTheHostOffersIt)
{
    ASSERT_TRUE(host.CreateLister(800, 600, false));
    const std::u16string folder = dir.Path().substr(0, dir.Path().size() - 1);
    host.SetPanelFiles({folder});
    const bool offered = host.DetectAccepts(folder);
    EXPECT_EQ(host.ShowPanelFile(0), offered);
    if (offered) {
        ASSERT_TRUE(host.WaitForLoad());
        EXPECT_EQ(PluginState(host.Viewer())->Photos->Count(), 3);
    } else {
        EXPECT_TRUE(host.Loads.empty());
        EXPECT_EQ(host.Fallbacks, std::vector<std::u16string>{folder});
    }
    EXPECT_EQ(offered, !Dc()) << "the detect string matches no folder";
}

TEST_F(HostStyleTest, AManifestShowsItsPhotos)
{
    const std::u16string manifest = dir.File(u"trip.pinshotlist");
    ASSERT_TRUE(WriteFileText(manifest, "PINSHOTLIST/1;SOURCE=FILE\r\n" + Utf16ToUtf8(dir.File(u"a.jpg")) + "\r\n" +
                                            Utf16ToUtf8(dir.File(u"c.jpg")) + "\r\n"));
    ASSERT_TRUE(host.CreateLister(800, 600, false));
    ASSERT_TRUE(host.DetectAccepts(manifest));
    ASSERT_TRUE(host.Open(manifest));
    ASSERT_TRUE(host.WaitForLoad());
    EXPECT_EQ(PluginState(host.Viewer())->Photos->Count(), 2);
}

TEST_F(HostStyleTest, NAndPStepThroughThePanelAndADeclinedFileFallsBack)
{
    OpenPhoto();
    HWND viewer = host.Viewer();
    for (WPARAM key : {'N', 'P', 'N', 'N'}) Press(key);
    const std::vector<std::u16string> loads = {dir.File(u"a.jpg"), dir.File(u"b.jpg"), dir.File(u"a.jpg"),
                                               dir.File(u"b.jpg"), dir.File(u"c.jpg")};
    EXPECT_EQ(host.Loads, loads);
    EXPECT_EQ(host.Viewer(), viewer) << "one viewer loads the next files";
    EXPECT_EQ(host.ActedKeys, (std::vector<WPARAM>{'N', 'P', 'N', 'N'})) << "each key acted on once";
    EXPECT_TRUE(host.Fallbacks.empty());
    // The plug-in declines a file that yields no photo: the host closes it
    // and shows the file with its next viewer.
    Press('N');
    EXPECT_EQ(host.Loads.back(), dir.File(u"missing.jpg"));
    EXPECT_EQ(host.Viewer(), nullptr);
    EXPECT_FALSE(IsWindow(viewer));
    EXPECT_EQ(host.Fallbacks, std::vector<std::u16string>{dir.File(u"missing.jpg")});
    // A file outside the detect string never reaches the plug-in.
    host.ShowPanelFile(4);
    EXPECT_EQ(host.Loads.size(), loads.size() + 1);
    EXPECT_EQ(host.Fallbacks.back(), dir.File(u"notes.txt"));
}

TEST_F(HostStyleTest, QuickViewFollowsThePanelCursorWithoutTakingTheFocus)
{
    THostMainWindow main;
    main.AnswersNothing = Dc();
    ASSERT_TRUE(main.Create(1000, 700, true));
    SetForegroundWindow(main.Main());
    SetFocus(main.FileList(1));
    RECT panel{};
    GetClientRect(main.Panel(2), &panel);
    ASSERT_TRUE(host.CreateQuickView(main.Panel(2), panel.right, panel.bottom));
    for (int index : {0, 1, 2}) {
        ASSERT_TRUE(host.ShowPanelFile(index));
        ASSERT_TRUE(host.WaitForLoad());
        EXPECT_EQ(GetFocus(), main.FileList(1)) << "file " << index;
    }
    EXPECT_EQ(host.Loads.size(), 3u);
    EXPECT_EQ(GetParent(host.Viewer()), host.Lister());
    EXPECT_EQ(GetParent(host.Lister()), main.Panel(2));
    EXPECT_EQ(PluginState(host.Viewer())->Photos->GetPhoto(0).FileName, dir.File(u"c.jpg"));
    host.CloseViewer();
}

TEST_F(HostStyleTest, EveryKeyReachesTheHostExactlyOnce)
{
    OpenPhoto();
    const struct {
        WPARAM Key;
        bool Ctrl, Shift;
        bool MapKey;  // the map acts on it; the host must not
        int DcCommand;  // what the second host sends for it, 0 for nothing
    } cases[] = {
        {VK_F2, false, false, false, 0},        {'0', false, false, false, 0},
        {'W', true, false, false, 0},           {'A', true, false, false, LC_SELECTALL},
        {'F', true, false, false, 0},           {'D', false, true, false, 0},
        {VK_F3, false, false, false, 0},        {'X', false, false, false, LC_NEWPARAMS},
        {'G', false, false, false, 0},          {'F', false, false, true, 0},
        {'W', false, false, true, 0},           {'C', true, false, true, 0},
        {'M', false, false, true, 0},           {'T', false, false, true, 0},
        {VK_ADD, false, false, true, 0},        {VK_SUBTRACT, false, false, true, 0},
    };
    for (const auto& c : cases) {
        host.ReceivedKeys.clear();
        host.Commands.clear();
        Press(c.Key, c.Ctrl, c.Shift);
        ASSERT_NE(host.Viewer(), nullptr);
        EXPECT_EQ(CountOf(host.ReceivedKeys, c.Key), c.MapKey ? 0 : 1) << "key " << c.Key << " ctrl " << c.Ctrl;
        EXPECT_EQ(host.Commands.size(), Dc() && c.DcCommand ? 1u : 0u) << "key " << c.Key << " ctrl " << c.Ctrl;
        if (Dc() && c.DcCommand && !host.Commands.empty()) {
            EXPECT_EQ(host.Commands[0].Command, c.DcCommand);
        }
    }
    // A digit: the file manager's Lister switches its view; the second host
    // shows its own view instead of the plug-in.
    host.ReceivedKeys.clear();
    Press('5');
    EXPECT_EQ(CountOf(host.ReceivedKeys, '5'), 1);
    EXPECT_EQ(host.ViewSwitches, Dc() ? 1 : 0);
    EXPECT_EQ(host.Viewer() == nullptr, Dc());
}

TEST_F(HostStyleTest, EscapeClosesTheListerOnce)
{
    OpenPhoto();
    HWND viewer = host.Viewer();
    Press(VK_ESCAPE);
    EXPECT_EQ(CountOf(host.ReceivedKeys, VK_ESCAPE), 1);
    EXPECT_TRUE(host.ClosedByEscape);
    EXPECT_EQ(host.Lister(), nullptr);
    EXPECT_FALSE(IsWindow(viewer));
}

TEST_F(HostStyleTest, ThirtyOpenAndCloseCyclesGiveEveryObjectAndThreadBack)
{
    const auto cycle = [&] {
        ASSERT_TRUE(host.CreateLister(600, 400, false));
        ASSERT_TRUE(host.Open(dir.File(u"a.jpg")));
        ASSERT_TRUE(host.WaitForLoad());
        PumpMessagesFor(20);
        DestroyWindow(host.Lister());  // closes the viewer first
    };
    cycle();  // the window classes and the cache folder are made once
    const long gdi = GuiObjects(GR_GDIOBJECTS), user = GuiObjects(GR_USEROBJECTS);
    const int threads = ThreadCount();
    for (int i = 0; i < 30; ++i) cycle();
    EXPECT_TRUE(WaitUntil([&] { return ThreadCount() <= threads; })) << ThreadCount() << " threads, " << threads
                                                                      << " before";
    EXPECT_EQ(GuiObjects(GR_GDIOBJECTS), gdi);
    EXPECT_EQ(GuiObjects(GR_USEROBJECTS), user);
}

TEST_F(HostStyleTest, CtrlShiftSAgainstTheHostsMainWindow)
{
    // The file manager's main window answers and takes the selection; the
    // second host's answers nothing, which the user learns from a message.
    THostMainWindow main;
    main.AnswersNothing = Dc();
    ASSERT_TRUE(main.Create(600, 500, true));
    main.SetFolder(1, dir.Path(), {u"a.jpg", u"b.jpg", u"c.jpg", u"notes.txt"});
    main.ActiveSide = 1;
    OpenPhoto();
    ASSERT_TRUE(host.OpenNext(dir.Path().substr(0, dir.Path().size() - 1)) == LISTPLUGIN_OK);
    ASSERT_TRUE(host.WaitForLoad());
    SetForegroundWindow(host.Lister());
    TMessageBoxCloser boxes;
    Press('S', true, true);
    const bool ended = WaitUntil([&] { return !boxes.Texts.empty() || !main.SelectedNames(1).empty(); });
    ASSERT_TRUE(ended) << "no message and no selection: the viewer hangs";
    if (Dc()) {
        ASSERT_EQ(boxes.Texts.size(), 1u);
        EXPECT_NE(boxes.Texts[0].find(u"could not be transferred"), std::u16string::npos) << Show(boxes.Texts[0]);
        EXPECT_TRUE(main.SelectedNames(1).empty());
    } else {
        EXPECT_TRUE(boxes.Texts.empty());
        EXPECT_EQ(main.SelectedNames(1), (std::vector<std::u16string>{u"a.jpg", u"b.jpg", u"c.jpg"}));
    }
}

TEST(HostSimDetect, TheDetectStringIsEvaluatedLikeAHostDoes)
{
    const struct {
        const char* Detect;
        const char16_t* Ext;
        bool Matches;
    } cases[] = {
        {"MULTIMEDIA & (EXT=\"JPG\" | EXT=\"PNG\")", u"jpg", true},
        {"MULTIMEDIA & (EXT=\"JPG\" | EXT=\"PNG\")", u"", false},
        {"MULTIMEDIA & (EXT=\"JPG\" | EXT=\"\")", u"", true},
        {"EXT!=\"TXT\" & !FORCE", u"gpx", true},
        {"EXT!=\"TXT\"", u"TXT", false},
        {"(SIZE<100) | EXT=\"GPX\"", u"gpx", true},
        {"FIND(\"x\") & EXT=\"GPX\"", u"gpx", false},
    };
    for (const auto& c : cases) EXPECT_EQ(DetectStringMatches(c.Detect, c.Ext), c.Matches) << c.Detect;
}

}  // namespace
