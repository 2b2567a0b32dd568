// A one-folder DOS view over a fresh temporary folder, for the record manager's and the
// database module's tests: plain files also open by handle, and the folder goes with
// everything in it afterwards.
#pragma once

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "platform/folder_dos.h"

namespace zt::platform::testing {

// Serves DOS files from a fresh temporary folder that is deleted with its TempFolderDos. Open maps
// the DOS name to a host path, checks or creates the file as the mode asks, and returns a
// FolderFile. That object holds only the path: a read, write or append opens its own stream, so no
// file position carries over between calls and Close has nothing to do. WriteFile and ReadFile
// reach the folder directly by relative name.
class FolderFile final : public DosFile {
 public:
  explicit FolderFile(std::filesystem::path path) : path_(std::move(path)) {}
  int Read(std::int64_t offset, std::size_t n, std::string& out) override {
    std::ifstream in(path_, std::ios::binary);
    in.seekg(offset);
    out.assign(n, '\0');
    in.read(out.data(), static_cast<std::streamsize>(n));
    out.resize(static_cast<std::size_t>(in.gcount()));
    // A short read still delivers what there was: 4 bytes asked at offset 8 of a 10-byte file give
    // 2 bytes and kInputPastEnd.
    return out.size() == n ? 0 : dos_error::kInputPastEnd;
  }
  int Write(std::int64_t offset, std::string_view data) override {
    // Opening for both input and output keeps the existing contents; output alone would truncate
    // the file.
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

 private:
  std::filesystem::path path_;
};

class TempFolderDos final : public FolderDos {
 public:
  TempFolderDos() : FolderDos(MakeFolder()) {}
  ~TempFolderDos() override {
    std::error_code ec;
    // A test may have taken away rights on the folder, and without them its entries could not be
    // removed. The error code keeps the destructor from throwing.
    std::filesystem::permissions(dir_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(dir_, ec);
  }
  TempFolderDos(const TempFolderDos&) = delete;
  TempFolderDos& operator=(const TempFolderDos&) = delete;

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

  std::unique_ptr<DosFile> Open(std::string_view dos_path, OpenMode mode, int& error) override {
    const std::string host = HostPath(dos_path);
    const bool exists = std::filesystem::exists(host);
    if ((mode == OpenMode::kInput || mode == OpenMode::kReadWrite) && !exists) {
      error = dos_error::kFileNotFound;
      return nullptr;
    }
    // The temporary stream closes at once; it creates a missing file, or empties an existing one
    // for kOutput. In other modes an existing file keeps its contents.
    if (!exists || mode == OpenMode::kOutput) std::ofstream(host, std::ios::binary);
    error = 0;
    return std::make_unique<FolderFile>(host);
  }

 private:
  static std::filesystem::path MakeFolder() {
    std::random_device rd;
    for (;;) {
      auto dir = std::filesystem::temp_directory_path() /
                 ("zt-db-" + std::to_string(rd()) + std::to_string(rd()));
      // False means that the name is taken, so another is tried; other failures throw instead of
      // looping for ever.
      if (std::filesystem::create_directory(dir)) return dir;
    }
  }
};

}  // namespace zt::platform::testing
