#include "apps/image_io.h"

// libjpeg's headers need FILE and size_t declared first.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <csetjmp>

#include <jpeglib.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <memory>
#include <vector>

namespace {

// Images larger than this are refused: the engine's byte sizes are 32-bit.
constexpr unsigned long long kMaxImageBytes = 0xFFFFFFFFull;

enum class Format { Unknown, Jpeg, Png };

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
  return Format::Unknown;
}

bool AllocatePixels(unsigned long long width, unsigned long long height, RgbImage* image,
                    std::string* error) {
  if (width == 0 || height == 0 || width > 0x7FFFFFFF || height > 0x7FFFFFFF ||
      width * height > kMaxImageBytes / 3) {
    *error = "image of " + std::to_string(width) + " x " + std::to_string(height) +
             " pixels is too large";
    return false;
  }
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

// libjpeg reports fatal errors through error_exit, which must not return: we
// jump back to the call that started the operation, with the message kept.
struct JpegError {
  jpeg_error_mgr base;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

void JpegErrorExit(j_common_ptr info) {
  auto* error = reinterpret_cast<JpegError*>(info->err);
  (*info->err->format_message)(info, error->message);
  std::longjmp(error->jump, 1);
}

void JpegSilence(j_common_ptr, int) {}

// The decoder proper. Only C state lives in this function, and the image it
// fills belongs to the caller, so a jump back from error_exit skips no
// destructor and leaves nothing indeterminate that is read afterwards.
// Returns false with message filled on a fatal decoder error; *truncated
// tells whether the decoder had to make up data for a short file.
bool DecodeJpeg(std::FILE* file, RgbImage* result, char* message, bool* truncated,
                bool* tooLarge) {
  jpeg_decompress_struct info;
  JpegError jerr;
  info.err = jpeg_std_error(&jerr.base);
  jerr.base.error_exit = JpegErrorExit;
  jerr.base.emit_message = JpegSilence;
  jerr.message[0] = '\0';
  if (setjmp(jerr.jump) != 0) {
    jpeg_destroy_decompress(&info);
    std::memcpy(message, jerr.message, JMSG_LENGTH_MAX);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_stdio_src(&info, file);
  jpeg_read_header(&info, TRUE);
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  const unsigned long long width = info.output_width;
  const unsigned long long height = info.output_height;
  if (info.output_components != 3 || width == 0 || height == 0 || width > 0x7FFFFFFF ||
      height > 0x7FFFFFFF || width * height > kMaxImageBytes / 3) {
    *tooLarge = info.output_components == 3;
    jpeg_destroy_decompress(&info);
    std::snprintf(message, JMSG_LENGTH_MAX, "%s",
                  *tooLarge ? "image too large" : "unsupported JPEG colour space");
    return false;
  }
  result->pixels = static_cast<unsigned char*>(std::malloc(width * height * 3));
  if (result->pixels == nullptr) {
    jpeg_destroy_decompress(&info);
    std::snprintf(message, JMSG_LENGTH_MAX, "not enough memory for the image");
    return false;
  }
  result->width = static_cast<int>(width);
  result->height = static_cast<int>(height);
  result->byteSize = static_cast<std::uint32_t>(width * height * 3);
  const std::size_t stride = static_cast<std::size_t>(width) * 3;
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = result->pixels + info.output_scanline * stride;
    jpeg_read_scanlines(&info, &row, 1);
  }
  // A file that ends early gets made-up rows and a warning from the decoder.
  *truncated = jerr.base.num_warnings > 0;
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

bool ReadJpeg(std::FILE* file, RgbImage* image, std::string* error) {
  RgbImage result;
  char message[JMSG_LENGTH_MAX] = {};
  bool truncated = false;
  bool tooLarge = false;
  if (!DecodeJpeg(file, &result, message, &truncated, &tooLarge)) {
    ReleasePixels(&result);
    *error = tooLarge ? std::string(message) : std::string("corrupt or unsupported JPEG: ") + message;
    return false;
  }
  // We refuse a damaged file rather than hand over a half image.
  if (truncated) {
    ReleasePixels(&result);
    *error = "corrupt or truncated JPEG data";
    return false;
  }
  *image = result;
  return true;
}

bool ReadPng(std::FILE* file, RgbImage* image, std::string* error) {
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_stdio(&png, file)) {
    *error = std::string("corrupt or unsupported PNG: ") + png.message;
    return false;
  }
  png.format = PNG_FORMAT_RGB;
  RgbImage result;
  if (!AllocatePixels(png.width, png.height, &result, error)) {
    png_image_free(&png);
    return false;
  }
  // Transparent pixels are composed onto black: the alpha channel is dropped.
  const png_color black = {0, 0, 0};
  if (!png_image_finish_read(&png, &black, result.pixels, 0, nullptr)) {
    *error = std::string("corrupt or truncated PNG: ") + png.message;
    png_image_free(&png);
    ReleasePixels(&result);
    return false;
  }
  *image = result;
  return true;
}

bool WriteJpeg(std::FILE* file, const RgbImage& image, std::string* error) {
  jpeg_compress_struct info;
  JpegError jerr;
  info.err = jpeg_std_error(&jerr.base);
  jerr.base.error_exit = JpegErrorExit;
  jerr.base.emit_message = JpegSilence;
  jerr.message[0] = '\0';
  if (setjmp(jerr.jump) != 0) {
    jpeg_destroy_compress(&info);
    *error = std::string("JPEG encoder failed: ") + jerr.message;
    return false;
  }
  jpeg_create_compress(&info);
  jpeg_stdio_dest(&info, file);
  info.image_width = static_cast<JDIMENSION>(image.width);
  info.image_height = static_cast<JDIMENSION>(image.height);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 92, TRUE);
  jpeg_start_compress(&info, TRUE);
  const std::size_t stride = static_cast<std::size_t>(image.width) * 3;
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = image.pixels + info.next_scanline * stride;
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return true;
}

bool WritePng(std::FILE* file, const RgbImage& image, std::string* error) {
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.width);
  png.height = static_cast<png_uint_32>(image.height);
  png.format = PNG_FORMAT_RGB;
  if (!png_image_write_to_stdio(&png, file, 0, image.pixels, 0, nullptr)) {
    *error = std::string("PNG encoder failed: ") + png.message;
    png_image_free(&png);
    return false;
  }
  return true;
}

std::string Directory(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace

bool LoadImageFile(const std::string& path, RgbImage* image, std::string* error) {
  File file(std::fopen(path.c_str(), "rb"));
  if (!file) {
    *error = std::strerror(errno);
    return false;
  }
  switch (SniffFormat(file.get())) {
    case Format::Jpeg:
      return ReadJpeg(file.get(), image, error);
    case Format::Png:
      return ReadPng(file.get(), image, error);
    case Format::Unknown:
      break;
  }
  *error = "not a JPEG or PNG image";
  return false;
}

bool IsWritableImagePath(const std::string& path) { return FormatForPath(path) != Format::Unknown; }

bool SaveImageFile(const std::string& path, const RgbImage& image, std::string* error) {
  const Format format = FormatForPath(path);
  if (format == Format::Unknown) {
    *error = "unknown image file extension (use .png, .jpg or .jpeg)";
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
  File file(fdopen(fd, "wb"));
  if (!file) {
    ::close(fd);
    ::unlink(temp.c_str());
    *error = std::strerror(errno);
    return false;
  }
  const bool encoded =
      format == Format::Png ? WritePng(file.get(), image, error) : WriteJpeg(file.get(), image, error);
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
