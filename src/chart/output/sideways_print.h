// Sideways printing: the chart turned a quarter turn on an Epson-compatible dot-matrix
// printer, every character a bitmap letter of the letter file sent in bit-image mode, one print
// line per chart column (or per two or three in the compressed modes), in passes of rows.
#pragma once

#include <string>

#include "chart/output/letter_file.h"
#include "chart/output/printer_output.h"

namespace zt {
class FieldEditor;
struct Options;
}  // namespace zt

namespace zt::chart {

class SidewaysPrint final : public SidewaysOutput {
 public:
  // The letter file's services, whose screen, keyboard and clock serve the dialogue as well.
  using Services = LetterFile::Services;

  // DataPath: the folder of the database files, the second place the letter file is looked for.
  SidewaysPrint(Services platform, const Options& options, FieldEditor& editor,
                std::string DataPath);

  void Print(const ChartOutputContext& context, int rowsPerPass) override;

 private:
  struct Job;  // the state of one print
  // The dialogue; false when the user quit at a prompt.
  [[nodiscard]] bool AskHow(Job& job, int R);
  // One pass of rows; false when the print was cancelled or the printer failed.
  [[nodiscard]] bool PrintPass(Job& job);
  // Between print lines: Esc cancels (false), P pauses.
  [[nodiscard]] bool CheckKeys(Job& job);
  std::string ModeOneLine(const Job& job, int c) const;
  std::string ModeFourLine(const Job& job, int c) const;
  std::string HalfLines(const Job& job, int c) const;

  Services platform_;  // the part of the platform the print uses
  const Options& options_;
  FieldEditor& editor_;
  std::string DataPath;
};

}  // namespace zt::chart
