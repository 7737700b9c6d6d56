/*
 * Runs one viewer session in a host window and measures how it behaves. RunViewerSession drives
 * the window on the calling thread, from writing the settings to waiting for the threads to end.
 * Meanwhile the monitor's thread pings that window and keeps gaps, failures and peaks in plain
 * fields, which the session reads once Stop has joined it. Phase names pass the other way through
 * an atomic pointer, so that a frozen run can tell where it stuck.
 */
#include "HostileSession.h"

#include <psapi.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>

#include "TestSupport.h"
#include "uHostSim.h"
#include "uStrings.h"

namespace {

ULONGLONG Now() { return GetTickCount64(); }

// The process's private bytes now, and the system's peak of them. Windows
// gives the same value as PrivateUsage and PagefileUsage; Wine leaves
// PrivateUsage 0 and gives the resident private pages as PagefileUsage.
std::uint64_t PrivateBytes(std::uint64_t* peak = nullptr)
{
    // On failure the result is 0 and *peak stays untouched, so callers start it at 0.
    PROCESS_MEMORY_COUNTERS_EX counters{};
    counters.cb = sizeof counters;
    if (!GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                              sizeof counters))
        return 0;
    if (peak) *peak = counters.PeakPagefileUsage;
    return std::max<std::uint64_t>(counters.PrivateUsage, counters.PagefileUsage);
}

// Rounds to the nearest MiB: half a MiB is added before the shift, so 1.5 MiB gives 2.
std::string Mb(std::uint64_t bytes) { return std::to_string((bytes + (1 << 19)) >> 20); }

// Asks the window's thread WM_NULL every PingIntervalMs from a thread of its
// own and samples the private bytes; ends the process when the window's
// thread has answered nothing for HangLimitMs.
class TResponsivenessMonitor {
public:
    TResponsivenessMonitor(HWND target, std::string label)
        : target_(target), label_(std::move(label)), thread_([this] { Run(); })
    {
    }
    ~TResponsivenessMonitor() { Stop(); }
    TResponsivenessMonitor(const TResponsivenessMonitor&) = delete;
    TResponsivenessMonitor& operator=(const TResponsivenessMonitor&) = delete;

    // Only the pointer is kept, so name must outlive the monitor; string literals do.
    void Phase(const char* name) { phase_ = name; }
    void Stop()
    {
        // A second call, from the destructor, finds nothing left to join.
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }
    // Valid after Stop.
    ULONGLONG LongestGapMs() const { return longestGap_; }
    int FailedPings() const { return failed_; }
    std::uint64_t PeakPrivateBytes() const { return peakPrivate_; }
    int PeakThreads() const { return peakThreads_; }

private:
    void Run()
    {
        ULONGLONG lastAnswer = Now();
        while (!stop_) {
            DWORD_PTR result = 0;
            const bool answered =
                SendMessageTimeoutW(target_, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, PingTimeoutMs, &result) != 0;
            const ULONGLONG now = Now();
            // Taken before lastAnswer moves, so unanswered pings count too: with the 100 ms sleep
            // between them, two timeouts of 1000 ms in a row make a gap of about 2100 ms.
            longestGap_ = std::max(longestGap_, now - lastAnswer);
            if (answered) lastAnswer = now;
            else ++failed_;
            peakPrivate_ = std::max(peakPrivate_, PrivateBytes());
            if (++pings_ % 10 == 0) peakThreads_ = std::max(peakThreads_, ThreadCount());
            if (now - lastAnswer > HangLimitMs) EndFrozenRun(now - lastAnswer);
            Sleep(PingIntervalMs);
        }
    }

    [[noreturn]] void EndFrozenRun(ULONGLONG silentMs)
    {
        const std::string phase = phase_.load();
        std::printf("HOSTILE %s: the window's thread answered nothing for %s ms while %s; peak private %s MB; "
                    "ending the process\n",
                    label_.c_str(), std::to_string(silentMs).c_str(), phase.c_str(), Mb(peakPrivate_).c_str());
        // Same columns as SessionRow. The limit goes under open or close by phase, so the strings
        // compared here must equal those RunViewerSession passes to Phase.
        const std::string frozen = "> " + std::to_string(HangLimitMs / 1000) + " s";
        std::printf("| %-28s | %14s | %6s | %9s | %9s | %8s | %12s | %5s |\n", label_.c_str(), frozen.c_str(), "-",
                    phase == "opening" ? frozen.c_str() : "-", phase == "closing" ? frozen.c_str() : "-",
                    Mb(peakPrivate_).c_str(), "-", "-");
        // TerminateProcess does not flush stdio, so buffered output would be lost without this.
        std::fflush(stdout);
        TerminateProcess(GetCurrentProcess(), 3);
        for (;;) Sleep(INFINITE);
    }

    HWND target_;
    std::string label_;
    std::atomic<bool> stop_{false};
    std::atomic<const char*> phase_{"starting"};
    ULONGLONG longestGap_ = 0;
    int failed_ = 0;
    std::uint64_t peakPrivate_ = 0;
    int pings_ = 0;
    int peakThreads_ = 0;
    // Declared last because members are initialised in this order: Run starts at once and uses the
    // fields above.
    std::thread thread_;
};

// Wheel steps at the middle of the viewer; the viewer zooms one level per step.
void Wheel(HWND viewer, int steps)
{
    RECT r{};
    GetClientRect(viewer, &r);
    POINT centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ClientToScreen(viewer, &centre);
    // One notch per call, whatever the size of steps; its sign sets the direction. WM_MOUSEWHEEL
    // carries screen coordinates, hence the conversion above.
    const WPARAM delta = MAKEWPARAM(0, static_cast<WORD>(static_cast<short>(steps > 0 ? WHEEL_DELTA : -WHEEL_DELTA)));
    PostMessageW(viewer, WM_MOUSEWHEEL, delta, MAKELPARAM(centre.x, centre.y));
}

bool WriteSettings(const TSessionSetup& setup)
{
    const std::string text = "[PinshotLister]\r\nstandardTileEndpoint=" + Utf16ToUtf8(setup.TileEndpoint) +
                             "\r\ntileCacheDir=" + Utf16ToUtf8(setup.Folder) + "tiles\r\nselectionSync=0\r\n";
    return WriteFileText(setup.Folder + u"PinshotLister.ini", text);
}

constexpr int ListerWidth = 1000;
constexpr int ListerHeight = 700;
constexpr int ZoomLevels = 17;  // 3 to 19: this many steps in, then out, covers every level from any start
constexpr int ZoomStepMs = 250;  // messages handled after each step: tiles arrive, the map paints

}  // namespace

TSessionResult RunViewerSession(const TSessionSetup& setup)
{
    TSessionResult r;
    if (!WriteSettings(setup)) return r;
    THostSim host;
    host.DefaultIniName = Utf16ToUtf8(setup.Folder) + "lsplugin.ini";  // its folder holds our settings
    if (!host.LoadPlugin(setup.PluginFile) || !host.CreateLister(ListerWidth, ListerHeight, true)) return r;
    // A thread that has taken no message for five seconds counts as hung: one
    // pump first, so that the first asks wait rather than fail.
    THostSim::PumpFor(50);

    std::uint64_t peakBefore = 0;
    PrivateBytes(&peakBefore);
    r.ThreadsBefore = ThreadCount();
    TResponsivenessMonitor monitor(host.Lister(), setup.Label);
    // Counted before the monitor existed, so its thread is added here to match the later counts,
    // and taken off both figures after Stop: 4 becomes 5 for the wait and 4 again in the result.
    ++r.ThreadsBefore;  // the monitor

    monitor.Phase("opening");
    ULONGLONG start = Now();
    r.Opened = host.Open(setup.Path);
    r.OpenMs = Now() - start;
    if (r.Opened) {
        monitor.Phase("loading and zooming");
        THostSim::PumpFor(1000);
        const ULONGLONG zoomEnd = Now() + ZoomPhaseLimitMs;
        r.ZoomStepsPlanned = 2 * ZoomLevels;
        // 17 steps in and 17 out make 34, about 8.5 s when nothing stalls. If the time limit
        // strikes first, ZoomSteps stays below ZoomStepsPlanned.
        for (int step = 0; step < r.ZoomStepsPlanned && Now() < zoomEnd; ++step, ++r.ZoomSteps) {
            Wheel(host.Viewer(), step < ZoomLevels ? 1 : -1);
            THostSim::PumpFor(ZoomStepMs);
        }
        monitor.Phase("closing");
        start = Now();
        host.CloseViewer();
        r.CloseMs = Now() - start;
    }
    monitor.Phase("waiting for the threads to end");
    WaitUntil([&] { return ThreadCount() <= r.ThreadsBefore; }, ThreadsSettleMs);
    r.ThreadsAfter = ThreadCount();
    monitor.Stop();
    --r.ThreadsBefore;
    --r.ThreadsAfter;

    r.LongestGapMs = monitor.LongestGapMs();
    r.FailedPings = monitor.FailedPings();
    // The monitor's own thread is subtracted. Threads are sampled on every tenth ping, so a very
    // short session leaves that peak at 0 and the starting count serves as the floor.
    r.PeakThreads = std::max(monitor.PeakThreads() - 1, r.ThreadsBefore);
    std::uint64_t peakAfter = 0;
    r.PeakPrivateBytes = std::max(monitor.PeakPrivateBytes(), PrivateBytes(&peakAfter));
    // The system's peak covers the whole life of the process and never falls, so it counts only if
    // it rose: 300 to 420 MB belongs to this session, an unchanged 500 to something earlier.
    if (peakAfter > peakBefore) r.PeakPrivateBytes = std::max(r.PeakPrivateBytes, peakAfter);  // reached in this session
    return r;
}

std::string SessionTableHeading()
{
    return "| file                         | longest gap ms | failed | open ms   | close ms  | peak MB  | threads      | zoom  |\n"
           "|------------------------------|----------------|--------|-----------|-----------|----------|--------------|-------|";
}

std::string SessionRow(const std::string& label, const TSessionResult& r)
{
    char row[256];
    const std::string threads = std::to_string(r.ThreadsBefore) + " -> " + std::to_string(r.PeakThreads) + " -> " +
                                std::to_string(r.ThreadsAfter);
    const std::string zoom = std::to_string(r.ZoomSteps) + "/" + std::to_string(r.ZoomStepsPlanned);
    // A label too long for the buffer cuts the row short, as snprintf stops at its size.
    std::snprintf(row, sizeof row, "| %-28s | %14s | %6d | %9s | %9s | %8s | %12s | %5s |", label.c_str(),
                  std::to_string(r.LongestGapMs).c_str(), r.FailedPings, std::to_string(r.OpenMs).c_str(),
                  r.Opened ? std::to_string(r.CloseMs).c_str() : "-",
                  Mb(r.PeakPrivateBytes).c_str(), threads.c_str(), zoom.c_str());
    return row;
}
