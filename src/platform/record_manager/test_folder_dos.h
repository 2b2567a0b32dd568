// A minimal Dos over one host folder for the record manager's own tests: DOS paths map to
// files of the folder ("\" and "/" alike, a drive letter dropped), and plain files open by
// handle. Enough for the engine and the database module, without the full DOS layer.
#pragma once

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "platform/dos.h"

namespace zt::platform::testing {

// Keeps a path, not an open stream: Read, Write and Append each open the file anew, so a call sees
// what the previous one left on disk and Close has nothing to release.
class FolderFile final : public DosFile {
 public:
  FolderFile(std::filesystem::path path, bool append) : path_(std::move(path)), append_(append) {}
  int Read(std::int64_t offset, std::size_t n, std::string& out) override {
    std::ifstream in(path_, std::ios::binary);
    in.seekg(offset);
    out.assign(n, '\0');
    in.read(out.data(), static_cast<std::streamsize>(n));
    // gcount is what really arrived, so a read across the end hands back the part there is along
    // with the error: 10 bytes asked at offset 95 of a 100-byte file leave 5 in out and return
    // kInputPastEnd.
    out.resize(static_cast<std::size_t>(in.gcount()));
    return out.size() == n ? 0 : dos_error::kInputPastEnd;
  }
  int Write(std::int64_t offset, std::string_view data) override {
    // Opening for input as well keeps the old contents, as output alone would truncate the file;
    // it also means that the file must already exist.
    std::fstream f(path_, std::ios::binary | std::ios::in | std::ios::out);
    f.seekp(offset);
    f.write(data.data(), static_cast<std::streamsize>(data.size()));
    return f ? 0 : dos_error::kDeviceIoError;
  }
  int Append(std::string_view data) override {
    std::ofstream f(path_, std::ios::binary | std::ios::app);
    f.write(data.data(), static_cast<std::streamsize>(data.size()));
    return f ? 0 : dos_error::kDeviceIoError;
  }
  std::int64_t Size() override {
    std::error_code ec;
    auto s = std::filesystem::file_size(path_, ec);
    return ec ? -1 : static_cast<std::int64_t>(s);
  }
  int Close() override { return 0; }
  bool append() const { return append_; }

 private:
  std::filesystem::path path_;
  bool append_;
};

class FolderDos final : public Dos {
 public:
  FolderDos() {
    std::random_device rd;
    for (;;) {
      dir_ = std::filesystem::temp_directory_path() /
             ("zt-db-" + std::to_string(rd()) + std::to_string(rd()));
      // create_directory returns false when the name is already there, so the loop draws a new one
      // and never adopts a folder it did not make.
      if (std::filesystem::create_directory(dir_)) break;
    }
  }
  ~FolderDos() override {
    std::error_code ec;
    // Entries cannot be removed from a folder without write permission, so it is given back first;
    // the error codes keep the destructor from throwing.
    std::filesystem::permissions(dir_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(dir_, ec);
  }
  // A copy would delete the folder at its end while the other object still uses it.
  FolderDos(const FolderDos&) = delete;
  FolderDos& operator=(const FolderDos&) = delete;

  const std::filesystem::path& dir() const { return dir_; }
  std::filesystem::path Path(const std::string& name) const { return dir_ / name; }
  void WriteFile(const std::string& name, std::string_view bytes) const {
    std::filesystem::create_directories(Path(name).parent_path());
    std::ofstream out(Path(name), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  std::string ReadFile(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

  int FindFirst(std::string_view dos_path) override {
    return std::filesystem::exists(HostPath(dos_path)) ? find_result::kFound
                                                       : find_result::kNoSuchFile;
  }
  std::unique_ptr<DosFile> Open(std::string_view dos_path, OpenMode mode, int& error) override {
    const std::string host = HostPath(dos_path);
    const bool exists = std::filesystem::exists(host);
    if ((mode == OpenMode::kInput || mode == OpenMode::kReadWrite) && !exists) {
      error = dos_error::kFileNotFound;
      return nullptr;
    }
    // Append mode creates a missing file but keeps an existing one; output mode empties it. The
    // stream is a temporary, closed again before the handle is made.
    if (!exists || mode == OpenMode::kOutput) std::ofstream(host, std::ios::binary);
    error = 0;
    ++opens;
    return std::make_unique<FolderFile>(host, mode == OpenMode::kAppend);
  }
  int Delete(std::string_view dos_path) override {
    return std::filesystem::remove(HostPath(dos_path)) ? 0 : dos_error::kFileNotFound;
  }
  std::string HostPath(std::string_view dos_path) override {
    std::string p(dos_path);
    // C:\DATA\A.DAT becomes DATA/A.DAT. The leading slashes must go, as joining an absolute path
    // to dir_ would discard dir_.
    if (p.size() >= 2 && p[1] == ':') p.erase(0, 2);
    for (char& c : p) {
      if (c == '\\') c = '/';
    }
    while (!p.empty() && p.front() == '/') p.erase(0, 1);
    if (p.empty() || p.back() == ':') return {};  // a device
    return (dir_ / p).string();
  }

  // Counts the handles given out; an Open refused for a missing file does not add to it.
  int opens = 0;

 private:
  std::filesystem::path dir_;
};

}  // namespace zt::platform::testing
