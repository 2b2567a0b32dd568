// The second pass of the import: converts each record of the file into the database's
// records (person, marriage, location, source, mail), with the texts in CP437, the names keyed,
// the dates normalised, and the links the first pass resolved.
#pragma once

#include <string>

#include "database/name_key.h"
#include "database/record_writer.h"
#include "gedcom/charset.h"
#include "gedcom/import.h"
#include "gedcom/line_reader.h"
#include "gedcom/link_index.h"
#include "gedcom/report.h"

namespace zt::gedcom {

// Thrown when the writer refuses a record.
struct WriteFailure {
  int status;
  std::string what;
};

// Thrown when the second reading holds more persons than the first: the file has changed.
struct InputChanged {};

// Reads the file again and writes every record, taking the links off the tapes of `ix`; the
// counts and the report go into `result`.
// `line_report` takes what the line reader finds again on this second reading.
class ProgressTicker;

// `latin`: the import's transliteration.
void ConvertRecords(const ImportRequest& request, LinkIndex& ix, Charset charset,
                    const database::NameKeyRule& rule, database::RecordWriter& out,
                    LineReader& lines, Report& line_report, ProgressTicker& ticker,
                    SharedTransliteration& latin, ImportResult& result);

}  // namespace zt::gedcom
