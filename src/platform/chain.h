// Program chaining: handing control back to the main genealogy program.
#pragma once

#include <string>

namespace zt::platform {

class Chain {
 public:
  virtual ~Chain() = default;
  // Replaces this program with the main program when it can be found and returns only when
  // it cannot; the returned text then tells the person why.
  [[nodiscard]] virtual std::string HandBack() = 0;
};

}  // namespace zt::platform
