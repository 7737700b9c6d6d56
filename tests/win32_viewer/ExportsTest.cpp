// The plug-in library as the host loads it: its export table, the detect
// string and the entry points' results and ownership rules.
#include <float.h>

#include <algorithm>
#include <set>

#include "BoxFixtures.h"
#include "Fixtures.h"
#include "TestSupport.h"
#include "uHostSim.h"
#include "uStrings.h"
#include "ViewerFixture.h"

namespace {

// Drives the built plug-in library through a simulated host and checks what crosses the boundary
// between them: exported names, return values, window lifetime, settings and painted pixels. A run
// has a fixed order: the settings file is written beside the library, the library is loaded, a
// Lister window is made, a path is opened, then the viewer is closed before the library is
// unloaded. Results are mostly read from the viewer's own state, reached through its window
// handle. The settings file is shared between tests, so they write it first and delete it at the
// end.
const std::u16string PluginFile = Utf8ToUtf16(std::string_view(PINSHOT_PLUGIN_FILE));

// Keeps the trailing separator, so callers append a bare file name. A path without a separator
// gives an empty string, because npos + 1 wraps to 0.
std::u16string PluginFolder() { return PluginFile.substr(0, PluginFile.find_last_of(u"\\/") + 1); }

// Walks the mapped image from the DOS header to the NT headers, the export directory and its name
// table. A module handle is the image's base address and the table entries are offsets from it, so
// the module must be loaded and have an export table.
std::set<std::string> ExportedNames(HMODULE module)
{
    const auto* base = reinterpret_cast<const BYTE*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    const auto* exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + dir.VirtualAddress);
    const auto* names = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
    std::set<std::string> result;
    for (DWORD i = 0; i < exports->NumberOfNames; ++i) result.insert(reinterpret_cast<const char*>(base + names[i]));
    // Entries exported by ordinal alone have no name and would be missing from the set; equal
    // counts rule them out.
    EXPECT_EQ(exports->NumberOfFunctions, exports->NumberOfNames);
    return result;
}

// The viewer state behind a window of the plug-in library: the library is
// built from the same sources, so the layout is the same.
const TViewerState* PluginState(HWND viewer)
{
    // The library runs in this process, so the pointer kept in the window can be followed
    // directly. A window that stores none gives null, which callers must not dereference.
    return reinterpret_cast<const TViewerState*>(GetWindowLongPtrW(viewer, GWLP_USERDATA));
}

// Gives a test a loaded library, a hidden 900 by 600 Lister window and a folder with two
// positioned photos, one photo without a position and a subfolder without media.
class ExportsTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Tiles off for the library's viewers: no network requests from tests.
        ASSERT_TRUE(WriteFileText(PluginFolder() + u"PinshotLister.ini", "[PinshotLister]\r\nuseTiles=0\r\n"));
        ASSERT_TRUE(host.LoadPlugin(PluginFile)) << Show(PluginFile);
        ASSERT_TRUE(host.CreateLister(900, 600, false));
        // The false in the last entry leaves the position out: none.jpg is a photo without
        // coordinates, not one at 0, 0.
        WritePhotoFiles(dir.Path(), {{u"a.jpg", 48.1, 11.5}, {u"b.jpg", 48.2, 11.6}, {u"none.jpg", 0, 0, false}});
        CreateDirectoryW(reinterpret_cast<const wchar_t*>((dir.Path() + u"empty").c_str()), nullptr);
        WriteFileText(dir.File(u"empty\\readme.txt"), "no media");
    }
    void TearDown() override
    {
        // The viewer's window procedure is code inside the library, so the window has to go before
        // the library does. Google Test runs TearDown after a failed assertion too, so the
        // settings file is deleted in that case as well.
        host.CloseViewer();
        host.UnloadPlugin();
        plat::DeleteFilePath(PluginFolder() + u"PinshotLister.ini");
    }

    // Members are destroyed in reverse order: the host goes first, and the folder its viewers read
    // from goes after it.
    TTempDir dir;
    THostSim host;
};

TEST_F(ExportsTest, ExactlyTheEightListerNamesAreExported)
{
    const std::set<std::string> expected = {"ListCloseWindow", "ListGetDetectString", "ListLoad",
                                            "ListLoadNext",    "ListLoadNextW",       "ListLoadW",
                                            "ListSendCommand", "ListSetDefaultParams"};
    // Comparing whole sets catches a missing name as well as an extra or decorated one.
    EXPECT_EQ(ExportedNames(host.Library()), expected);
}

TEST_F(ExportsTest, DetectStringIsCopiedAndCutToTheBuffer)
{
    // The full text is spelled out, so adding or reordering an extension in the plug-in needs the
    // same change here.
    EXPECT_EQ(host.DetectString(),
              "MULTIMEDIA & ((EXT=\"JPG\") | (EXT=\"JPEG\") | (EXT=\"JXL\") | (EXT=\"HEIC\") | (EXT=\"HEIF\") | "
              "(EXT=\"HIF\") | (EXT=\"AVIF\") | (EXT=\"MP4\") | (EXT=\"MOV\") | (EXT=\"M4V\") | (EXT=\"3GP\") | "
              "(EXT=\"TIF\") | (EXT=\"TIFF\") | (EXT=\"DNG\") | (EXT=\"GPR\") | (EXT=\"CR2\") | (EXT=\"NEF\") | (EXT=\"NRW\") | "
              "(EXT=\"ARW\") | (EXT=\"SRW\") | (EXT=\"PEF\") | (EXT=\"ERF\") | (EXT=\"3FR\") | (EXT=\"IIQ\") | "
              "(EXT=\"ORF\") | (EXT=\"RW2\") | (EXT=\"RAF\") | "
              "(EXT=\"WEBP\") | (EXT=\"PNG\") | "
              "(EXT=\"CR3\") | "
              "(EXT=\"GPX\") | (EXT=\"KML\") | (EXT=\"GEOJSON\") | "
              "(EXT=\"PINSHOTLIST\"))");
    char buffer[10];
    // Filled with a non-zero character so that the terminator can only come from the call. Ten
    // bytes hold nine characters and the NUL, which cuts "MULTIMEDIA" to "MULTIMEDI".
    std::fill(std::begin(buffer), std::end(buffer), 'x');
    host.ListGetDetectString(buffer, 10);
    EXPECT_STREQ(buffer, "MULTIMEDI");
}

TEST_F(ExportsTest, LoadDeclinesWhatYieldsNoPhoto)
{
    // A null path has to be answered with a null window. The cases below cover a file of another
    // kind, a missing file and a folder that holds only a text file.
    EXPECT_EQ(host.ListLoadW(host.Lister(), nullptr, 0), nullptr);
    WriteFileText(dir.File(u"map.gif"), "gif");
    EXPECT_FALSE(host.Open(dir.File(u"map.gif")));
    EXPECT_FALSE(host.Open(dir.File(u"missing.jpg")));
    EXPECT_FALSE(host.Open(dir.File(u"empty")));
}

TEST_F(ExportsTest, APhotoWithoutPositionStillOpensAViewer)
{
    ASSERT_TRUE(host.Open(dir.File(u"none.jpg")));
    ASSERT_TRUE(host.WaitForLoad());
    EXPECT_EQ(GetParent(host.Viewer()), host.Lister());
    EXPECT_EQ(PluginState(host.Viewer())->Photos->Count(), 1);
}

// A PNG, TIFF or WebP without a position is left to the host's next viewer;
// with a position, or with "openFilesWithoutPosition=1", it opens the map.
TEST_F(ExportsTest, AnImageBeyondTheFirstKindsWithoutPositionIsDeclined)
{
    // One TIFF block serves three files: it is the whole of gps.tif, the eXIf chunk of the PNG and
    // the EXIF chunk of the WebP.
    const TBytes gps = TTiffBuilder().Gps(48.1, 11.5).Build();
    ASSERT_TRUE(WriteFileBytes(dir.File(u"none.png"), PngFile({})));
    ASSERT_TRUE(WriteFileBytes(dir.File(u"gps.png"), PngFile({PngChunk("eXIf", gps)})));
    // Holds an orientation but no position, so the file is declined for the missing position and
    // not for lacking metadata altogether.
    ASSERT_TRUE(WriteFileBytes(dir.File(u"none.tif"), TTiffBuilder().Orientation(1).Build()));
    ASSERT_TRUE(WriteFileBytes(dir.File(u"gps.tif"), gps));
    ASSERT_TRUE(WriteFileBytes(dir.File(u"none.webp"), WebpFile({})));
    ASSERT_TRUE(WriteFileBytes(dir.File(u"gps.webp"), WebpFile({RiffChunk("EXIF", gps)})));
    for (const char16_t* name : {u"none.png", u"none.tif", u"none.webp"}) {
        EXPECT_FALSE(host.Open(dir.File(name))) << Show(name);
        const std::u16string path = dir.File(name);
        // Narrowing character by character is only right for ASCII, so this relies on the
        // temporary folder having an ASCII path.
        EXPECT_EQ(host.OpenAnsi(std::string(path.begin(), path.end())), false) << Show(name);  // ListLoad
    }
    // none.jpg belongs to this list: a JPEG without a position opens where the PNG, TIFF and WebP
    // above are declined.
    for (const char16_t* name : {u"gps.png", u"gps.tif", u"gps.webp", u"none.jpg"}) {
        ASSERT_TRUE(host.Open(dir.File(name))) << Show(name);
        ASSERT_TRUE(host.WaitForLoad());
        host.CloseViewer();
    }
    // The library is already loaded at this point, so the next open has to pick the changed
    // setting up. The same none.png that was declined above is then accepted.
    ASSERT_TRUE(WriteFileText(PluginFolder() + u"PinshotLister.ini",
                              "[PinshotLister]\r\nuseTiles=0\r\nopenFilesWithoutPosition=1\r\n"));
    ASSERT_TRUE(host.Open(dir.File(u"none.png")));
    ASSERT_TRUE(host.WaitForLoad());
    EXPECT_EQ(PluginState(host.Viewer())->Photos->Count(), 1);
}

// Stepping onto such a file: the host is told to try its next viewer, and the
// map shown before stays as it was.
TEST_F(ExportsTest, LoadNextOnAnImageWithoutPositionLeavesTheViewerUnchanged)
{
    ASSERT_TRUE(WriteFileBytes(dir.File(u"none.png"), PngFile({})));
    ASSERT_TRUE(host.Open(dir.File(u"a.jpg")));
    ASSERT_TRUE(host.WaitForLoad());
    const TViewerState* s = PluginState(host.Viewer());
    // Kept only to compare addresses: the viewer must still hold the very same list object, not an
    // equal one loaded again.
    const TPinshotList* photos = s->Photos.get();
    const double x = s->CenterX, y = s->CenterY;
    const int zoom = s->Zoom;
    EXPECT_EQ(host.OpenNext(dir.File(u"none.png")), LISTPLUGIN_ERROR);
    const std::u16string path = dir.File(u"none.png");
    // The temporary string lives until the end of the full expression, so its pointer is valid for
    // the whole call.
    EXPECT_EQ(host.ListLoadNext(host.Lister(), host.Viewer(), std::string(path.begin(), path.end()).c_str(), 0),
              LISTPLUGIN_ERROR);
    // Gives a result still on its way from a background load time to arrive, so the checks below
    // would notice a late change.
    THostSim::PumpFor(100);
    EXPECT_EQ(s->Photos.get(), photos);
    EXPECT_EQ(s->Loading.Load, nullptr);
    EXPECT_EQ(s->CenterX, x);
    EXPECT_EQ(s->CenterY, y);
    EXPECT_EQ(s->Zoom, zoom);
    // The refusal must not block the viewer: the next good file loads into the same window, which
    // is why s can still be used.
    EXPECT_EQ(host.OpenNext(dir.File(u"b.jpg")), LISTPLUGIN_OK);
    ASSERT_TRUE(host.WaitForLoad());
    EXPECT_EQ(s->Photos->GetPhoto(0).DisplayName, u"b.jpg");
}

TEST_F(ExportsTest, LoadNextOnAFolderWithoutMediaLeavesTheViewerUnchanged)
{
    ASSERT_TRUE(host.Open(dir.Path()));
    ASSERT_TRUE(host.WaitForLoad());
    const TViewerState* s = PluginState(host.Viewer());
    // The three are a.jpg, b.jpg and none.jpg; the subfolder adds nothing.
    ASSERT_EQ(s->Photos->Count(), 3);
    const TPinshotList* photos = s->Photos.get();
    const double x = s->CenterX, y = s->CenterY;
    EXPECT_EQ(host.OpenNext(dir.File(u"empty")), LISTPLUGIN_ERROR);
    EXPECT_EQ(s->Photos.get(), photos);
    EXPECT_EQ(s->CenterX, x);
    EXPECT_EQ(s->CenterY, y);
    // A file that does load replaces the list, so the count falls from 3 to 1.
    EXPECT_EQ(host.OpenNext(dir.File(u"a.jpg")), LISTPLUGIN_OK);
    ASSERT_TRUE(host.WaitForLoad());
    EXPECT_EQ(s->Photos->Count(), 1);
    // A window that is no viewer: the new list is dropped, nothing else happens.
    EXPECT_EQ(host.ListLoadNextW(host.Lister(), host.Lister(), reinterpret_cast<const wchar_t*>(dir.File(u"a.jpg").c_str()), 0),
              LISTPLUGIN_ERROR);
}

TEST_F(ExportsTest, AHostWithFloatingPointExceptionsUnmaskedKeepsItsControlWord)
{
    // Some hosts unmask floating-point exceptions; the map arithmetic then
    // faulted on its first inexact result. Every entry point masks them for
    // its duration and gives the host its control word back.
    const std::u16string folder = dir.Path();
    // A mask of 0 changes nothing and returns the current control word.
    const unsigned saved = _controlfp(0, 0);
    // A set bit masks its exception, so clearing these four lets them trap while underflow and
    // denormal operands stay masked.
    const unsigned unmasked = _MCW_EM & ~(_EM_INEXACT | _EM_ZERODIVIDE | _EM_INVALID | _EM_OVERFLOW);
    // Status flags left from earlier arithmetic could raise an exception as soon as it is
    // unmasked, so they are cleared first.
    _clearfp();
    _controlfp(unmasked, _MCW_EM);
    // The entry points are called directly and the control word is read right after each of them,
    // with no message loop in between.
    HWND viewer = host.ListLoadW(host.Lister(), reinterpret_cast<const wchar_t*>(folder.c_str()), 0);
    const unsigned afterLoad = _controlfp(0, 0) & _MCW_EM;
    host.ListCloseWindow(viewer);
    const unsigned afterClose = _controlfp(0, 0) & _MCW_EM;
    // Restored before the checks, so that the test framework's own arithmetic does not run with
    // traps enabled.
    _controlfp(saved, _MCW_EM);
    EXPECT_NE(viewer, nullptr);
    EXPECT_EQ(afterLoad, unmasked);
    EXPECT_EQ(afterClose, unmasked);
}

TEST_F(ExportsTest, AnsiLoadGivesTheSameViewerAsTheWideOne)
{
    const std::u16string path = dir.File(u"a.jpg");
    ASSERT_TRUE(host.OpenAnsi(std::string(path.begin(), path.end())));  // ASCII path
    ASSERT_TRUE(host.WaitForLoad());
    const TViewerState* s = PluginState(host.Viewer());
    ASSERT_EQ(s->Photos->Count(), 1);
    EXPECT_EQ(s->Photos->GetPhoto(0).FileName, path);
}

TEST_F(ExportsTest, SendCommandFitsAndReportsDarkMode)
{
    ASSERT_TRUE(host.Open(dir.Path()));
    ASSERT_TRUE(host.WaitForLoad());
    // The test moves the centre by hand to see which commands fit the map again, and that needs
    // write access.
    TViewerState* s = const_cast<TViewerState*>(PluginState(host.Viewer()));
    const double x = s->CenterX;
    s->CenterX += 500;
    // The fit flag counts only with LC_NEWPARAMS. Sent with the copy command it must leave the
    // centre 500 pixels off; the next command, with the same flag, brings it back to x.
    EXPECT_EQ(host.SendCommand(LC_COPY, LCP_FITTOWINDOW), LISTPLUGIN_OK);
    EXPECT_EQ(s->CenterX, x + 500);
    EXPECT_EQ(host.SendCommand(LC_NEWPARAMS, LCP_FITTOWINDOW | LCP_DARKMODE), LISTPLUGIN_OK);
    EXPECT_EQ(s->CenterX, x);
    EXPECT_TRUE(s->TCDarkMode);  // colour theme 3 follows the file manager
    s->CenterX += 500;
    // Without flags the map is not fitted, so the new shift stays, while the absent dark flag
    // switches dark mode off.
    EXPECT_EQ(host.SendCommand(LC_NEWPARAMS, 0), LISTPLUGIN_OK);
    EXPECT_EQ(s->CenterX, x + 500);
    EXPECT_FALSE(s->TCDarkMode);
}

TEST_F(ExportsTest, TheWindowClassGoesWithTheLibrary)
{
    ASSERT_TRUE(host.Open(dir.Path()));
    // Taken before unloading, because the value is needed afterwards to ask for a class registered
    // under that instance.
    HINSTANCE instance = host.Library();
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    EXPECT_TRUE(GetClassInfoExW(instance, L"PinshotListerMapWindow", &wc));
    host.CloseViewer();
    host.UnloadPlugin();
    // The library stays mapped until its last worker thread has let it go.
    EXPECT_TRUE(WaitUntil([&] { return !GetClassInfoExW(instance, L"PinshotListerMapWindow", &wc); }, 30000));
}

TEST_F(ExportsTest, EscapeInTheViewerClosesLister)
{
    ASSERT_TRUE(host.Open(dir.Path()));
    SendMessageW(host.Viewer(), WM_KEYDOWN, VK_ESCAPE, 1);
    // The close is not complete when SendMessageW returns, so messages are pumped until the host
    // has noted it.
    EXPECT_TRUE(WaitUntil([&] { return host.ClosedByEscape; }));
    EXPECT_EQ(host.Lister(), nullptr);
    EXPECT_EQ(host.Viewer(), nullptr);
}

}  // namespace

namespace {

TEST(RecommendedSettings, ASettingsFileInTheHostsFolderIsTheOneRead)
{
    ASSERT_TRUE(WriteFileText(PluginFolder() + u"PinshotLister.ini", "[PinshotLister]\r\nuseTiles=0\r\n"));
    TTempDir hostFolder, photos;
    // Only this file sets thumbnailSize, so reading 77 shows that it was chosen over the one
    // beside the library.
    ASSERT_TRUE(WriteFileText(hostFolder.File(u"PinshotLister.ini"),
                              "[PinshotLister]\r\nuseTiles=0\r\nthumbnailSize=77\r\n"));
    WritePhotoFiles(photos.Path(), {{u"a.jpg", 48.1, 11.5}});
    THostSim host;
    // Must be set before the library is loaded. No wincmd.ini is ever written: only the folder in
    // its path matters.
    host.DefaultIniName = Show(hostFolder.File(u"wincmd.ini"));
    ASSERT_TRUE(host.LoadPlugin(PluginFile));
    ASSERT_TRUE(host.CreateLister(700, 500, false));
    ASSERT_TRUE(host.Open(photos.File(u"a.jpg")));
    EXPECT_EQ(PluginState(host.Viewer())->Options.ThumbnailSize, 77);
    host.CloseViewer();
    host.UnloadPlugin();
    plat::DeleteFilePath(PluginFolder() + u"PinshotLister.ini");
}

TEST(TileCacheFolder, ComesFromTheSettingsAndAnUncreatableOneIsReported)
{
    TTempDir dir;
    WritePhotoFiles(dir.Path(), {{u"a.jpg", 48.1, 11.5}});
    ASSERT_TRUE(WriteFileText(dir.File(u"file"), "not a folder"));
    // An ASSERT inside the lambda leaves only the lambda, so results go out through references and
    // keep their former value when a step fails.
    const auto openWithCacheDir = [&](const std::u16string& cacheDir, bool& unavailable, std::u16string& status) {
        // Tiles stay on here because the cache folder is made for them; the endpoint is on the
        // local machine, so no request leaves it.
        ASSERT_TRUE(WriteFileText(PluginFolder() + u"PinshotLister.ini",
                                  "[PinshotLister]\r\nstandardTileEndpoint=http://127.0.0.1:1/{z}/{x}/{y}.png\r\n"
                                  "tileCacheDir=" + Show(cacheDir) + "\r\n"));
        THostSim host;
        ASSERT_TRUE(host.LoadPlugin(PluginFile));
        ASSERT_TRUE(host.CreateLister(700, 500, false));
        ASSERT_TRUE(host.Open(dir.File(u"a.jpg")));
        ASSERT_TRUE(host.WaitForLoad());
        // A loader thread makes the folder; the window hears of a failure on its tile timer.
        WaitUntil([&] {
            return PluginState(host.Viewer())->TileCacheUnavailable ||
                   plat::DirectoryExists(cacheDir + u"\\PinshotLister Tiles");
        });
        // Read while the viewer is open, since the state is reached through its window.
        unavailable = PluginState(host.Viewer())->TileCacheUnavailable;
        status = host.StatusText();
        host.CloseViewer();
        host.UnloadPlugin();
    };
    // Starts as the opposite of what the first run expects, so a run that stops early cannot pass.
    bool unavailable = true;
    std::u16string status;
    openWithCacheDir(dir.File(u"tiles"), unavailable, status);
    EXPECT_FALSE(unavailable);
    EXPECT_TRUE(plat::DirectoryExists(dir.File(u"tiles\\PinshotLister Tiles")));

    // A regular file stands where the parent folder should be, so the cache folder cannot be
    // created.
    openWithCacheDir(dir.File(u"file\\tiles"), unavailable, status);
    EXPECT_TRUE(unavailable);
    EXPECT_NE(status.find(u"[Tile cache unavailable]"), std::u16string::npos) << Show(status);
    plat::DeleteFilePath(PluginFolder() + u"PinshotLister.ini");
}

TEST(PaintedFrame, ShowsTheDotOfAPhotoAtItsAnchor)
{
    // Thumbnails, names, tiles and grid are off, which leaves the dot alone on a plain background.
    ASSERT_TRUE(WriteFileText(PluginFolder() + u"PinshotLister.ini",
                              "[PinshotLister]\r\nuseTiles=0\r\nshowThumbnails=0\r\nshowFileNames=0\r\n"
                              "showGridWhenNoTiles=0\r\n"));
    TTempDir dir;
    WritePhotoFiles(dir.Path(), {{u"a.jpg", 48.1, 11.5}});
    THostSim host;
    ASSERT_TRUE(host.LoadPlugin(PluginFile));
    ASSERT_TRUE(host.CreateLister(700, 500, true));
    ASSERT_TRUE(host.Open(dir.File(u"a.jpg")));
    THostSim::PumpFor(200);
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
    ASSERT_TRUE(CaptureWindow(host.Viewer(), width, height, pixels));
    const POINT anchor = AnchorOf(*PluginState(host.Viewer()), 0);
    // The samples lie 25 pixels from the anchor; a margin of 30 keeps them inside the window and
    // the pixel index in range.
    ASSERT_TRUE(anchor.x > 30 && anchor.x < width - 30 && anchor.y > 30 && anchor.y < height - 30);
    auto at = [&](int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; };
    const std::uint32_t background = at(anchor.x + 25, anchor.y + 25);
    EXPECT_NE(at(anchor.x, anchor.y), background);
    // Two opposite corners must agree, which shows that the sampled colour is background and that
    // the dot does not reach that far.
    EXPECT_EQ(at(anchor.x - 25, anchor.y - 25), background);
    host.CloseViewer();
    host.UnloadPlugin();
    plat::DeleteFilePath(PluginFolder() + u"PinshotLister.ini");
}

}  // namespace
