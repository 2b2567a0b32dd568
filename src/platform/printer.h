// Printer ports LPT1 and LPT2: a stream of raw bytes that becomes one print job, and the
// documents a queue that renders them itself takes in their place.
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

// What the print queue behind a port takes.
enum class QueueKind {
  kRaw,       // the printer's own codes, passed on as they are (a dot-matrix printer, a file)
  kDocument,  // documents (PDF) that the spooler turns into the printer's language itself
};

class Printers {
 public:
  virtual ~Printers() = default;
  // Starts a job on port 1 or 2.
  [[nodiscard]] virtual std::unique_ptr<PrinterJob> Open(int port) = 0;
  // What the queue behind port 1 or 2 takes; a machine that cannot tell takes raw codes.
  virtual QueueKind Queue(int /*port*/) { return QueueKind::kRaw; }
  // Sends one whole PDF, titled title (UTF-8), as a job of its own to the queue behind the
  // port; returns a short text telling where it went (for the user).
  virtual std::string PrintDocument(int /*port*/, const std::string& /*title*/,
                                    std::string_view /*pdf*/) {
    return "This printer takes no documents: nothing was printed.";
  }
};

}  // namespace zt::platform
