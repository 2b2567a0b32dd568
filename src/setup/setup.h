// The setup command: makes a ready working folder (word table, options, example events,
// sideways letters) from
// the data compiled into the program, and lists or changes single options of a folder.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "fileutil/working_files.h"

namespace zt::setup {

// Text with every line ended by CR LF (a CR already before an LF is not doubled; a last line
// without a line end gets one).
std::string WithCrLf(std::string_view text);

// The word table file as written: one word a line, CR LF line ends.
std::string LanguageFileBytes();
// The example events file as written, CR LF line ends.
std::string EventsFileBytes();
// The letters of sideways printing from their drawings (data/sideways_glyphs.txt): 148 glyphs
// of 11 bytes, each byte one dot column with bit 7 the top pin. codes, when given, gets the
// character code each glyph's header names. False with the line at fault when a drawing is
// malformed, or a glyph is missing or drawn twice.
[[nodiscard]] bool LetterFileFromDrawings(std::string_view drawings, std::string& bytes,
                                          std::string& error, std::vector<int>* codes = nullptr);
// The letter file as written, from the drawings compiled into the program.
std::string LetterFileBytes();
// A new options file: 1980 bytes, every line in its shape, every option at its default.
std::string DefaultOptionsImage();

// The entry of dir whose name equals the DOS name without regard to case, or dir/name when
// there is none (so a folder filled on a case-blind system is found again).
std::filesystem::path DosPath(const std::filesystem::path& dir, std::string_view dos_name);

// The whole command line (without the program name). Messages go to out and err; the result
// is the exit status: 0 done, 1 refused or failed, 2 wrong usage. When err is a terminal an
// import shows its progress on it.
[[nodiscard]] int RunSetup(const std::vector<std::string>& args, std::ostream& out,
                           std::ostream& err, bool err_is_terminal = false);

}  // namespace zt::setup
