// The output channel of the chart: the screen device, a printer port, a text file opened for
// appending, or the null device. It accepts bytes in order and adds nothing; it stays open
// from one chart request to the next.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/dos.h"

namespace zt::chart {

class OutputChannel {
 public:
  explicit OutputChannel(platform::Dos& dos) : dos_(dos) {}
  // A close whose result matters is made by the caller; here the file is only let go.
  ~OutputChannel() { (void)Close(); }
  OutputChannel(const OutputChannel&) = delete;
  OutputChannel& operator=(const OutputChannel&) = delete;

  // Closes what was open and opens a file or device. Returns the DOS error (0 = opened).
  [[nodiscard]] int Open(std::string_view dos_name, platform::OpenMode mode);
  // Closes what was open and holds what is written from now on in memory, for TakeHeld: the
  // bytes a printer would have had, turned into a document before they go.
  void Hold();
  // The bytes held since Hold (the channel then holds none).
  std::string TakeHeld();
  // Flushes and closes; returns the DOS error of the close (0 when nothing was open).
  [[nodiscard]] int Close();
  bool IsOpen() const { return file_ != nullptr; }
  const std::string& Name() const { return name_; }

  // Appends bytes. Returns the DOS error; after a failure every later write fails with the
  // same error, so a caller may check once at the end of a block of lines.
  [[nodiscard]] int Write(std::string_view bytes);
  int Error() const { return error_; }

 private:
  platform::Dos& dos_;
  std::unique_ptr<platform::DosFile> file_;
  std::string name_;
  std::string held_;
  bool holding_ = false;
  int error_ = 0;
};

}  // namespace zt::chart
