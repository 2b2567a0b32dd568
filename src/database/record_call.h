// The interface routine: the one door to the record manager. Every database operation of the
// program is one call of it, with the record manager's seven arguments.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/record_manager/engine.h"
#include "platform/record_manager/status.h"

namespace zt::database {

// Operation code, STAT (receives the status), the file's 128-byte position block, its record
// buffer, the data length (in: the buffer length; out: the length returned, always written
// back), the key buffer and the key number (the open mode for Open). A stopped record manager
// gives STAT 20, a position block shorter than 128 bytes STAT 23, both without a call.
void RecordCall(platform::RecordEngine& engine, int operation, std::int16_t& STAT,
                std::string& position_block, std::span<char> record, std::int16_t& data_length,
                std::string& key_buffer, int key_number);

// The reads of one request (a chart, one step of a person search) while it lives: each file
// read is seen as it stood at its first read, and a file another process changed before the
// request is seen afresh. Holds the files' read locks, so it never spans a wait for a key.
// Files is the record manager or the database in front of it (whichever the reads go through).
template <class Files>
class ReadTransaction {
 public:
  explicit ReadTransaction(Files& files) : files_(files) { files_.BeginReads(); }
  ~ReadTransaction() { files_.EndReads(); }
  ReadTransaction(const ReadTransaction&) = delete;
  ReadTransaction& operator=(const ReadTransaction&) = delete;

 private:
  Files& files_;
};

// A status as the program shows it: the number, as printed numbers are, and what it means in
// parentheses and a blank, so that a number is never the whole message (" 18 (the disk is
// full) ").
std::string StatusWords(int status);

}  // namespace zt::database
