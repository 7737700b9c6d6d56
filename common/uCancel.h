// Cancellation that a long decode polls without a token in every signature: a
// worker names its cancel flag for the current thread (TCancelScope), and the
// decoders' loops ask CancelRequested() and give up early when it is set.
#pragma once

#include <atomic>

namespace cancel_detail {
inline thread_local const std::atomic<bool>* CurrentFlag = nullptr;
}

// True when the flag named for this thread is set; false without one.
inline bool CancelRequested()
{
    const std::atomic<bool>* flag = cancel_detail::CurrentFlag;
    return flag && flag->load(std::memory_order_relaxed);
}

// Names flag as this thread's cancel flag for the scope's lifetime; the flag
// must outlive the scope.
class TCancelScope {
public:
    explicit TCancelScope(const std::atomic<bool>& flag) : previous_(cancel_detail::CurrentFlag)
    {
        cancel_detail::CurrentFlag = &flag;
    }
    ~TCancelScope() { cancel_detail::CurrentFlag = previous_; }
    TCancelScope(const TCancelScope&) = delete;
    TCancelScope& operator=(const TCancelScope&) = delete;

private:
    const std::atomic<bool>* previous_;
};
