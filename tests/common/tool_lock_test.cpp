#include "common/tool_lock.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/tool_lock_probe.h"

namespace vistrane {
namespace {

struct Call {
    std::string text;
    bool lockFree;
};
std::vector<Call> calls;

void Record(const char* text) {
    calls.push_back({text, test::ToolLockFree()});
}

void Throw(const char*) {
    throw std::runtime_error("shell");
}

TEST(ToolLockTest, CallsAskedForUnderTheLockRunInTheirOrderOnceTheOutermostLockEnds) {
    calls.clear();
    {
        ToolLock outer(ToolMutex());
        CallAfterToolLock(Record, "first");
        {
            ToolLock inner(ToolMutex()); // a message handled on the render thread mid-frame
            CallAfterToolLock(Record, "second");
            CallAfterToolLock(Throw, "dropped");
        }
        CallAfterToolLock(Record, "third");
        EXPECT_TRUE(calls.empty());
    }
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].text, "first");
    EXPECT_EQ(calls[1].text, "second");
    EXPECT_EQ(calls[2].text, "third");
    for (const Call& call : calls) EXPECT_TRUE(call.lockFree) << call.text;

    // Without the lock a call runs at once; the next lock starts with nothing put aside.
    calls.clear();
    CallAfterToolLock(Record, "now");
    ASSERT_EQ(calls.size(), 1u);
    { ToolLock again(ToolMutex()); }
    EXPECT_EQ(calls.size(), 1u);
}

TEST(ToolLockTest, ACallAskedForByAnotherThreadDoesNotWaitForTheHoldersLock) {
    calls.clear();
    ToolLock held(ToolMutex());
    std::thread windowThread([] {
        CallAfterToolLock([](const char* text) { calls.push_back({text, false}); }, "other thread");
    });
    windowThread.join();
    ASSERT_EQ(calls.size(), 1u); // it does not hold the lock, so its call ran at once
    EXPECT_EQ(calls[0].text, "other thread");
}

} // namespace
} // namespace vistrane
