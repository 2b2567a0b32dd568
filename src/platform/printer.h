// Printer ports LPT1 and LPT2: a stream of raw bytes that becomes one print job.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace zt::platform {

class PrinterJob {
 public:
  virtual ~PrinterJob() = default;
  [[nodiscard]] virtual bool Write(std::string_view bytes) = 0;  // false on failure
  // Ends the job and hands it on; returns a short text telling where it went (for the user).
  virtual std::string Finish() = 0;
};

class Printers {
 public:
  virtual ~Printers() = default;
  // Starts a job on port 1 or 2.
  [[nodiscard]] virtual std::unique_ptr<PrinterJob> Open(int port) = 0;
};

}  // namespace zt::platform
