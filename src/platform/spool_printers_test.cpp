// Print jobs: the spooler's discovery on PATH, a job through a stand-in spooler, the port
// file when there is no spooler or it refuses, and the hand-over alone.
#include "platform/spool_printers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/testing/faulty_dos.h"
#include "platform/testing/test_platform.h"

namespace zt::platform {
namespace {

namespace fs = std::filesystem;

void MakeExecutable(const TestPlatform& t, const std::string& name) {
  t.WriteFile(name, "#!/bin/sh\nexit 0\n");
  fs::permissions(t.dir() / name, fs::perms::owner_all);
}

std::string HostProgram(const char* name) {
  const char* path = std::getenv("PATH");
  return FindOnPath(name, path ? path : "/usr/bin:/bin");
}

TEST(SpoolPrinters, FindsLpBeforeLprOnAbsolutePathFoldersOnly) {
  TestPlatform t;
  MakeExecutable(t, "a/lpr");
  MakeExecutable(t, "b/lp");
  t.WriteFile("c/lp", "not executable");
  const std::string a = (t.dir() / "a").string(), b = (t.dir() / "b").string(),
                    c = (t.dir() / "c").string();
  auto lpr_only = FindSpooler(c + ":" + a);
  ASSERT_TRUE(lpr_only);
  EXPECT_EQ(lpr_only->program, a + "/lpr");
  EXPECT_EQ(lpr_only->args, (std::vector<std::string>{"lpr", "-o", "raw"}));
  auto both = FindSpooler(a + ":" + b);
  ASSERT_TRUE(both);
  EXPECT_EQ(both->program, b + "/lp");
  EXPECT_EQ(both->args, (std::vector<std::string>{"lp", "-s", "-o", "raw"}));
  EXPECT_FALSE(FindSpooler(c + "::relative/b"));
  EXPECT_FALSE(FindSpooler(""));
}

TEST(SpoolPrinters, JobGoesRawThroughTheSpooler) {
  TestPlatform t;
  const std::string tee = HostProgram("tee");
  if (tee.empty()) GTEST_SKIP() << "no tee on PATH";
  const std::string out = (t.dir() / "spooled").string();
  SpoolPrinters printers(SpoolerCommand{tee, {"tee", out}, "tee"}, t.dir().string());
  auto job = printers.Open(1);
  const std::string bytes("\x1b@\x1bK\x02\x00\xff\xfe\r\n", 10);
  EXPECT_TRUE(job->Write(bytes.substr(0, 4)));
  EXPECT_TRUE(job->Write(bytes.substr(4)));
  EXPECT_EQ(job->Finish(), "Sent to the printer spooler (tee).");
  EXPECT_EQ(t.ReadFile("spooled"), bytes);
  EXPECT_FALSE(t.Exists("LPT1.PRN"));
  EXPECT_FALSE(job->Write("late"));
}

TEST(SpoolPrinters, RefusedOrMissingSpoolerLeavesTheJobInThePortFile) {
  TestPlatform t;
  const std::string no = HostProgram("false"), yes = HostProgram("true");
  if (no.empty() || yes.empty()) GTEST_SKIP() << "no true/false on PATH";
  // One that fails, and one that quits without reading a large job (no SIGPIPE may kill us).
  for (const std::string& program : {no, yes}) {
    SpoolPrinters printers(SpoolerCommand{program, {"x"}, "x"}, t.dir().string());
    auto job = printers.Open(2);
    const std::string big(4 << 20, 'p');
    ASSERT_TRUE(job->Write(big));
    const std::string note = job->Finish();
    if (note.rfind("Sent", 0) == 0) continue;  // `true` may have been quick enough to drain
    EXPECT_EQ(note, "The printer spooler refused the job; it is in the file LPT2.PRN.");
    EXPECT_EQ(fs::file_size(t.dir() / "LPT2.PRN") % big.size(), 0u);
  }
  EXPECT_TRUE(t.Exists("LPT2.PRN"));

  SpoolPrinters no_spooler(std::nullopt, t.dir().string());
  for (const char* text : {"first ", "second"}) {
    auto job = no_spooler.Open(1);
    ASSERT_TRUE(job->Write(text));
    EXPECT_EQ(job->Finish(), "Printed into the file LPT1.PRN.");
  }
  EXPECT_EQ(t.ReadFile("LPT1.PRN"), "first second");  // appended to
  EXPECT_EQ(no_spooler.Open(1)->Finish(), "Nothing was printed.");
  { ASSERT_TRUE(no_spooler.Open(1)->Write("!")); }  // an unfinished job is finished on release
  EXPECT_EQ(t.ReadFile("LPT1.PRN"), "first second!");
}

// A working folder the user may only read takes no port file: the job is lost, and the note
// says why rather than only that.
TEST(SpoolPrinters, APortFileTheFolderRefusesSaysWhyTheJobIsLost) {
  TestPlatform t;
  testing::ReadOnlyForUnprivileged(t.dir());
  SpoolPrinters no_spooler(std::nullopt, t.dir().string());
  EXPECT_EQ(testing::RunUnprivileged([&] {
              auto job = no_spooler.Open(1);
              const bool written = job->Write("chart");
              const std::string note = job->Finish();
              return written && note ==
                                    "No print spooler (lp or lpr) was found and LPT1.PRN cannot "
                                    "be written (Permission denied): the job is lost."
                         ? 0
                         : 1;
            }),
            0);
  EXPECT_FALSE(t.Exists("LPT1.PRN"));
  testing::ReadOnlyForUnprivileged(t.dir(), true);
}

TEST(SpoolPrinters, AStalledSpoolerIsStoppedAtTheLimitAndTheJobKept) {
  TestPlatform t;
  const std::string sleep = HostProgram("sleep");
  if (sleep.empty()) GTEST_SKIP() << "no sleep on PATH";
  // A spooler that never answers: once with a job its input buffer takes whole, once with one
  // that fills the buffer, so that the hand-over itself stalls.
  for (const std::size_t size : {std::size_t{10}, std::size_t{8} << 20}) {
    fs::remove(t.dir() / "LPT1.PRN");
    SpoolPrinters printers(SpoolerCommand{sleep, {"sleep", "600"}, "sleep"}, t.dir().string(),
                           std::chrono::milliseconds(300));
    auto job = printers.Open(1);
    ASSERT_TRUE(job->Write(std::string(size, 'p')));
    EXPECT_EQ(job->Finish(),
              "The printer spooler did not take the job within 1 s; it is in the file LPT1.PRN.")
        << size;
    EXPECT_EQ(fs::file_size(t.dir() / "LPT1.PRN"), size);
  }
}

// The hand-over alone, as zt-chart's --print uses it: it tells how the spooler took the job
// and never falls back to a port file.
TEST(SpoolPrinters, SendToSpoolerTellsHowTheJobWasTaken) {
  const std::string cat = HostProgram("cat"), no = HostProgram("false"),
                    sleep = HostProgram("sleep");
  if (cat.empty() || no.empty() || sleep.empty()) GTEST_SKIP() << "no cat/false/sleep on PATH";
  struct Case {
    SpoolerCommand command;
    SpoolOutcome outcome;
  } cases[] = {
      {{cat, {"cat"}, "cat"}, SpoolOutcome::kTaken},
      {{no, {"false"}, "false"}, SpoolOutcome::kRefused},
      {{"/nonexistent/lp", {"lp"}, "lp"}, SpoolOutcome::kRefused},
      {{sleep, {"sleep", "600"}, "sleep"}, SpoolOutcome::kTimedOut},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command.program);
    EXPECT_EQ(SendToSpooler(c.command, "%PDF-1.5 job", std::chrono::milliseconds(300)), c.outcome);
  }
}

// A queue is taken for raw only when the spooler says it is the raw printer, or says nothing:
// every other queue (driverless, PDF, a printer with its driver) renders documents.
TEST(SpoolPrinters, AQueueIsRawOnlyWhenItSaysSo) {
  struct Case {
    const char* listed;  // what lpoptions printed
    QueueKind kind;
  } cases[] = {
      {"copies=1 device-uri=socket://printer:9100 printer-make-and-model='Local Raw Printer' "
       "printer-state=3\n",
       QueueKind::kRaw},
      {"printer-make-and-model=\"Local Raw Printer\"\n", QueueKind::kRaw},
      {"copies=1 printer-make-and-model='Office - IPP Everywhere' printer-type=4164\n",
       QueueKind::kDocument},
      {"printer-make-and-model=Generic printer-state=3\n", QueueKind::kDocument},
      {"printer-make-and-model='Local Raw Printer Mk II'\n", QueueKind::kDocument},
      {"my-printer-make-and-model='Office' copies=1\n", QueueKind::kRaw},  // another name
      {"printer-info='printer-make-and-model=Office' printer-make-and-model='Local Raw Printer'",
       QueueKind::kRaw},  // a value is no name
      {"printer-info='Ann\\'s printer' printer-make-and-model='Ann\\'s IPP Everywhere'",
       QueueKind::kDocument},
      {"", QueueKind::kRaw},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.listed);
    EXPECT_EQ(QueueOfAttributes(c.listed), c.kind);
  }
}

TEST(SpoolPrinters, ADocumentIsTitledAndNotRaw) {
  const SpoolerCommand lp{"/usr/bin/lp", {"lp", "-s", "-o", "raw"}, "lp"};
  const SpoolerCommand lpr{"/usr/bin/lpr", {"lpr", "-o", "raw"}, "lpr"};
  EXPECT_EQ(ForDocument(lp, "Ancestors of Emma").args,
            (std::vector<std::string>{"lp", "-t", "Ancestors of Emma", "-s"}));
  EXPECT_EQ(ForDocument(lpr, "Ancestors of Emma").args,
            (std::vector<std::string>{"lpr", "-T", "Ancestors of Emma"}));
  EXPECT_EQ(ForDocument(lp, "").args, (std::vector<std::string>{"lp", "-s"}));
  EXPECT_EQ(ForDocument(lp, "").program, lp.program);
}

// The spooler is asked what its queue takes (an answer longer than a pipe holds included),
// and a document goes as a job of its own, titled, and never into a port file.
TEST(SpoolPrinters, TheQueueIsAskedAndADocumentGoesAsATitledJob) {
  TestPlatform t;
  const std::string dir = t.dir().string();
  auto script = [&](const std::string& name, const std::string& body) {
    t.WriteFile(name, "#!/bin/sh\n" + body + "\n");
    fs::permissions(t.dir() / name, fs::perms::owner_all);
    return SpoolerCommand{dir + "/" + name, {name}, name};
  };
  SpoolerCommand lp = script("lp", "echo \"$@\" > '" + dir + "/args'; cat > '" + dir + "/job'");
  lp.args = {"lp", "-s", "-o", "raw"};
  const SpoolerCommand office =
      script("office", "echo \"copies=1 printer-make-and-model='Office - IPP Everywhere'\"");
  const SpoolerCommand dots = script("dots",
                                     "head -c 300000 /dev/zero | tr '\\0' x; "
                                     "echo \" printer-make-and-model='Local Raw Printer'\"");
  const SpoolerCommand broken = script("broken", "exit 1");

  SpoolPrinters printers(lp, dir, SpoolPrinters::kHandOverLimit, office);
  EXPECT_EQ(printers.Queue(1), QueueKind::kDocument);
  EXPECT_EQ(printers.PrintDocument(1, "Ancestors of Emma", "%PDF-1.5 chart"),
            "Sent to the printer spooler (lp).");
  EXPECT_EQ(t.ReadFile("args"), "-t Ancestors of Emma -s\n");
  EXPECT_EQ(t.ReadFile("job"), "%PDF-1.5 chart");
  EXPECT_EQ(SpoolPrinters(lp, dir, SpoolPrinters::kHandOverLimit, dots).Queue(2), QueueKind::kRaw);
  EXPECT_EQ(SpoolPrinters(lp, dir, SpoolPrinters::kHandOverLimit, broken).Queue(1),
            QueueKind::kRaw);
  EXPECT_EQ(SpoolPrinters(lp, dir).Queue(1), QueueKind::kRaw);  // nothing to ask
  EXPECT_EQ(SpoolPrinters(std::nullopt, dir, SpoolPrinters::kHandOverLimit, office).Queue(1),
            QueueKind::kRaw);

  SpoolerCommand refusing = script("refusing", "cat > /dev/null; exit 1");
  EXPECT_EQ(SpoolPrinters(refusing, dir).PrintDocument(1, "Ancestors of Emma", "%PDF-1.5 chart"),
            "The printer spooler refused the job: nothing was printed.");
  EXPECT_FALSE(t.Exists("LPT1.PRN"));
}

}  // namespace
}  // namespace zt::platform
