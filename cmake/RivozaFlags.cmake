# Compiler settings shared by every target.
#
# Floating point must give the same bits on every machine and in every variant
# of a kernel: no contraction into fused multiply-add, no fast-math, and no
# -march=native (hot kernels choose their instruction set at run time).
add_compile_options(-ffp-contract=off -fno-fast-math)
set(RIVOZA_WARNING_FLAGS -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
                         -Wcast-align -Wimplicit-fallthrough)
if(RIVOZA_WERROR)
  list(APPEND RIVOZA_WARNING_FLAGS -Werror)
endif()
add_compile_options(${RIVOZA_WARNING_FLAGS})

# Kept in variables as well: programs built apart from this tree against its
# installation (the example host in the tests) need the same flags, and a
# sanitized library can be loaded only into a sanitized program.
set(RIVOZA_SANITIZER_COMPILE_FLAGS)
set(RIVOZA_SANITIZER_LINK_FLAGS)
if(RIVOZA_SANITIZE)
  set(RIVOZA_SANITIZER_COMPILE_FLAGS -fsanitize=address,undefined -fno-omit-frame-pointer
                                     -fno-sanitize-recover=undefined)
  set(RIVOZA_SANITIZER_LINK_FLAGS -fsanitize=address,undefined)
  add_compile_options(${RIVOZA_SANITIZER_COMPILE_FLAGS})
  add_link_options(${RIVOZA_SANITIZER_LINK_FLAGS})
endif()

# Fuzzing (clang only): coverage for libFuzzer and the sanitizers in every
# target; the fuzz targets themselves link libFuzzer's main (tests/fuzz).
if(RIVOZA_FUZZ)
  set(RIVOZA_SANITIZER_COMPILE_FLAGS -fsanitize=fuzzer-no-link,address,undefined
                                     -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  set(RIVOZA_SANITIZER_LINK_FLAGS -fsanitize=address,undefined)
  add_compile_options(${RIVOZA_SANITIZER_COMPILE_FLAGS})
  add_link_options(${RIVOZA_SANITIZER_LINK_FLAGS})
  # clang refuses a constexpr function that can never be constant (the
  # platform's MAKEINTRESOURCE, a cast that g++ accepts); it is still called
  # at run time only.
  add_compile_options(-Wno-invalid-constexpr)
endif()

# Shared libraries that are loaded and unloaded at run time (the component,
# resource modules) must really go at dlclose: unique symbols, which inline
# functions' static variables would otherwise get, pin a library in memory.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options(-fno-gnu-unique)
endif()
