// Operation codes and statuses of the record manager, numbered as the classic record manager
// of the platform numbers them. Every status the engine returns is listed here.
#pragma once

#include <cstddef>
#include <string_view>

namespace zt::platform {

inline constexpr std::size_t kPositionBlockSize = 128;

namespace record_op {
inline constexpr int kOpen = 0;
inline constexpr int kClose = 1;
inline constexpr int kInsert = 2;
inline constexpr int kUpdate = 3;
inline constexpr int kDelete = 4;
inline constexpr int kGetEqual = 5;
inline constexpr int kGetNext = 6;
inline constexpr int kGetGreaterOrEqual = 9;
inline constexpr int kGetLast = 13;
inline constexpr int kCreate = 14;
inline constexpr int kBeginTransaction = 19;
inline constexpr int kEndTransaction = 20;
inline constexpr int kAbortTransaction = 21;
inline constexpr int kGetPosition = 22;
inline constexpr int kGetDirect = 23;
inline constexpr int kStop = 25;
inline constexpr int kReset = 28;
}  // namespace record_op

// Open modes, passed as the key number of Open.
namespace open_mode {
inline constexpr int kNormal = 0;
// For a file being built aside and moved into place only when whole: no journal on disk, no
// syncs, and the indexes of keys that allow duplicates built once at Close. Unique keys are
// still refused on Insert. Until Close finishes, a crash leaves a file that Open refuses.
inline constexpr int kBulkLoad = -1;
inline constexpr int kReadOnly = -2;
}  // namespace open_mode

namespace record_status {
inline constexpr int kSuccess = 0;
inline constexpr int kInvalidOperation = 1;
inline constexpr int kIoError = 2;      // includes a damaged file met while reading
inline constexpr int kFileNotOpen = 3;  // the position block holds no open file
inline constexpr int kKeyNotFound = 4;
inline constexpr int kDuplicateKey = 5;  // a unique key already holds the value
inline constexpr int kInvalidKeyNumber = 6;
inline constexpr int kDifferentKeyNumber = 7;  // Get Next along another key than the last call
inline constexpr int kInvalidPositioning = 8;  // no current record
inline constexpr int kEndOfFile = 9;
inline constexpr int kModifiableKey = 10;  // Update changed a key that may not change
inline constexpr int kInvalidFileName = 11;
inline constexpr int kFileNotFound = 12;
inline constexpr int kDiskFull = 18;
inline constexpr int kNotLoaded = 20;  // the record manager is not loaded (or stopped)
inline constexpr int kKeyBufferTooShort = 21;
inline constexpr int kDataBufferTooShort =
    22;  // the record did not fit; the part that fits is returned
inline constexpr int kPositionBlockTooShort = 23;
inline constexpr int kPageSize = 24;
inline constexpr int kCreateIoError = 25;
inline constexpr int kNumberOfKeys = 26;
inline constexpr int kInvalidKeyPosition = 27;
inline constexpr int kInvalidRecordLength = 28;
inline constexpr int kInvalidKeyLength = 29;
inline constexpr int kNotADatabaseFile = 30;  // not a record manager file, or a truncated one
inline constexpr int kTransactionActive = 37;
inline constexpr int kNoTransaction = 39;
inline constexpr int kInvalidRecordAddress = 43;  // Get Direct with a position that holds no record
inline constexpr int kAccessDenied = 46;          // writing to a file opened read-only
inline constexpr int kFileExists = 59;            // Create never overwrites
inline constexpr int kFileLocked = 85;            // another process holds the file

// What a status means, in words for the person: a status number is never shown alone.
constexpr std::string_view Meaning(int status) {
  switch (status) {
    case kSuccess:
      return "no error";
    case kIoError:
      return "the file cannot be read or written: damaged, or a disk error";
    case kFileNotOpen:
      return "the file is not open";
    case kKeyNotFound:
      return "no record has that key";
    case kDuplicateKey:
      return "a record with that key exists already";
    case kEndOfFile:
      return "no more records";
    case kInvalidFileName:
      return "the file name is not valid";
    case kFileNotFound:
      return "the file is not there";
    case kDiskFull:
      return "the disk is full";
    case kNotLoaded:
      return "the record manager is not loaded";
    case kCreateIoError:
      return "the file cannot be created";
    case kNotADatabaseFile:
      return "not a database file, or a cut one";
    case kAccessDenied:
      return "the file may only be read";
    case kFileExists:
      return "the file exists already";
    case kFileLocked:
      return "another program holds the file";
    case kInvalidRecordAddress:
      return "no record at that position";
    default:
      return "the program asked the record manager for something it cannot do";
  }
}
}  // namespace record_status

}  // namespace zt::platform
