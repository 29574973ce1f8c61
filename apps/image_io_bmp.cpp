// BMP through Debian's stb library (stb_image to read, stb_image_write to
// write), linked as libstb.
//
// stb_image reports failures as a null result; but when the data ends early
// it goes on with zero bytes, which would hand over a half image. It reads
// through our callbacks here, and a request for bytes past the end of the
// file marks the file as truncated.
#include <stb_image.h>
#include <stb_image_write.h>
#include <sys/stat.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "apps/image_io_codecs.h"

namespace image_io {
namespace {

struct Reader {
  std::FILE* file;
  bool ranPastEnd;
};

int ReadBytes(void* user, char* data, int size) {
  auto* reader = static_cast<Reader*>(user);
  const std::size_t got = std::fread(data, 1, static_cast<std::size_t>(size), reader->file);
  if (got == 0 && size > 0) reader->ranPastEnd = true;
  return static_cast<int>(got);
}

void SkipBytes(void* user, int count) {
  auto* reader = static_cast<Reader*>(user);
  std::fseek(reader->file, count, SEEK_CUR);
}

int AtEnd(void* user) {
  auto* reader = static_cast<Reader*>(user);
  return std::feof(reader->file) != 0 ? 1 : 0;
}

const stbi_io_callbacks kCallbacks = {ReadBytes, SkipBytes, AtEnd};

std::string Failure(const Reader& reader) {
  if (reader.ranPastEnd) return "truncated BMP: the file ends too early";
  const char* reason = stbi_failure_reason();
  return std::string("corrupt or unsupported BMP: ") + (reason != nullptr ? reason : "unknown layout");
}

struct Writer {
  std::FILE* file;
  bool failed;
};

void WriteBytes(void* user, void* data, int size) {
  auto* writer = static_cast<Writer*>(user);
  if (size > 0 && std::fwrite(data, 1, static_cast<std::size_t>(size), writer->file) !=
                      static_cast<std::size_t>(size)) {
    writer->failed = true;
  }
}

}  // namespace

LoadStatus DecodeBmp(std::FILE* file, int maxSide, Decoded* decoded, std::string* error) {
  // The header first, to refuse a size before decoding anything.
  Reader reader{file, false};
  int width = 0;
  int height = 0;
  int channels = 0;
  if (stbi_info_from_callbacks(&kCallbacks, &reader, &width, &height, &channels) != 1) {
    *error = Failure(reader);
    return LoadStatus::kUnreadable;
  }
  const LoadStatus size = CheckSize(static_cast<unsigned>(width), static_cast<unsigned>(height), maxSide, error);
  if (size != LoadStatus::kOk) return size;
  // The pixels of a BMP the reader takes are not compressed: every row holds
  // at least one bit per pixel, padded to 4 bytes. A file too short for that
  // is refused before the reader works through a size it cannot hold.
  struct stat info;
  const unsigned long long minimumRows = static_cast<unsigned long long>(height) * 4 * ((width + 31ULL) / 32);
  if (fstat(fileno(file), &info) == 0 && static_cast<unsigned long long>(info.st_size) < 26 + minimumRows) {
    *error = "truncated BMP: the file is too short for its pixels";
    return LoadStatus::kUnreadable;
  }

  std::rewind(file);
  reader = Reader{file, false};
  stbi_uc* pixels = stbi_load_from_callbacks(&kCallbacks, &reader, &width, &height, &channels, 3);
  if (pixels == nullptr || reader.ranPastEnd) {
    stbi_image_free(pixels);
    *error = Failure(reader);
    return LoadStatus::kUnreadable;
  }
  // The header may not have changed between the two reads, but check what
  // we hand over all the same.
  if (CheckSize(static_cast<unsigned>(width), static_cast<unsigned>(height), maxSide, error) != LoadStatus::kOk ||
      !AllocatePixels(static_cast<unsigned>(width), static_cast<unsigned>(height), &decoded->image, error)) {
    stbi_image_free(pixels);
    return LoadStatus::kUnreadable;
  }
  std::memcpy(decoded->image.pixels, pixels, decoded->image.byteSize);
  stbi_image_free(pixels);
  return LoadStatus::kOk;
}

bool EncodeBmp(std::FILE* file, const RgbImage& image, std::string* error) {
  // The encoder computes the file size in an int: 54 header bytes and rows
  // padded to 4 bytes.
  const long long rowBytes = (3LL * image.width + 3) / 4 * 4;
  if (54 + rowBytes * image.height > INT_MAX) {
    *error = "image too large for a BMP file";
    return false;
  }
  Writer writer{file, false};
  if (stbi_write_bmp_to_func(WriteBytes, &writer, image.width, image.height, 3, image.pixels) == 0 ||
      writer.failed) {
    *error = "BMP encoder failed: cannot write the file";
    return false;
  }
  return true;
}

}  // namespace image_io
