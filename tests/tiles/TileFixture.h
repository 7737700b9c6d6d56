// A viewer state for tile tests: its own temporary folder (so its own tile
// cache), a 512 x 512 map area, default settings, a fake clock and a fake
// tile server. The process's tile loader and seams are reset before and
// after each test, so that none depends on the tests before it.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "ImageFixtures.h"
#include "SeamsGuard.h"
#include "settings/uOptions.h"
#include "TestSupport.h"
#include "tiles/uTileList.h"
#include "uStrings.h"
#include "viewer/uViewerTiles.h"

// Points the process's temporary folder at another folder while it lives.
class TTempFolderOverride {
public:
    explicit TTempFolderOverride(const std::u16string& folder)
    {
        if (const char* old = std::getenv(Name)) saved_ = old;
        Set(Utf16ToUtf8(folder));
    }
    ~TTempFolderOverride() { Set(saved_.value_or("")); }

private:
#ifdef _WIN32
    static constexpr const char* Name = "TMP";
    static void Set(const std::string& value) { _putenv_s(Name, value.c_str()); }
#else
    static constexpr const char* Name = "TMPDIR";
    static void Set(const std::string& value) { setenv(Name, value.c_str(), 1); }
#endif
    std::optional<std::string> saved_;
};

// Sets (or, with an empty value, removes) an environment variable while it lives.
class TEnvironmentOverride {
public:
    TEnvironmentOverride(const char* name, const std::string& value) : name_(name)
    {
        if (const char* old = std::getenv(name)) saved_ = old;
        Set(value);
    }
    ~TEnvironmentOverride() { Set(saved_.value_or("")); }

private:
    void Set(const std::string& value)
    {
#ifdef _WIN32
        _putenv_s(name_, value.c_str());
#else
        if (value.empty())
            unsetenv(name_);
        else
            setenv(name_, value.c_str(), 1);
#endif
    }
    const char* name_;
    std::optional<std::string> saved_;
};

struct TFakeRequest {
    std::u16string Url;
    std::u16string UserAgent;
    std::uint64_t At = 0;
    TTileValidators Validators;
};

class TileTest : public ::testing::Test {
protected:
    // Read by loader threads while the test sets them.
    static inline std::atomic<std::uint64_t> Now{0};
    static std::uint64_t FakeClock() { return Now; }
    static inline std::atomic<std::int64_t> WallNow{0};
    static std::int64_t FakeWallClock() { return WallNow; }

    // The loader without clients, threads, pacing and back-off.
    static void ResetTileLoader() { EXPECT_TRUE(TileLoader().Reset(10000)) << "a loader thread still runs"; }

    // The fetcher and clocks of the test; the process's own ones come back
    // after the fixture has reset the loader.
    TSeamsGuard<TCoreSeams> seams_{Seams()};

    TileTest() : window_(20 + 512, 512)
    {
        ResetTileLoader();
        UseTileCacheFolder(temp_.Path() + u"tiles");
        plat::CreateDirectoryPath(temp_.Path() + u"tiles");
        s.Options = TGeoOptions{};
        s.Options.StandardTileEndpoint = u"http://tiles.test/{z}/{x}/{y}.png";
        s.Wnd = window_.Handle();
        s.SidebarVisible = false;  // map area x 20..532, y 0..512
        Now = 1000;
        Seams().TileClock = &FakeClock;
        WallNow = 1700000000;
        Seams().TileWallClock = &FakeWallClock;
        Seams().TileFetcher = [this](const std::u16string& url, const std::u16string& agent, const TTileValidators& validators,
                             TTileResponse& response, TTileFetchCancel&) {
            const std::lock_guard lock(requestsLock_);  // two loader threads may ask at once
            requests.push_back({url, agent, Now, validators});
            Now += requestDurationMs;
            if (!answer) return false;
            response.Status = answerStatus;
            response.Body = *answer;
            response.Headers = answerHeaders;
            return true;
        };
    }
    ~TileTest() override
    {
        // No loader thread may still be inside this fixture's fetcher.
        s.TileLoad.Close();
        ResetTileLoader();
        UseTileCacheFolder(u"");
    }

    // The view of the fixture's tiles: its map area, style and tile zoom.
    TTileView View() const { return TileViewOf(s); }

    // A cache record fresh for another hour.
    static TTileCacheRecord Fresh() { return {WallNow + 3600, "", ""}; }

    // A view at zoom 3 whose map area starts at world pixel (left, top).
    void ViewAt(double left, double top, int zoom = 3)
    {
        s.Zoom = zoom;
        s.CenterX = left + 256;
        s.CenterY = top + 256;
    }

    // The window's tile step, repeated until the loader has nothing left that
    // may start now (requests paced for later wait for the test's clock).
    // True when a tile got a new bitmap.
    bool Settle()
    {
        bool shown = false;
        for (int i = 0; i < 20; ++i) {
            shown = UpdateTiles(s) || shown;
            EXPECT_TRUE(TileLoader().WaitUntilIdle(10000));
        }
        return UpdateTiles(s) || shown;
    }

    std::u16string CacheDir() const { return TileCacheDirectory() + plat::PathSeparator(); }
    std::vector<std::u16string> CacheFiles() const
    {
        std::vector<std::u16string> names;
        plat::EnumerateDirectory(CacheDir(), [&](const plat::TDirEntry& e) {
            names.push_back(e.Name);
            return true;
        });
        return names;
    }

    static std::vector<std::uint8_t> TilePng(std::uint32_t argb = 0xFF336699)
    {
        return EncodePng(256, 256, SolidPixels(256, 256, argb));
    }

    TTempDir temp_;
    TTempFolderOverride tempOverride_{temp_.Path()};
    TTestWindow window_;

    TViewerState s;
    std::optional<std::vector<std::uint8_t>> answer;  // none: the request fails
    std::int32_t answerStatus = 200;
    TTileCacheHeaders answerHeaders;
    std::uint64_t requestDurationMs = 0;
    std::vector<TFakeRequest> requests;
    std::mutex requestsLock_;
};
