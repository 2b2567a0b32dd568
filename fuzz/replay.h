// The replay program of a fuzz target: its seeds, then every file named on the command line,
// each run once through the target, so that the seeds are an ordinary test with any compiler.
#pragma once

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace zt::fuzz {

template <typename Target>
int Replay(int argc, char** argv, const std::vector<std::string>& seeds, const char* name,
           Target run) {
  for (const std::string& s : seeds) run(std::string_view(s));
  for (int i = 1; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "%s replay: cannot read %s\n", name, argv[i]);
      return 1;
    }
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    run(std::string_view(bytes));
  }
  std::printf("%s replay: %zu seeds, %d files\n", name, seeds.size(), argc - 1);
  return 0;
}

}  // namespace zt::fuzz
