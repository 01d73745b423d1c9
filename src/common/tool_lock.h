// The one lock of the tool. The host may dispatch its window messages on another thread than the
// one that renders; the frame update, the camera override and the hotkeys hold this lock while
// they touch shared state, so their effects never interleave. It is re-entrant because a window
// message can arrive on the render thread while the frame update itself runs (a cursor move, for
// instance).
//
// The rule for everything done under the lock: nothing sends a message to a window or waits for
// another thread while it is held. The window thread may itself be waiting for the lock inside
// the window procedure; a call under the lock that needs the window thread (a sent message, a
// shell call that starts a DDE conversation, a wait on a thread) would then wait for it forever.
// Such a call goes through CallAfterToolLock, which runs it as soon as the lock is let go.
#pragma once

#include <mutex>
#include <string>

namespace vistrane {

std::recursive_mutex& ToolMutex();

// Holds ToolMutex() for its lifetime. When the outermost ToolLock of a thread ends, the calls that
// CallAfterToolLock put aside meanwhile run, after the lock is released.
class ToolLock {
  public:
    explicit ToolLock(std::recursive_mutex& mutex);
    ~ToolLock();
    ToolLock(const ToolLock&) = delete;
    ToolLock& operator=(const ToolLock&) = delete;

  private:
    std::recursive_mutex& mutex;
};

// Runs call(text) on this thread outside the tool lock (with its own copy of the text): at once when this
// thread does not hold it, otherwise straight after its outermost ToolLock ends. Calls put aside under one
// lock run in the order they were asked for; an exception from one of them is dropped.
void CallAfterToolLock(void (*call)(const char* text), const std::string& text);

} // namespace vistrane
