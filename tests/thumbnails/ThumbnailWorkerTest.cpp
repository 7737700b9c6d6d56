// The worker protocol: which workers start, every positioned photo handled
// once, one ready message while none is pending, stops that never wait for a
// worker, restarts and overlapping jobs without lost or leaked thumbnails.
// Under ThreadSanitizer:
//   cmake --preset native-tsan && cmake --build --preset native-tsan -j2 &&
//   build/native-tsan/tests/thumbnails_tests
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "ImageFixtures.h"
#include "model/uSeams.h"
#include "PhotoFixtures.h"
#include "SeamsGuard.h"
#include "TestSupport.h"
#include "thumbnails/uThumbnails.h"
#include "thumbnails/uThumbnailWorkers.h"
#include "uStrings.h"
#include "viewer/uViewerMessages.h"

namespace {

// A shell thumbnail of 10 x 20 that, when Gate.Closed, waits until opened.
struct TGate {
    std::mutex Lock;
    std::condition_variable Changed;
    bool Closed = false;
    int Entered = 0;  // calls so far

    void Close()
    {
        std::lock_guard<std::mutex> lock(Lock);
        Closed = true;
        Entered = 0;
    }
    void Open()
    {
        {
            std::lock_guard<std::mutex> lock(Lock);
            Closed = false;
        }
        Changed.notify_all();
    }
    bool IsClosed()
    {
        std::lock_guard<std::mutex> lock(Lock);
        return Closed;
    }
    void WaitForCallers(int n)
    {
        std::unique_lock<std::mutex> lock(Lock);
        Changed.wait(lock, [&] { return Entered >= n; });
    }
} Gate;

bool FakeShellThumbnail(const std::u16string&, int, TDecodedImage& image)
{
    std::unique_lock<std::mutex> lock(Gate.Lock);
    ++Gate.Entered;
    Gate.Changed.notify_all();
    Gate.Changed.wait(lock, [] { return !Gate.Closed; });
    image = TDecodedImage{10, 20, SolidPixels(10, 20, 0xFF336699)};
    return true;
}

// Opens the gate after a while should the test hang on it; the test then
// fails instead of never ending.
class TGateWatchdog {
public:
    TGateWatchdog()
        : thread_([this] {
              std::unique_lock<std::mutex> lock(Gate.Lock);
              if (!Gate.Changed.wait_for(lock, std::chrono::seconds(20), [this] { return done_; })) {
                  Gate.Closed = false;
                  Gate.Changed.notify_all();
              }
          })
    {
    }
    ~TGateWatchdog()
    {
        {
            std::lock_guard<std::mutex> lock(Gate.Lock);
            done_ = true;
        }
        Gate.Changed.notify_all();
        thread_.join();
    }

private:
    bool done_ = false;
    std::thread thread_;
};

constexpr std::size_t JpegThumbBytes = 24 * 18 * 4;  // a 40 x 30 JPEG at ThumbnailSize 24

class ThumbnailWorkers : public ::testing::Test {
protected:
    void SetUp() override
    {
        TakePostedMessages(wnd_.Handle());
        baseline_ = ThumbnailMemoryInUse();
        Seams().ShellThumbnail = &FakeShellThumbnail;
        jpeg_ = EncodeJpeg(40, 30, SolidPixels(40, 30, 0xFF808080));
    }

    void TearDown() override
    {
        job_.reset();  // stops the workers
        WaitForWorkers();
        photos_.reset();  // frees every thumbnail
        EXPECT_EQ(ThumbnailMemoryInUse(), baseline_);
    }

    // Until every worker over the photos has ended, also those of jobs
    // destroyed already: their shared work, which holds the list, is then
    // freed, so only the fixture and the running job hold the list.
    void WaitForWorkers()
    {
        const long owners = job_ ? 2 : 1;
        ASSERT_TRUE(WaitLeavingMessages([&] { return (!job_ || job_->Finished()) && photos_.use_count() == owners; }, 30000));
    }

    // Photos named by names, all with a position: "*.jpg" files are written
    // (40 x 30), names starting with "missing" and other media are not.
    TPinshotList& Photos(const std::vector<std::u16string>& names, int workers)
    {
        job_.reset();
        if (photos_) WaitForWorkers();
        photos_ = std::make_shared<TPinshotList>();
        options_.ShowThumbnails = 1;
        options_.ThumbnailWorkers = workers;
        options_.ThumbnailSize = 24;
        options_.UseExifThumbnails = true;
        for (const auto& name : names) {
            const TPinshot& photo = AddTestPhoto(*photos_, {name.c_str(), 1, 2, true}, dir_.Path());
            if (EndsWithAscii(name, u".jpg") && !name.starts_with(u"missing")) {
                EXPECT_TRUE(WriteFileBytes(photo.FileName, jpeg_));
            }
        }
        return *photos_;
    }

    // n JPEG photos; every fifth one is missing.
    TPinshotList& JpegPhotos(int n, int workers)
    {
        std::vector<std::u16string> names;
        for (int i = 0; i < n; ++i)
            names.push_back((i % 5 == 4 ? u"missing" : u"photo") + U16(std::to_string(i)) + u".jpg");
        return Photos(names, workers);
    }

    // Stops the running job, then starts a new one over the photos, telling
    // the window as a viewer does.
    TThumbnailJob& Start()
    {
        job_.reset();
        job_ = NewJob();
        return *job_;
    }

    std::unique_ptr<TThumbnailJob> NewJob()
    {
        return std::make_unique<TThumbnailJob>(photos_, options_, [notice = notice_, wnd = wnd_.Handle()](int index) {
            notice->Post(wnd, WM_THUMBNAIL_READY, index);
        });
    }

    // Starts a job and waits until its workers have ended.
    void RunJob()
    {
        Start();
        WaitForWorkers();
    }

    // Photo indexes of the WM_THUMBNAIL_READY messages posted since the last call, sorted.
    std::vector<int> ReadyMessages() const
    {
        std::vector<int> indexes;
        for (const auto& m : TakePostedMessages(wnd_.Handle())) {
            EXPECT_EQ(m.Msg, WM_THUMBNAIL_READY);
            EXPECT_EQ(m.LParam, 0);
            indexes.push_back(static_cast<int>(m.WParam));
        }
        std::sort(indexes.begin(), indexes.end());
        return indexes;
    }

    // Indexes of the photos whose files exist.
    static std::vector<int> Existing(int n)
    {
        std::vector<int> indexes;
        for (int i = 0; i < n; ++i)
            if (i % 5 != 4) indexes.push_back(i);
        return indexes;
    }

    TTempDir dir_;
    TTestWindow wnd_{100, 100};
    std::vector<std::uint8_t> jpeg_;
    std::shared_ptr<TPinshotList> photos_;
    TGeoOptions options_;
    std::shared_ptr<TThumbnailNotice> notice_ = std::make_shared<TThumbnailNotice>();
    std::unique_ptr<TThumbnailJob> job_;
    std::size_t baseline_ = 0;
    TSeamsGuard<TCoreSeams> seams_{Seams()};
};

}  // namespace

TEST_F(ThumbnailWorkers, WorkerCountFollowsPhotosAndSetting)
{
    struct TCase {
        int Photos, Setting, Show, Expected;
    };
    const TCase cases[] = {{10, 16, 1, 10}, {1, 16, 1, 1}, {10, 2, 2, 2}, {10, 2, 0, 0}, {0, 2, 1, 0}};
    for (const auto& c : cases) {
        JpegPhotos(c.Photos, c.Setting);
        options_.ShowThumbnails = c.Show;
        EXPECT_EQ(static_cast<int>(Start().WorkerCount()), c.Expected) << c.Photos << " photos, " << c.Setting;
    }
}

TEST_F(ThumbnailWorkers, EveryPositionedPhotoGetsItsThumbnail)
{
    const int n = 60;
    TPinshotList& photos = JpegPhotos(n, 4);
    photos.GetPhoto(7).FileName = dir_.File(u"clip.mp4");  // made by the shell, taken as it is
    photos.GetPhoto(8).Orientation = 6;                     // turned upright: taller than wide
    auto positioned = [](int i) { return i % 3 != 0; };
    std::vector<int> expected;
    for (int i : Existing(n)) {
        if (positioned(i)) expected.push_back(i);
        else photos.GetPhoto(i).HasPosition = false;
    }
    Start();
    // Read the thumbnails while they appear, as painting does: visible pixels
    // come with their size (ThreadSanitizer checks the ordering).
    for (std::size_t ready = 0; ready < expected.size();) {
        ready = 0;
        for (int i = 0; i < n; ++i) {
            const TPinshot& p = photos.GetPhoto(i);
            const TThumbnailImage* t = p.Thumbnail.load(std::memory_order_acquire);
            if (!t) continue;
            ++ready;
            EXPECT_EQ(p.ThumbWidth, t->Width());
            EXPECT_EQ(p.ThumbHeight, t->Height());
        }
    }
    WaitForWorkers();

    std::size_t bytes = 0;
    for (int i = 0; i < n; ++i) {
        const TPinshot& p = photos.GetPhoto(i);
        const bool made = std::find(expected.begin(), expected.end(), i) != expected.end();
        EXPECT_EQ(p.Thumbnail.load() != nullptr, made) << i;
        const int w = i == 7 ? 10 : i == 8 ? 18 : 24, h = i == 7 ? 20 : i == 8 ? 24 : 18;
        EXPECT_EQ(p.ThumbWidth, made ? w : 0) << i;
        EXPECT_EQ(p.ThumbHeight, made ? h : 0) << i;
        if (made) bytes += static_cast<std::size_t>(w * h * 4);
    }
    EXPECT_EQ(ThumbnailMemoryInUse(), baseline_ + bytes);
}

TEST_F(ThumbnailWorkers, ReadyMessageOnlyWhileNoneIsPending)
{
    TPinshotList& photos = JpegPhotos(20, 2);  // photos 4, 9, 14 and 19 are missing
    RunJob();
    EXPECT_EQ(ReadyMessages().size(), 1u);  // 16 thumbnails, one repaint

    // More thumbnails while that message is not handled: no further message.
    ASSERT_TRUE(WriteFileBytes(photos.GetPhoto(4).FileName, jpeg_));
    RunJob();
    EXPECT_NE(photos.GetPhoto(4).Thumbnail.load(), nullptr);
    EXPECT_TRUE(ReadyMessages().empty());

    // Once the window handled it, the next thumbnail posts again.
    notice_->Handled();
    ASSERT_TRUE(WriteFileBytes(photos.GetPhoto(9).FileName, jpeg_));
    RunJob();
    EXPECT_EQ(ReadyMessages(), std::vector<int>{9});
}

TEST_F(ThumbnailWorkers, RestartsNeitherLoseNorLeakThumbnails)
{
    const int n = 200;
    TPinshotList& photos = JpegPhotos(n, 4);
    for (int round = 0; round < 20; ++round) {
        Start();  // stops the previous run mid-way
        if (round % 4 == 3) job_.reset();
    }
    RunJob();
    const std::size_t made = Existing(n).size();
    for (int i : Existing(n)) EXPECT_NE(photos.GetPhoto(i).Thumbnail.load(), nullptr) << i;
    EXPECT_EQ(ThumbnailMemoryInUse(), baseline_ + made * JpegThumbBytes);

    // A restart after all are done keeps the existing thumbnails.
    std::vector<const TThumbnailImage*> before;
    for (int i = 0; i < n; ++i) before.push_back(photos.GetPhoto(i).Thumbnail.load());
    RunJob();
    for (int i = 0; i < n; ++i) EXPECT_EQ(photos.GetPhoto(i).Thumbnail.load(), before[static_cast<std::size_t>(i)]);
    EXPECT_EQ(ThumbnailMemoryInUse(), baseline_ + made * JpegThumbBytes);
}

TEST_F(ThumbnailWorkers, DestroyingTheJobNeverWaitsForAWorker)
{
    TPinshotList& photos = Photos({u"a.heic"}, 2);
    Gate.Close();
    ASSERT_EQ(Start().WorkerCount(), 1u);
    Gate.WaitForCallers(1);
    {
        const TGateWatchdog watchdog;
        job_.reset();
        EXPECT_TRUE(Gate.IsClosed());  // returned while the worker still waits
    }
    Gate.Open();
    WaitForWorkers();

    // The worker discarded what it made once it could go on.
    EXPECT_EQ(photos.GetPhoto(0).Thumbnail.load(), nullptr);
    EXPECT_EQ(photos.GetPhoto(0).ThumbWidth, 0);
    EXPECT_TRUE(ReadyMessages().empty());
    EXPECT_EQ(ThumbnailMemoryInUse(), baseline_);
}

TEST_F(ThumbnailWorkers, TwoJobsOverOneListSetEachPhotoOnce)
{
    TPinshotList& photos = Photos({u"a.heic"}, 1);
    Gate.Close();
    std::atomic<int> notified{0};
    const auto job = [&] {
        return std::make_unique<TThumbnailJob>(photos_, options_, [&notified](int) { ++notified; });
    };
    auto first = job(), second = job();
    Gate.WaitForCallers(2);  // both are making photo 0
    Gate.Open();
    ASSERT_TRUE(WaitUntil([&] { return first->Finished() && second->Finished(); }, 30000));

    ASSERT_NE(photos.GetPhoto(0).Thumbnail.load(), nullptr);
    EXPECT_EQ(photos.GetPhoto(0).ThumbWidth, 10);
    EXPECT_EQ(notified.load(), 1);
    EXPECT_EQ(ThumbnailMemoryInUse(), baseline_ + 10 * 20 * 4);  // the second image was freed
}
