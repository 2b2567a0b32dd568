// The chart for a printer that takes documents: the PDF zt-chart prints of the same chart, and
// the sheets of a sideways print drawn from its printer stream as zt-preview draws them.
#pragma once

#include <string>
#include <string_view>

#include "chart/output/printer_output.h"

namespace zt {
namespace database {
class Database;
}
namespace platform {
struct Platform;
}

class RenderedDocuments final : public chart::PrinterDocuments {
 public:
  // database: open, for the name of the person charted.
  RenderedDocuments(platform::Platform& platform, database::Database& database)
      : platform_(platform), database_(database) {}

  chart::PrinterDocument Chart(const chart::Chart& chart,
                               const chart::ChartSettings& settings) override;
  chart::PrinterDocument Sheets(std::string_view stream, bool wide,
                                const chart::ChartSettings& settings) override;

 private:
  platform::Platform& platform_;
  database::Database& database_;
};

}  // namespace zt
