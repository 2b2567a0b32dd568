// Hand-back to the main genealogy program: this process is replaced by ZT5MAIN, found in the
// current folder or on PATH, started without a shell and with nothing passed.
#pragma once

#include <string>
#include <string_view>

#include "platform/chain.h"

namespace zt::platform {

// The main program: in folder, an executable file called ZT5MAIN, ZT5MAIN.EXE or ZT5MAIN.SH
// in any case (in that order); else the same names in the absolute folders of path_list.
// Empty when there is none.
std::string FindMainProgram(const std::string& folder, std::string_view path_list);

class ExecChain final : public Chain {
 public:
  // current_dir: the working folder, which the main program is started in.
  explicit ExecChain(std::string current_dir) : current_dir_(std::move(current_dir)) {}
  // Returns only when the main program cannot be found or started, with the reason.
  std::string HandBack() override;

 private:
  std::string current_dir_;
};

}  // namespace zt::platform
