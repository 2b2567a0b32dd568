// Opening, creating, closing and stopping the database files, and the three lookups.
#include "database/database.h"

#include "database/record_call.h"
#include "fileutil/word_table.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/line_input.h"
#include "platform/platform.h"
#include "platform/record_manager/engine.h"
#include "platform/record_manager/status.h"
#include "platform/screen.h"
#include "platform/text.h"

namespace zt::database {

namespace op = platform::record_op;
namespace st = platform::record_status;

// Runs the record manager over the five database files, each with its own record, key and position
// buffers. Every call leaves its result in the shared STAT, which the next call overwrites, so it
// has to be tested at once. OpenDatabase opens the files in order, and starts again from the first
// once a missing person file has been created. The lookups take their code from XCODE and leave
// what they find in PersonRecord or MarriageRecord. Failures that end the program are thrown as
// ProgramEnd; the others are printed, and the caller goes on.
Database::Database(Services services, WordTable& words)
    : Spelling(services.records), services_(services), words_(words) {}

Database::~Database() = default;

// The order has to match kFileLayouts, since callers use one index for both. OpenDatabase and
// CreateDatabase also rely on 0 being the person file and 1 the marriage file. The person file has
// no open text here because OpenDatabase prints its own.
Database::FileRef Database::File(std::size_t index) {
  switch (index) {
    case 0:
      return {PersonFile, PersonRecord.Span(), "", "close STAT="};
    case 1:
      return {MarriageFile, MarriageRecord.Span(), "MARR open STAT=", "MARR close STAT="};
    case 2:
      return {LocationFile, LocationRecord.Span(), "LOCATE open STAT=", "LOCATE close STAT="};
    case 3:
      return {SourceFile, SourceRecord.Span(), "SOURCE open STAT=", "SOURCE close STAT="};
    default:
      return {MailFile, MailRecord.Span(), "ZTMAIL open STAT=", "MAIL close STAT="};
  }
}

// The length goes in as the room in the buffer and comes back as the length read, so a caller sets
// it again before the next read.
void Database::Call(int operation, DatabaseFile& file, std::span<char> record, int key_number) {
  RecordCall(services_.records, operation, STAT, file.position, record, file.length, file.key,
             key_number);
}

void Database::BeginReads() {
  services_.records.BeginReads();
}

void Database::EndReads() {
  services_.records.EndReads();
}

// Prints STAT as it stands, so it has to run before another record-manager call replaces the
// status.
void Database::Fail(std::string_view text) {
  services_.screen.Print(text);
  services_.screen.Print(StatusWords(STAT));
  services_.screen.LineEnd();
}

// The prefix and the name are joined with nothing between them, so a prefix that is not empty must
// bring its own separator.
std::string Database::FilePath(std::size_t i) const {
  return (SetPath.empty() ? DataPath : SetPath) + std::string(kFileLayouts[i].file_name);
}

void Database::OpenDatabase() {
  platform::Screen& screen = services_.screen;
  const bool read_only = ReadOnly || SwitchLeft;
  for (;;) {
    // Trimming before adding the blank keeps it at exactly one, however often the loop or a later
    // opening passes here.
    if (std::string* w36 = words_.Entry(36); w36 != nullptr) *w36 = TrimRight(*w36) + " ";
    bool restart = false;
    for (std::size_t i = 0; i < kFileLayouts.size() && !restart; ++i) {
      FileRef f = File(i);
      f.file.length = static_cast<std::int16_t>(f.record.size());
      f.file.key = FilePath(i) + " ";
      screen.PrintAt(25, 34, words_.Word(36));
      screen.Print(f.file.key);
      Call(op::kOpen, f.file, f.record,
           read_only ? platform::open_mode::kReadOnly : platform::open_mode::kNormal);
      if (STAT == 0) continue;
      // Files after the first may fail without ending the run: the message is printed and the next
      // file is tried. The marriage file in a read-only opening is the exception.
      if (i > 0) {
        Fail(f.open_failure);
        // Without the marriages a chart would show the person alone, as if no parent were
        // known: a reader that cannot ask the person stops instead.
        if (read_only && i == 1) {
          throw platform::ProgramEnd{1, "ZTMARR.DT5 cannot be opened: STAT" + FormatNumber(STAT)};
        }
        continue;
      }
      // Does not return, so the tests below deal only with other statuses.
      if (STAT == st::kNotLoaded) NotLoaded();
      if (STAT == st::kFileNotFound) {
        if (read_only) {
          throw platform::ProgramEnd{1, "there is no database: " + FilePath(0) + " is missing"};
        }
        // Declining is a normal end, with exit code 0, and the record manager is stopped before
        // the throw.
        if (!OfferCreation()) {
          StopRecordManager();
          throw platform::ProgramEnd{
              0, TrimRight(words_.Word(57)) + "\n" + TrimRight(words_.Word(40))};
        }
        CreateDatabase();
        // Ends the inner loop through its condition; the outer loop then opens all the files from
        // the person file on, now that they have been created.
        restart = true;
        continue;
      }
      Fail("ERROR opening ZTPERSON.DT5 file.   STAT=");
      // A read-only opening ends here, while a normal one leaves the message up for a while and
      // goes on to the other files.
      if (read_only) {
        throw platform::ProgramEnd{1, "ZTPERSON.DT5 cannot be opened: STAT" + StatusWords(STAT)};
      }
      services_.clock.Wait(8);
    }
    if (!restart) break;
  }
  (void)Spelling.Open((SetPath.empty() ? DataPath : SetPath) + std::string(kSpellingFileName));
  // Tests ReadOnly alone: after a switch left half-way the five files are read-only, but the audit
  // file is still opened.
  if (!ReadOnly) OpenAuditFile();
}

void Database::NotLoaded() {
  platform::Screen& screen = services_.screen;
  screen.PrintAt(25, 1, platform::kBlankLine);
  screen.Beep();
  screen.LineEnd();
  screen.Print(words_.Word(37));
  screen.LineEnd();
  services_.clock.Wait(4);
  throw platform::ProgramEnd{1, TrimRight(words_.Word(37))};
}

// The whole answer has to equal word 63, apart from case. If that word is "Y", then "y" accepts,
// but "yes" becomes "YES" and declines like any other answer.
bool Database::OfferCreation() {
  platform::Screen& screen = services_.screen;
  screen.Beep();
  screen.LineEnd();
  screen.LineEnd();
  screen.Print(words_.Word(38));
  screen.Print(DataPath);
  screen.LineEnd();
  screen.LineEnd();
  screen.Print(words_.Word(39));
  const std::string answer = Upper(platform::LineInput(screen, services_.keyboard, " "));
  screen.LineEnd();
  // Both sides upper-cased: a word 63 written in lower case can still be answered.
  if (answer == Upper(words_.Word(63))) return true;
  screen.LineEnd();
  screen.Print(words_.Word(57));
  screen.LineEnd();
  screen.LineEnd();
  screen.Print(words_.Word(40));
  screen.LineEnd();
  return false;
}

void Database::OpenAuditFile() {
  // Opened for random access first, which creates it empty when missing, then for appending.
  // Nothing is written to it here.
  const std::string path = DataPath + "ZTAUDIT.TXT";
  int error = 0;
  // Lets go of a handle from an earlier opening before the same file is opened again.
  AuditFile.reset();
  if (auto probe = services_.dos.Open(path, platform::OpenMode::kRandom, error); probe) {
    (void)probe->Close();  // opened only to create it; the append below says what counts
  }
  AuditFile = services_.dos.Open(path, platform::OpenMode::kAppend, error);
}

// Works in DataPath and does not consult SetPath; OpenDatabase comes here only when neither
// ReadOnly nor SwitchLeft is set.
void Database::CreateDatabase() {
  platform::Screen& screen = services_.screen;
  for (std::size_t i = 0; i < kFileLayouts.size(); ++i) {
    FileRef f = File(i);
    std::string spec = FileSpecification(i);
    const std::string name = DataPath + std::string(kFileLayouts[i].file_name) + " ";
    screen.Print(words_.Word(34));
    screen.Print(name);
    screen.LineEnd();
    std::string key = name;
    // For a create call the data buffer holds the file's specification instead of a record, so the
    // length is that of the specification.
    std::int16_t length = static_cast<std::int16_t>(spec.size());
    RecordCall(services_.records, op::kCreate, STAT, f.file.position, spec, length, key, 0);
    // Asked for the first file only, because a record manager that is not loaded already shows at
    // the first call.
    if (i == 0 && STAT == st::kNotLoaded) {
      screen.Beep();
      screen.LineEnd();
      screen.Print(words_.Word(35));
      screen.LineEnd();
      services_.clock.Wait(4);
      throw platform::ProgramEnd{1, TrimRight(words_.Word(35))};
    }
    // A marriage, location, source or mail file that is already there keeps its records.
    if (i > 0 && STAT == st::kFileExists) continue;
    if (STAT != 0) Fail("Error during CREATE.   STAT=");
  }
}

// A failed close is printed and the loop goes on, so one bad file does not keep the rest open.
void Database::CloseDatabase() {
  Spelling.Close();
  for (std::size_t i = 0; i < kFileLayouts.size(); ++i) {
    FileRef f = File(i);
    Call(op::kClose, f.file, f.record, 0);
    if (STAT != 0) Fail(f.close_failure);
  }
  // The reset concerns the record manager as a whole; the person file only supplies the buffers
  // the call needs.
  Call(op::kReset, PersonFile, PersonRecord.Span(), 0);
  if (STAT != 0) Fail("RESET STAT=");
}

void Database::StopRecordManager() {
  Call(op::kStop, PersonFile, PersonRecord.Span(), 0);
  if (STAT != 0) Fail("error stop STAT=");
}

// Code and name are blanked first so that a failed lookup does not leave the previous person's in
// the buffer. The other fields are not cleared here, so test STAT before using them.
void Database::ReadPerson() {
  PersonFile.key = EncodeCode(XCODE);
  PersonRecord.Set(TextField{Person::code.first, 4}, "");
  PersonRecord.Set(Person::name, "");
  // The whole buffer each time: a shorter record read before must not narrow the next read.
  PersonFile.length = static_cast<std::int16_t>(Person::kLength);
  Call(op::kGetEqual, PersonFile, PersonRecord.Span(), 0);
  // A code that is not on file is an ordinary outcome: no message appears, and the caller learns
  // of it from STAT.
  if (STAT != 0 && STAT != st::kKeyNotFound) {
    platform::Screen& screen = services_.screen;
    screen.Beep();
    Fail("GETEQUAL STAT=");
    screen.Print("DID NOT FIND" + FormatNumber(XCODE));
    screen.LineEnd();
    services_.clock.Wait(4);
  }
}

// Zeroing the code first is what makes an empty file give XCODE 0, since the last line copies
// whatever code the buffer holds. End of file is therefore not reported as a failure.
void Database::ReadLastPerson() {
  PersonRecord.SetCode(Person::code, 0);
  PersonFile.key = std::string(40, ' ');
  PersonFile.length = static_cast<std::int16_t>(Person::kLength);
  Call(op::kGetLast, PersonFile, PersonRecord.Span(), 0);
  if (STAT != 0 && STAT != st::kEndOfFile) {
    Fail("PERSON GETLAST STAT=");
    services_.clock.Wait(4);
  }
  XCODE = PersonRecord.Code(Person::code);
}

// Unlike ReadPerson, this reports a missing code as a failure and does not blank the record first,
// so MarriageRecord counts only when STAT is 0. XCODE is shared with the person lookup and has to
// be set to the marriage's code before the call.
void Database::ReadMarriage() {
  MarriageFile.key = EncodeCode(XCODE);
  MarriageFile.length = static_cast<std::int16_t>(Marriage::kLength);
  Call(op::kGetEqual, MarriageFile, MarriageRecord.Span(), 0);
  if (STAT != 0) {
    platform::Screen& screen = services_.screen;
    screen.Beep();
    screen.Print("marriage GETEQUAL STAT=" + StatusWords(STAT));
    screen.Print("NFCB3=" + FormatNumber(NFCB3));
    screen.LineEnd();
    services_.clock.Wait(2);
  }
}

}  // namespace zt::database
