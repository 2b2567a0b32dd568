// The printer ports on this machine: each job goes raw to the system print spooler when there
// is one, else into a file named after the port in the current folder.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/printer.h"

namespace zt::platform {

// A spooler program and its arguments (argv[0] included), run without a shell.
struct SpoolerCommand {
  std::string program;            // absolute path of the program
  std::vector<std::string> args;  // argv, argv[0] first
  std::string name;               // how the user is told of it ("lp")
};

// The first executable file called name in the absolute folders of a PATH-style list;
// empty when there is none. Relative entries are skipped: they would depend on the folder.
std::string FindOnPath(std::string_view name, std::string_view path_list);

// "lp -s -o raw" (the spooler's default printer), else "lpr -o raw", else none.
std::optional<SpoolerCommand> FindSpooler(std::string_view path_list);

// The spooler command for a document its filters are to turn into the printer's language:
// the raw spooler's without "-o raw", the job titled title when it is not empty (lp -t,
// lpr -T), in place of the "(stdin)" a job read from standard input gets.
SpoolerCommand ForDocument(const SpoolerCommand& raw, std::string_view title);

// The question that tells what the spooler's default queue takes: "lpoptions" (beside lp or
// lpr on PATH) lists the queue's attributes; none when there is no such program.
std::optional<SpoolerCommand> FindQueueQuery(std::string_view path_list);

// What the queue whose attributes lpoptions listed takes: raw codes for a raw queue (its
// printer-make-and-model is "Local Raw Printer") or when nothing was listed, else documents.
QueueKind QueueOfAttributes(std::string_view lpoptions_output);

class SpoolPrinters final : public Printers {
 public:
  // How long a spooler may take to accept a job before it is given up.
  static constexpr std::chrono::milliseconds kHandOverLimit{30000};

  // folder: where LPT1.PRN and LPT2.PRN are written when there is no spooler, it refuses the
  // job or it has not taken it within limit (the spooler is then stopped).
  // query: what tells the queue's kind (FindQueueQuery); none: every queue takes raw codes.
  SpoolPrinters(std::optional<SpoolerCommand> spooler, std::string folder,
                std::chrono::milliseconds limit = kHandOverLimit,
                std::optional<SpoolerCommand> query = std::nullopt)
      : spooler_(std::move(spooler)),
        query_(std::move(query)),
        folder_(std::move(folder)),
        limit_(limit) {}
  // The spooler found on this process's PATH.
  static SpoolPrinters ForThisMachine(std::string folder);

  std::unique_ptr<PrinterJob> Open(int port) override;
  // Asked of the spooler each time (the default queue may have changed since); both ports
  // print to its default queue.
  QueueKind Queue(int port) override;
  // Never into a port file, where a PDF would spoil the jobs of the printer codes there.
  std::string PrintDocument(int port, const std::string& title, std::string_view pdf) override;

 private:
  std::optional<SpoolerCommand> spooler_;
  std::optional<SpoolerCommand> query_;
  std::string folder_;
  std::chrono::milliseconds limit_;
};

// How a spooler took a job.
enum class SpoolOutcome { kTaken, kRefused, kTimedOut };

// Sends the whole job to the spooler's standard input and waits for it, for at most limit: a
// stalled spooler is stopped rather than freezing the program. No port file is written.
SpoolOutcome SendToSpooler(const SpoolerCommand& command, std::string_view bytes,
                           std::chrono::milliseconds limit = SpoolPrinters::kHandOverLimit);

}  // namespace zt::platform
