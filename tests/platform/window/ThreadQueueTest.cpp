// Thread queues: a worker thread waits on its own queue and events, drains only its own
// messages and ends on the WM_QUIT posted to it, while the window thread's queue is untouched.
#include <atomic>
#include <thread>
#include <vector>

#include "WindowTestSupport.h"

namespace hx::test {
namespace {

using namespace platform;

using ThreadQueueTest = WindowTest;

// A worker in the shape of a streaming thread: waits for its stop event or a message, drains
// its queue, and ends on WM_QUIT.
struct Worker {
  std::atomic<DWORD> id{0};
  Event ready{true};
  Event stop{true};
  std::vector<Msg> got;
  bool endedByQuit = false;
  std::thread thread;

  void Start() {
    thread = std::thread([this] {
      id = GetCurrentThreadId();
      ready.Set();
      Event* events[1] = {&stop};
      for (;;) {
        const DWORD woke = MsgWaitForMultipleObjects(1, events, 0, 5000, QS_ALLINPUT);
        if (woke != WAIT_OBJECT_0 + 1) return;  // stopped, or nothing came: the test fails below
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
          if (m.message == WM_QUIT) {
            endedByQuit = true;
            return;
          }
          got.push_back(Msg{m.message, m.wParam, m.lParam});
        }
      }
    });
    ready.Wait(INFINITE);
  }
};

TEST_F(ThreadQueueTest, WorkerDrainsOnlyItsOwnQueueAndEndsOnTheQuitPostedToIt) {
  Open(true);
  Worker worker;
  worker.Start();
  EXPECT_NE(worker.id.load(), GetCurrentThreadId());
  EXPECT_TRUE(PostMessageA(m_window, 0x401, 1, 0));  // the window thread's
  EXPECT_TRUE(PostThreadMessageA(worker.id, 0x405, 2, 3));
  EXPECT_TRUE(PostThreadMessageA(worker.id, WM_QUIT, 0, 0));
  worker.thread.join();
  EXPECT_TRUE(worker.endedByQuit);
  EXPECT_EQ(worker.got, (std::vector<Msg>{{0x405, 2, 3}}));
  EXPECT_EQ(Drain(), (std::vector<Msg>{{0x401, 1, 0}})) << "the worker took the window thread's messages";
  EXPECT_FALSE(PostThreadMessageA(worker.id, 0x405, 0, 0)) << "the queue outlived its thread";
  EXPECT_FALSE(PostThreadMessageA(0x7FFFFFFF, 0x405, 0, 0));
}

TEST_F(ThreadQueueTest, QuitMessageOfAThreadEndsOnlyThatThreadsLoop) {
  Open(true);
  int code = -1;
  int result = -1;
  std::thread worker([&] {
    PostQuitMessage(5);
    MSG m;
    result = GetMessageA(&m, nullptr, 0, 0);
    code = static_cast<int>(m.wParam);
  });
  worker.join();
  EXPECT_EQ(result, 0);
  EXPECT_EQ(code, 5);
  EXPECT_EQ(Drain(), std::vector<Msg>{}) << "WM_QUIT reached the window thread";
}

TEST_F(ThreadQueueTest, GetMessageWaitsForAMessageFromAnotherThread) {
  std::atomic<DWORD> id{0};
  Event ready(true);
  MSG m{};
  int result = -1;
  std::thread worker([&] {
    id = GetCurrentThreadId();
    ready.Set();
    result = GetMessageA(&m, nullptr, 0, 0);
  });
  ready.Wait(INFINITE);
  Sleep(10);
  EXPECT_TRUE(PostThreadMessageA(id, 0x406, 8, 9));
  worker.join();
  EXPECT_EQ(result, 1);
  EXPECT_EQ(m.message, 0x406u);
  EXPECT_EQ(m.hwnd, nullptr);
}

TEST_F(ThreadQueueTest, MsgWaitAnswersForEventsNewMessagesAndTimeOut) {
  std::thread worker([] {
    Event automatic;
    Event manual(true);
    Event* events[2] = {&automatic, &manual};
    EXPECT_EQ(MsgWaitForMultipleObjects(2, events, 0, 10, QS_ALLINPUT), WAIT_TIMEOUT);
    manual.Set();
    EXPECT_EQ(MsgWaitForMultipleObjects(2, events, 0, 0, QS_ALLINPUT), WAIT_OBJECT_0 + 1);
    EXPECT_EQ(MsgWaitForMultipleObjects(2, events, 0, 0, QS_ALLINPUT), WAIT_OBJECT_0 + 1) << "manual stays set";
    manual.Reset();
    std::thread setter([&] {
      Sleep(20);
      automatic.Set();
    });
    EXPECT_EQ(MsgWaitForMultipleObjects(2, events, 0, 5000, QS_ALLINPUT), WAIT_OBJECT_0);
    setter.join();
    EXPECT_EQ(MsgWaitForMultipleObjects(2, events, 0, 0, QS_ALLINPUT), WAIT_TIMEOUT) << "auto-reset was taken";
    // A message that arrives ends the wait, for a mask that covers it.
    ASSERT_TRUE(PostMessageA(nullptr, 0x410, 0, 0));
    EXPECT_EQ(MsgWaitForMultipleObjects(2, events, 0, 10, QS_KEY), WAIT_TIMEOUT);
    EXPECT_EQ(MsgWaitForMultipleObjects(2, events, 0, 5000, QS_POSTMESSAGE), WAIT_OBJECT_0 + 2);
    // Once the thread has looked at its queue, what is there no longer ends a wait.
    MSG m;
    EXPECT_FALSE(PeekMessageA(&m, nullptr, 0x500, 0x500, PM_NOREMOVE));
    EXPECT_EQ(MsgWaitForMultipleObjects(2, events, 0, 10, QS_ALLINPUT), WAIT_TIMEOUT);
    EXPECT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(MsgWaitForMultipleObjects(2, events, 1, 0, QS_ALLINPUT), WAIT_FAILED) << "waiting for all";
    EXPECT_EQ(MsgWaitForMultipleObjects(1, nullptr, 0, 0, QS_ALLINPUT), WAIT_FAILED);
  });
  worker.join();
}

TEST_F(ThreadQueueTest, WorkersStoppedWhileMessagesArriveAndStartedAgain) {
  DWORD previous = 0;
  for (int round = 0; round < 3; ++round) {
    Worker worker;
    worker.Start();
    EXPECT_NE(worker.id.load(), previous);
    std::atomic<bool> posting{true};
    std::atomic<int> posted{0};
    std::thread poster([&] {
      for (WPARAM i = 0; posting && PostThreadMessageA(worker.id, 0x420, i, 0); ++i) {
        posted = static_cast<int>(i + 1);
        if (i % 64 == 63) Sleep(0);
      }
    });
    while (posted < 200) Sleep(1);
    // A full queue (10000 messages, reached when the worker lags) refuses posts until it drains.
    bool quitPosted = false;
    for (int attempt = 0; attempt < 5000 && !quitPosted; ++attempt) {
      quitPosted = PostThreadMessageA(worker.id, WM_QUIT, 0, 0);
      if (!quitPosted) Sleep(1);
    }
    if (!quitPosted) worker.stop.Set();
    worker.thread.join();
    posting = false;
    poster.join();
    ASSERT_TRUE(quitPosted) << "the quit got into the queue";
    EXPECT_TRUE(worker.endedByQuit);
    ASSERT_FALSE(worker.got.empty());
    for (size_t i = 0; i < worker.got.size(); ++i) ASSERT_EQ(worker.got[i].wParam, i) << "in order, none lost";
    EXPECT_FALSE(PostThreadMessageA(worker.id, 0x420, 0, 0));
    previous = worker.id;
  }
}

}  // namespace
}  // namespace hx::test
