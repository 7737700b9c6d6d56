// Loading in the background through the plug-in library: the host gets the
// window at once, the window answers while the photos load, closing returns
// at once even while file reads block, and no thread or window stays behind.
// Creation that fails after the window exists cleans up as well.
#include <windows.h>

#include <atomic>
#include <stdexcept>
#include <thread>

#include "Fixtures.h"
#include "ImageFixtures.h"
#include "SeamsGuard.h"
#include "TestSupport.h"
#include "uHostSim.h"
#include "uShellSeams.h"
#include "uStrings.h"
#include "uViewerLoad.h"
#include "map/uProjection.h"
#include "viewer/uSidebarTexts.h"
#include "viewer/uViewerMap.h"
#include "ViewerFixture.h"

namespace {

const std::u16string PluginFile = Utf8ToUtf16(std::string_view(PINSHOT_PLUGIN_FILE));

std::u16string PluginFolder() { return PluginFile.substr(0, PluginFile.find_last_of(u"\\/") + 1); }

const TViewerState* PluginState(HWND viewer)
{
    return reinterpret_cast<const TViewerState*>(GetWindowLongPtrW(viewer, GWLP_USERDATA));
}

constexpr int ManyPhotos = 10000;

// A folder of ManyPhotos small geotagged JPEGs, written once per test run.
class BackgroundLoadTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        folder_ = new TTempDir;
        const TBytes image = EncodeJpeg(16, 16, SolidPixels(16, 16, 0xFF3070C0));
        TBytes file = TJpegBuilder().Exif(TTiffBuilder().Gps(48.1, 11.5).Build()).Build();
        file.insert(file.end(), image.begin() + 2, image.end());
        for (int i = 0; i < ManyPhotos; ++i) {
            const std::string name = "p" + std::to_string(i) + ".jpg";
            ASSERT_TRUE(WriteFileBytes(folder_->File(std::u16string(name.begin(), name.end())), file));
        }
    }
    static void TearDownTestSuite()
    {
        delete folder_;
        folder_ = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(WriteFileText(PluginFolder() + u"PinshotLister.ini", "[PinshotLister]\r\nuseTiles=0\r\n"));
        ASSERT_TRUE(host.LoadPlugin(PluginFile));
        ASSERT_TRUE(host.CreateLister(900, 600, false));
    }
    void TearDown() override
    {
        host.CloseViewer();
        host.UnloadPlugin();
        plat::DeleteFilePath(PluginFolder() + u"PinshotLister.ini");
    }

    static inline TTempDir* folder_ = nullptr;
    THostSim host;
};

TEST_F(BackgroundLoadTest, TheWindowAnswersWhileTenThousandPhotosLoad)
{
    ASSERT_TRUE(host.Open(folder_->Path()));
    EXPECT_TRUE(host.StatusText().starts_with(u"Reading positions")) << Show(host.StatusText());

    // Another thread asks the viewer while this one handles its messages. One
    // pump first: a thread that has not taken a message for five seconds (a
    // slow start on a loaded machine) counts as hung, and the asks would fail
    // at once instead of waiting.
    THostSim::PumpFor(20);
    std::atomic<int> answered{0}, asked{0};
    std::atomic<bool> done{false};
    HWND viewer = host.Viewer();
    std::thread asker([&] {
        for (int i = 0; i < 5; ++i) {
            DWORD_PTR result = 0;
            ++asked;
            if (SendMessageTimeoutW(viewer, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 1000, &result)) ++answered;
        }
        done = true;
    });
    EXPECT_TRUE(WaitUntil([&] { return done.load(); }, 60000));
    asker.join();
    EXPECT_EQ(answered.load(), asked.load());

    ASSERT_TRUE(host.WaitForLoad(300000));
    const TViewerState* s = PluginState(host.Viewer());
    ASSERT_EQ(s->Photos->Count(), ManyPhotos);
    EXPECT_TRUE(s->Photos->GetPhoto(ManyPhotos - 1).HasPosition);
    EXPECT_EQ(s->Zoom, s->Options.InitialZoom);  // fitted on the one place of all photos
    EXPECT_FALSE(host.StatusText().starts_with(u"Reading positions"));
}

TEST_F(BackgroundLoadTest, ClosingDuringTheLoadEndsItsThreadsAndTheWindow)
{
    // One whole load first, so that threads the system starts on first use
    // are in the count.
    ASSERT_TRUE(host.Open(folder_->File(u"p1.jpg")));
    ASSERT_TRUE(host.WaitForLoad());
    host.CloseViewer();
    const int threadsBefore = ThreadCount();

    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(host.Open(folder_->Path()));
        HWND viewer = host.Viewer();
        THostSim::PumpFor(round * 30);
        host.CloseViewer();
        EXPECT_FALSE(IsWindow(viewer));
        // The load's threads end after the file in hand ("at most": a detached
        // thread of an earlier test may end meanwhile).
        EXPECT_TRUE(WaitUntil([&] { return ThreadCount() <= threadsBefore; }, 30000)) << "round " << round;
    }
}

TEST_F(BackgroundLoadTest, TheNextFileCancelsTheRunningLoad)
{
    ASSERT_TRUE(host.Open(folder_->File(u"p1.jpg")));
    ASSERT_TRUE(host.WaitForLoad());
    ASSERT_EQ(host.OpenNext(folder_->Path()), LISTPLUGIN_OK);
    // The shown photo stays until the new list is complete.
    EXPECT_EQ(PluginState(host.Viewer())->Photos->Count(), 1);
    ASSERT_EQ(host.OpenNext(folder_->File(u"p2.jpg")), LISTPLUGIN_OK);
    ASSERT_TRUE(host.WaitForLoad());
    const TViewerState* s = PluginState(host.Viewer());
    ASSERT_EQ(s->Photos->Count(), 1);
    EXPECT_EQ(s->Photos->GetPhoto(0).DisplayName, u"p2.jpg");
}

TEST_F(ViewerTest, DLoadsTheFolderInTheBackgroundAndKeepsTheViewUntilThen)
{
    TTempDir dir;
    WritePhotoFiles(dir.Path(), {{u"a.jpg", 48.1, 11.5}, {u"b.jpg", 48.2, 11.6}, {u"c.jpg", 48.3, 11.7}});
    Open(MakePhotos({{u"b.jpg", 48.2, 11.6}}, dir.Path()), QuietOptions(), false);
    const TPinshotList* shown = s->Photos.get();
    Key('D');
    EXPECT_EQ(s->Photos.get(), shown);
    ASSERT_NE(s->Loading.Load, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return s->Loading.Load == nullptr; }, 30000));
    EXPECT_EQ(s->Photos->Count(), 3);
    EXPECT_EQ(s->Selected, -1);
    EXPECT_TRUE(s->SidebarVisible);  // a folder now
    EXPECT_EQ(SendMessageW(reinterpret_cast<HWND>(s->Sidebar), LB_GETCOUNT, 0, 0), 3);
}

// ---- closing while file reads block ---------------------------------------

// File reads that last until the test lets them go: the shell's thumbnail
// provider and the load's metadata reader wait for ReadsReleased.
HANDLE ReadsReleased = nullptr;  // manual-reset event
std::atomic<int> BlockedReads{0};

bool BlockedShellThumbnail(const std::u16string&, int, TDecodedImage&)
{
    ++BlockedReads;
    WaitForSingleObject(ReadsReleased, INFINITE);
    return false;
}

void BlockedMetadataRead(TPinshot&, const TGeoOptions&)
{
    ++BlockedReads;
    WaitForSingleObject(ReadsReleased, INFINITE);
}

TEST_F(ViewerTest, ClosingReturnsAtOnceWhileFileReadsBlock)
{
    TTempDir dir;
    WritePhotoFiles(dir.Path(), {{u"a.jpg", 48.1, 11.5}});
    ReadsReleased = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(ReadsReleased, nullptr);
    BlockedReads = 0;
    const int threadsBefore = ThreadCount();
    bool closedWhileBlocked = false;
    {
        TSeamsGuard guard(ShellSeams());
        ShellSeams().ShellThumbnailProvider = &BlockedShellThumbnail;
        TGeoOptions options = QuietOptions();
        options.ShowThumbnails = 1;
        Open(MakePhotos({{u"clip.mp4", 48.1, 11.5}}), options);
        StartPhotoLoad(*s, ReadPhotoSource(dir.Path()), s->Options, TViewerLoad{}, &BlockedMetadataRead);
        EXPECT_TRUE(WaitUntil([] { return BlockedReads == 2; }, 30000));
        // Lets the reads go should closing wait for them.
        std::thread watchdog([] {
            if (WaitForSingleObject(ReadsReleased, 20000) == WAIT_TIMEOUT) SetEvent(ReadsReleased);
        });
        Close();
        closedWhileBlocked = WaitForSingleObject(ReadsReleased, 0) == WAIT_TIMEOUT;
        SetEvent(ReadsReleased);
        watchdog.join();
    }
    EXPECT_TRUE(closedWhileBlocked);
    // The late threads end by themselves once their reads return.
    EXPECT_TRUE(WaitUntil([&] { return ThreadCount() == threadsBefore; }, 30000));
    CloseHandle(ReadsReleased);
}

// ---- photos shown while the load runs -------------------------------------

// A slow share: the first read goes at once, the others wait for SlowReadsReleased.
HANDLE SlowReadsReleased = nullptr;  // manual-reset event
std::atomic<int> SlowReads{0};

void SlowMetadataRead(TPinshot& photo, const TGeoOptions& options)
{
    if (SlowReads++ > 0) WaitForSingleObject(SlowReadsReleased, 30000);
    ReadPhotoMetadata(photo, options);
}

TEST_F(ViewerTest, PhotosReadShowWhileTheFolderLoadsAndTheEndFitsAgainUnlessMoved)
{
    TTempDir dir;
    WritePhotoFiles(dir.Path(), {{u"a.jpg", 48.1, 11.5}, {u"b.jpg", -33.9, 151.2}, {u"c.jpg", 40.7, -74.0}});
    for (const bool userZooms : {false, true}) {
        SlowReadsReleased = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        ASSERT_NE(SlowReadsReleased, nullptr);
        SlowReads = 0;
        Open(MakePhotos({}));
        TGeoOptions options = s->Options;
        options.Workers = 1;
        StartPhotoLoad(*s, ReadPhotoSource(dir.Path()), options, TViewerLoad{nullptr, true, std::nullopt, false},
                       &SlowMetadataRead);
        ASSERT_TRUE(WaitUntil([&] { return s->Photos->Count() == 1; }, 30000)) << userZooms;
        EXPECT_TRUE(StatusBarText(*s).starts_with(u"Reading positions")) << Show(StatusBarText(*s));
        EXPECT_EQ(SendMessageW(reinterpret_cast<HWND>(s->Sidebar), LB_GETCOUNT, 0, 0), 1);
        EXPECT_EQ(s->Zoom, s->Options.InitialZoom);  // fitted on the one photo
        if (userZooms) --s->Zoom;
        const double centerX = s->CenterX, centerY = s->CenterY;
        const int zoom = s->Zoom;

        SetEvent(SlowReadsReleased);
        ASSERT_TRUE(WaitUntil([&] { return s->Loading.Load == nullptr; }, 30000));
        EXPECT_EQ(s->Photos->Count(), 3);
        EXPECT_EQ(SendMessageW(reinterpret_cast<HWND>(s->Sidebar), LB_GETCOUNT, 0, 0), 3);
        const TMapView fitted = FitView(*s->Photos, MapAreaRect(*s), s->Options.InitialZoom, s->Dpi);
        if (userZooms) {
            EXPECT_EQ(s->Zoom, zoom);
            EXPECT_EQ(s->CenterX, centerX);
            EXPECT_EQ(s->CenterY, centerY);
        } else {
            EXPECT_EQ(s->Zoom, fitted.Zoom);
            EXPECT_LT(s->Zoom, zoom);  // three continents
        }
        Close();
        CloseHandle(SlowReadsReleased);
    }
}

// A load whose list is shown only once complete (a folder with a track file,
// as the next file or D gives it): the map fits it only when the user has not
// moved it since the load began.
TEST_F(ViewerTest, AListShownWholeIsFittedOnlyWhenTheViewIsUntouched)
{
    TTempDir dir;
    WritePhotoFiles(dir.Path(), {{u"a.jpg", 48.1, 11.5}, {u"b.jpg", -33.9, 151.2}, {u"c.jpg", 40.7, -74.0}});
    ASSERT_TRUE(WriteFileText(dir.File(u"walk.gpx"),
                              "<gpx><trk><trkseg><trkpt lat=\"48.1\" lon=\"11.5\"/><trkpt lat=\"48.2\" "
                              "lon=\"11.6\"/></trkseg></trk></gpx>"));
    for (const bool userMoves : {false, true}) {
        SlowReadsReleased = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        ASSERT_NE(SlowReadsReleased, nullptr);
        SlowReads = 0;
        Open(MakePhotos({{u"a.jpg", 48.1, 11.5}}, dir.Path()));
        StartPhotoLoad(*s, ReadPhotoSource(dir.Path()), s->Options, TViewerLoad{nullptr, true, std::nullopt, false},
                       &SlowMetadataRead);
        ASSERT_TRUE(WaitUntil([&] { return SlowReads > 1; }, 30000)) << userMoves;
        if (userMoves) {
            --s->Zoom;
            s->CenterX += 40;
        }
        const double centerX = s->CenterX, centerY = s->CenterY;
        const int zoom = s->Zoom;

        SetEvent(SlowReadsReleased);
        ASSERT_TRUE(WaitUntil([&] { return s->Loading.Load == nullptr; }, 30000));
        ASSERT_EQ(s->Photos->Count(), 3);
        ASSERT_EQ(s->Photos->Tracks.size(), 1u);
        const TMapView fitted = FitView(*s->Photos, MapAreaRect(*s), s->Options.InitialZoom, s->Dpi);
        if (userMoves) {
            EXPECT_EQ(s->Zoom, zoom);
            EXPECT_EQ(s->CenterX, centerX);
            EXPECT_EQ(s->CenterY, centerY);
        } else {
            EXPECT_EQ(s->Zoom, fitted.Zoom);
            EXPECT_EQ(s->CenterX, fitted.CenterX);
        }
        Close();
        CloseHandle(SlowReadsReleased);
    }
}

// ---- creation that fails after the window exists ---------------------------

void FailCreation(HWND) { throw std::runtime_error("a later step of viewer creation failed"); }

BOOL CALLBACK CountWindow(HWND, LPARAM count)
{
    ++*reinterpret_cast<int*>(count);
    return TRUE;
}

TEST_F(ViewerTest, CreationThatFailsLateLeavesNothingBehind)
{
    TTempDir dir;
    WritePhotoFiles(dir.Path(), {{u"a.jpg", 48.1, 11.5}, {u"b.jpg", 48.2, 11.6}});
    const auto threadWindows = [] {
        int count = 0;
        EnumThreadWindows(GetCurrentThreadId(), &CountWindow, reinterpret_cast<LPARAM>(&count));
        return count;
    };
    const int windowsBefore = threadWindows(), threadsBefore = ThreadCount();
    const long bitmapsBefore = plat::LiveBitmapCount();
    TGeoOptions options = QuietOptions();
    options.ShowThumbnails = 1;

    HWND failed = nullptr;
    {
        TSeamsGuard guard(ShellSeams());
        ShellSeams().AfterViewerWindowCreated = &FailCreation;
        failed = CreateMapViewer(lister_.Handle(),
                                 MakePhotos({{u"a.jpg", 48.1, 11.5}, {u"b.jpg", 48.2, 11.6}}, dir.Path()), options,
                                 true, false, {});
    }
    EXPECT_EQ(failed, nullptr);
    EXPECT_EQ(FindWindowExW(lister_.Handle(), nullptr, reinterpret_cast<const wchar_t*>(ViewerClassName), nullptr),
              nullptr);
    EXPECT_EQ(threadWindows(), windowsBefore);
    EXPECT_TRUE(WaitUntil([&] { return ThreadCount() == threadsBefore; }, 30000));  // thumbnail workers ended
    PumpMessagesFor(50);
    EXPECT_EQ(plat::LiveBitmapCount(), bitmapsBefore);

    Open(MakePhotos({{u"a.jpg", 48.1, 11.5}}));  // the next creation works
    EXPECT_NE(viewer, nullptr);
}

}  // namespace
