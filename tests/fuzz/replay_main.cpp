// Runs a fuzz target's function over files instead of under libFuzzer: every
// file named, and every file in every folder named (a missing folder has
// none). So the normal test run replays the seed corpus and every crash that
// was found, with the normal compiler and sanitizers.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

void Replay(const std::filesystem::path& path, int* count) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
  // An empty input still gets a buffer to point at, as libFuzzer gives it.
  const std::uint8_t empty = 0;
  LLVMFuzzerTestOneInput(
      bytes.empty() ? &empty : reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  ++*count;
}

}  // namespace

int main(int argc, char** argv) {
  int count = 0;
  for (int k = 1; k < argc; ++k) {
    const std::filesystem::path path = argv[k];
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) {
      std::vector<std::filesystem::path> files;
      for (const auto& entry : std::filesystem::directory_iterator(path)) {
        if (entry.is_regular_file()) files.push_back(entry.path());
      }
      std::sort(files.begin(), files.end());
      for (const auto& file : files) Replay(file, &count);
    } else if (std::filesystem::is_regular_file(path, error)) {
      Replay(path, &count);
    }
  }
  std::printf("%d inputs replayed\n", count);
  return 0;
}
