// Converting a record (character sets, transliteration, dates, name keys) costs about as much
// as writing it, and only the writing must happen in order on one connection: so converters
// work while one thread writes. The queue is bounded, so a large file never sits in memory
// whole. The pipeline itself is a template in the header; here is how many threads it gets.
#include "gedcom/convert_pipeline.h"

#include <algorithm>
#include <thread>

namespace zt::gedcom {

namespace {
constexpr std::size_t kMostConverters = 8;  // the writer cannot take more than this keeps busy
// Records of the file for each converter: below this a thread costs more than it gives.
constexpr std::int64_t kRecordsPerConverter = 2 * static_cast<std::int64_t>(kRecordsPerJob);
}  // namespace

std::size_t ConvertersFor(std::int64_t records) {
  const std::size_t cores = std::thread::hardware_concurrency();
  const std::size_t machine =
      std::clamp<std::size_t>(cores > 2 ? cores - 2 : 1, 1, kMostConverters);
  const auto kept_busy =
      static_cast<std::size_t>(std::max<std::int64_t>(0, records) / kRecordsPerConverter);
  return std::min(machine, kept_busy);
}

}  // namespace zt::gedcom
