// zt-chart --serve on the 1,000,000-person database: REQUESTS chart pages of 200 rows, each of
// a different person, from 16 concurrent loopback clients on kept-alive connections; the
// latency's p50 and p99, charts per second, and the server's memory (VmRSS) after 10,000
// requests and at the end; against the same charts made by the batch zt-chart in the same run
// (one process per chart, 16 at once), as ratios.
//
// usage: serve_bench [REQUESTS (default 100000)] [BATCH_CHARTS (default 320)]
#include <fcntl.h>
#include <httplib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "deep_pedigree.h"

// Drives the same chart program in two ways and prints their latencies and rates side by side. In
// both phases threads take request numbers from a shared counter, and PersonOf turns a number into
// a person, so the phases begin with the same persons. The batch phase starts and waits for one
// Child per chart; afterwards a single Child serves, and its first output line gives the port for
// the clients. Each thread writes only the latency slots of the numbers it took, and the joins
// come before the results are read.
extern char** environ;

namespace {

using namespace zt;
using Clock = std::chrono::steady_clock;

constexpr int kClients = 16;
constexpr int kRows = 200;

// A program started with its standard output on a pipe; killed and waited for when it goes.
class Child {
 public:
  explicit Child(const std::vector<std::string>& args, bool capture) {
    std::vector<char*> argv;
    // The pointers borrow the strings in args, which must therefore last until posix_spawn
    // returns.
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // What the charts say of themselves (rows cut, dates that look wrong) is not the figures.
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    int fds[2] = {-1, -1};
    if (capture && pipe(fds) == 0) {
      posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
      posix_spawn_file_actions_addclose(&actions, fds[0]);
    } else {
      posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    }
    // posix_spawn does not search PATH, so the first argument must be a path to the program.
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its copy of the write end: while it stayed open, Line would never see
    // end of file and would hang if the child exited without printing a line.
    if (fds[1] >= 0) close(fds[1]);
    out_ = fds[0];
  }
  ~Child() {
    if (out_ >= 0) close(out_);
    // A pid of -1 given to kill would signal every process the caller may signal, hence the first
    // test. The second avoids signalling a pid that was already reaped and may belong to another
    // process by now.
    if (pid_ > 0 && !waited_) {
      kill(pid_, SIGTERM);
      Wait();
    }
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  // Reads a byte at a time so that nothing past the newline is taken from the pipe. End of file or
  // an error also ends the line, and without a pipe the result is empty.
  std::string Line() const {
    std::string line;
    char c = 0;
    while (out_ >= 0 && read(out_, &c, 1) == 1 && c != '\n') line += c;
    return line;
  }
  int Wait() {
    int status = 0;
    waitpid(pid_, &status, 0);
    waited_ = true;
    return status;
  }
  pid_t Pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  bool waited_ = false;
};

// Gives -1 when the process is gone or its status has no such entry.
long RssKiB(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string word;
  while (status >> word) {
    if (word == "VmRSS:") {
      long kib = 0;
      status >> kib;
      return kib;
    }
  }
  return -1;
}

// The person of request i: an even code (they have parents), a different one each time.
std::int32_t PersonOf(long i) {
  // With 1,000,000 persons the modulus is 499,999: request 0 gives 2, request 1 gives 15,840, and
  // request 64 wraps round to 13,636. The modulus shares no factor with 7919, so persons repeat
  // only after 499,999 requests, and the highest code is 999,998.
  return static_cast<std::int32_t>(2 * (1 + (i * 7919) % (bench::kPersons / 2 - 1)));
}

// Sorts its own copy and rounds the rank down: for 320 values, p99 is index 315, from 0.99 * 319 =
// 315.81.
double Percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[static_cast<std::size_t>(p * static_cast<double>(v.size() - 1))];
}

}  // namespace

int main(int argc, char** argv) {
  const long requests = argc > 1 ? std::atol(argv[1]) : 100000;
  const long batch_charts = argc > 2 ? std::atol(argv[2]) : 320;
  std::fprintf(stderr, "building a database of %d persons...\n", bench::kPersons);
  bench::ChartDatabase data;
  platform::TestPlatform& machine = data.Machine();
  data.AddProgramFiles();
  const std::string dir = machine.dir().string();
  const std::string program = ZT_CHART_BIN;

  // The batch program first, one process per chart, 16 at once.
  std::vector<double> batch_ms(static_cast<std::size_t>(batch_charts));
  std::atomic<long> next{0};
  const auto batch_start = Clock::now();
  {
    std::vector<std::thread> runners;
    for (int c = 0; c < kClients; ++c) {
      runners.emplace_back([&] {
        // The atomic increment hands each number to one thread only, so the slots of batch_ms,
        // sized beforehand, need no lock.
        for (long i = next++; i < batch_charts; i = next++) {
          const auto t0 = Clock::now();
          Child chart({program, "--dir", dir, "--rows", std::to_string(kRows), "--format", "html",
                       "-o", "-", std::to_string(PersonOf(i))},
                      false);
          chart.Wait();
          batch_ms[static_cast<std::size_t>(i)] =
              std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        }
      });
    }
    for (std::thread& t : runners) t.join();
  }
  const double batch_seconds = std::chrono::duration<double>(Clock::now() - batch_start).count();

  Child server(
      {program, "--serve", "--dir", dir, "--port", "0", "--max-rows", std::to_string(kRows)}, true);
  const std::string line = server.Line();
  const std::size_t colon = line.rfind(':');
  // A line ending in ":40123" gives 40123; with no colon, or no digits after it, the port is 0 and
  // the run stops below.
  const int port = colon == std::string::npos ? 0 : std::atoi(line.c_str() + colon + 1);
  if (port <= 0) {
    std::fprintf(stderr, "the server did not start: %s\n", line.c_str());
    return 1;
  }
  std::vector<double> ms(static_cast<std::size_t>(requests));
  std::atomic<long> failed{0};
  std::atomic<long> done{0};
  // Stays -1 in a run of fewer than 10,000 requests, and the growth is then printed as 0.0.
  long rss_10k = -1;
  std::mutex rss_mutex;
  // The batch phase left the counter past its limit; its threads are joined, so it can start again
  // from 0.
  next = 0;
  const auto start = Clock::now();
  {
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c) {
      clients.emplace_back([&] {
        // Made once per thread, outside the loop, so that its connection can serve one request
        // after another.
        httplib::Client client("127.0.0.1", port);
        client.set_keep_alive(true);
        client.set_read_timeout(60, 0);
        for (long i = next++; i < requests; i = next++) {
          const std::string target =
              "/chart?person=" + std::to_string(PersonOf(i)) + "&rows=" + std::to_string(kRows);
          const auto t0 = Clock::now();
          const auto answer = client.Get(target);
          ms[static_cast<std::size_t>(i)] =
              std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
          if (!answer || answer->status != 200) ++failed;
          // Each increment yields a different value, so a single thread sees 10,000 and takes the
          // reading while the others go on sending.
          if (++done == 10000) {
            std::lock_guard lock(rss_mutex);
            rss_10k = RssKiB(server.Pid());
          }
        }
      });
    }
    for (std::thread& t : clients) t.join();
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  // Read while the server is still running; its Child is stopped only when main returns.
  const long rss_end = RssKiB(server.Pid());

  const double p50 = Percentile(ms, 0.50), p99 = Percentile(ms, 0.99);
  const double batch_p50 = Percentile(batch_ms, 0.50), batch_p99 = Percentile(batch_ms, 0.99);
  const double rate = static_cast<double>(requests) / seconds;
  const double batch_rate = static_cast<double>(batch_charts) / batch_seconds;
  std::printf("server: %ld requests of %d-row chart pages from %d clients, %ld failed\n", requests,
              kRows, kClients, failed.load());
  std::printf("server: p50 %.1f ms, p99 %.1f ms, %.1f charts/s\n", p50, p99, rate);
  std::printf("server: VmRSS %ld KiB after 10,000 requests, %ld KiB after %ld (%+.1f %%)\n",
              rss_10k, rss_end, requests,
              rss_10k > 0
                  ? 100.0 * static_cast<double>(rss_end - rss_10k) / static_cast<double>(rss_10k)
                  : 0.0);
  std::printf("batch zt-chart: %ld charts, p50 %.1f ms, p99 %.1f ms, %.1f charts/s\n", batch_charts,
              batch_p50, batch_p99, batch_rate);
  // Below 1 favours the server for the two latencies, above 1 for charts per second.
  std::printf("ratios server/batch: p50 %.2f, p99 %.2f, charts/s %.2f\n", p50 / batch_p50,
              p99 / batch_p99, rate / batch_rate);
  return failed == 0 ? 0 : 1;
}
