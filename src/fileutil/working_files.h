// The files of a working folder, under the DOS names every program gives them. The five
// database files (record_layouts.h) and the switch journal (file_switch.h) live in the data
// folder, which is the working folder unless the options name another.
#pragma once

#include <array>
#include <string_view>

namespace zt {

inline constexpr std::string_view kLanguageFile = "LANGUAGE.ZTG";  // the word table
inline constexpr std::string_view kOptionsFile = "ZTOPTION.DT5";
inline constexpr std::string_view kEventsFile = "ZTEVENTS.TXT";
inline constexpr std::string_view kEventsCopyFile = "ZTEVENTS.ZTP";  // its spare copy
inline constexpr std::string_view kLetterFile = "SIDEWAYS.DTA";      // sideways letters

// Written by the import into the data folder: what it did, line by line.
inline constexpr std::string_view kImportReportFile = "ZTIMPORT.TXT";

inline constexpr std::array<std::string_view, 5> kWorkingFiles = {
    kLanguageFile, kOptionsFile, kEventsFile, kEventsCopyFile, kLetterFile};

}  // namespace zt
