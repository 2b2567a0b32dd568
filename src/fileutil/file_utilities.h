// Whole-file load of a text file into an array of strings (one read, count, then split), and
// the file look-up that never stops the program.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos.h"

namespace zt {

class FileUtilities {
 public:
  // What a load may use. The program is no longer bound by a 64 KiB segment; these figures
  // stand for the string space and the array memory that the checks of the load measure.
  static constexpr std::int64_t kFreeStringSpace = std::int64_t{64} << 20;  // 64 MiB
  static constexpr std::int64_t kFreeArrayMemory = std::int64_t{64} << 20;  // 64 MiB
  static constexpr std::int64_t kMargin = 1280;  // kept free for the program's own work
  static constexpr std::size_t kLongestName = 64;

  explicit FileUtilities(platform::Dos& dos, std::int64_t free_string_space = kFreeStringSpace,
                         std::int64_t free_array_memory = kFreeArrayMemory)
      : dos_(dos), free_string_space_(free_string_space), free_array_memory_(free_array_memory) {}

  // How a load opens its file: for reading and writing, as the handle layer always does (so
  // a read-only file is refused), or for reading only (a file of a folder the user may only
  // read).
  enum class Access { kReadWrite, kReadOnly };

  // Reads the whole file into FileBuffer and returns its number of lines; 0 when anything
  // failed (FileError says why).
  [[nodiscard]] int LoadFileLines(std::string_view path, Access access = Access::kReadWrite);
  // Splits FileBuffer into lines (from lines[0] on) and frees it.
  void RestoreLines(std::vector<std::string>& lines);
  // Fills lines from the bytes of the word buffer; returns the new FileError (0, or 100 when
  // the text has more lines than lines has elements, which are then left unchanged).
  [[nodiscard]] static int SplitLines(std::vector<std::string>& lines,
                                      std::span<const std::uint16_t> buffer);
  // Lines in n bytes: CR LF ends a line; a final CR (LF) starts no new one; the byte after
  // every CR is taken as its LF whatever it is.
  static int CountLines(std::string_view bytes);
  // The directory look-up: 0 when the entry exists, 258 no such file, 259 no such path, any
  // other nonzero value for another failure. A trailing zero byte of the path is ignored.
  [[nodiscard]] int FindFile(std::string_view path);

  int FileError = 0;                      // error number of the last operation; 0 = none
  std::vector<std::uint16_t> FileBuffer;  // the loaded file, two bytes a word, low byte first

 private:
  platform::Dos& dos_;
  std::int64_t free_string_space_;
  std::int64_t free_array_memory_;
};

}  // namespace zt
