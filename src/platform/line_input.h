// Line input with echo, as the loader's prompts read an answer: the prompt is printed, typed
// characters appear at the cursor, Backspace takes one back, Enter ends.
#pragma once

#include <string>
#include <string_view>

#include "platform/keyboard.h"
#include "platform/screen.h"

namespace zt::platform {

// Reads one line after printing the prompt (no question mark). The line end after Enter is
// printed too. Extended keys are ignored.
std::string LineInput(Screen& screen, Keyboard& keyboard, std::string_view prompt);

}  // namespace zt::platform
