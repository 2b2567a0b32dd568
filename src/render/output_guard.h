// What an output of zt-chart may not replace: a file the chart was read from, or any file the
// programs keep in the working folder or the data folder, whether it is there now or not (the
// switch journal usually is not).
#pragma once

#include <string>

#include "render/drawn_chart.h"

namespace zt::render {

// True when path names one of the files the chart was read from (an output there would
// destroy what it was made of), by whatever name or link.
bool IsChartInput(const DrawnChart& drawn, const std::string& path);

// True when path (or the file a symbolic link there ends at) is, in the folder dir or
// data_dir, one of the names the programs keep there, in any case of letters: the word table,
// options, events, sideways letters, the five database files, the Alt-key macros, the audit,
// work and printer-port files, the switch journal and every .zt-import-* name. The folder is
// compared by identity, so another spelling of its path is no way round.
bool IsWorkingFolderFile(const std::string& dir, const std::string& data_dir,
                         const std::string& path);

// Why path may not be the output of this chart (read from dir), or empty when it may.
std::string OutputRefusal(const DrawnChart& drawn, const std::string& dir, const std::string& path);

}  // namespace zt::render
