// Our side and its bare baseline timed in turns, each going first every other time: the one
// run second finds the pages and rows in the processor's caches, which would flatter it.
#pragma once

#include <chrono>
#include <utility>

namespace zt::bench {

class PairedTiming {
 public:
  // Runs both once; their seconds, ours first, also added to the totals.
  template <typename Ours, typename Bare>
  std::pair<double, double> Time(Ours&& ours, Bare&& bare) {
    double o = 0, b = 0;
    if (ours_first_) {
      o = Seconds(ours);
      b = Seconds(bare);
    } else {
      b = Seconds(bare);
      o = Seconds(ours);
    }
    ours_first_ = !ours_first_;
    ours_seconds += o;
    bare_seconds += b;
    return {o, b};
  }

  template <typename Run>
  static double Seconds(Run&& run) {
    const auto t0 = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }

  double Ratio() const { return bare_seconds > 0 ? ours_seconds / bare_seconds : 0; }

  double ours_seconds = 0, bare_seconds = 0;

 private:
  bool ours_first_ = true;
};

}  // namespace zt::bench
