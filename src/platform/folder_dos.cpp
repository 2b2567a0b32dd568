// The one-folder DOS view.
#include "platform/folder_dos.h"

namespace zt::platform {

int FolderDos::FindFirst(std::string_view dos_path) {
  const std::string host = HostPath(dos_path);
  std::error_code ec;
  // With ec nothing is thrown for a failed query; it reads as false, so a missing folder also
  // gives 258.
  return !host.empty() && std::filesystem::exists(host, ec) ? find_result::kFound
                                                            : find_result::kNoSuchFile;
}

std::unique_ptr<DosFile> FolderDos::Open(std::string_view, OpenMode, int& error) {
  error = dos_error::kPathFileAccess;
  return nullptr;
}

int FolderDos::Delete(std::string_view dos_path) {
  const std::string host = HostPath(dos_path);
  std::error_code ec;
  return !host.empty() && std::filesystem::remove(host, ec) ? 0 : dos_error::kFileNotFound;
}

std::string FolderDos::HostPath(std::string_view dos_path) {
  std::string p(dos_path);
  if (p.size() >= 2 && p[1] == ':') p.erase(0, 2);
  for (char& c : p) {
    if (c == '\\') c = '/';
  }
  // Joining an absolute path would discard dir_, so "C:\DATA\X.DT5" must become "DATA/X.DT5"
  // first.
  const std::size_t start = p.find_first_not_of('/');
  // The npos test comes first: "C:" leaves p empty, where back() is undefined. "NUL:" is caught by
  // its last colon.
  if (start == std::string::npos || p.back() == ':') return {};  // a device
  return (dir_ / p.substr(start)).string();
}

}  // namespace zt::platform
