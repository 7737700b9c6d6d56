// Keeps a seams record (Seams(), or ShellSeams() on Windows) for one scope:
// a test installs its fakes after making the guard, and the originals are
// back when the guard ends, whatever the test did.
#pragma once

template <class TRecord> class TSeamsGuard {
public:
    explicit TSeamsGuard(TRecord& live) : live_(live), saved_(live) {}
    ~TSeamsGuard() { live_ = saved_; }
    TSeamsGuard(const TSeamsGuard&) = delete;
    TSeamsGuard& operator=(const TSeamsGuard&) = delete;

private:
    TRecord& live_;
    const TRecord saved_;
};
