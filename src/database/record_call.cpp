// The interface routine.
#include "database/record_call.h"

#include "platform/record_manager/engine.h"
#include "platform/text.h"

namespace zt::database {

void RecordCall(platform::RecordEngine& engine, int operation, std::int16_t& STAT,
                std::string& position_block, std::span<char> record, std::int16_t& data_length,
                std::string& key_buffer, int key_number) {
  // Tested before the position block, so a stopped engine with a short block reports kNotLoaded.
  if (!engine.Loaded()) {
    STAT = platform::record_status::kNotLoaded;
    return;
  }
  if (position_block.size() < platform::kPositionBlockSize) {
    STAT = platform::record_status::kPositionBlockTooShort;
    return;
  }
  // Cast directly, -1 would become 65535 and overstate the buffer; a negative length goes in as 0.
  std::uint16_t length = data_length < 0 ? 0 : static_cast<std::uint16_t>(data_length);
  const int status = engine.Call(operation, position_block, record, length, key_buffer, key_number);
  // Copied back whatever the status, so callers set the length again before the next call.
  data_length = static_cast<std::int16_t>(length);
  STAT = static_cast<std::int16_t>(status);
}

std::string StatusWords(int status) {
  // The blanks around the number come from FormatNumber: 18 gives " 18 ".
  return FormatNumber(status) + "(" + std::string(platform::record_status::Meaning(status)) + ") ";
}

}  // namespace zt::database
