// zt-import and zt-setup --import as a user runs them, with standard error not a terminal: no
// progress line; the counts and where the report file is, every line only with --verbose, the
// counts alone with --quiet; a refusal alone; Ctrl+C a clean stop.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "database/record_layouts.h"
#include "platform/testing/test_platform.h"

namespace zt {
namespace {

// What a program printed and how it ended.
struct Ran {
  int status = -1;
  std::string out, err;
};

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The program as a user runs it, standard error not a terminal: a command line of words the
// shell takes as they are.
Ran RunCommand(const platform::TestPlatform& tp, const std::string& command) {
  const std::string out = (tp.dir() / "out.txt").string(), err = (tp.dir() / "err.txt").string();
  const int raw = std::system((command + " >" + out + " 2>" + err + " </dev/null").c_str());
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, Slurp(out), Slurp(err)};
}

// Both programs' import of in.ged into DB, with these options.
struct Program {
  const char* name;
  std::string (*command)(const platform::TestPlatform& tp, const std::string& options);
};
const Program kPrograms[] = {
    {"zt-import",
     [](const platform::TestPlatform& tp, const std::string& options) {
       return std::string(ZT_IMPORT) + " " + options + " " + (tp.dir() / "in.ged").string() + " " +
              (tp.dir() / "DB").string();
     }},
    {"zt-setup",
     [](const platform::TestPlatform& tp, const std::string& options) {
       return std::string(ZT_SETUP) + " " + options + " " + (tp.dir() / "DB").string() +
              " --import " + (tp.dir() / "in.ged").string();
     }},
};

std::size_t Lines(const std::string& text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// A name too long for its field and one in another script: one line repaired, one name
// transliterated.
constexpr std::string_view kTwoPeople =
    "0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n"
    "1 NAME Johann Georg Friedrich Wilhelm /Müller-Lüdenscheidt/ von Oberhausen\n"
    "0 @I2@ INDI\n1 NAME Анна /Иванова/\n0 TRLR\n";
constexpr std::string_view kRepairedLine =
    "line 4: shortened: name to \"Johann Müller-Lüdenscheidt\"\n";
constexpr std::string_view kCounts =
    "people 2, families 0, places 0, sources 0, addresses 0\n"
    "character set UTF-8\n"
    "names: 1 transliterated (Cyrillic 1)\n"
    "kept as the file writes them: 2 names, 0 places\n"
    "0 lines skipped, 0 repaired, 1 shortened\n";

// The end of an import as each program shows it, without a terminal (so no progress line):
// the counts and where the report is; with --verbose every line before them; with --quiet the
// counts alone. The report file holds every line whatever is chosen.
TEST(ImportCli, TheCountsAndWhereTheReportIsEveryLineOnlyWhenAsked) {
  for (const Program& program : kPrograms) {
    platform::TestPlatform tp;
    tp.WriteFile("in.ged", kTwoPeople);
    const std::string report = (tp.dir() / "DB" / "ZTIMPORT.TXT").string();
    const std::string pointer = "the full report is in " + report + "\n";
    const struct {
      const char* options;
      std::string err;
    } cases[] = {
        {"--replace", std::string(kCounts) + pointer},
        {"--replace --verbose", std::string(kRepairedLine) + std::string(kCounts) + pointer},
        {"--replace --quiet", std::string(kCounts)},
    };
    for (const auto& c : cases) {
      std::filesystem::remove(report);
      const Ran run = RunCommand(tp, program.command(tp, c.options));
      EXPECT_EQ(run.status, 0) << program.name << " " << c.options << ": " << run.err;
      if (std::string_view(program.name) == "zt-import") {
        EXPECT_EQ(run.err, c.err + "database written to " + (tp.dir() / "DB").string() + "\n")
            << c.options;
      } else {
        EXPECT_EQ(run.err, c.err) << program.name << " " << c.options;
      }
      EXPECT_EQ(Slurp(report), "import of " + (tp.dir() / "in.ged").string() + " into " +
                                   (tp.dir() / "DB").string() + "\n" + std::string(kRepairedLine) +
                                   std::string(kCounts))
          << program.name << " " << c.options;
    }
    const Ran both = RunCommand(tp, program.command(tp, "--replace --quiet --verbose"));
    EXPECT_EQ(both.status, 2) << program.name;
    EXPECT_NE(both.err.find("choose one of --quiet and --verbose"), std::string::npos)
        << program.name << ": " << both.err;
  }
}

// The README's first command on the demo family: a handful of lines, none of them a report
// line, and the report file holds the 14 the demo shows off.
TEST(ImportCli, TheFirstCommandOnTheDemoFamilyIsCalm) {
  platform::TestPlatform tp;
  tp.WriteFile("in.ged", Slurp(std::string(ZT_DATA_DIR) + "/demo-family.ged"));
  const Ran run = RunCommand(tp, kPrograms[1].command(tp, ""));
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_LE(Lines(run.out) + Lines(run.err), 8u) << run.out << run.err;
  EXPECT_EQ(run.err.find("line "), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("0 lines skipped, 0 repaired, 14 shortened\nthe full report is in "),
            std::string::npos)
      << run.err;
  const std::string report = Slurp((tp.dir() / "DB" / "ZTIMPORT.TXT").string());
  EXPECT_EQ(Lines(report), 1 + 14 + Lines(run.err) - 1) << report;
  EXPECT_NE(report.find(": shortened: date \"18 FEB 1746/47\" to \"18 FEB 1747\"\n"),
            std::string::npos)
      << report;
}

// A refused import prints its refusal alone, and the report of the database there stays.
TEST(ImportCli, ARefusedImportPrintsOnlyTheRefusal) {
  for (const Program& program : kPrograms) {
    platform::TestPlatform tp;
    tp.WriteFile("in.ged", kTwoPeople);
    ASSERT_EQ(RunCommand(tp, program.command(tp, "")).status, 0) << program.name;
    const std::string report = Slurp((tp.dir() / "DB" / "ZTIMPORT.TXT").string());
    for (const char* options : {"", "--verbose", "--quiet"}) {
      const Ran run = RunCommand(tp, program.command(tp, options));
      EXPECT_EQ(run.status, std::string_view(program.name) == "zt-import" ? 3 : 1) << program.name;
      EXPECT_EQ(Lines(run.err), 1u) << program.name << " " << options << ": " << run.err;
      EXPECT_EQ(run.err.rfind(std::string(program.name) + ": " + (tp.dir() / "DB").string() +
                                  " already holds a database",
                              0),
                0u)
          << run.err;
      EXPECT_EQ(run.out, "") << program.name;
      EXPECT_EQ(Slurp((tp.dir() / "DB" / "ZTIMPORT.TXT").string()), report) << program.name;
    }
  }
}

// Ctrl+C stops either program cleanly however early it comes: the child starts with SIGINT
// held, as it is once the import runs, so the signal sent at once waits for the first poll.
// The input is a named pipe nobody writes to, which nothing but the cancel can end.
TEST(ImportCli, CtrlCStopsEitherProgramAndLeavesNoDatabaseNorWorkFolder) {
  platform::TestPlatform tp;
  const std::string db = (tp.dir() / "DB").string();
  const std::string pipe = (tp.dir() / "family.ged").string();
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const std::vector<std::vector<std::string>> commands = {
      {ZT_IMPORT, pipe, db},
      {ZT_SETUP, db, "--import", pipe},
  };
  for (const auto& command : commands) {
    std::vector<char*> argv;
    for (const std::string& a : command) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t held;
    sigemptyset(&held);
    sigaddset(&held, SIGINT);
    posix_spawnattr_setsigmask(&attr, &held);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, argv[0], &files, &attr, argv.data(), environ), 0) << argv[0];
    posix_spawn_file_actions_destroy(&files);
    posix_spawnattr_destroy(&attr);
    ASSERT_EQ(::kill(pid, SIGINT), 0);

    int status = 0;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (::waitpid(pid, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > give_up) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        FAIL() << argv[0] << " did not stop on Ctrl+C";
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(WIFEXITED(status)) << argv[0] << " died of signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 130) << argv[0];
    if (std::filesystem::exists(db)) {
      for (const auto& entry : std::filesystem::directory_iterator(db)) {
        const std::string name = entry.path().filename().string();
        for (const database::FileLayout& file : database::kFileLayouts) {
          EXPECT_NE(name, file.file_name) << argv[0] << " left " << name;
        }
        EXPECT_EQ(name.rfind(".zt-import", 0), std::string::npos) << argv[0] << " left " << name;
      }
    }
  }
}

}  // namespace
}  // namespace zt
