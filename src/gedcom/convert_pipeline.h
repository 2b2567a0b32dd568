// The second pass on several cores: records are converted on worker threads while one thread
// writes them, in the order of the file.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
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

class ConvertPipeline {
 public:
  // `workers` 0: each job is converted and written at once by the pushing thread.
  explicit ConvertPipeline(std::size_t workers);
  ~ConvertPipeline();  // stops the threads; jobs not yet written are dropped
  ConvertPipeline(const ConvertPipeline&) = delete;
  ConvertPipeline& operator=(const ConvertPipeline&) = delete;

  // Waits while the pipeline is full; rethrows what a job threw on another thread.
  void Push(std::unique_ptr<PipelineJob> job);
  // A job already written, handed back to be filled again (its buffers keep their memory, so
  // neither the reader nor the writer spends its time allocating and freeing); null if none.
  std::unique_ptr<PipelineJob> TakeWritten();
  // Waits until every job is written; rethrows what a job threw.
  void Finish();

  // The workers the second pass uses on this machine: the cores beside the reading and the
  // writing thread.
  static std::size_t WorkersForMachine();

 private:
  void Work(std::size_t worker);
  void WriteInOrder();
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
