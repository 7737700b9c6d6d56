// A folder with a GoPro-style video: the path of its telemetry is drawn under
// the markers, and the sidebar names its position's source in both languages.
#include "ViewerFixture.h"

#include <string>
#include <vector>

#include "BoxFixtures.h"
#include "model/uSeams.h"
#include "photos/uPhotoSources.h"
#include "SeamsGuard.h"
#include "TestSupport.h"
#include "uHostSim.h"
#include "uTextFiles.h"
#include "uWinHelpers.h"

namespace {

class VideoTelemetryTest : public ViewerTest {
protected:
    // Loads the folder as the plug-in does and shows it.
    void OpenFolder(const std::u16string& folder, TGeoOptions options, bool german)
    {
        options.ShowFileNames = false;
        auto photos = std::make_unique<TPinshotList>();
        ASSERT_TRUE(LoadPhotoSource(folder, *photos, options));
        TSeamsGuard guard(Seams());
        Seams().IsGermanUserLanguage = german ? +[] { return true; } : +[] { return false; };
        Open(std::move(photos), options);
    }

    // Pixels of the window in the light theme's track colour.
    int TrackPixels()
    {
        int width = 0, height = 0;
        std::vector<std::uint32_t> pixels;
        ShowWindow(lister_.Handle(), SW_SHOWNOACTIVATE);  // a hidden window gives no pixels
        for (int i = 0; i < 5; ++i) Key(VK_ADD);  // the clip's path is a few pixels long at the fit's zoom
        if (!CaptureWindow(viewer, width, height, pixels)) return -1;
        const COLORREF c = s->Options.TrackColor;
        const std::uint32_t track = (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
        int count = 0;
        for (const std::uint32_t p : pixels) count += p == track;
        return count;
    }
};

bool HasRowStarting(const std::vector<std::wstring>& rows, const std::wstring& start)
{
    for (const std::wstring& row : rows)
        if (row.rfind(start, 0) == 0) return true;
    return false;
}

}  // namespace

TEST_F(VideoTelemetryTest, PathUnderTheMarkersAndTheSourceInTheSidebar)
{
    const std::u16string samples = GoProSamplesFolder();
    if (samples.empty()) GTEST_SKIP() << "GoPro samples are absent";
    std::vector<std::vector<TBytes>> chunks;
    for (TBytes& sample : GpmfSamples(ReadFileBytesW(samples + u"goprotelemetry__hero7.gpmf")))
        chunks.push_back({std::move(sample)});
    TTempDir dir;
    ASSERT_TRUE(WriteFileBytes(dir.File(u"GH010001.MP4"), TelemetryMp4({.Chunks = chunks})));
    TGeoOptions options = QuietOptions();
    options.ColorTheme = ThemeLight;

    for (const bool german : {false, true}) {
        OpenFolder(dir.Path(), options, german);
        ASSERT_EQ(s->Photos->Tracks.size(), 1u);
        EXPECT_TRUE(HasRowStarting(SidebarRows(), german ? L"GH010001.MP4 [Telemetrie]" : L"GH010001.MP4 [Telemetry]"))
            << german;
        EXPECT_GT(TrackPixels(), 20) << german;
        Close();
    }

    options.VideoTracks = false;
    OpenFolder(dir.Path(), options, false);
    EXPECT_TRUE(s->Photos->Tracks.empty());
    EXPECT_TRUE(HasRowStarting(SidebarRows(), L"GH010001.MP4 [Telemetry]"));
    EXPECT_EQ(TrackPixels(), 0);
}
