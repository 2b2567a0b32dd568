// What an output of zt-chart may not replace.
#include "render/output_guard.h"

#include <filesystem>
#include <string_view>

#include "chart/work_file.h"
#include "database/file_switch.h"
#include "database/record_layouts.h"
#include "fileutil/working_files.h"
#include "platform/host_files.h"
#include "toolkit/alt_keys.h"

namespace zt::render {
namespace {

namespace fs = std::filesystem;

// The files the programs keep in the working folder and the data folder besides the working
// files, the five database files and the store of original spellings.
constexpr std::string_view kFolderNames[] = {
    "ZTAUDIT.TXT", kImportReportFile, chart::kWorkFileName, "LPT1.PRN", "LPT2.PRN", kAltKeysFile,
};
// The switch journal, its temporary files and the import's folders.
constexpr std::string_view kImportPrefix = ".zt-import-";

bool IsFolderName(std::string_view name) {
  if (name.size() >= kImportPrefix.size() &&
      platform::SameNameBlind(name.substr(0, kImportPrefix.size()), kImportPrefix)) {
    return true;
  }
  for (const std::string_view known : kFolderNames) {
    if (platform::SameNameBlind(name, known)) return true;
  }
  for (const std::string_view known : kWorkingFiles) {
    if (platform::SameNameBlind(name, known)) return true;
  }
  for (const database::FileLayout& layout : database::kFileLayouts) {
    if (platform::SameNameBlind(name, layout.file_name)) return true;
  }
  return platform::SameNameBlind(name, database::kSpellingFileName);
}

bool SameFolder(const fs::path& a, const std::string& folder) {
  std::error_code ec;
  return fs::equivalent(a, folder, ec) && !ec;
}

}  // namespace

static_assert(std::string_view(database::kSwitchJournal).starts_with(kImportPrefix));

bool IsChartInput(const DrawnChart& drawn, const std::string& path) {
  std::error_code ec;
  for (const std::string& input : drawn.readFiles) {
    if (!input.empty() && fs::equivalent(path, input, ec)) return true;
  }
  return false;
}

bool IsWorkingFolderFile(const std::string& dir, const std::string& data_dir,
                         const std::string& path) {
  std::error_code ec;
  fs::path target = path;
  // The output is written through a link: what counts is where it ends.
  if (fs::is_symlink(target, ec)) {
    const fs::path final = fs::canonical(target, ec);
    if (!ec) target = final;
  }
  const std::string name = target.filename().string();
  if (!IsFolderName(name)) return false;
  const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
  return SameFolder(folder, dir) || (!data_dir.empty() && SameFolder(folder, data_dir));
}

std::string OutputRefusal(const DrawnChart& drawn, const std::string& dir,
                          const std::string& path) {
  if (IsChartInput(drawn, path))
    return path + " is a file the chart is read from: give another name";
  if (IsWorkingFolderFile(dir, drawn.dataDir, path)) {
    return path +
           " is one of the files of the working folder or its data folder: give another name";
  }
  return {};
}

}  // namespace zt::render
