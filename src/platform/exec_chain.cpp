// Hand-back to the main program by exec.
#include "platform/exec_chain.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/host_files.h"

namespace zt::platform {
namespace {

constexpr const char* kNames[] = {"ZT5MAIN", "ZT5MAIN.EXE", "ZT5MAIN.SH"};

bool Executable(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// The main program in one folder, names matched without regard to case; of several
// spellings the first in byte order, so the choice does not hang on the folder.
std::string FindIn(const std::string& folder) {
  for (const char* name : kNames) {
    for (const std::string& entry : EntriesBlind(folder, name)) {
      const std::string path = folder + (folder.back() == '/' ? "" : "/") + entry;
      if (Executable(path)) return path;
    }
  }
  return {};
}

}  // namespace

std::string FindMainProgram(const std::string& folder, std::string_view path_list) {
  if (!folder.empty()) {
    if (std::string here = FindIn(folder); !here.empty()) return here;
  }
  while (true) {
    const std::size_t colon = path_list.find(':');
    const std::string_view entry = path_list.substr(0, colon);
    // Only absolute folders: a relative entry would make the choice depend on the folder.
    if (!entry.empty() && entry[0] == '/') {
      if (std::string there = FindIn(std::string(entry)); !there.empty()) return there;
    }
    if (colon == std::string_view::npos) return {};
    path_list.remove_prefix(colon + 1);
  }
}

std::string ExecChain::HandBack() {
  const char* path = std::getenv("PATH");
  const std::string program = FindMainProgram(current_dir_, path ? path : "");
  if (program.empty()) return "ZT5MAIN was not found; the program ends.";
  if (!current_dir_.empty() && ::chdir(current_dir_.c_str()) != 0) {
    return "ZT5MAIN could not be started in the working folder (" +
           std::string(std::strerror(errno)) + "); the program ends.";
  }
  std::fflush(nullptr);
  char* const argv[] = {const_cast<char*>(program.c_str()), nullptr};
  ::execv(program.c_str(), argv);
  return "ZT5MAIN could not be started (" + std::string(std::strerror(errno)) +
         "); the program ends.";
}

}  // namespace zt::platform
