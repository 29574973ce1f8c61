// BMP: the headers are read here; the uncompressed and bit-field layouts are
// decoded by Debian's stb library (stb_image; stb_image_write writes),
// linked as libstb; the run-length layouts (RLE8 and RLE4), which stb_image
// does not read, are decoded here.
//
// The headers are read here because every check comes before decoding: a
// top-down image (stored with a negative height) has the height's absolute
// value; an uncompressed file must hold all its rows, or it is truncated;
// run-length data must be able to make the image. stb_image reports
// failures as a null result, but when the data ends early it goes on with
// zero bytes; it reads through our callbacks here, and a request for bytes
// past the end of the file marks the file as truncated.
#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "apps/image_io_codecs.h"

namespace image_io {
namespace {

// ---- Headers ----

enum Compression : std::uint32_t {
  kUncompressed = 0,
  kRle8 = 1,
  kRle4 = 2,
  kBitFields = 3,
  kEmbeddedJpeg = 4,
  kEmbeddedPng = 5,
  kAlphaBitFields = 6,
};

struct BmpHeader {
  std::uint32_t dataOffset = 0;  // where the pixels start
  std::uint32_t headerSize = 0;  // of the information header
  std::int64_t width = 0;
  std::int64_t height = 0;       // rows, whichever way they are stored
  bool topDown = false;          // the first stored row is the top one
  int bitsPerPixel = 0;
  std::uint32_t compression = kUncompressed;
  std::uint32_t coloursUsed = 0;
};

std::uint32_t Little(const unsigned char* bytes, int count) {
  std::uint32_t value = 0;
  for (int k = count - 1; k >= 0; --k) value = (value << 8) | bytes[k];
  return value;
}

LoadStatus ReadHeader(std::FILE* file, BmpHeader* header, std::string* error) {
  // The file header (14 bytes) and the largest information header (124).
  unsigned char bytes[14 + 124] = {};
  const std::size_t got = std::fread(bytes, 1, sizeof bytes, file);
  header->dataOffset = Little(bytes + 10, 4);
  header->headerSize = Little(bytes + 14, 4);
  if (got < 18 || got < 14 + std::min<std::size_t>(header->headerSize, 124)) {
    *error = "truncated BMP: the file ends inside its header";
    return LoadStatus::kUnreadable;
  }
  const unsigned char* info = bytes + 14;
  switch (header->headerSize) {
    case 12:  // the oldest header: 16-bit sizes, rows bottom-up, no compression
      header->width = Little(info + 4, 2);
      header->height = Little(info + 6, 2);
      header->bitsPerPixel = static_cast<int>(Little(info + 10, 2));
      return LoadStatus::kOk;
    case 40:
    case 52:
    case 56:
    case 108:
    case 124: {
      header->width = static_cast<std::int32_t>(Little(info + 4, 4));
      const auto height = static_cast<std::int32_t>(Little(info + 8, 4));
      header->topDown = height < 0;
      header->height = height < 0 ? -static_cast<std::int64_t>(height) : height;
      header->bitsPerPixel = static_cast<int>(Little(info + 14, 2));
      header->compression = Little(info + 16, 4);
      header->coloursUsed = Little(info + 32, 4);
      return LoadStatus::kOk;
    }
    default:
      *error = "unsupported BMP: information header of " + std::to_string(header->headerSize) +
               " bytes";
      return LoadStatus::kUnreadable;
  }
}

// Whether the reader takes this layout; error says what it is when not.
bool IsSupportedLayout(const BmpHeader& header, std::string* error) {
  const int bits = header.bitsPerPixel;
  switch (header.compression) {
    case kUncompressed:
      if (bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32) {
        return true;
      }
      *error = "unsupported BMP: " + std::to_string(bits) + " bits per pixel";
      return false;
    case kRle8:
    case kRle4:
      if (bits == (header.compression == kRle8 ? 8 : 4)) return true;
      *error =
          "corrupt BMP: run-length compression with " + std::to_string(bits) + " bits per pixel";
      return false;
    case kBitFields:
      if (bits == 16 || bits == 32) return true;
      *error = "corrupt BMP: bit fields with " + std::to_string(bits) + " bits per pixel";
      return false;
    case kEmbeddedJpeg:
      *error = "unsupported BMP: an embedded JPEG image";
      return false;
    case kEmbeddedPng:
      *error = "unsupported BMP: an embedded PNG image";
      return false;
    case kAlphaBitFields:
      *error = "unsupported BMP: bit fields with an alpha mask in the compression field";
      return false;
    default:
      *error = "unsupported BMP: compression " + std::to_string(header.compression);
      return false;
  }
}

// ---- Run-length data ----

// Runs make at most 255 pixels of two bytes. Data that could not make the
// image with runs alone is refused: it would need end-of-line, delta or
// end-of-bitmap codes to leave most pixels unset, which is how a few bytes
// would claim a huge image.
constexpr std::uint64_t kRlePixelsPerTwoBytes = 255;

struct Colour {
  unsigned char red = 0;
  unsigned char green = 0;
  unsigned char blue = 0;
};

// The palette of an indexed image: B, G, R, unused for each entry, after
// the information header and before the pixels.
std::vector<Colour> ReadPalette(std::FILE* file, const BmpHeader& header) {
  const std::uint32_t start = 14 + header.headerSize;
  std::uint32_t entries = header.coloursUsed != 0 ? header.coloursUsed : 1u << header.bitsPerPixel;
  entries = std::min<std::uint32_t>(entries, 1u << header.bitsPerPixel);
  if (header.dataOffset > start) {
    entries = std::min<std::uint32_t>(entries, (header.dataOffset - start) / 4);
  }
  std::vector<Colour> palette(entries);
  if (fseek(file, static_cast<long>(start), SEEK_SET) != 0) return {};
  for (Colour& colour : palette) {
    unsigned char quad[4];
    if (std::fread(quad, 1, 4, file) != 4) return {};
    colour = {quad[2], quad[1], quad[0]};
  }
  return palette;
}

// Decodes RLE8 or RLE4 data into image (already allocated, all black: the
// colour of pixels the data leaves unset).
LoadStatus DecodeRunLength(const std::vector<unsigned char>& data, const BmpHeader& header,
                           const std::vector<Colour>& palette, RgbImage* image,
                           std::string* error) {
  const bool nibbles = header.compression == kRle4;
  const std::int64_t width = header.width;
  const std::int64_t height = header.height;
  const std::size_t stride = static_cast<std::size_t>(width) * 3;
  std::int64_t x = 0;
  std::int64_t row = 0;  // in storage order
  auto put = [&](unsigned index) {
    if (x < width && row < height && index < palette.size()) {
      const std::int64_t y = header.topDown ? row : height - 1 - row;
      unsigned char* pixel = image->pixels + static_cast<std::size_t>(y) * stride + 3 * x;
      pixel[0] = palette[index].red;
      pixel[1] = palette[index].green;
      pixel[2] = palette[index].blue;
    }
    ++x;
  };
  std::size_t at = 0;
  while (row < height) {
    if (data.size() - at < 2) {
      *error = "truncated BMP: the run-length data ends before the last row";
      return LoadStatus::kUnreadable;
    }
    const unsigned count = data[at];
    const unsigned code = data[at + 1];
    at += 2;
    if (count > 0) {  // a run: one index, or two alternating ones
      for (unsigned k = 0; k < count; ++k) {
        put(nibbles ? (k % 2 == 0 ? code >> 4 : code & 0x0F) : code);
      }
    } else if (code == 0) {  // end of line
      x = 0;
      ++row;
    } else if (code == 1) {  // end of bitmap
      break;
    } else if (code == 2) {  // delta: move right and down
      if (data.size() - at < 2) {
        *error = "truncated BMP: the run-length data ends inside a move";
        return LoadStatus::kUnreadable;
      }
      x += data[at];
      row += data[at + 1];
      at += 2;
    } else {  // code pixels stored as they are, padded to 16 bits
      const std::size_t bytes = nibbles ? (code + 1) / 2 : code;
      if (data.size() - at < bytes) {
        *error = "truncated BMP: the run-length data ends inside a run of pixels";
        return LoadStatus::kUnreadable;
      }
      for (unsigned k = 0; k < code; ++k) {
        const unsigned byte = data[at + (nibbles ? k / 2 : k)];
        put(nibbles ? (k % 2 == 0 ? byte >> 4 : byte & 0x0F) : byte);
      }
      at += std::min(bytes + bytes % 2, data.size() - at);
    }
  }
  return LoadStatus::kOk;
}

// ---- Reading through stb_image ----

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

LoadStatus DecodeWithStb(std::FILE* file, const BmpHeader& header, Decoded* decoded,
                         std::string* error) {
  std::rewind(file);
  Reader reader{file, false};
  int width = 0;
  int height = 0;
  int channels = 0;
  stbi_uc* pixels = stbi_load_from_callbacks(&kCallbacks, &reader, &width, &height, &channels, 3);
  if (pixels == nullptr || reader.ranPastEnd) {
    stbi_image_free(pixels);
    if (reader.ranPastEnd) {
      *error = "truncated BMP: the file ends early";
    } else {
      const char* reason = stbi_failure_reason();
      *error = std::string("corrupt or unsupported BMP: ") +
               (reason != nullptr ? reason : "unknown layout");
    }
    return LoadStatus::kUnreadable;
  }
  // The reader saw the same header as we did, but check what we hand over
  // all the same.
  if (width != header.width || height != header.height) {
    stbi_image_free(pixels);
    *error = "corrupt BMP: the header changed while it was read";
    return LoadStatus::kUnreadable;
  }
  if (!AllocatePixels(static_cast<unsigned>(width), static_cast<unsigned>(height), &decoded->image,
                      error)) {
    stbi_image_free(pixels);
    return LoadStatus::kUnreadable;
  }
  std::memcpy(decoded->image.pixels, pixels, decoded->image.byteSize);
  stbi_image_free(pixels);
  return LoadStatus::kOk;
}

// ---- Writing ----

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

LoadStatus DecodeBmp(std::FILE* file, const DecodeRequest& request, Decoded* decoded,
                     std::string* error) {
  BmpHeader header;
  LoadStatus status = ReadHeader(file, &header, error);
  if (status != LoadStatus::kOk) return status;
  if (header.width < 0) {
    *error = "corrupt BMP: negative width";
    return LoadStatus::kUnreadable;
  }
  status = CheckSize(static_cast<unsigned long long>(header.width),
                     static_cast<unsigned long long>(header.height), request, error);
  if (status != LoadStatus::kOk) return status;
  if (!IsSupportedLayout(header, error)) return LoadStatus::kUnreadable;
  if (header.dataOffset < 14 + header.headerSize) {
    *error = "corrupt BMP: the pixels start inside the header";
    return LoadStatus::kUnreadable;
  }
  if (header.dataOffset >= request.fileSize) {
    *error = "truncated BMP: the file ends before its pixels";
    return LoadStatus::kUnreadable;
  }
  const std::uint64_t dataBytes = request.fileSize - header.dataOffset;
  const auto width = static_cast<std::uint64_t>(header.width);
  const auto height = static_cast<std::uint64_t>(header.height);
  const bool runLength = header.compression == kRle8 || header.compression == kRle4;
  if (runLength) {
    if (width * height > dataBytes / 2 * kRlePixelsPerTwoBytes + width) {
      *error = CannotHold("BMP", dataBytes, width, height);
      return LoadStatus::kUnreadable;
    }
  } else {
    // Every row holds its pixels padded to 4 bytes.
    const std::uint64_t rowBytes = (width * header.bitsPerPixel + 31) / 32 * 4;
    if (rowBytes * height > dataBytes) {
      *error = "truncated BMP: the file ends " + std::to_string(rowBytes * height - dataBytes) +
               " bytes before the end of its pixels";
      return LoadStatus::kUnreadable;
    }
  }
  decoded->width = static_cast<int>(header.width);
  decoded->height = static_cast<int>(header.height);
  if (request.mode == ReadMode::kHeaders) return LoadStatus::kOk;
  if (!runLength) return DecodeWithStb(file, header, decoded, error);

  const std::vector<Colour> palette = ReadPalette(file, header);
  std::vector<unsigned char> data(static_cast<std::size_t>(dataBytes));
  if (palette.empty() || fseek(file, static_cast<long>(header.dataOffset), SEEK_SET) != 0 ||
      std::fread(data.data(), 1, data.size(), file) != data.size()) {
    *error = "corrupt BMP: cannot read its palette and pixels";
    return LoadStatus::kUnreadable;
  }
  if (!AllocatePixels(width, height, &decoded->image, error)) return LoadStatus::kUnreadable;
  std::memset(decoded->image.pixels, 0, decoded->image.byteSize);
  return DecodeRunLength(data, header, palette, &decoded->image, error);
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
