// Converting a record (character sets, transliteration, dates, name keys) costs about as much
// as writing it, and only the writing must happen in order on one connection: so workers
// convert while one thread writes. The queue is bounded, so a large file never sits in memory
// whole, and a failure on any thread stops the others and is thrown again to the reader.
#include "gedcom/convert_pipeline.h"

#include <algorithm>
#include <exception>
#include <utility>

namespace zt::gedcom {

namespace {
constexpr std::size_t kJobsPerWorker = 4;
constexpr std::size_t kMostWorkers = 8;  // the writer cannot take more than this keeps busy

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
}  // namespace

std::size_t ConvertPipeline::WorkersForMachine() {
  const std::size_t cores = std::thread::hardware_concurrency();
  return std::clamp<std::size_t>(cores > 2 ? cores - 2 : 1, 1, kMostWorkers);
}

ConvertPipeline::ConvertPipeline(std::size_t workers)
    : workers_(workers), limit_(std::max<std::size_t>(1, workers * kJobsPerWorker)) {
  if (workers_ == 0) return;
  threads_.reserve(workers_ + 1);
  try {
    threads_.emplace_back([this] { WriteInOrder(); });
    for (std::size_t w = 0; w < workers_; ++w) threads_.emplace_back([this, w] { Work(w); });
  } catch (...) {
    {
      std::lock_guard lock(m_);
      stop_ = true;
    }
    NotifyAll();
    for (std::thread& t : threads_) t.join();
    throw;
  }
}

ConvertPipeline::~ConvertPipeline() {
  {
    std::lock_guard lock(m_);
    stop_ = true;
  }
  NotifyAll();
  for (std::thread& t : threads_) t.join();
}

void ConvertPipeline::NotifyAll() {
  room_.notify_all();
  work_.notify_all();
  convert_done_.notify_all();
}

void ConvertPipeline::Fail(std::exception_ptr e) {
  if (!failure_) failure_ = std::move(e);
  stop_ = true;
  NotifyAll();
}

void ConvertPipeline::RethrowFailure() {
  if (failure_) std::rethrow_exception(failure_);
}

void ConvertPipeline::Push(std::unique_ptr<PipelineJob> job) {
  if (workers_ == 0) {
    job->Convert(0);
    job->Write();
    written_.push_back(std::move(job));
    return;
  }
  std::unique_lock lock(m_);
  room_.wait(lock, [&] { return failure_ || jobs_.size() < limit_; });
  RethrowFailure();
  jobs_.push_back(std::move(job));
  work_.notify_one();
}

std::unique_ptr<PipelineJob> ConvertPipeline::TakeWritten() {
  std::unique_lock lock(m_, std::defer_lock);
  if (workers_ > 0) lock.lock();
  if (written_.empty()) return nullptr;
  std::unique_ptr<PipelineJob> job = std::move(written_.back());
  written_.pop_back();
  job->converted_ = false;
  return job;
}

void ConvertPipeline::Finish() {
  if (workers_ == 0) return;
  std::unique_lock lock(m_);
  room_.wait(lock, [&] { return failure_ || jobs_.empty(); });
  RethrowFailure();
}

void ConvertPipeline::Work(std::size_t worker) {
  std::unique_lock lock(m_);
  for (;;) {
    work_.wait(lock, [&] { return stop_ || handed_out_ < jobs_.size(); });
    if (stop_) return;
    PipelineJob* job = jobs_[handed_out_++].get();  // stays alive until written, after this
    if (std::exception_ptr failed = RunUnlocked(lock, [&] { job->Convert(worker); })) {
      Fail(failed);
      return;
    }
    job->converted_ = true;
    if (job == jobs_.front().get()) convert_done_.notify_one();
  }
}

void ConvertPipeline::WriteInOrder() {
  std::unique_lock lock(m_);
  for (;;) {
    convert_done_.wait(lock,
                       [&] { return stop_ || (!jobs_.empty() && jobs_.front()->converted_); });
    if (stop_) return;
    PipelineJob* job = jobs_.front().get();
    if (std::exception_ptr failed = RunUnlocked(lock, [&] { job->Write(); })) {
      Fail(failed);
      return;
    }
    written_.push_back(std::move(jobs_.front()));
    jobs_.pop_front();
    --handed_out_;
    room_.notify_one();
  }
}

}  // namespace zt::gedcom
