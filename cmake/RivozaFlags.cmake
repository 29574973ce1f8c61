# Compiler settings shared by every target.
#
# Floating point must give the same bits on every machine and in every variant
# of a kernel: no contraction into fused multiply-add, no fast-math, and no
# -march=native (hot kernels choose their instruction set at run time).
add_compile_options(-ffp-contract=off -fno-fast-math)
add_compile_options(-Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
                    -Wcast-align -Wimplicit-fallthrough)
if(RIVOZA_WERROR)
  add_compile_options(-Werror)
endif()

if(RIVOZA_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# Shared libraries that are loaded and unloaded at run time (the component,
# resource modules) must really go at dlclose: unique symbols, which inline
# functions' static variables would otherwise get, pin a library in memory.
add_compile_options(-fno-gnu-unique)
