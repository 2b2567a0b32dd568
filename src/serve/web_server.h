// zt-chart --serve: the charts of a working folder as a local web app. Read-only as every
// chart is; each answer opens the folder's database as zt-chart does, under the data folder's
// shared lock, so that a folder an import replaces is seen whole at the next request.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zt::serve {

struct ServeOptions {
  std::string dir = ".";
  std::string listen = "127.0.0.1";
  int port = 8437;
  std::vector<std::string> allowHosts;    // Host names besides the address and localhost
  std::vector<std::string> chartOptions;  // zt-chart options that hold for every chart
  int mostRows = 1000;                    // rows of one chart
  int mostConnections = 256;              // connections served at once; more are answered 503
  int mostCharts = 0;                     // charts drawn at once; 0: one per core
  int mostWaiting = 64;                   // charts waiting for a turn; more are answered 429
  int requestSeconds = 10;                // a request not read whole by then is dropped
  bool help = false;
};

// Reads the words after --serve; returns the error text, empty when they will do.
[[nodiscard]] std::string ParseServeArgs(std::span<const std::string_view> args, ServeOptions& out);
std::string ServeUsage();

// Serves until SIGINT or SIGTERM; returns the exit status. Prints the URL on standard output
// once listening (with port 0, the port the system chose).
int RunServer(const ServeOptions& options);

}  // namespace zt::serve
