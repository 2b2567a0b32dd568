// zt-import as a user runs it, with standard error not a terminal: no progress line, the report
// in UTF-8, and --quiet keeping only the counts.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/testing/test_platform.h"

namespace zt {
namespace {

// Runs zt-import on the file with these options; standard error as it was written.
std::string RunImport(platform::TestPlatform& tp, const std::string& options, int& status) {
  const std::string err = (tp.dir() / "err.txt").string();
  const std::string command = std::string(ZT_IMPORT) + " --replace " + options + " " +
                              (tp.dir() / "in.ged").string() + " " + (tp.dir() / "DB").string() +
                              " 2>" + err + " </dev/null";
  status = std::system(command.c_str());
  std::ifstream in(err, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(ImportCli, NoProgressWithoutATerminalAndQuietKeepsTheCounts) {
  platform::TestPlatform tp;
  tp.WriteFile("in.ged",
               "0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n"
               "1 NAME Johann Georg Friedrich Wilhelm /Müller-Lüdenscheidt/ von Oberhausen\n"
               "0 @I2@ INDI\n1 NAME Анна /Иванова/\n0 TRLR\n");
  int status = 0;
  const std::string full = RunImport(tp, "", status);
  EXPECT_EQ(status, 0) << full;
  EXPECT_EQ(full.find('\r'), std::string::npos) << full;
  EXPECT_NE(full.find("line 4: repaired: name shortened to \"Johann Müller-Lüdenscheidt"),
            std::string::npos)
      << full;
  EXPECT_NE(full.find("names: 1 transliterated (Cyrillic 1)\n"), std::string::npos) << full;

  const std::string quiet = RunImport(tp, "--quiet", status);
  EXPECT_EQ(status, 0) << quiet;
  EXPECT_EQ(quiet.find("line 4"), std::string::npos) << quiet;
  EXPECT_NE(quiet.find("people 2, families 0"), std::string::npos) << quiet;
  EXPECT_NE(quiet.find("names: 1 transliterated (Cyrillic 1)\n"), std::string::npos) << quiet;
  EXPECT_NE(quiet.find("0 lines skipped, 1 repaired\n"), std::string::npos) << quiet;
}

}  // namespace
}  // namespace zt
