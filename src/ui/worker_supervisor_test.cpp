/*
 * Tests the worker supervisor on the simulated platform. A worker's body is a lambda wrapped in a
 * FunctionWorker, and a cancel is a message posted to the simulated UI, so the main thread only
 * sees it while it handles messages. The tests cover a cancel watchdog that spares a worker that
 * keeps reporting, kills one that falls silent and grants one more interval after a late report;
 * the program runner's time-out, which ignores reports; prompts run on the main thread with their
 * errors passed back; silent runs that never handle messages; and which fields a report keeps.
 */
#include "ui/worker_supervisor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "common/engine_error.h"
#include "platform/sim/sim_platform.h"
#include "platform/sim/sim_test_root.h"
#include "script/progress_protocol.h"
#include "support/function_worker.h"

namespace qv::ui {
namespace {

namespace progress = script::progress;

using testing::FunctionWorker;

class WorkerSupervisorTest : public ::testing::Test {
 protected:
  // Members are built in declaration order, so root exists before machine takes its path, and
  // machine and store exist before the supervisor takes them.
  WorkerSupervisorTest() : machine(root.Path()), supervisor(machine, store) {
    // Every reading of the clock moves it on a millisecond, so that two reports never
    // carry the same tick; otherwise it stands still until a wait moves it.
    machine.SimSys().SimTime().Freeze(1);
    // Set before any run, so the cancel flag reads false until PostCancel posts its message.
    store.Set("KORV_IsCancelled", "FALSE");
  }

  // The default kind is the find-all-files worker, whose cancel watchdog the timing tests below
  // expect to tick 5000 ms after it is armed.
  script::WorkerOutcome Run(std::function<void(script::WorkerContext&)> body,
                            const script::WorkerKind& kind = script::worker_kind::kFindAllFiles, bool silent = false) {
    script::WaitOptions options;
    options.silent = silent;
    return supervisor.Run(std::make_shared<FunctionWorker>(std::move(body)), kind, options);
  }
  // The user presses Cancel: a message the main thread handles in its wait.
  void PostCancel() {
    // The lambda runs only when the main thread handles UI messages, that is inside Run's
    // non-silent wait, and never during a silent run.
    machine.SimUi().Post([this] { store.SetVariable("KORV_IsCancelled", "TRUE", "test"); });
  }
  uint64_t Now() { return machine.SimSys().SimTime().NowMs(); }

  platform::sim::testing::TempRoot root;
  platform::sim::SimPlatform machine;
  script::VariableStore store;
  WorkerSupervisor supervisor;
};

// The worker reports every millisecond, so at each watchdog tick the last report tick differs from
// the last active tick, and the watchdog re-arms instead of killing. The final check shows that
// Run stopped its timer before returning.
TEST_F(WorkerSupervisorTest, AWorkerThatKeepsReportingAfterACancelIsNotKilled) {
  const uint64_t start = Now();
  std::atomic<uint64_t> ended{0};
  script::WorkerOutcome outcome = Run([&](script::WorkerContext& c) {
    PostCancel();
    // Busy well past two watchdog intervals, reporting all the while.
    while (!c.StopRequested() || machine.SimSys().SimTime().NowMs() < start + 12000) {
      c.Report("working", 0, 100, 50);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ended = machine.SimSys().SimTime().NowMs();
  });
  EXPECT_TRUE(outcome.cancelled);
  EXPECT_FALSE(outcome.killed);
  EXPECT_GE(ended.load(), start + 12000);
  EXPECT_EQ(machine.SimUi().ActiveTimers(), 0u);
}

// After the cancel, Run copies the last report tick into the last active tick; the worker never
// reports again, so at the first tick the two are equal and it is killed, as the last check
// confirms.
TEST_F(WorkerSupervisorTest, AWorkerThatHangsAfterACancelIsKilledAtTheFirstSilentTick) {
  const uint64_t start = Now();
  script::WorkerOutcome outcome = Run([&](script::WorkerContext& c) {
    c.Report("about to hang", 0, 100, 10);
    PostCancel();
    platform::sim::HangUntilTerminated();
  });
  EXPECT_TRUE(outcome.cancelled);
  EXPECT_TRUE(outcome.killed);
  // One watchdog interval after the cancel, give or take the clock's own steps.
  EXPECT_GE(Now() - start, 5000u);
  EXPECT_LT(Now() - start, 5500u);
  EXPECT_EQ(store.Get(progress::kLastActiveTick), store.Get(progress::kLastDelegateTick));
}

// Reports stop near 4000 ms, so the tick at about 5000 ms sees a change and re-arms; the next
// tick, at about 10000 ms, sees none and kills, which is why at least 10000 ms must pass.
TEST_F(WorkerSupervisorTest, AWorkerThatReportsOnceMoreAfterTheCancelGetsOneMoreInterval) {
  const uint64_t start = Now();
  std::atomic<bool> reportedLate{false};
  script::WorkerOutcome outcome = Run([&](script::WorkerContext& c) {
    PostCancel();
    // Reports until the first tick is near, then hangs.
    while (machine.SimSys().SimTime().NowMs() < start + 4000) {
      // Going by the last test, "$IGNORE$" with position -1 keeps both text and position, so this
      // report only moves the last report tick.
      c.Report("$IGNORE$", 0, 0, -1);
      reportedLate = true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      if (!c.StopRequested()) continue;
      // The clock only moves when the main thread waits; nudge it along.
      machine.SimSys().SimTime().Advance(500);
    }
    platform::sim::HangUntilTerminated();
  });
  EXPECT_TRUE(reportedLate);
  EXPECT_TRUE(outcome.killed);
  EXPECT_GE(Now() - start, 10000u);
}

// The program runner's watchdog kills at its first tick, so about 5000 ms after the cancel the
// worker dies however often it reports. Run copies the ticks only for the cancel watchdog, so the
// two stay unequal here.
TEST_F(WorkerSupervisorTest, AProgramRunnerIsEndedAtTheFirstTickAfterTheCancelWhateverItReports) {
  const uint64_t start = Now();
  script::WorkerOutcome outcome = Run(
      [&](script::WorkerContext& c) {
        PostCancel();
        for (;;) {
          c.Report("still running", 0, 100, 1);
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
          // The loop has no other exit; this worker ends only by being terminated.
          platform::sim::StopIfTerminated();
        }
      },
      script::worker_kind::kRunApp);
  EXPECT_TRUE(outcome.killed);
  EXPECT_GE(Now() - start, 5000u);
  EXPECT_LT(Now() - start, 5500u);
  // The run time-out does not look at the reports.
  EXPECT_NE(store.Get(progress::kLastActiveTick), store.Get(progress::kLastDelegateTick));
}

// The simulated message box is set to answer No ahead of time, and the main thread's id is taken
// here, so the prompt can be shown to run on the thread that called Run.
TEST_F(WorkerSupervisorTest, APromptFromAWorkerIsAnsweredOnTheMainThread) {
  const std::thread::id mainThread = std::this_thread::get_id();
  machine.SimUi().AnswerMessageBox(platform::mb::kIdNo);
  std::thread::id askedOn;
  int answer = 0;
  script::WorkerOutcome outcome = Run([&](script::WorkerContext& c) {
    c.OnMainThread([&] {
      askedOn = std::this_thread::get_id();
      answer = machine.Ui().ShowMessageBox(0, "Overwrite?", "Overwrite", platform::mb::kYesNo);
    });
  });
  EXPECT_FALSE(outcome.killed);
  EXPECT_EQ(askedOn, mainThread);
  EXPECT_EQ(answer, platform::mb::kIdNo);

  // An error the call raises reaches the worker.
  std::string caught;
  // The call throws on the main thread; RunMainThreadCalls keeps the exception in the request, and
  // OnMainThread rethrows it in the worker, where it is caught.
  Run([&](script::WorkerContext& c) {
    try {
      c.OnMainThread([] { throw EngineError("no answer"); });
    } catch (const EngineError& e) {
      caught = e.what();
    }
  });
  EXPECT_EQ(caught, "no answer");
}

// In a silent run Run waits on the condition variable and never calls WaitMessage, so the posted
// cancel is never handled. The message wait and pump counts stay where they were, the flag stays
// FALSE and the outcome is not cancelled, yet the prompt still runs because the silent wait also
// wakes for queued calls.
TEST_F(WorkerSupervisorTest, ASilentRunWaitsWithoutHandlingMessagesAndStillRunsPrompts) {
  const uint64_t waits = machine.SimUi().MessageWaits();
  const uint64_t pumps = machine.SimUi().MessagePumps();
  std::atomic<bool> posted{false};
  bool prompted = false;
  script::WorkerOutcome outcome = Run(
      [&](script::WorkerContext& c) {
        // A cancel the user makes now is a message nobody handles while the run is silent.
        PostCancel();
        posted = true;
        c.OnMainThread([&] { prompted = true; });
        // Keeps the worker alive after its prompt returns, so the silent loop waits again before
        // the worker finishes.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      },
      script::worker_kind::kFindAllFiles, true);
  EXPECT_TRUE(posted);
  EXPECT_TRUE(prompted);
  EXPECT_FALSE(outcome.killed);
  EXPECT_FALSE(outcome.cancelled);
  EXPECT_EQ(machine.SimUi().MessageWaits(), waits);
  EXPECT_EQ(machine.SimUi().MessagePumps(), pumps);
  EXPECT_EQ(store.Get("KORV_IsCancelled"), "FALSE");
}

// The cases run in order, and each one starts from the state the one before it left. The first
// report sets the text to "copying a.txt" and the position to 40. "$KORV$" keeps both even with
// 70. "$IGNORE$" with -1 keeps both, and with 55 changes only the position. New text with -1
// replaces the text and keeps 55. Each report gets a new tick because every clock reading steps
// the frozen clock by 1 ms.
TEST_F(WorkerSupervisorTest, AReportKeepsWhatItIsAskedToKeep) {
  supervisor.Report("copying a.txt", 0, 100, 40);
  struct Case {
    const char* text;
    int64_t position;
    const char* expectText;
    const char* expectPosition;
  } cases[] = {
      {"$KORV$", 70, "copying a.txt", "40"},   // a pure heartbeat
      {"$IGNORE$", -1, "copying a.txt", "40"},  // keeps both
      {"$IGNORE$", 55, "copying a.txt", "55"},
      {"copying b.txt", -1, "copying b.txt", "55"},
  };
  for (const auto& c : cases) {
    const std::string tickBefore = store.Get(progress::kLastDelegateTick);
    supervisor.Report(c.text, 0, 100, c.position);
    EXPECT_NE(store.Get(progress::kLastDelegateTick), tickBefore) << c.text;
    EXPECT_EQ(store.Get(progress::kText), c.expectText) << c.text;
    EXPECT_EQ(store.Get(progress::kPosition), c.expectPosition) << c.text;
    EXPECT_EQ(store.Get(progress::kMaximum), "100") << c.text;
  }
}

}  // namespace
}  // namespace qv::ui
