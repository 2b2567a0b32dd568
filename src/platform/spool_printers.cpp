// Print jobs to the spooler or to a port file.
#include "platform/spool_printers.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/host_files.h"

// Carries a job to the standard input of a spooler program, or into a port file when that does not
// work. ForThisMachine builds the printers from the programs found on the search path. Raw bytes
// go through Open and a SpoolJob, which collects them and hands them over once, in Finish; a PDF
// goes through PrintDocument, without the raw option and with no file to fall back on. Both end in
// RunSpoolerProgram, as does Queue when it asks for the kind of queue, and there one deadline
// covers the exchange and the wait for the exit.
extern char** environ;

namespace zt::platform {
namespace {

// Milliseconds left before the deadline (0 when it has passed).
int MsLeft(std::chrono::steady_clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

}  // namespace

namespace {

// A socket stands in for the pipe so that a spooler that quits early gives an error instead
// of SIGPIPE. With output set, the program's standard output is read as it comes (so that a
// long answer never stalls it) and kept there.
SpoolOutcome RunSpoolerProgram(const SpoolerCommand& command, std::string_view bytes,
                               std::chrono::milliseconds limit, std::string* output) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
    return SpoolOutcome::kRefused;
  }
  // Owned from here on, so that an early return closes them. They also close on exec: the child
  // keeps just the copies made by adddup2, and with no hold on this side's end it can see the end
  // of its input.
  UniqueFd to_child(ends[0]), child_in(ends[1]);
  UniqueFd from_child, child_out;
  if (output != nullptr) {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
      return SpoolOutcome::kRefused;
    }
    from_child = UniqueFd(ends[0]);
    child_out = UniqueFd(ends[1]);
    output->clear();
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, child_in.get(), STDIN_FILENO);
  // The spooler's own chatter would land on the text screen.
  if (output != nullptr) {
    posix_spawn_file_actions_adddup2(&actions, child_out.get(), STDOUT_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  }
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  for (const std::string& a : command.args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawn returns its error code and does not search PATH, so program must be a usable path
  // by itself; argv points into command.args, which must stay unchanged until the call returns.
  const int rc =
      ::posix_spawn(&pid, command.program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The child's ends must close here too: while this process held child_out open, the read below
  // would never meet the end of the output.
  child_in = UniqueFd();
  child_out = UniqueFd();
  if (rc != 0) return SpoolOutcome::kRefused;
  bool sent = true, timed_out = false;
  std::size_t done = 0;
  // Closing at once is the end of input for a program that is sent nothing; a send of 0 bytes
  // would return 0 and count as a failure below.
  if (bytes.empty()) to_child = UniqueFd();
  while (to_child.valid() || from_child.valid()) {
    pollfd fds[2] = {{to_child.get(), POLLOUT, 0}, {from_child.get(), POLLIN, 0}};
    const int ready = ::poll(fds, 2, MsLeft(deadline));
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) {
      timed_out = true;
      break;
    }
    if (ready < 0) {
      sent = false;
      break;
    }
    // A hang-up or an error must be met by a read as well, which then closes this end; otherwise
    // poll would go on returning at once.
    if (fds[1].revents != 0) {
      char buffer[4096];
      const ssize_t n = ::read(from_child.get(), buffer, sizeof buffer);
      if (n > 0) {
        output->append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        from_child = UniqueFd();
      }
    }
    if (fds[0].revents != 0) {
      // MSG_DONTWAIT keeps a full socket from blocking past the deadline: a send takes what fits,
      // say 4000 of 10000 bytes, and the next starts at offset 4000 with 6000 left.
      const ssize_t n = ::send(to_child.get(), bytes.data() + done, bytes.size() - done,
                               MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (n <= 0) {
        // The program has stopped taking input. Its output is still read, but the job can no
        // longer count as taken, whatever the exit code.
        sent = false;
        to_child = UniqueFd();
        continue;
      }
      done += static_cast<std::size_t>(n);
      if (done == bytes.size()) to_child = UniqueFd();
    }
  }
  to_child = UniqueFd();
  from_child = UniqueFd();
  if (timed_out) ::kill(pid, SIGKILL);
  int status = 0;
  for (;;) {
    // A child already killed is waited for without a time limit, so that it leaves no zombie. One
    // still running is looked at again after 20 ms or less until the deadline, then killed.
    const pid_t r = ::waitpid(pid, &status, timed_out ? 0 : WNOHANG);
    if (r == pid) break;
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return SpoolOutcome::kRefused;
    if (MsLeft(deadline) == 0) {
      timed_out = true;
      ::kill(pid, SIGKILL);  // reaped by the blocking wait of the next turn
      continue;
    }
    ::poll(nullptr, 0, std::min(MsLeft(deadline), 20));
  }
  if (timed_out) return SpoolOutcome::kTimedOut;
  return sent && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? SpoolOutcome::kTaken
                                                               : SpoolOutcome::kRefused;
}

}  // namespace

SpoolOutcome SendToSpooler(const SpoolerCommand& command, std::string_view bytes,
                           std::chrono::milliseconds limit) {
  return RunSpoolerProgram(command, bytes, limit, nullptr);
}

namespace {

// Appends the job to the port file; false (errno set) when it cannot be written whole.
bool AppendToFile(const std::string& path, std::string_view bytes) {
  // Append mode adds a job after the earlier ones. The close is part of the result, since some
  // file systems report a failed write only then.
  UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOCTTY, 0666));
  return fd.valid() && WriteAll(fd.get(), bytes) && fd.Close();
}

class SpoolJob final : public PrinterJob {
 public:
  // An empty folder leaves the bare name, relative to the current directory; port 2 with folder
  // out gives out/LPT2.PRN.
  SpoolJob(const std::optional<SpoolerCommand>& spooler, std::string folder, int port,
           std::chrono::milliseconds limit)
      : spooler_(spooler),
        limit_(limit),
        file_name_("LPT" + std::to_string(port) + ".PRN"),
        file_path_(folder.empty() ? file_name_ : folder + "/" + file_name_) {}
  ~SpoolJob() override {
    if (!finished_) (void)Finish();  // a job left unfinished still goes out; nobody to tell
  }
  SpoolJob(const SpoolJob&) = delete;
  SpoolJob& operator=(const SpoolJob&) = delete;

  // The job is held until it is finished, so that a spooler that refuses it still leaves
  // the whole job in the port file.
  bool Write(std::string_view bytes) override {
    if (finished_) return false;
    bytes_.append(bytes);
    return true;
  }

  std::string Finish() override {
    // The flag is set before anything is tried, so a second call, or the destructor after a
    // failure, never sends the job twice.
    if (std::exchange(finished_, true)) return "The print job was already finished.";
    if (bytes_.empty()) return "Nothing was printed.";
    std::string note;
    if (spooler_) {
      switch (SendToSpooler(*spooler_, bytes_, limit_)) {
        case SpoolOutcome::kTaken:
          return "Sent to the printer spooler (" + spooler_->name + ").";
        case SpoolOutcome::kRefused:
          note = "The printer spooler refused the job; ";
          break;
        case SpoolOutcome::kTimedOut:
          // Rounds up to whole seconds: 1500 ms gives (1500 + 999) / 1000 = 2, and a limit under
          // one second does not read as 0.
          note = "The printer spooler did not take the job within " +
                 std::to_string((limit_.count() + 999) / 1000) + " s; ";
          break;
      }
    }
    if (AppendToFile(file_path_, bytes_)) {
      return note + (note.empty() ? "Printed into the file " : "it is in the file ") + file_name_ +
             ".";
    }
    // Most often a folder the user may only read: the reason says so.
    const int failure = errno;
    // errno was copied first, as building this string may change it.
    const std::string why = file_name_ + " cannot be written (" + std::strerror(failure) + ")";
    if (!spooler_)
      return "No print spooler (lp or lpr) was found and " + why + ": the job is lost.";
    return note + "the print job is lost: " + why + ".";
  }

 private:
  std::optional<SpoolerCommand> spooler_;  // a copy: a job may outlive its ports
  std::chrono::milliseconds limit_;
  std::string file_name_;
  std::string file_path_;
  std::string bytes_;
  bool finished_ = false;
};

}  // namespace

// Returns the first match in list order, or an empty string. Empty and relative entries are
// skipped, so the result does not depend on the current directory: for lp, /usr/bin:bin:/opt/x
// tries /usr/bin/lp, then /opt/x/lp.
std::string FindOnPath(std::string_view name, std::string_view path_list) {
  while (true) {
    const std::size_t colon = path_list.find(':');
    const std::string_view folder = path_list.substr(0, colon);
    if (!folder.empty() && folder[0] == '/') {
      std::string candidate(folder);
      if (candidate.back() != '/') candidate += '/';
      candidate += name;
      struct stat st {};
      if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
          ::access(candidate.c_str(), X_OK) == 0) {
        return candidate;
      }
    }
    if (colon == std::string_view::npos) return {};
    path_list.remove_prefix(colon + 1);
  }
}

// Prefers lp to lpr. The argument list starts with the name the program sees as its own, and raw
// asks for the bytes to be passed on unfiltered.
std::optional<SpoolerCommand> FindSpooler(std::string_view path_list) {
  if (std::string lp = FindOnPath("lp", path_list); !lp.empty()) {
    return SpoolerCommand{lp, {"lp", "-s", "-o", "raw"}, "lp"};
  }
  if (std::string lpr = FindOnPath("lpr", path_list); !lpr.empty()) {
    return SpoolerCommand{lpr, {"lpr", "-o", "raw"}, "lpr"};
  }
  return std::nullopt;
}

// Drops the raw option so that the spooler may convert the document, and puts the title right
// after the program name: lp -s -o raw with the title Chart becomes lp -t Chart -s.
SpoolerCommand ForDocument(const SpoolerCommand& raw, std::string_view title) {
  SpoolerCommand document = raw;
  document.args.clear();
  for (std::size_t i = 0; i < raw.args.size(); ++i) {
    if (raw.args[i] == "-o" && i + 1 < raw.args.size() && raw.args[i + 1] == "raw") {
      ++i;
      continue;
    }
    document.args.push_back(raw.args[i]);
  }
  if (!title.empty() && !document.args.empty()) {
    document.args.insert(document.args.begin() + 1, std::string(title));
    document.args.insert(document.args.begin() + 1, raw.name == "lpr" ? "-T" : "-t");
  }
  return document;
}

std::optional<SpoolerCommand> FindQueueQuery(std::string_view path_list) {
  if (std::string lpoptions = FindOnPath("lpoptions", path_list); !lpoptions.empty()) {
    return SpoolerCommand{lpoptions, {"lpoptions"}, "lpoptions"};
  }
  return std::nullopt;
}

// Looks for the model alone; a listing without it counts as raw. In copies=1
// printer-make-and-model='Local Raw Printer' the first pair is passed over and the second, its
// quotes taken off, gives kRaw; another model gives kDocument.
QueueKind QueueOfAttributes(std::string_view listed) {
  // name=value pairs split by blanks; a value with blanks is quoted, a quote or a backslash
  // in it escaped by a backslash. Read pair by pair, so that no value is taken for a name.
  std::size_t i = 0;
  while (i < listed.size()) {
    while (i < listed.size() && (listed[i] == ' ' || listed[i] == '\n')) ++i;
    std::string pair;
    char quote = 0;
    for (; i < listed.size(); ++i) {
      const char c = listed[i];
      // Tested before the quotes, so that an escaped quote neither opens nor closes a value.
      if (c == '\\' && i + 1 < listed.size()) {
        pair += listed[++i];
      } else if (quote != 0) {
        if (c == quote) {
          quote = 0;
        } else {
          pair += c;
        }
      } else if (c == '\'' || c == '"') {
        quote = c;
      } else if (c == ' ' || c == '\n') {
        break;
      } else {
        pair += c;
      }
    }
    constexpr std::string_view kModel = "printer-make-and-model=";
    if (pair.starts_with(kModel)) {
      return pair.substr(kModel.size()) == "Local Raw Printer" ? QueueKind::kRaw
                                                               : QueueKind::kDocument;
    }
  }
  return QueueKind::kRaw;
}

SpoolPrinters SpoolPrinters::ForThisMachine(std::string folder) {
  const char* path = std::getenv("PATH");
  std::optional<SpoolerCommand> spooler = FindSpooler(path ? path : "");
  std::optional<SpoolerCommand> query;
  if (spooler) query = FindQueueQuery(path ? path : "");
  return SpoolPrinters(std::move(spooler), std::move(folder), kHandOverLimit, std::move(query));
}

QueueKind SpoolPrinters::Queue(int) {
  if (!spooler_ || !query_) return QueueKind::kRaw;
  // A spooler that cannot answer soon is asked no longer: the codes go as before.
  constexpr std::chrono::milliseconds kAnswerLimit{10000};
  std::string listed;
  if (RunSpoolerProgram(*query_, {}, std::min(limit_, kAnswerLimit), &listed) !=
      SpoolOutcome::kTaken) {
    return QueueKind::kRaw;
  }
  return QueueOfAttributes(listed);
}

// Unlike a raw job, a document is not written to the port file when the spooler fails, and the
// messages say that nothing was printed. The port number is not used.
std::string SpoolPrinters::PrintDocument(int, const std::string& title, std::string_view pdf) {
  if (!spooler_) return "No print spooler (lp or lpr) was found: nothing was printed.";
  const SpoolerCommand command = ForDocument(*spooler_, title);
  switch (SendToSpooler(command, pdf, limit_)) {
    case SpoolOutcome::kTaken:
      return "Sent to the printer spooler (" + spooler_->name + ").";
    case SpoolOutcome::kRefused:
      return "The printer spooler refused the job: nothing was printed.";
    case SpoolOutcome::kTimedOut:
      break;
  }
  return "The printer spooler did not take the job within " +
         std::to_string((limit_.count() + 999) / 1000) + " s: nothing was printed.";
}

// Port numbers other than 2 are treated as 1, so port 3 falls back on LPT1.PRN.
std::unique_ptr<PrinterJob> SpoolPrinters::Open(int port) {
  return std::make_unique<SpoolJob>(spooler_, folder_, port == 2 ? 2 : 1, limit_);
}

}  // namespace zt::platform
