// Sections: formats and names; sizes and pixel buffers; orientation; reading;
// writing through a temporary file.
#include "apps/image_io.h"

#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "apps/image_io_codecs.h"

namespace {

// ---- Formats and names ----

enum class Format { Unknown, Jpeg, Png, Tiff, Bmp };

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

std::string Extension(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  const std::size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  return Lower(path.substr(dot));
}

Format FormatForPath(const std::string& path) {
  const std::string ext = Extension(path);
  if (ext == ".jpg" || ext == ".jpeg") return Format::Jpeg;
  if (ext == ".png") return Format::Png;
  if (ext == ".tif" || ext == ".tiff") return Format::Tiff;
  if (ext == ".bmp") return Format::Bmp;
  return Format::Unknown;
}

struct FileCloser {
  void operator()(std::FILE* f) const {
    if (f != nullptr) std::fclose(f);
  }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

Format SniffFormat(std::FILE* file) {
  unsigned char head[8] = {};
  const std::size_t n = std::fread(head, 1, sizeof head, file);
  std::rewind(file);
  if (n >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF) return Format::Jpeg;
  if (n == 8 && png_sig_cmp(head, 0, 8) == 0) return Format::Png;
  // Classic TIFF (42) and BigTIFF (43), in either byte order.
  if (n >= 4 && ((head[0] == 'I' && head[1] == 'I' && (head[2] == 42 || head[2] == 43) && head[3] == 0) ||
                 (head[0] == 'M' && head[1] == 'M' && head[2] == 0 && (head[3] == 42 || head[3] == 43)))) {
    return Format::Tiff;
  }
  if (n >= 2 && head[0] == 'B' && head[1] == 'M') return Format::Bmp;
  return Format::Unknown;
}

std::string Directory(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// ---- Orientation ----

// Where the upright pixel (x, y) lies in the stored image of width w and
// height h, for each orientation: the stored image's first row is the
// upright image's top (1-4), left (5, 8) or right (6, 7) side.
struct SourceStep {
  long long start;  // stored pixel index of upright (0, 0)
  long long dx;     // stored index step for x + 1
  long long dy;     // stored index step for y + 1
};

SourceStep StepsFor(int orientation, long long w, long long h) {
  switch (orientation) {
    case 2: return {w - 1, -1, w};                  // mirrored left to right
    case 3: return {w * h - 1, -1, -w};             // turned half round
    case 4: return {(h - 1) * w, 1, -w};            // mirrored top to bottom
    case 5: return {0, w, 1};                       // transposed
    case 6: return {(h - 1) * w, -w, 1};            // turn a quarter clockwise to show
    case 7: return {w * h - 1, -w, -1};             // transversed
    case 8: return {w - 1, w, -1};                  // turn a quarter anticlockwise to show
    default: return {0, 1, w};
  }
}

}  // namespace

// ---- Sizes and pixel buffers ----

namespace image_io {

namespace {
// The engine's byte sizes are 32-bit.
constexpr unsigned long long kMaxImageBytes = 0xFFFFFFFFull;
}  // namespace

LoadStatus CheckSize(unsigned long long width, unsigned long long height, int maxSide,
                     std::string* error) {
  const std::string size = std::to_string(width) + " x " + std::to_string(height) + " pixels";
  if (width == 0 || height == 0) {
    *error = "image of " + size + " has no pixels";
    return LoadStatus::kUnreadable;
  }
  if (maxSide > 0 && (width > static_cast<unsigned>(maxSide) || height > static_cast<unsigned>(maxSide))) {
    *error = "image of " + size + " exceeds the limit of " + std::to_string(maxSide) +
             " pixels on a side";
    return LoadStatus::kTooLarge;
  }
  if (width > 0x7FFFFFFF || height > 0x7FFFFFFF || width * height > kMaxImageBytes / 3) {
    *error = "image of " + size + " exceeds the limit of " + std::to_string(kMaxImageBytes) +
             " bytes of pixels";
    return LoadStatus::kTooLarge;
  }
  return LoadStatus::kOk;
}

bool AllocatePixels(unsigned long long width, unsigned long long height, RgbImage* image,
                    std::string* error) {
  const std::size_t bytes = static_cast<std::size_t>(width * height * 3);
  auto* pixels = static_cast<unsigned char*>(std::malloc(bytes));
  if (pixels == nullptr) {
    *error = "not enough memory for the image";
    return false;
  }
  image->width = static_cast<int>(width);
  image->height = static_cast<int>(height);
  image->pixels = pixels;
  image->byteSize = static_cast<std::uint32_t>(bytes);
  return true;
}

void ReleasePixels(RgbImage* image) {
  std::free(image->pixels);
  *image = RgbImage{};
}

}  // namespace image_io

bool ApplyOrientation(int orientation, RgbImage* image) {
  if (orientation < 2 || orientation > 8 || image->pixels == nullptr) return true;
  const long long w = image->width;
  const long long h = image->height;
  const bool swaps = orientation >= 5;
  const long long outWidth = swaps ? h : w;
  const long long outHeight = swaps ? w : h;
  auto* target = static_cast<unsigned char*>(std::malloc(image->byteSize));
  if (target == nullptr) return false;
  const SourceStep step = StepsFor(orientation, w, h);
  const unsigned char* source = image->pixels;
  const std::size_t outStride = static_cast<std::size_t>(outWidth) * 3;
  for (long long y = 0; y < outHeight; ++y) {
    unsigned char* out = target + static_cast<std::size_t>(y) * outStride;
    long long index = step.start + y * step.dy;
    for (long long x = 0; x < outWidth; ++x, index += step.dx) {
      const unsigned char* in = source + index * 3;
      out[3 * x + 0] = in[0];
      out[3 * x + 1] = in[1];
      out[3 * x + 2] = in[2];
    }
  }
  std::free(image->pixels);
  image->pixels = target;
  image->width = static_cast<int>(outWidth);
  image->height = static_cast<int>(outHeight);
  return true;
}

// ---- Reading ----

LoadStatus ReadImageFile(const std::string& path, const LoadOptions& options, RgbImage* image,
                         ImageFileFacts* facts, std::string* error) {
  File file(std::fopen(path.c_str(), "rb"));
  if (!file) {
    *error = std::strerror(errno);
    return LoadStatus::kUnreadable;
  }
  image_io::Decoded decoded;
  LoadStatus status = LoadStatus::kUnreadable;
  switch (SniffFormat(file.get())) {
    case Format::Jpeg:
      status = image_io::DecodeJpeg(file.get(), options.maxSide, &decoded, error);
      break;
    case Format::Png:
      status = image_io::DecodePng(file.get(), options.maxSide, &decoded, error);
      break;
    case Format::Tiff:
      status = image_io::DecodeTiff(file.get(), options.maxSide, &decoded, error);
      break;
    case Format::Bmp:
      status = image_io::DecodeBmp(file.get(), options.maxSide, &decoded, error);
      break;
    case Format::Unknown:
      *error = "not a JPEG, PNG, TIFF or BMP image";
      return LoadStatus::kUnreadable;
  }
  if (status != LoadStatus::kOk) {
    image_io::ReleasePixels(&decoded.image);
    return status;
  }
  const int storedWidth = decoded.image.width;
  const int storedHeight = decoded.image.height;
  if (!ApplyOrientation(decoded.orientation, &decoded.image)) {
    image_io::ReleasePixels(&decoded.image);
    *error = "not enough memory for the image";
    return LoadStatus::kUnreadable;
  }
  if (facts != nullptr) {
    facts->storedWidth = storedWidth;
    facts->storedHeight = storedHeight;
    facts->orientation = decoded.orientation >= 1 && decoded.orientation <= 8 ? decoded.orientation : 1;
    facts->exif = decoded.exif;
  }
  *image = decoded.image;
  return LoadStatus::kOk;
}

bool LoadImageFile(const std::string& path, RgbImage* image, std::string* error) {
  return ReadImageFile(path, LoadOptions{}, image, nullptr, error) == LoadStatus::kOk;
}

// ---- Writing through a temporary file ----

bool IsWritableImagePath(const std::string& path) { return FormatForPath(path) != Format::Unknown; }

bool SaveImageFile(const std::string& path, const RgbImage& image, std::string* error) {
  const Format format = FormatForPath(path);
  if (format == Format::Unknown) {
    *error = "unknown image file extension (use .png, .jpg, .jpeg, .tif, .tiff or .bmp)";
    return false;
  }
  if (image.pixels == nullptr || image.width <= 0 || image.height <= 0) {
    *error = "no image to write";
    return false;
  }
  // The temporary name sits in the target folder, so the rename cannot cross
  // file systems.
  std::string temp = Directory(path) + "/.rivoza-XXXXXX";
  std::vector<char> name(temp.begin(), temp.end());
  name.push_back('\0');
  const int fd = mkstemp(name.data());
  if (fd < 0) {
    *error = std::string("cannot write in ") + Directory(path) + ": " + std::strerror(errno);
    return false;
  }
  temp.assign(name.data());
  // Read and write: the TIFF encoder may read back what it wrote.
  File file(fdopen(fd, "w+b"));
  if (!file) {
    ::close(fd);
    ::unlink(temp.c_str());
    *error = std::strerror(errno);
    return false;
  }
  bool encoded = false;
  switch (format) {
    case Format::Jpeg: encoded = image_io::EncodeJpeg(file.get(), image, error); break;
    case Format::Png: encoded = image_io::EncodePng(file.get(), image, error); break;
    case Format::Tiff: encoded = image_io::EncodeTiff(file.get(), image, error); break;
    case Format::Bmp: encoded = image_io::EncodeBmp(file.get(), image, error); break;
    case Format::Unknown: break;
  }
  bool written = encoded && std::fflush(file.get()) == 0 && fsync(fileno(file.get())) == 0;
  if (encoded && !written) *error = std::strerror(errno);
  if (std::fclose(file.release()) != 0 && written) {
    written = false;
    *error = std::strerror(errno);
  }
  // mkstemp creates the file readable by its owner only; give it the usual
  // permissions of a new file.
  if (written) {
    const mode_t mask = umask(0);
    umask(mask);
    chmod(temp.c_str(), 0666 & ~mask);
  }
  if (written && std::rename(temp.c_str(), path.c_str()) != 0) {
    written = false;
    *error = std::strerror(errno);
  }
  if (!written) ::unlink(temp.c_str());
  return written;
}
