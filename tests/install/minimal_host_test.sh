#!/usr/bin/env bash
# Rivoza as a host author gets it: the build installed to a fresh prefix,
# the installed layout checked, examples/minimal-host configured and built
# against the installation (find_package and pkg-config), and run on two
# overlapping crops of a picture, which must come back as the picture.
#
#   minimal_host_test.sh BUILD_DIR SOURCE_DIR CROPS_TOOL CMAKE CXX BUILD_TYPE
#                        GENERATOR "CXX_FLAGS" "LINK_FLAGS"
#
# CXX_FLAGS and LINK_FLAGS are what the example is built with besides its
# own settings: the tree's warnings, and its sanitizer flags in a sanitizer
# build (a sanitized component can be loaded only into a sanitized program).
set -euo pipefail

build=$1 source=$2 crops_tool=$3 cmake=$4 cxx=$5 build_type=$6 generator=$7
cxx_flags=${8:-} link_flags=${9:-}

work=$(mktemp -d "${TMPDIR:-/tmp}/rivoza-install-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
log=$work/log

fail() {
  echo "FAIL: $*" >&2
  [ -s "$log" ] && { echo "--- last output:" >&2; tail -n 40 "$log" >&2; }
  exit 1
}

# The installation.
"$cmake" --install "$build" --prefix "$prefix" >"$log" 2>&1 ||
  fail "cmake --install $build failed (is everything built?)"

for file in bin/rivoza lib/Rivoza.so lib/librivoza_platform.so lib/librivoza_platform_ui.so \
    lib/rivoza/cs/VoveriRer.so lib/rivoza/en/VoveriRer.so include/rivoza/host/host_interface.h \
    include/rivoza/host/rivoza_exports.h lib/cmake/Rivoza/RivozaConfig.cmake \
    lib/cmake/Rivoza/RivozaConfigVersion.cmake lib/pkgconfig/rivoza.pc; do
  [ -f "$prefix/$file" ] || fail "$file is not installed"
done
for header in "$source"/platform/*.h; do
  [ -f "$prefix/include/rivoza/platform/${header##*/}" ] ||
    fail "platform/${header##*/} is not installed"
done
# A resource module beside the component would replace its built-in texts.
[ ! -e "$prefix/lib/VoveriRer.so" ] || fail "a resource module is installed in lib/"
stray=$(find "$prefix" -name '*.a' -o -name '*_tests' -o -name '*benchmark*')
[ -z "$stray" ] || fail "static libraries, tests or benchmarks are installed: $stray"

# The installed files find each other through relative run paths, never
# through the build folder (which would hide a broken installation here).
# The platform's core has none: a run path of its own would decide where
# its dlopen looks for resource modules instead of the program.
if command -v readelf >/dev/null 2>&1; then
  for file in bin/rivoza lib/Rivoza.so lib/librivoza_platform_ui.so; do
    paths=$(readelf -d "$prefix/$file" | grep -E 'R(UN)?PATH' || true)
    case $paths in
      *"$build"* | *"[:"* | *"::"* | *":]"*)
        fail "$file has a run path into the build folder or the current one: $paths" ;;
      *\$ORIGIN*) ;;
      *) fail "$file has no run path relative to itself: $paths" ;;
    esac
  done
  paths=$(readelf -d "$prefix/lib/librivoza_platform.so" | grep -E 'R(UN)?PATH' || true)
  [ -z "$paths" ] || fail "librivoza_platform.so has a run path: $paths"
fi

# The installed reference host finds its platform, its component and the
# English texts on its own: lib beside the program's folder, lib/rivoza/en.
# One image is too few to stitch, which the component says in English.
env -u RIVOZA_COMPONENT -u LD_LIBRARY_PATH "$prefix/bin/rivoza" stitch --lang en -q \
  "$source/samples/coffee-1-top-left.jpg" -o "$work/samples.png" >"$work/out" 2>"$log" || true
[ "$(tail -n 1 "$work/out")" = "result 2 0x0" ] ||
  fail "the installed rivoza answered: $(cat "$work/out")"
grep -q "Please insert at least 2 images" "$log" ||
  fail "the installed rivoza did not speak English"

# pkg-config, when it is there.
if command -v pkg-config >/dev/null 2>&1; then
  export PKG_CONFIG_PATH=$prefix/lib/pkgconfig
  flags=$(pkg-config --cflags --libs rivoza) || fail "pkg-config does not find rivoza"
  for expected in "-I$prefix/include/rivoza" "-L$prefix/lib" -lrivoza_platform_ui \
      -lrivoza_platform -ldl; do
    [[ " $flags " == *" $expected "* ]] || fail "pkg-config flags lack $expected: $flags"
  done
  component=$(pkg-config --variable=component rivoza)
  [ "$component" = "$prefix/lib/Rivoza.so" ] || fail "pkg-config names $component"
  # The flags are enough to build a host.
  # shellcheck disable=SC2086
  "$cxx" -std=c++20 $cxx_flags "$source/examples/minimal-host/main.cpp" \
    -DRIVOZA_COMPONENT_LIBRARY="\"$component\"" $flags $link_flags \
    -o "$work/pkg-config-host" >"$log" 2>&1 || fail "the example does not build with pkg-config"
else
  echo "pkg-config is not installed: its file is not checked"
fi

# The example through the CMake package, built as a host author would.
"$cmake" -S "$source/examples/minimal-host" -B "$work/host" -G "$generator" \
  -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE="$build_type" \
  -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_CXX_FLAGS="$cxx_flags" \
  -DCMAKE_EXE_LINKER_FLAGS="$link_flags" >"$log" 2>&1 ||
  fail "examples/minimal-host does not configure against the installation"
grep -qx "Rivoza_DIR:PATH=$prefix/lib/cmake/Rivoza" "$work/host/CMakeCache.txt" ||
  fail "find_package(Rivoza) found another one: $(grep Rivoza_DIR "$work/host/CMakeCache.txt")"
"$cmake" --build "$work/host" -j2 >"$log" 2>&1 || fail "examples/minimal-host does not build"

# Two crops of a 320 x 160 picture, 200 pixels wide each: the panorama is
# the picture, to the byte.
"$crops_tool" "$work" || fail "cannot write the crops"
(cd "$work" && "$work/host/minimal-host" left.ppm right.ppm -o panorama.ppm) >"$log" 2>&1 ||
  fail "minimal-host did not make a panorama"
header=$(head -c 15 "$work/panorama.ppm" | tr '\n' ' ')
[ "$header" = "P6 320 160 255 " ] || fail "the panorama's header is '$header', not a 320 x 160 PPM"
cmp -s "$work/panorama.ppm" "$work/picture.ppm" || fail "the panorama differs from the picture"
[ ! -e "$work/panorama.ppm.part" ] || fail "a temporary file was left behind"
echo "installed to a fresh prefix; minimal-host stitched the crops back into the picture"
