// The ordered pipeline alone: jobs finished out of order are written in order in every mode;
// a throw in a converter, in the writer or in the filler surfaces without a hang; ending a
// pipeline part way joins every thread it cancelled.
#include "gedcom/convert_pipeline.h"

#include <dirent.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace zt::gedcom {
namespace {

// Runs `body` on a thread of its own and fails the whole test program, rather than hang it,
// when it has not returned within a deadline generous for a loaded machine.
void WithinDeadline(const std::function<void()>& body) {
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> finished = done->get_future();
  std::thread([body, done] {
    try {
      body();
      done->set_value();
    } catch (...) {
      done->set_exception(std::current_exception());
    }
  }).detach();
  if (finished.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
    ADD_FAILURE() << "the pipeline hung";
    std::abort();
  }
  finished.get();
}

// Threads of this process, from the kernel's own list.
int ThreadsNow() {
  int n = 0;
  if (DIR* d = ::opendir("/proc/self/task")) {
    while (dirent* e = ::readdir(d))
      if (e->d_name[0] != '.') ++n;
    ::closedir(d);
  }
  return n;
}

// What the test's jobs share: what was written, in its order, and where to throw.
struct Log {
  std::vector<int> written;  // touched by the writing thread only
  std::atomic<int> converted{0};
  int throw_converting = -1, throw_writing = -1;  // the slot value that throws
};

class NumberJob : public SlotJob<int> {
 public:
  explicit NumberJob(Log& log) : SlotJob(std::vector<int>(4)), log_(log) {}
  void Convert(std::size_t) {
    for (int v : filled()) {
      // Later jobs finish first: the earlier a job, the longer it takes.
      if (v < 64) std::this_thread::sleep_for(std::chrono::microseconds(64 - v));
      if (v == log_.throw_converting) throw std::runtime_error("converter");
      ++log_.converted;
    }
  }
  void Write() {
    for (int v : filled()) {
      if (v == log_.throw_writing) throw std::runtime_error("writer");
      log_.written.push_back(v);
    }
  }

 private:
  Log& log_;
};

// A job with no converting step, as the first pass has.
class WriteOnlyJob : public SlotJob<int> {
 public:
  explicit WriteOnlyJob(Log& log) : SlotJob(std::vector<int>(4)), log_(log) {}
  void Write() {
    for (int v : filled()) log_.written.push_back(v);
  }

 private:
  Log& log_;
};

struct ModeCase {
  const char* name;
  PipelineMode mode;
  std::size_t converters;
};
const ModeCase kModes[] = {
    {"inline", PipelineMode::kInline, 0},
    {"writer only", PipelineMode::kWriterOnly, 0},
    {"one converter", PipelineMode::kConverters, 1},
    {"five converters", PipelineMode::kConverters, 5},
};

// Fills jobs with 0, 1, ... n-1; `stop_at` makes the filler throw there.
template <typename Job>
void FillNumbers(OrderedPipeline<Job>& pipeline, Log& log, int n, int stop_at = -1) {
  int next = 0;
  FillInOrder<Job>(
      pipeline, [&] { return std::make_unique<Job>(log); },
      [&](int& slot) {
        if (next == stop_at) throw std::runtime_error("filler");
        if (next == n) return false;
        slot = next++;
        return true;
      });
}

std::vector<int> Numbers(int n) {
  std::vector<int> v(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) v[static_cast<std::size_t>(i)] = i;
  return v;
}

TEST(OrderedPipeline, WorkFinishedOutOfOrderIsWrittenInOrderInEveryMode) {
  for (const ModeCase& c : kModes) {
    SCOPED_TRACE(c.name);
    WithinDeadline([&] {
      Log log;
      {
        OrderedPipeline<NumberJob> pipeline(c.mode, c.converters);
        FillNumbers(pipeline, log, 1001);  // the last job half full
      }
      EXPECT_EQ(log.written, Numbers(1001));
      EXPECT_EQ(log.converted.load(), 1001);
    });
  }
}

TEST(OrderedPipeline, AJobWithoutAConvertingStepIsWrittenInOrder) {
  for (PipelineMode mode : {PipelineMode::kInline, PipelineMode::kWriterOnly}) {
    WithinDeadline([&] {
      Log log;
      {
        OrderedPipeline<WriteOnlyJob> pipeline(mode);
        FillNumbers(pipeline, log, 203);
      }
      EXPECT_EQ(log.written, Numbers(203));
    });
  }
}

TEST(OrderedPipeline, JobsAreFilledAgainOnceWritten) {
  WithinDeadline([] {
    Log log;
    int made = 0;
    OrderedPipeline<NumberJob> pipeline(PipelineMode::kConverters, 2);
    int next = 0;
    FillInOrder<NumberJob>(
        pipeline,
        [&] {
          ++made;
          return std::make_unique<NumberJob>(log);
        },
        [&](int& slot) {
          if (next == 4000) return false;
          slot = next++;
          return true;
        });
    EXPECT_EQ(log.written, Numbers(4000));
    // The queue holds at most four jobs a converter, one more is being filled, and the one
    // written last may not be back yet: never a new job for each of the 1000 filled.
    EXPECT_LE(made, 4 * 2 + 2);
  });
}

// A throw on any side ends the run with that exception on the filler, and nothing written
// after the job that threw.
TEST(OrderedPipeline, AThrowOnAnySideSurfacesOnTheFillerWithoutAHang) {
  struct ThrowCase {
    const char* side;
    int converting, writing, filling;
  };
  const ThrowCase sides[] = {
      {"converter", 700, -1, -1},
      {"writer", -1, 700, -1},
      {"filler", -1, -1, 700},
  };
  for (const ModeCase& c : kModes) {
    for (const ThrowCase& t : sides) {
      SCOPED_TRACE(std::string(c.name) + ", " + t.side);
      WithinDeadline([&] {
        Log log;
        log.throw_converting = t.converting;
        log.throw_writing = t.writing;
        std::string what;
        try {
          OrderedPipeline<NumberJob> pipeline(c.mode, c.converters);
          FillNumbers(pipeline, log, 100000, t.filling);
        } catch (const std::runtime_error& e) {
          what = e.what();
        }
        EXPECT_EQ(what, t.side);
        ASSERT_LE(log.written.size(), 700u);
        EXPECT_EQ(log.written, Numbers(static_cast<int>(log.written.size())));
        // What the writer had written before it threw is all there, and nothing after.
        if (t.writing >= 0) {
          EXPECT_EQ(log.written, Numbers(700));
        }
      });
    }
  }
}

TEST(OrderedPipeline, EndingPartWayJoinsEveryThread) {
  WithinDeadline([] {
    const int before = ThreadsNow();
    Log log;
    std::atomic<bool> cancelled{false};
    {
      OrderedPipeline<NumberJob> pipeline(PipelineMode::kConverters, 6);
      EXPECT_GE(ThreadsNow(), before + 7);  // six converters and the writer
      try {
        FillNumbers(pipeline, log, 1 << 20, 5000);  // a cancel, as the import's reader throws one
      } catch (const std::runtime_error&) {
        cancelled = true;
      }
    }
    EXPECT_TRUE(cancelled.load());
    EXPECT_EQ(ThreadsNow(), before);
    EXPECT_LE(log.written.size(), 5000u);  // never the job being filled
    EXPECT_EQ(log.written, Numbers(static_cast<int>(log.written.size())));
  });
}

TEST(OrderedPipeline, OnlyFilesWorthThemGetConverters) {
  EXPECT_EQ(ConvertersFor(0), 0u);
  EXPECT_EQ(ConvertersFor(400), 0u);   // a few hundred records: a thread costs more than it gives
  EXPECT_GE(ConvertersFor(3000), 1u);  // a family's file of a few thousand records gains
  EXPECT_GE(ConvertersFor(1000000), 1u);
  EXPECT_LE(ConvertersFor(1000000), 8u);
}

}  // namespace
}  // namespace zt::gedcom
