// A working folder as every program opens it: its options file read, the data folder found
// from the options, and the five database files opened from one whole set under the data
// folder's lock, so that no program ever reads three new files and two old ones.
#pragma once

#include <string>
#include <string_view>

#include "fileutil/word_table.h"
#include "fileutil/working_files.h"
#include "platform/dos.h"
#include "toolkit/options.h"

namespace zt {

namespace database {
class Database;
}

// The data folder prefix from the options' setting: trimmed, upper case, a drive letter gets
// its colon, and any other path (two letters too) its closing backslash.
std::string CompleteDataPath(std::string_view setting);

// Reads ZTOPTION.DT5 of the current folder: false when it is missing, of the wrong size or
// unreadable.
[[nodiscard]] bool ReadOptionsFile(platform::Dos& dos, WordTable& words, Options& options);

// How long a program waits for another that holds the data folder (a switch takes moments).
inline constexpr int kFolderWaitMs = 2000;

// Opens the database whose DataPath is set, for a program that reads it: the data folder's
// lock is held shared across the opening of all five files; when a switch was left, the set
// opened is the one that is whole, read where it lies and for reading only; nothing is ever
// moved or removed. dos finds the data folder on the host. Returns "" when Database::OpenDatabase
// ran (its own failures are its own), else why the database was not opened, with the way out.
std::string OpenFamily(platform::Dos& dos, database::Database& db, int wait_ms = kFolderWaitMs);

}  // namespace zt
