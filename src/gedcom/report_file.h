// The import's whole report, left as a file in the data folder beside the database it
// describes, so that what the programs print at the end can stay short.
#pragma once

#include <string>
#include <string_view>

#include "fileutil/working_files.h"

namespace zt::gedcom {

// The report file (kImportReportFile) is looked for without regard to case, as the other files
// of the folder are. UTF-8 text for the user; no program reads it.
inline constexpr std::string_view kReportFile = kImportReportFile;

// Replaces the report file of folder by text, whole (written aside and renamed into place).
// The entry at that name is replaced itself, never written through: a link, a pipe or a
// device there is removed first, and a folder there is refused. The path written; empty, with
// the reason in error, when it was not.
std::string WriteReportFile(const std::string& folder, std::string_view text, std::string& error);

}  // namespace zt::gedcom
