// The hostile folder (tests/support/HostileFixtures) opened through the
// plug-in library as the file manager would, with 1024-pixel tiles from
// tools/tileserver.py (started by tools/with-tileserver.sh, which passes its
// port in PINSHOT_TILESERVER_PORT). The bounds are safety bounds, seconds and
// hundreds of megabytes, far from what a sound viewer needs.
//
// Measurement: with PINSHOT_HOSTILE_FILE set to one file's name,
// HostileTest.OneFileAlone opens that file alone and prints its row
// (tools/hostile-measure.sh runs every file so, each in a process of its own).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "HostileFixtures.h"
#include "HostileSession.h"
#include "TestSupport.h"
#include "uStrings.h"

namespace {

const std::u16string PluginFile = Utf8ToUtf16(std::string_view(PINSHOT_PLUGIN_FILE));

// The longest time the window's thread may leave WM_NULL unanswered. The
// faults this folder shows held it for 30 s and more; under Wine a sound
// viewer still misses one 1-second ask now and then while a worker decodes
// the 50-megapixel progressive JPEG, so one missed ask is allowed.
constexpr ULONGLONG MaxAnswerGapMs = 3000;
// ListCloseWindow returns at once whatever a worker is doing (it never joins
// a thread that may be inside a decoder or a share).
constexpr ULONGLONG MaxCloseMs = 1000;
// Peak private bytes of the test process: a tile memory budget (256 MiB on
// 64-bit, 64 MiB on 32-bit), one progressive decode's coefficients (about
// 100 MiB for the 50-megapixel file), the thumbnails and the process itself
// under Wine fit; the EXIF thumbnail decoded whole (752 MB) or the 1024-pixel
// tiles kept at 4 MiB each do not.
constexpr std::uint64_t PeakPrivateBudget = (sizeof(void*) == 8 ? 640ull : 384ull) << 20;

void ExpectWithinBounds(const TSessionResult& r)
{
    ASSERT_TRUE(r.Opened);
    EXPECT_LE(r.LongestGapMs, MaxAnswerGapMs) << r.FailedPings << " WM_NULL waited more than " << PingTimeoutMs
                                              << " ms";
    EXPECT_EQ(r.ZoomSteps, r.ZoomStepsPlanned) << "zooming through every level took over "
                                               << ZoomPhaseLimitMs / 1000 << " s";
    EXPECT_LE(r.CloseMs, MaxCloseMs);
    EXPECT_LE(r.PeakPrivateBytes, PeakPrivateBudget) << "peak private bytes";
    EXPECT_EQ(r.ThreadsAfter, r.ThreadsBefore) << "threads still running " << ThreadsSettleMs << " ms after closing";
}

class HostileTest : public testing::Test {
protected:
    void SetUp() override
    {
        const char* port = std::getenv("PINSHOT_TILESERVER_PORT");
        if (!port) GTEST_SKIP() << "PINSHOT_TILESERVER_PORT is not set (run through tools/with-tileserver.sh)";
        endpoint_ = u"http://127.0.0.1:" + U16(port) + u"/big1024/{z}/{x}/{y}.png";
    }

    TSessionResult Run(const std::u16string& path, const std::string& label)
    {
        const TSessionResult r = RunViewerSession({PluginFile, settings_.Path(), endpoint_, path, label});
        std::printf("%s\n%s\n", SessionTableHeading().c_str(), SessionRow(label, r).c_str());
        std::fflush(stdout);
        return r;
    }

    TTempDir photos_;
    TTempDir settings_;  // the settings file and the tile cache
    std::u16string endpoint_;
};

TEST_F(HostileTest, TheFolderKeepsTheViewerAnsweringClosingAtOnceAndWithinMemory)
{
    ASSERT_TRUE(WriteHostileFolder(photos_.Path()));
    ExpectWithinBounds(Run(photos_.Path(), "the hostile folder"));
}

TEST_F(HostileTest, AManifestOfUnreachableSharesKeepsTheViewerAnswering)
{
    ASSERT_TRUE(WriteHostileFile(photos_.Path(), HostilePlainPhotoName));
    ASSERT_TRUE(WriteHostileFile(photos_.Path(), HostileManifestName));
    ExpectWithinBounds(Run(photos_.File(HostileManifestName), Utf16ToUtf8(HostileManifestName)));
}

TEST_F(HostileTest, OneFileAlone)
{
    const char* name = std::getenv("PINSHOT_HOSTILE_FILE");
    if (!name) GTEST_SKIP() << "measurement only: PINSHOT_HOSTILE_FILE names the file";
    const std::u16string file = Utf8ToUtf16(name);
    if (file == HostileManifestName) {
        ASSERT_TRUE(WriteHostileFile(photos_.Path(), HostilePlainPhotoName));
    }
    ASSERT_TRUE(WriteHostileFile(photos_.Path(), file)) << name;
    ExpectWithinBounds(Run(photos_.File(file), name));
}

}  // namespace
