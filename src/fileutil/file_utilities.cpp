// Whole-file load and the file look-up.
#include "fileutil/file_utilities.h"

#include <algorithm>
#include <new>

namespace zt {
namespace {

namespace de = platform::dos_error;
// Loads a text file in two phases, with FileBuffer and FileError as the state between them.
// LoadFileLines checks name, size and memory, reads the bytes, packs them two to a word and
// returns a line count, by which the caller can size its array. RestoreLines then splits the words
// into that array and drops the buffer, so each split needs a load before it. FindFile stands
// apart and leaves both members alone.
constexpr char kCr = '\r';
constexpr char kCtrlZ = 26;
constexpr int kTooManyLines = 100;

// The bytes of a word buffer in file order.
std::string BytesOf(std::span<const std::uint16_t> words) {
  std::string bytes(words.size() * 2, '\0');
  for (std::size_t i = 0; i < words.size(); ++i) {
    bytes[2 * i] = static_cast<char>(words[i] & 0xFF);
    bytes[2 * i + 1] = static_cast<char>(words[i] >> 8);
  }
  return bytes;
}

}  // namespace

int FileUtilities::CountLines(std::string_view bytes) {
  const std::size_t n = bytes.size();
  if (n == 0) return 0;
  int count = 1;
  // The search resumes two bytes on, so in "A\r\r\nB" the second CR is swallowed as an LF and the
  // count is 2.
  for (std::size_t i = bytes.find(kCr); i != std::string_view::npos; i = bytes.find(kCr, i + 2)) {
    if (i + 1 == n || (i + 2 == n && bytes[i + 1] == '\n')) break;
    ++count;
  }
  return count;
}

int FileUtilities::LoadFileLines(std::string_view path, Access access) {
  FileBuffer.clear();
  if (path.empty() || path.size() > kLongestName) {
    FileError = de::kBadFileName;
    return 0;
  }
  int error = 0;
  const platform::OpenMode mode =
      access == Access::kReadOnly ? platform::OpenMode::kInput : platform::OpenMode::kReadWrite;
  auto file = dos_.Open(path, mode, error);
  if (!file) {
    FileError = error != 0 ? error : de::kFileNotFound;
    return 0;
  }
  int status = 0;
  int count = 0;
  const std::int64_t size = file->Size();
  if (size < 0) {
    status = de::kDeviceIoError;
  } else if (free_string_space_ - kMargin < size) {
    status = de::kOutOfStringSpace;
  } else if (size < 1) {
    status = de::kInputPastEnd;
  } else {
    // Rounded up, so 5 bytes take 3 words and the last high byte stays zero.
    const std::int64_t words = (size + 1) / 2;
    if (free_array_memory_ - kMargin < 2 * words) {
      status = de::kOutOfMemory;
    } else {
      std::string bytes;
      status = file->Read(0, static_cast<std::size_t>(size), bytes);
      if (status == 0) {
        try {
          FileBuffer.assign(static_cast<std::size_t>(words), 0);
        } catch (const std::bad_alloc&) {
          status = de::kOutOfMemory;
        }
      }
      if (status == 0) {
        for (std::size_t i = 0; i < bytes.size(); ++i) {
          const auto b = static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[i]));
          // ORing relies on the zero fill above: bytes 0x41, 0x0D become the word 0x0D41.
          FileBuffer[i / 2] |= static_cast<std::uint16_t>(i % 2 == 0 ? b : b << 8);
        }
        count = CountLines(bytes);
      } else {
        FileBuffer.clear();
      }
    }
  }
  const int close_error = file->Close();
  FileError = close_error != 0 ? close_error : status;
  return status == 0 ? count : 0;
}

void FileUtilities::RestoreLines(std::vector<std::string>& lines) {
  // This overwrites the error of the load, so read that first: an empty buffer splits without
  // error and sets 0.
  FileError = SplitLines(lines, FileBuffer);
  FileBuffer.clear();
  FileBuffer.shrink_to_fit();
}

int FileUtilities::SplitLines(std::vector<std::string>& lines,
                              std::span<const std::uint16_t> buffer) {
  const std::string bytes = BytesOf(buffer);
  std::string_view data(bytes);
  while (!data.empty() && data.back() == '\0') data.remove_suffix(1);
  if (!data.empty() && data.back() == kCtrlZ) data.remove_suffix(1);
  const int count = CountLines(data);
  // Tested before the first assignment, so a short array keeps its old contents.
  if (static_cast<std::size_t>(count) > lines.size()) return kTooManyLines;
  std::size_t start = 0;
  for (int k = 0; k < count; ++k) {
    // After "A\rX" start equals the size, and the second line comes out empty.
    std::size_t end = start < data.size() ? data.find(kCr, start) : std::string_view::npos;
    if (end == std::string_view::npos) end = data.size();
    const std::size_t from = std::min(start, data.size());
    lines[static_cast<std::size_t>(k)].assign(data.substr(from, end - from));
    start = end + 2;  // past the CR and the byte taken as its LF
  }
  return 0;
}

int FileUtilities::FindFile(std::string_view path) {
  if (!path.empty() && path.back() == '\0') path.remove_suffix(1);
  return dos_.FindFirst(path);
}

}  // namespace zt
