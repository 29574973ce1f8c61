// Sections: formats and names; opening a file to read; sizes and pixel
// buffers; orientation; reading; where a write lands; writing through a
// temporary file.
#include "apps/image_io.h"

#include <fcntl.h>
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
#include "apps/text.h"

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

const char* FormatName(Format format) {
  switch (format) {
    case Format::Jpeg: return "JPEG";
    case Format::Png: return "PNG";
    case Format::Tiff: return "TIFF";
    case Format::Bmp: return "BMP";
    case Format::Unknown: break;
  }
  return "image";
}

// The format whose signature the file starts with. A file shorter than a
// signature that it begins with is that format, cut short: *partial tells.
Format SniffFormat(std::FILE* file, bool* partial) {
  unsigned char head[8] = {};
  const std::size_t n = std::fread(head, 1, sizeof head, file);
  std::rewind(file);
  struct Signature {
    Format format;
    std::size_t length;
    unsigned char bytes[8];
  };
  static const Signature kSignatures[] = {
      {Format::Jpeg, 3, {0xFF, 0xD8, 0xFF}},
      {Format::Png, 8, {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}},
      // Classic TIFF (42) and BigTIFF (43), in either byte order.
      {Format::Tiff, 4, {'I', 'I', 42, 0}},
      {Format::Tiff, 4, {'I', 'I', 43, 0}},
      {Format::Tiff, 4, {'M', 'M', 0, 42}},
      {Format::Tiff, 4, {'M', 'M', 0, 43}},
      {Format::Bmp, 2, {'B', 'M'}},
  };
  for (const Signature& signature : kSignatures) {
    const std::size_t compared = std::min(n, signature.length);
    if (compared > 0 && std::memcmp(head, signature.bytes, compared) == 0) {
      *partial = n < signature.length;
      return signature.format;
    }
  }
  *partial = false;
  return Format::Unknown;
}

std::string Directory(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// ---- Opening a file to read ----

// Whether a file of this kind can hold an image: only a regular file that is
// not empty can. Anything else is named, so that the user learns what the
// name refers to; a pipe or a device is never opened, since opening or
// reading it could wait for ever.
bool IsImageFileKind(const struct stat& info, std::string* error) {
  const mode_t type = info.st_mode & S_IFMT;
  if (type == S_IFREG) {
    if (info.st_size > 0) return true;
    *error = "it is an empty file, not an image";
    return false;
  }
  if (type == S_IFDIR) {
    *error = "it is a directory, not an image file";
  } else if (type == S_IFIFO) {
    *error =
        "it is a pipe, not an image file: images are read from regular files (save the data to a "
        "file first)";
  } else if (type == S_IFCHR || type == S_IFBLK) {
    *error = "it is a device, not an image file";
  } else if (type == S_IFSOCK) {
    *error = "it is a socket, not an image file";
  } else {
    *error = "it is not a regular file";
  }
  return false;
}

// Opens path for reading when it names a regular file that is not empty;
// *size is the file's size.
File OpenImageFile(const std::string& path, std::uint64_t* size, std::string* error) {
  struct stat named;
  if (stat(path.c_str(), &named) != 0) {
    *error = std::strerror(errno);
    return nullptr;
  }
  if (!IsImageFileKind(named, error)) return nullptr;
  // Should the name have been replaced by a pipe since it was looked at,
  // opening without blocking keeps the open from waiting for a writer; the
  // check below then refuses it.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    *error = std::strerror(errno);
    return nullptr;
  }
  struct stat opened;
  if (fstat(fd, &opened) != 0) {
    *error = std::strerror(errno);
    ::close(fd);
    return nullptr;
  }
  if (!IsImageFileKind(opened, error)) {
    ::close(fd);
    return nullptr;
  }
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  File file(fdopen(fd, "rb"));
  if (!file) {
    *error = std::strerror(errno);
    ::close(fd);
    return nullptr;
  }
  *size = static_cast<std::uint64_t>(opened.st_size);
  return file;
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

LoadStatus CheckSize(unsigned long long width, unsigned long long height,
                     const DecodeRequest& request, std::string* error) {
  const std::string size = std::to_string(width) + " x " + std::to_string(height) + " pixels";
  if (width == 0 || height == 0) {
    *error = "image of " + size + " has no pixels";
    return LoadStatus::kUnreadable;
  }
  const int maxSide = request.maxSide;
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
  const unsigned long long bytes = width * height * 3;
  if (request.maxPixelBytes > 0 && bytes > request.maxPixelBytes) {
    *error = "image of " + size + " needs " + FormatByteSize(bytes) +
             " of memory, more than the memory limit of " + FormatByteSize(request.maxPixelBytes);
    return LoadStatus::kTooLarge;
  }
  return LoadStatus::kOk;
}

std::string CannotHold(const char* format, unsigned long long dataBytes, unsigned long long width,
                       unsigned long long height) {
  return std::string("corrupt or truncated ") + format + ": " + std::to_string(dataBytes) +
         " bytes of data cannot hold the " + std::to_string(width) + " x " +
         std::to_string(height) + " pixels its header announces";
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

namespace {

// Opens, recognises and decodes a file as far as mode asks.
LoadStatus Decode(const std::string& path, const LoadOptions& options, image_io::ReadMode mode,
                  image_io::Decoded* decoded, std::string* error) {
  image_io::DecodeRequest request;
  request.mode = mode;
  request.maxSide = options.maxSide;
  request.maxPixelBytes = options.maxPixelBytes;
  File file = OpenImageFile(path, &request.fileSize, error);
  if (!file) return LoadStatus::kUnreadable;
  bool partial = false;
  const Format format = SniffFormat(file.get(), &partial);
  if (partial) {
    *error =
        std::string("truncated ") + FormatName(format) + ": the file ends inside its signature";
    return LoadStatus::kUnreadable;
  }
  LoadStatus status = LoadStatus::kUnreadable;
  switch (format) {
    case Format::Jpeg: status = image_io::DecodeJpeg(file.get(), request, decoded, error); break;
    case Format::Png: status = image_io::DecodePng(file.get(), request, decoded, error); break;
    case Format::Tiff: status = image_io::DecodeTiff(file.get(), request, decoded, error); break;
    case Format::Bmp: status = image_io::DecodeBmp(file.get(), request, decoded, error); break;
    case Format::Unknown:
      *error = "not a JPEG, PNG, TIFF or BMP image";
      return LoadStatus::kUnreadable;
  }
  if (status != LoadStatus::kOk) image_io::ReleasePixels(&decoded->image);
  return status;
}

void FillFacts(const image_io::Decoded& decoded, ImageFileFacts* facts) {
  facts->storedWidth = decoded.width;
  facts->storedHeight = decoded.height;
  facts->orientation =
      decoded.orientation >= 1 && decoded.orientation <= 8 ? decoded.orientation : 1;
  facts->exif = decoded.exif;
}

}  // namespace

LoadStatus ReadImageFile(const std::string& path, const LoadOptions& options, RgbImage* image,
                         ImageFileFacts* facts, std::string* error) {
  image_io::Decoded decoded;
  const LoadStatus status = Decode(path, options, image_io::ReadMode::kPixels, &decoded, error);
  if (status != LoadStatus::kOk) return status;
  if (!ApplyOrientation(decoded.orientation, &decoded.image)) {
    image_io::ReleasePixels(&decoded.image);
    *error = "not enough memory for the image";
    return LoadStatus::kUnreadable;
  }
  if (facts != nullptr) FillFacts(decoded, facts);
  *image = decoded.image;
  return LoadStatus::kOk;
}

LoadStatus ReadImageFileFacts(const std::string& path, const LoadOptions& options,
                              ImageFileFacts* facts, std::string* error) {
  image_io::Decoded decoded;
  const LoadStatus status = Decode(path, options, image_io::ReadMode::kHeaders, &decoded, error);
  if (status == LoadStatus::kOk) FillFacts(decoded, facts);
  return status;
}

bool LoadImageFile(const std::string& path, RgbImage* image, std::string* error) {
  return ReadImageFile(path, LoadOptions{}, image, nullptr, error) == LoadStatus::kOk;
}

// ---- Where a write lands ----

namespace {

// Follows symbolic links from path to the name that a write through it
// lands on, which need not exist yet (a link may point at a new file).
bool ResolveWriteTarget(const std::string& path, std::string* target, std::string* error) {
  std::string current = path;
  // As many links as the kernel follows in one path lookup.
  for (int depth = 0; depth < 40; ++depth) {
    struct stat info;
    if (lstat(current.c_str(), &info) != 0) {
      if (errno != ENOENT) {
        *error = std::strerror(errno);
        return false;
      }
      *target = current;
      return true;
    }
    if (!S_ISLNK(info.st_mode)) {
      *target = current;
      return true;
    }
    std::vector<char> link(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 4095) + 1);
    const ssize_t length = readlink(current.c_str(), link.data(), link.size());
    if (length < 0 || static_cast<std::size_t>(length) >= link.size()) {
      *error = length < 0 ? std::strerror(errno) : "a symbolic link changed while it was read";
      return false;
    }
    const std::string next(link.data(), static_cast<std::size_t>(length));
    current = next[0] == '/' ? next : Directory(current) + "/" + next;
  }
  *error = "too many levels of symbolic links";
  return false;
}

std::string KindOfFile(mode_t mode) {
  switch (mode & S_IFMT) {
    case S_IFDIR: return "a directory";
    case S_IFIFO: return "a pipe";
    case S_IFCHR:
    case S_IFBLK: return "a device";
    case S_IFSOCK: return "a socket";
    default: return "not a regular file";
  }
}

// Checks that an image may be written at target (a name that is not a
// symbolic link): a missing file, or a regular file that may be written, in
// a folder that may be written. *existing receives the target's status when
// it exists.
bool CheckWriteTarget(const std::string& target, struct stat* existing, bool* exists,
                      std::string* error) {
  *exists = false;
  if (stat(target.c_str(), existing) == 0) {
    *exists = true;
    if (!S_ISREG(existing->st_mode)) {
      const std::string kind = KindOfFile(existing->st_mode);
      *error = "it is " + kind + (kind[0] == 'n' ? "" : ", not a regular file") +
               "; only a regular file is replaced";
      return false;
    }
    // A file that nobody may write is kept even where the permission
    // bits would not stop this process (as root).
    if ((existing->st_mode & 0222) == 0 || access(target.c_str(), W_OK) != 0) {
      *error = "the file is read-only; it is not replaced";
      return false;
    }
  } else if (errno != ENOENT) {
    *error = std::strerror(errno);
    return false;
  }
  const std::string folder = Directory(target);
  struct stat folderInfo;
  if (stat(folder.c_str(), &folderInfo) != 0) {
    *error = "the folder " + folder + " cannot be used: " + std::strerror(errno);
    return false;
  }
  if (!S_ISDIR(folderInfo.st_mode)) {
    *error = folder + " is not a folder";
    return false;
  }
  if (access(folder.c_str(), W_OK | X_OK) != 0) {
    *error = std::string("cannot write in ") + folder + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

const char* const kExtensionAdvice =
    "unknown image file extension (use .png, .jpg, .jpeg, .tif, .tiff or .bmp)";

}  // namespace

bool IsWritableImagePath(const std::string& path) { return FormatForPath(path) != Format::Unknown; }

bool CheckOutputImagePath(const std::string& path, const std::vector<std::string>& inputs,
                          std::string* error) {
  if (FormatForPath(path) == Format::Unknown) {
    *error = kExtensionAdvice;
    return false;
  }
  std::string target;
  struct stat existing;
  bool exists = false;
  if (!ResolveWriteTarget(path, &target, error) ||
      !CheckWriteTarget(target, &existing, &exists, error)) {
    return false;
  }
  if (!exists) return true;
  for (const std::string& input : inputs) {
    struct stat info;
    if (stat(input.c_str(), &info) == 0 && info.st_dev == existing.st_dev &&
        info.st_ino == existing.st_ino) {
      *error = "it is the input image " + input + ", which would be overwritten";
      return false;
    }
  }
  return true;
}

// ---- Writing through a temporary file ----

namespace {

// The temporary file as the encoders see it: a stream over its descriptor
// whose writes first ask whether the write has been cancelled, and fail
// when it has, so that every encoder stops through its own error path.
struct WriteStream {
  int fd = -1;
  const std::function<bool()>* cancelled = nullptr;
  bool wasCancelled = false;
};

ssize_t StreamRead(void* cookie, char* buffer, size_t size) {
  auto* stream = static_cast<WriteStream*>(cookie);
  for (;;) {
    const ssize_t n = ::read(stream->fd, buffer, size);
    if (n >= 0 || errno != EINTR) return n;
  }
}

ssize_t StreamWrite(void* cookie, const char* buffer, size_t size) {
  auto* stream = static_cast<WriteStream*>(cookie);
  if (stream->wasCancelled || (*stream->cancelled && (*stream->cancelled)())) {
    stream->wasCancelled = true;
    errno = ECANCELED;
    return -1;
  }
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(stream->fd, buffer + done, size - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return done > 0 ? static_cast<ssize_t>(done) : -1;
    }
    done += static_cast<size_t>(n);
  }
  return static_cast<ssize_t>(done);
}

int StreamSeek(void* cookie, off64_t* offset, int whence) {
  auto* stream = static_cast<WriteStream*>(cookie);
  const off_t at = ::lseek(stream->fd, static_cast<off_t>(*offset), whence);
  if (at < 0) return -1;
  *offset = at;
  return 0;
}

// The descriptor is closed by SaveImageFile, after it has been synced.
int StreamClose(void*) { return 0; }

}  // namespace

bool SaveImageFile(const std::string& path, const RgbImage& image, std::string* error,
                   const std::function<bool()>& cancelled) {
  const Format format = FormatForPath(path);
  if (format == Format::Unknown) {
    *error = kExtensionAdvice;
    return false;
  }
  if (image.pixels == nullptr || image.width <= 0 || image.height <= 0) {
    *error = "no image to write";
    return false;
  }
  // Through a symbolic link, the file it leads to is replaced: the link
  // stays a link.
  std::string target;
  struct stat existing;
  bool exists = false;
  if (!ResolveWriteTarget(path, &target, error) ||
      !CheckWriteTarget(target, &existing, &exists, error)) {
    return false;
  }
  // The temporary name sits in the target's folder, so the rename cannot
  // cross file systems.
  std::string temp = Directory(target) + "/.rivoza-XXXXXX";
  std::vector<char> name(temp.begin(), temp.end());
  name.push_back('\0');
  const int fd = mkstemp(name.data());
  if (fd < 0) {
    *error = std::string("cannot write in ") + Directory(target) + ": " +
             std::strerror(errno);
    return false;
  }
  temp.assign(name.data());
  // Read and write: the TIFF encoder may read back what it wrote.
  WriteStream stream;
  stream.fd = fd;
  stream.cancelled = &cancelled;
  const cookie_io_functions_t functions{StreamRead, StreamWrite, StreamSeek, StreamClose};
  File file(fopencookie(&stream, "w+b", functions));
  if (!file) {
    *error = std::strerror(errno);
    ::close(fd);
    ::unlink(temp.c_str());
    return false;
  }
  bool encoded = false;
  errno = 0;
  switch (format) {
    case Format::Jpeg: encoded = image_io::EncodeJpeg(file.get(), image, error); break;
    case Format::Png: encoded = image_io::EncodePng(file.get(), image, error); break;
    case Format::Tiff: encoded = image_io::EncodeTiff(file.get(), image, error); break;
    case Format::Bmp: encoded = image_io::EncodeBmp(file.get(), image, error); break;
    case Format::Unknown: break;
  }
  // The encoders tell that a write failed; the system tells why (a full
  // disk, a size limit).
  if (!encoded && std::ferror(file.get()) != 0 && errno != 0) {
    *error += std::string(": ") + std::strerror(errno);
  }
  bool written = encoded && std::fflush(file.get()) == 0 && fsync(fd) == 0;
  if (encoded && !written) *error = std::strerror(errno);
  if (std::fclose(file.release()) != 0 && written) {
    written = false;
    *error = std::strerror(errno);
  }
  if (::close(fd) != 0 && written) {
    written = false;
    *error = std::strerror(errno);
  }
  if (stream.wasCancelled) {
    written = false;
    *error = "the write was cancelled";
  }
  // mkstemp creates the file readable by its owner only. A replaced file
  // keeps its permissions; a new one gets the usual ones of a new file.
  if (written) {
    mode_t mode = 0;
    if (exists) {
      mode = existing.st_mode & 07777;
    } else {
      const mode_t mask = umask(0);
      umask(mask);
      mode = 0666 & ~mask;
    }
    chmod(temp.c_str(), mode);
  }
  if (written && std::rename(temp.c_str(), target.c_str()) != 0) {
    written = false;
    *error = std::strerror(errno);
  }
  if (!written) ::unlink(temp.c_str());
  return written;
}
