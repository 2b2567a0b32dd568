// The replay program of a fuzz target: its seeds, then every file named on the command line,
// each run once through the target, so that the seeds are an ordinary test with any compiler.
// "--write-seeds DIR" writes the seeds out instead, one file each, as the fuzzer's corpus.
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
  if (argc == 3 && std::string_view(argv[1]) == "--write-seeds") {
    for (std::size_t i = 0; i < seeds.size(); ++i) {
      const std::string path = std::string(argv[2]) + "/seed-" + std::to_string(i);
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      out.write(seeds[i].data(), static_cast<std::streamsize>(seeds[i].size()));
      if (!out.flush()) {
        std::fprintf(stderr, "%s replay: cannot write %s\n", name, path.c_str());
        return 1;
      }
    }
    return 0;
  }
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
