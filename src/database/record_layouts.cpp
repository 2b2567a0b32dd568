// The file specifications handed to Create, built from the key table of the record layouts.
#include "database/record_layouts.h"

#include <initializer_list>

namespace zt::database {

namespace {

struct KeyDef {
  int position, length, flags;
  unsigned char null_value = 0;
};

struct FileDef {
  int record_length, key_count, file_flags;
  std::initializer_list<KeyDef> keys;
  bool alternate;  // a key uses the alternate collating sequence
};

constexpr int kPageSize = 1024;

void Put16(std::string& out, int v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>((v >> 8) & 0xFF));
}

const FileDef& Def(std::size_t file_index) {
  static const FileDef kDefs[6] = {
      {992, 4, 9, {{1, 4, 0x100}, {5, 10, 0x123}, {15, 40, 0x123}, {95, 15, 0x12B, 0x20}}, true},
      {242, 1, 8, {{1, 4, 0x100}}, false},
      {47, 2, 8, {{1, 4, 0x100}, {5, 40, 0x122}}, true},
      {241, 2, 8, {{1, 4, 0x100}, {5, 40, 0x123}}, true},
      {265, 2, 8, {{1, 4, 0x100}, {5, 10, 0x103}}, false},
      // The store of original spellings: kind and code, then the rest of variable length.
      {9, 1, 9, {{1, 5, 0x100}}, false},
  };
  return kDefs[file_index];
}

std::string Specification(const FileDef& d) {
  std::string out;
  Put16(out, d.record_length);
  Put16(out, kPageSize);
  Put16(out, d.key_count);
  out.append(4, '\0');  // not used
  Put16(out, d.file_flags);
  Put16(out, 0);  // reserved
  Put16(out, 0);  // preallocation
  for (const KeyDef& k : d.keys) {
    Put16(out, k.position);
    Put16(out, k.length);
    Put16(out, k.flags);
    out.append(4, '\0');  // not used
    out.push_back('\0');  // extended key type 0: a string compared byte by byte
    out.push_back(static_cast<char>(k.null_value));
    out.append(4, '\0');  // reserved
  }
  if (d.alternate) {
    // Case-blind order: a-z sort as A-Z, every other byte as itself.
    out.push_back(static_cast<char>(0xAC));
    out += "KESTREL ";
    for (int i = 0; i < 256; ++i) {
      out.push_back(static_cast<char>(i >= 'a' && i <= 'z' ? i - 'a' + 'A' : i));
    }
  }
  return out;
}

}  // namespace

std::string FileSpecification(std::size_t file_index) {
  return Specification(Def(file_index));
}

std::string SpellingFileSpecification() {
  return Specification(Def(kFileLayouts.size()));
}

}  // namespace zt::database
