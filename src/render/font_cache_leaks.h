// For the one file of each program (or test) that draws text with pango: fontconfig and pango
// keep their font caches for the whole process and never free them, nor does cairo its cache
// of the scaled fonts last used (the holdovers), and the leak checker of a sanitizer build is
// told so (other builds never call these). Freeing them by hand at the end
// races with pango's own font loading thread.
#pragma once

extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:libcairo.so\n";
}
extern "C" const char* __lsan_default_options() {
  return "print_suppressions=0";
}
