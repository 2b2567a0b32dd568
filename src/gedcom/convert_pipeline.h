// Work done beside a thread that must write in order: both passes of the import read records
// into jobs on the calling thread, work on them elsewhere, and write them in the order of the
// file.
//
// Thread safety
// -------------
// - The filler: the thread that constructs the pipeline. It alone calls Spare(), Push(),
//   Finish() and the destructor; none of them may be called from a job.
// - Converters (kConverters only): each calls Job::Convert(worker) on jobs handed out in push
//   order, `worker` being its own number in [0, converters), so that a job may use state of
//   that worker's without a lock. Two converters never share a job; a job's Convert never runs
//   beside its own Write.
// - The writer (kWriterOnly, kConverters): the one thread that calls Job::Write(), on every
//   job in the order pushed, each after its Convert returned (in kWriterOnly it calls Convert(0)
//   itself first, when the job has one). In kInline the filler converts and writes each job
//   within Push.
// - m_ guards every member below it in the class, the flags of each queued job included; jobs
//   are worked on with m_ released, so a job's own data needs no lock: a job belongs to the
//   one thread working on it, and m_ orders the hand-over from thread to thread.
// - Ownership: the pipeline owns a job from Push until Spare() hands it back cleared; jobs not
//   yet written when the pipeline ends are destroyed with it. What a job refers to (a writer,
//   a report, the converters' state) must be made before the pipeline and outlive it.
// - Failure: the first exception a converter or the writer throws stops every thread and is
//   thrown again to the filler by its next Push() or Finish(); later ones are dropped. When the
//   filler throws (a read error, a cancel), the destructor stops and joins every thread; a job
//   being worked on finishes its step first, and nothing more is written.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <utility>
#include <vector>

namespace zt::gedcom {

// Records taken together in a job, so that handing them between threads costs little beside
// them.
inline constexpr std::size_t kRecordsPerJob = 256;

// A job of a fixed number of slots, filled one after another; the slots keep their buffers'
// memory from one filling to the next (see OrderedPipeline::Spare).
template <typename Slot>
class SlotJob {
 public:
  explicit SlotJob(std::vector<Slot> slots) : slots_(std::move(slots)) {}
  // The slot to fill next, while the job is not full; Take() keeps it.
  Slot& Next() { return slots_[used_]; }
  void Take() { ++used_; }
  bool full() const { return used_ == slots_.size(); }
  bool empty() const { return used_ == 0; }
  void Clear() { used_ = 0; }

 protected:
  std::span<Slot> filled() { return {slots_.data(), used_}; }

 private:
  std::vector<Slot> slots_;
  std::size_t used_ = 0;
};

// A job is written; it may be converted first.
template <typename Job>
concept WrittenJob = requires(Job& job) {
  job.Write();
  job.Clear();
};
template <typename Job>
concept ConvertedJob = WrittenJob<Job> && requires(Job& job, std::size_t worker) {
  job.Convert(worker);
};

enum class PipelineMode {
  kInline,      // no thread: each job is converted and written within Push
  kWriterOnly,  // one thread writes (converting each job first) beside the filler
  kConverters,  // converter threads and one writing thread
};

// The mode of a pipeline with `converters` converter threads (0: kInline).
inline PipelineMode ModeFor(std::size_t converters) {
  return converters == 0 ? PipelineMode::kInline : PipelineMode::kConverters;
}

template <WrittenJob Job>
class OrderedPipeline {
 public:
  // `converters`: threads of kConverters (at least one), else ignored.
  explicit OrderedPipeline(PipelineMode mode, std::size_t converters = 0);
  ~OrderedPipeline();  // stops and joins every thread; jobs not yet written are dropped
  OrderedPipeline(const OrderedPipeline&) = delete;
  OrderedPipeline& operator=(const OrderedPipeline&) = delete;

  // An empty job to fill: one already written, whose buffers keep their memory, so that
  // neither the filler nor the writer spends its time allocating and freeing; else made.
  std::unique_ptr<Job> Spare(const std::function<std::unique_ptr<Job>()>& make);
  // Waits while the pipeline is full; rethrows what a job threw on another thread.
  void Push(std::unique_ptr<Job> job);
  // Waits until every job pushed is written; rethrows what a job threw.
  void Finish();

 private:
  struct Queued {
    std::unique_ptr<Job> job;
    bool converted = false;
  };
  static void Convert(Job& job, std::size_t worker);
  void Work(std::size_t worker);
  void WriteInOrder();
  void Stop();
  void Fail(std::exception_ptr e);  // with m_ held
  bool Threaded() const { return mode_ != PipelineMode::kInline; }

  const PipelineMode mode_;
  const std::size_t limit_;  // jobs at once in the pipeline, so memory stays bounded
  std::mutex m_;
  // Each kind of thread waits on its own condition, so that a change wakes only the threads
  // it concerns: the filler for room, the converters for work, the writer for the oldest job.
  std::condition_variable room_, work_, convert_done_;
  std::deque<Queued> jobs_;                  // pushed, not yet written; oldest first
  std::size_t handed_out_ = 0;               // of jobs_, the first this many went to converters
  std::vector<std::unique_ptr<Job>> spare_;  // written, for Spare()
  std::exception_ptr failure_;
  bool stop_ = false;
  std::vector<std::thread> threads_;  // last: joined before the rest goes
};

// Fills jobs of `pipeline` slot by slot while `read(slot)` fills one (false: nothing more),
// pushes each job once full and the last one as it is, and waits until all are written.
template <typename Job, typename Read>
void FillInOrder(OrderedPipeline<Job>& pipeline, const std::function<std::unique_ptr<Job>()>& make,
                 Read read) {
  std::unique_ptr<Job> job = pipeline.Spare(make);
  while (read(job->Next())) {
    job->Take();
    if (job->full()) {
      pipeline.Push(std::move(job));
      job = pipeline.Spare(make);
    }
  }
  if (!job->empty()) pipeline.Push(std::move(job));
  pipeline.Finish();
}

// The converters the second pass uses for a file of `records` records: none for a small file,
// which threads would only slow (their start, their caches cold), else as many as the file
// keeps busy, at most the cores beside the reading and the writing thread.
std::size_t ConvertersFor(std::int64_t records);

namespace pipeline_detail {
inline constexpr std::size_t kJobsPerWorker = 4;

// Runs one step of a job with the lock given up, so that the other threads go on meanwhile;
// gives back what it threw, if anything, with the lock held again.
template <typename Step>
std::exception_ptr RunUnlocked(std::unique_lock<std::mutex>& lock, Step step) {
  lock.unlock();
  std::exception_ptr failed;
  try {
    step();
  } catch (...) {
    failed = std::current_exception();
  }
  lock.lock();
  return failed;
}
}  // namespace pipeline_detail

template <WrittenJob Job>
OrderedPipeline<Job>::OrderedPipeline(PipelineMode mode, std::size_t converters)
    : mode_(mode == PipelineMode::kConverters && converters == 0 ? PipelineMode::kWriterOnly
                                                                 : mode),
      limit_(pipeline_detail::kJobsPerWorker * std::max<std::size_t>(1, converters)) {
  if (!Threaded()) return;
  try {
    threads_.emplace_back([this] { WriteInOrder(); });
    if (mode_ == PipelineMode::kConverters) {
      for (std::size_t w = 0; w < converters; ++w) threads_.emplace_back([this, w] { Work(w); });
    }
  } catch (...) {
    Stop();
    throw;
  }
}

template <WrittenJob Job>
OrderedPipeline<Job>::~OrderedPipeline() {
  Stop();
}

template <WrittenJob Job>
void OrderedPipeline<Job>::Stop() {
  {
    std::lock_guard lock(m_);
    stop_ = true;
  }
  room_.notify_all();
  work_.notify_all();
  convert_done_.notify_all();
  for (std::thread& t : threads_) t.join();
  threads_.clear();
}

template <WrittenJob Job>
void OrderedPipeline<Job>::Fail(std::exception_ptr e) {
  if (!failure_) failure_ = std::move(e);
  stop_ = true;
  room_.notify_all();
  work_.notify_all();
  convert_done_.notify_all();
}

template <WrittenJob Job>
void OrderedPipeline<Job>::Convert(Job& job, std::size_t worker) {
  if constexpr (ConvertedJob<Job>) job.Convert(worker);
}

template <WrittenJob Job>
std::unique_ptr<Job> OrderedPipeline<Job>::Spare(
    const std::function<std::unique_ptr<Job>()>& make) {
  std::unique_ptr<Job> job;
  {
    std::unique_lock lock(m_, std::defer_lock);
    if (Threaded()) lock.lock();
    if (!spare_.empty()) {
      job = std::move(spare_.back());
      spare_.pop_back();
    }
  }
  if (!job) return make();
  job->Clear();
  return job;
}

template <WrittenJob Job>
void OrderedPipeline<Job>::Push(std::unique_ptr<Job> job) {
  if (!Threaded()) {
    Convert(*job, 0);
    job->Write();
    spare_.push_back(std::move(job));
    return;
  }
  std::unique_lock lock(m_);
  room_.wait(lock, [&] { return failure_ || jobs_.size() < limit_; });
  if (failure_) std::rethrow_exception(failure_);
  jobs_.push_back({std::move(job), mode_ == PipelineMode::kWriterOnly});
  if (mode_ == PipelineMode::kConverters)
    work_.notify_one();
  else if (jobs_.size() == 1)
    convert_done_.notify_one();
}

template <WrittenJob Job>
void OrderedPipeline<Job>::Finish() {
  if (!Threaded()) return;
  std::unique_lock lock(m_);
  room_.wait(lock, [&] { return failure_ || jobs_.empty(); });
  if (failure_) std::rethrow_exception(failure_);
}

template <WrittenJob Job>
void OrderedPipeline<Job>::Work(std::size_t worker) {
  std::unique_lock lock(m_);
  for (;;) {
    work_.wait(lock, [&] { return stop_ || handed_out_ < jobs_.size(); });
    if (stop_) return;
    Queued& queued = jobs_[handed_out_++];  // stays in place until written, after this
    Job& job = *queued.job;
    if (std::exception_ptr failed =
            pipeline_detail::RunUnlocked(lock, [&] { Convert(job, worker); })) {
      Fail(failed);
      return;
    }
    queued.converted = true;
    if (&queued == &jobs_.front()) convert_done_.notify_one();
  }
}

template <WrittenJob Job>
void OrderedPipeline<Job>::WriteInOrder() {
  std::unique_lock lock(m_);
  for (;;) {
    convert_done_.wait(lock, [&] { return stop_ || (!jobs_.empty() && jobs_.front().converted); });
    if (stop_) return;
    Job& job = *jobs_.front().job;
    if (std::exception_ptr failed = pipeline_detail::RunUnlocked(lock, [&] {
          if (mode_ == PipelineMode::kWriterOnly) Convert(job, 0);
          job.Write();
        })) {
      Fail(failed);
      return;
    }
    spare_.push_back(std::move(jobs_.front().job));
    jobs_.pop_front();
    if (handed_out_ > 0) --handed_out_;
    room_.notify_one();
  }
}

}  // namespace zt::gedcom
