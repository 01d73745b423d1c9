#include "common/tool_lock.h"

#include <atomic>
#include <thread>
#include <vector>

#include "common/exception_boundary.h"

namespace vistrane {

namespace {

struct LaterCall {
    void (*call)(const char* text);
    std::string text;
};

// The thread that holds the lock and how often it took it; both change only under the lock. Any
// thread reads the owner, but only the owner ever finds its own id there.
std::atomic<std::thread::id> owner;
int depth = 0;
// Calls put aside by the owner, run when its outermost lock ends.
std::vector<LaterCall>* laterCalls = nullptr;

} // namespace

std::recursive_mutex& ToolMutex() {
    // Built on first use, never destroyed: host threads may still call in while the process ends.
    static std::recursive_mutex* mutex = new std::recursive_mutex;
    return *mutex;
}

ToolLock::ToolLock(std::recursive_mutex& mutex) : mutex(mutex) {
    mutex.lock();
    if (depth++ == 0) owner.store(std::this_thread::get_id());
}

ToolLock::~ToolLock() {
    std::vector<LaterCall>* calls = nullptr;
    if (--depth == 0) {
        owner.store(std::thread::id());
        calls = laterCalls;
        laterCalls = nullptr;
    }
    mutex.unlock();
    if (!calls) return;
    for (const LaterCall& later : *calls) AbsorbExceptions([&later] { later.call(later.text.c_str()); });
    delete calls;
}

void CallAfterToolLock(void (*call)(const char* text), const std::string& text) {
    if (owner.load() != std::this_thread::get_id()) {
        call(text.c_str());
        return;
    }
    if (!laterCalls) laterCalls = new std::vector<LaterCall>;
    laterCalls->push_back({call, text});
}

} // namespace vistrane
