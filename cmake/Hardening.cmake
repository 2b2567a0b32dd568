# The hardening Debian builds its packages with (dpkg-buildflags, hardening=+all): the programs
# read files other people send, so an overflow should end the program rather than run code.
# Set here once, for every target and for g++ and clang++ alike; the package test checks the
# installed programs for it.
include(CheckCXXCompilerFlag)
include(CheckPIESupported)

# PIE, so that the programs load at a random address like the libraries they use.
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
check_pie_supported(OUTPUT_VARIABLE zt_pie_output LANGUAGES CXX)
if(NOT CMAKE_CXX_LINK_PIE_SUPPORTED)
  message(WARNING "The linker cannot make position-independent programs: ${zt_pie_output}")
endif()

# A guard word on the stack of every function with a local array or a local whose address is
# taken; and a printf call whose format is no literal and has no arguments, the way data
# becomes a format, is an error.
add_compile_options(-fstack-protector-strong -Wformat -Werror=format-security)
# Full RELRO: the relocations resolved at start and then made read-only.
add_link_options(LINKER:-z,relro LINKER:-z,now)

# A large stack frame probed page by page, so it cannot jump over the guard page; and on x86
# the branch targets marked for the processor's control-flow checks.
foreach(flag -fstack-clash-protection -fcf-protection)
  if(flag STREQUAL "-fcf-protection" AND NOT CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|i.86)$")
    continue()
  endif()
  string(MAKE_C_IDENTIFIER "ZT_HAS${flag}" has_flag)
  check_cxx_compiler_flag(${flag} ${has_flag})
  if(${has_flag})
    add_compile_options(${flag})
  endif()
endforeach()

# The checked copies of the C library's string and memory calls need the optimiser (at -O0
# glibc warns, which -Werror makes fatal), and under the sanitizers they would stand between
# the code and the checks AddressSanitizer makes itself: so only optimised builds without
# sanitizers. Another definition from the compiler's own defaults is replaced, not repeated.
if(ZT_SANITIZE)
  set(ZT_FORTIFY OFF)
else()
  set(ZT_FORTIFY ON)
  set(zt_optimised_configs Release RelWithDebInfo MinSizeRel)
  string(REPLACE ";" "," zt_optimised "$<CONFIG:${zt_optimised_configs}>")
  add_compile_options($<${zt_optimised}:-U_FORTIFY_SOURCE> $<${zt_optimised}:-D_FORTIFY_SOURCE=2>)
  # Single-configuration builds know now whether theirs is optimised; the package test asks.
  if(CMAKE_BUILD_TYPE AND NOT CMAKE_BUILD_TYPE IN_LIST zt_optimised_configs)
    set(ZT_FORTIFY OFF)
  endif()
endif()
