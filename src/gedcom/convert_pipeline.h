// The second pass on several cores: records are converted on worker threads while one thread
// writes them, in the order of the file.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <utility>
#include <vector>

namespace zt::gedcom {

// A piece of work: converted on any worker (with that worker's own state), then written on
// the writing thread, jobs in the order they were pushed.
class PipelineJob {
 public:
  virtual ~PipelineJob() = default;
  virtual void Convert(std::size_t worker) = 0;
  virtual void Write() = 0;

 private:
  friend class ConvertPipeline;
  bool converted_ = false;  // guarded by the pipeline's lock
};

// Records taken together in a job, so that handing them between threads costs little beside
// them.
inline constexpr std::size_t kRecordsPerJob = 256;

// A job of a fixed number of slots, filled one after another; the slots keep their buffers'
// memory from one filling to the next (see ConvertPipeline::Reuse).
template <typename Slot>
class SlotJob : public PipelineJob {
 public:
  explicit SlotJob(std::vector<Slot> slots) : slots_(std::move(slots)) {}
  // The slot to fill next, while the job is not full; Take() keeps it.
  Slot& Next() { return slots_[used_]; }
  void Take() { ++used_; }
  bool full() const { return used_ == slots_.size(); }
  bool empty() const { return used_ == 0; }

 protected:
  std::span<Slot> filled() { return {slots_.data(), used_}; }

 private:
  friend class ConvertPipeline;
  std::vector<Slot> slots_;
  std::size_t used_ = 0;
};

class ConvertPipeline {
 public:
  // `workers` 0: each job is converted and written at once by the pushing thread.
  explicit ConvertPipeline(std::size_t workers);
  ~ConvertPipeline();  // stops the threads; jobs not yet written are dropped
  ConvertPipeline(const ConvertPipeline&) = delete;
  ConvertPipeline& operator=(const ConvertPipeline&) = delete;

  // Waits while the pipeline is full; rethrows what a job threw on another thread.
  void Push(std::unique_ptr<PipelineJob> job);
  // An empty job to fill: one already written, whose buffers keep their memory, so that
  // neither the reader nor the writer spends its time allocating and freeing; else a new one
  // made of `args`. Every job of a pipeline is of the one kind Job.
  template <typename Job, typename... Args>
  std::unique_ptr<Job> Reuse(Args&&... args) {
    std::unique_ptr<PipelineJob> written = TakeWritten();
    if (!written) return std::make_unique<Job>(std::forward<Args>(args)...);
    std::unique_ptr<Job> job(static_cast<Job*>(written.release()));
    job->used_ = 0;
    return job;
  }
  // Waits until every job is written; rethrows what a job threw.
  void Finish();

  // The workers the second pass uses on this machine: the cores beside the reading and the
  // writing thread.
  static std::size_t WorkersForMachine();

 private:
  void Work(std::size_t worker);
  void WriteInOrder();
  std::unique_ptr<PipelineJob> TakeWritten();  // null if none
  void NotifyAll();
  void Fail(std::exception_ptr e);  // with the lock held
  void RethrowFailure();            // with the lock held

  std::size_t workers_;
  std::size_t limit_;  // jobs at once in the pipeline, so memory stays bounded
  std::mutex m_;
  // Each kind of thread waits on its own condition, so that a change wakes only the threads
  // it concerns: the reader for room, the workers for work, the writer for the oldest job.
  std::condition_variable room_, work_, convert_done_;
  std::deque<std::unique_ptr<PipelineJob>> jobs_;  // pushed, not yet written; oldest first
  std::size_t handed_out_ = 0;                     // of jobs_, the first this many went to workers
  std::vector<std::unique_ptr<PipelineJob>> written_;  // for TakeWritten
  std::exception_ptr failure_;
  bool stop_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace zt::gedcom
