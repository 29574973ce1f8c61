// TIFF through libtiff. Pixels are read with libtiff's RGBA interface, which
// converts every photometric interpretation, bit depth, palette and layout
// it supports to 8-bit RGBA.
//
// libtiff reports problems through error and warning handlers. Ours are set
// per open file and only collect the messages, so nothing reaches stderr and
// nothing aborts; any error during a read makes the read fail. The file is
// reached through our own I/O procedures on the caller's FILE, so libtiff
// neither closes it nor maps it into memory (a file cut short while mapped
// would fault on access).
//
// Before any pixel is read, every strip (or tile) must lie within the file
// and their data must be able to make the image at the compression's
// densest; the pixels are then read a strip at a time.
#include <tiffio.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "apps/image_io_codecs.h"

namespace image_io {
namespace {

// ---- Messages ----

struct TiffMessages {
  int errors = 0;
  std::string first;  // the first error, for the report
};

int CollectError(TIFF*, void* userData, const char* module, const char* format, va_list args) {
  auto* messages = static_cast<TiffMessages*>(userData);
  if (messages->errors++ == 0) {
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    messages->first = text;
    if (module != nullptr && module[0] != '\0') messages->first = std::string(module) + ": " + text;
  }
  return 1;  // handled: the library's global handler is not called
}

int IgnoreWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// Some messages are issued before a file handle exists and go to the
// process-wide handlers, which print to stderr by default. This module is the
// program's only user of libtiff, so it silences them once.
void SilenceGlobalHandlers() {
  static std::once_flag once;
  std::call_once(once, [] {
    TIFFSetErrorHandler(nullptr);
    TIFFSetWarningHandler(nullptr);
  });
}

struct OptionsDeleter {
  void operator()(TIFFOpenOptions* options) const { TIFFOpenOptionsFree(options); }
};

// ---- I/O on a FILE ----

// The FILE libtiff reads and writes, and whether it asked for bytes past the
// end of the file, which tells a truncated file from a corrupt one. When
// contents holds a copy of the whole file, libtiff reads it as a mapped file.
struct Stream {
  std::FILE* file;
  bool ranPastEnd = false;
  std::vector<unsigned char>* contents = nullptr;
};

Stream* AsStream(thandle_t handle) { return static_cast<Stream*>(handle); }

tmsize_t ReadProc(thandle_t handle, void* buffer, tmsize_t size) {
  Stream* stream = AsStream(handle);
  const std::size_t got = std::fread(buffer, 1, static_cast<std::size_t>(size), stream->file);
  if (got < static_cast<std::size_t>(size) && std::feof(stream->file) != 0) {
    stream->ranPastEnd = true;
  }
  return static_cast<tmsize_t>(got);
}

tmsize_t WriteProc(thandle_t handle, void* buffer, tmsize_t size) {
  return static_cast<tmsize_t>(
      std::fwrite(buffer, 1, static_cast<std::size_t>(size), AsStream(handle)->file));
}

toff_t SeekProc(thandle_t handle, toff_t offset, int whence) {
  std::FILE* file = AsStream(handle)->file;
  if (fseeko(file, static_cast<off_t>(offset), whence) != 0) return static_cast<toff_t>(-1);
  return static_cast<toff_t>(ftello(file));
}

int CloseProc(thandle_t) { return 0; }  // the caller closes the FILE

toff_t SizeProc(thandle_t handle) {
  std::FILE* file = AsStream(handle)->file;
  std::fflush(file);
  struct stat info;
  if (fstat(fileno(file), &info) != 0) return 0;
  return static_cast<toff_t>(info.st_size);
}

// Files are never mapped, but a copy in memory is offered as a mapping.
int MapProc(thandle_t handle, void** base, toff_t* size) {
  std::vector<unsigned char>* contents = AsStream(handle)->contents;
  if (contents == nullptr) return 0;
  *base = contents->data();
  *size = static_cast<toff_t>(contents->size());
  return 1;
}

void UnmapProc(thandle_t, void*, toff_t) {}

// Opens the stream as a TIFF with handlers that collect messages; null on
// failure, with messages filled. No single allocation of libtiff's may
// exceed maxAlloc bytes (0: libtiff's own default).
TIFF* Open(Stream* stream, const char* mode, std::uint64_t maxAlloc, TiffMessages* messages) {
  SilenceGlobalHandlers();
  std::unique_ptr<TIFFOpenOptions, OptionsDeleter> options(TIFFOpenOptionsAlloc());
  if (!options) return nullptr;
  TIFFOpenOptionsSetErrorHandlerExtR(options.get(), CollectError, messages);
  TIFFOpenOptionsSetWarningHandlerExtR(options.get(), IgnoreWarning, nullptr);
  if (maxAlloc > 0) {
    TIFFOpenOptionsSetMaxSingleMemAlloc(
        options.get(), static_cast<tmsize_t>(std::min<std::uint64_t>(maxAlloc, INT64_MAX)));
  }
  return TIFFClientOpenExt("image", mode, static_cast<thandle_t>(stream), ReadProc, WriteProc,
                           SeekProc, CloseProc, SizeProc, MapProc, UnmapProc, options.get());
}

struct TiffCloser {
  void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};
using Tiff = std::unique_ptr<TIFF, TiffCloser>;

std::string Reason(const TiffMessages& messages, const char* fallback) {
  return messages.first.empty() ? std::string(fallback) : messages.first;
}

// libtiff's RGBA reader multiplies colours by an unassociated alpha. We drop
// alpha and keep the colours as stored, so the extra samples are declared
// associated (already multiplied) in the directory as read, which libtiff
// leaves as they are.
void KeepStoredColours(TIFF* tiff) {
  uint16_t count = 0;
  uint16_t* types = nullptr;
  if (TIFFGetField(tiff, TIFFTAG_EXTRASAMPLES, &count, &types) != 1 || count == 0 || types == nullptr) return;
  std::vector<uint16_t> kinds(types, types + count);
  bool changed = false;
  for (uint16_t& kind : kinds) {
    if (kind == EXTRASAMPLE_UNASSALPHA) {
      kind = EXTRASAMPLE_ASSOCALPHA;
      changed = true;
    }
  }
  if (changed) TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, count, kinds.data());
}

// A positive rational field of the current directory, which libtiff hands
// over as a float or a double depending on the field; 0 when missing.
double RationalField(TIFF* tiff, uint32_t tag) {
  const TIFFField* field = TIFFFieldWithTag(tiff, tag);
  if (field == nullptr) return 0;
  double value = 0;
  if (TIFFFieldSetGetSize(field) == 4) {
    float single = 0;
    if (TIFFGetField(tiff, tag, &single) == 1) value = single;
  } else if (TIFFFieldSetGetSize(field) == 8) {
    if (TIFFGetField(tiff, tag, &value) != 1) value = 0;
  }
  return std::isfinite(value) && value > 0 ? value : 0;
}

// An unsigned integer field of 16 or 32 bits; -1 when missing.
long IntegerField(TIFF* tiff, uint32_t tag) {
  const TIFFField* field = TIFFFieldWithTag(tiff, tag);
  if (field == nullptr) return -1;
  if (TIFFFieldSetGetSize(field) == 2) {
    uint16_t value = 0;
    return TIFFGetField(tiff, tag, &value) == 1 ? static_cast<long>(value) : -1;
  }
  if (TIFFFieldSetGetSize(field) == 4) {
    uint32_t value = 0;
    return TIFFGetField(tiff, tag, &value) == 1 ? static_cast<long>(value) : -1;
  }
  return -1;
}

// The camera facts of a TIFF: the Model of the image's directory and the
// lens entries of its EXIF directory, the same entries a JPEG's EXIF block
// holds. Called after the pixels are read, since it leaves the image's
// directory; problems here cost the facts, not the image.
void ReadCameraFacts(TIFF* tiff, ExifFacts* facts) {
  ExifFacts read;
  char* model = nullptr;
  if (TIFFGetField(tiff, TIFFTAG_MODEL, &model) == 1 && model != nullptr) {
    std::size_t length = strnlen(model, sizeof read.model - 1);
    while (length > 0 && (model[length - 1] == ' ' || model[length - 1] == '\t')) --length;
    std::memcpy(read.model, model, length);
    read.model[length] = '\0';
    read.present = true;
  }
  toff_t exifOffset = 0;
  if (TIFFGetField(tiff, TIFFTAG_EXIFIFD, &exifOffset) == 1 && exifOffset != 0 &&
      TIFFReadEXIFDirectory(tiff, exifOffset) == 1) {
    read.present = true;
    read.focalLength = RationalField(tiff, EXIFTAG_FOCALLENGTH);
    const long focal35 = IntegerField(tiff, EXIFTAG_FOCALLENGTHIN35MMFILM);
    read.focalLength35 = focal35 > 0 ? static_cast<double>(focal35) : 0;
    read.focalPlaneXResolution = RationalField(tiff, EXIFTAG_FOCALPLANEXRESOLUTION);
    read.focalPlaneYResolution = RationalField(tiff, EXIFTAG_FOCALPLANEYRESOLUTION);
    const long unit = IntegerField(tiff, EXIFTAG_FOCALPLANERESOLUTIONUNIT);
    if (unit >= 0) read.focalPlaneUnit = static_cast<int>(unit);
    read.pixelXDimension = std::max(0L, IntegerField(tiff, EXIFTAG_PIXELXDIMENSION));
    read.pixelYDimension = std::max(0L, IntegerField(tiff, EXIFTAG_PIXELYDIMENSION));
  }
  // The orientation is the TIFF tag's, applied with the pixels.
  *facts = read;
}

}  // namespace

// ---- Reading ----

namespace {

// The most bytes a compression scheme makes of one byte of data: PackBits
// repeats a byte at most 128 times in two bytes, deflate makes at most 1032
// bytes of a byte, LZW's codes of at least 9 bits stand for at most 4096
// bytes, and JPEG spends at least a bit on each 8 x 8 block of samples. The
// rest (fax codings of bilevel pages, LZMA, Zstandard, ...) get a loose
// bound.
std::uint64_t MaxCompressionRatio(uint16_t compression) {
  switch (compression) {
    case COMPRESSION_NONE: return 1;
    case COMPRESSION_PACKBITS: return 64;
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE: return 1032;
    case COMPRESSION_LZW: return 4096;
    case COMPRESSION_JPEG: return 512;
    default: return 65536;
  }
}

// Checks that every strip or tile lies within the file and that their data
// can make the samples the directory announces.
bool CheckStripsFitTheFile(TIFF* tiff, uint32_t width, uint32_t height, std::uint64_t fileSize,
                           std::string* error) {
  const bool tiled = TIFFIsTiled(tiff) != 0;
  const uint32_t count = tiled ? TIFFNumberOfTiles(tiff) : TIFFNumberOfStrips(tiff);
  std::uint64_t stored = 0;
  for (uint32_t k = 0; k < count; ++k) {
    int failed = 0;
    const std::uint64_t offset = TIFFGetStrileOffsetWithErr(tiff, k, &failed);
    const std::uint64_t bytes = failed != 0 ? 0 : TIFFGetStrileByteCountWithErr(tiff, k, &failed);
    if (failed != 0) {
      *error = std::string("corrupt TIFF: no place given for ") + (tiled ? "tile " : "strip ") +
               std::to_string(k);
      return false;
    }
    if (offset > fileSize || bytes > fileSize - offset) {
      *error = std::string("truncated TIFF: ") + (tiled ? "tile " : "strip ") + std::to_string(k) +
               " ends past the end of the file";
      return false;
    }
    stored += bytes;
  }
  // Strips may share their bytes; the file holds no more than itself.
  stored = std::min(stored, fileSize);
  uint16_t compression = COMPRESSION_NONE;
  uint16_t planar = PLANARCONFIG_CONTIG;
  uint16_t samples = 1;
  TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
  TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
  const std::uint64_t decoded =
      tiled ? TIFFTileSize64(tiff) * count
            : TIFFVStripSize64(tiff, height) * (planar == PLANARCONFIG_SEPARATE ? samples : 1);
  // A little room for the smallest images, whose data has fixed costs.
  if (decoded > MaxCompressionRatio(compression) * stored + 4096) {
    *error = CannotHold("TIFF", stored, width, height);
    return false;
  }
  return true;
}

int Orientation(TIFF* tiff) {
  uint16_t orientation = ORIENTATION_TOPLEFT;
  TIFFGetFieldDefaulted(tiff, TIFFTAG_ORIENTATION, &orientation);
  return orientation >= 1 && orientation <= 8 ? orientation : 1;
}

// Why reading failed: a read past the end of the file, or what libtiff said.
std::string Failure(const Stream& stream, const TiffMessages& messages, const char* what) {
  if (stream.ranPastEnd) return std::string("truncated TIFF: the file ends inside its ") + what;
  return std::string("corrupt TIFF: ") + Reason(messages, "cannot read the pixels");
}

struct RgbaReaderEnd {
  void operator()(TIFFRGBAImage* reader) const { TIFFRGBAImageEnd(reader); }
};

// Reads the pixels a band of rows at a time, a band being the rows of one
// strip or one row of tiles, so that each is decoded once and the raster of
// 32-bit pixels that libtiff fills holds one band rather than the image.
LoadStatus ReadPixels(TIFF* tiff, const Stream& stream, const TiffMessages& messages,
                      uint32_t width, uint32_t height, Decoded* decoded, std::string* error) {
  char reason[1024] = {};
  TIFFRGBAImage reader;
  if (TIFFRGBAImageBegin(&reader, tiff, 1, reason) != 1) {
    *error = std::string("unsupported TIFF: ") +
             (reason[0] != '\0' ? reason : Reason(messages, "unknown layout").c_str());
    return LoadStatus::kUnreadable;
  }
  std::unique_ptr<TIFFRGBAImage, RgbaReaderEnd> end(&reader);
  // Rows as stored: the orientation is applied afterwards, like a JPEG's.
  reader.req_orientation = reader.orientation;
  uint32_t band = 0;
  if (TIFFIsTiled(tiff) != 0) {
    TIFFGetField(tiff, TIFFTAG_TILELENGTH, &band);
  } else {
    TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &band);
  }
  if (band == 0 || band > height) band = height;
  std::unique_ptr<uint32_t, decltype(&std::free)> raster(
      static_cast<uint32_t*>(
          std::malloc(static_cast<std::size_t>(width) * band * sizeof(uint32_t))),
      &std::free);
  if (!raster || !AllocatePixels(width, height, &decoded->image, error)) {
    *error = "not enough memory for the image";
    return LoadStatus::kUnreadable;
  }
  unsigned char* out = decoded->image.pixels;
  for (uint32_t y = 0; y < height; y += band) {
    const uint32_t rows = std::min(band, height - y);
    reader.row_offset = static_cast<int>(y);
    if (TIFFRGBAImageGet(&reader, raster.get(), width, rows) != 1 || messages.errors > 0) {
      *error = Failure(stream, messages, "pixels");
      return LoadStatus::kUnreadable;
    }
    const std::size_t count = static_cast<std::size_t>(width) * rows;
    for (std::size_t k = 0; k < count; ++k, out += 3) {
      const uint32_t value = raster.get()[k];
      out[0] = static_cast<unsigned char>(TIFFGetR(value));
      out[1] = static_cast<unsigned char>(TIFFGetG(value));
      out[2] = static_cast<unsigned char>(TIFFGetB(value));
    }
  }
  return LoadStatus::kOk;
}

}  // namespace

LoadStatus DecodeTiff(std::FILE* file, const DecodeRequest& request, Decoded* decoded,
                      std::string* error) {
  TiffMessages messages;
  Stream stream{file};
  // libtiff's own allocations (strip tables, a strip's data) stay within the
  // memory limit too, though never below a floor that lets the size checks
  // below refuse an image with their clearer message.
  const std::uint64_t maxAlloc =
      request.maxPixelBytes > 0 ? std::max<std::uint64_t>(request.maxPixelBytes, 64u << 20) : 0;
  Tiff tiff(Open(&stream, "r", maxAlloc, &messages));
  if (!tiff) {
    *error = stream.ranPastEnd
                 ? std::string("truncated TIFF: the file ends inside its directory")
                 : "corrupt or unsupported TIFF: " + Reason(messages, "cannot read the header");
    return LoadStatus::kUnreadable;
  }
  uint32_t width = 0;
  uint32_t height = 0;
  if (TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width) != 1 ||
      TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height) != 1) {
    *error = "corrupt TIFF: no image size";
    return LoadStatus::kUnreadable;
  }
  const LoadStatus size = CheckSize(width, height, request, error);
  if (size != LoadStatus::kOk) return size;
  char reason[1024] = {};
  if (TIFFRGBAImageOK(tiff.get(), reason) != 1) {
    *error = std::string("unsupported TIFF: ") +
             (reason[0] != '\0' ? reason : Reason(messages, "unknown layout").c_str());
    return LoadStatus::kUnreadable;
  }
  if (!CheckStripsFitTheFile(tiff.get(), width, height, request.fileSize, error)) {
    return LoadStatus::kUnreadable;
  }
  decoded->width = static_cast<int>(width);
  decoded->height = static_cast<int>(height);
  decoded->orientation = Orientation(tiff.get());
  if (request.mode == ReadMode::kHeaders) {
    ReadCameraFacts(tiff.get(), &decoded->exif);
    return LoadStatus::kOk;
  }
  // libtiff reads uncompressed tiles only from a mapped file: such a file is
  // read whole into memory (its size is about its pixels') and opened again
  // from there.
  uint16_t compression = COMPRESSION_NONE;
  TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_COMPRESSION, &compression);
  std::vector<unsigned char> contents;
  Stream copy{file};
  if (TIFFIsTiled(tiff.get()) != 0 && compression == COMPRESSION_NONE) {
    contents.resize(static_cast<std::size_t>(request.fileSize));
    std::rewind(file);
    if (std::fread(contents.data(), 1, contents.size(), file) != contents.size()) {
      *error = "truncated TIFF: the file ends early";
      return LoadStatus::kUnreadable;
    }
    copy.contents = &contents;
    std::rewind(file);
    tiff.reset(Open(&copy, "r", maxAlloc, &messages));
    if (!tiff) {
      *error = "corrupt TIFF: " + Reason(messages, "cannot read the header");
      return LoadStatus::kUnreadable;
    }
  }
  KeepStoredColours(tiff.get());
  const LoadStatus pixels =
      ReadPixels(tiff.get(), stream, messages, width, height, decoded, error);
  if (pixels != LoadStatus::kOk) return pixels;
  ReadCameraFacts(tiff.get(), &decoded->exif);
  return LoadStatus::kOk;
}

// ---- Writing ----

bool EncodeTiff(std::FILE* file, const RgbImage& image, std::string* error) {
  TiffMessages messages;
  Stream stream{file};
  Tiff tiff(Open(&stream, "w", 0, &messages));
  if (!tiff) {
    *error = "TIFF encoder failed: " + Reason(messages, "cannot start the file");
    return false;
  }
  TIFF* t = tiff.get();
  // Lossless deflate with horizontal differencing, which every TIFF reader
  // of note understands; LZW where this libtiff was built without zlib.
  const uint16_t compression =
      TIFFIsCODECConfigured(COMPRESSION_ADOBE_DEFLATE) ? COMPRESSION_ADOBE_DEFLATE : COMPRESSION_LZW;
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(image.width));
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(image.height));
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(t, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
  TIFFSetField(t, TIFFTAG_COMPRESSION, compression);
  TIFFSetField(t, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
  // Deflate level 1: measured on a 9603 x 6403 panorama
  // (bench/codec_bench.cpp), about 4 times faster than the default level 6
  // for a file about 5 % larger.
  if (compression == COMPRESSION_ADOBE_DEFLATE) TIFFSetField(t, TIFFTAG_ZIPQUALITY, 1);
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(t, 0));
  // The encoder may change the row it is given (the predictor works in
  // place), so each row goes through a copy.
  const std::size_t stride = static_cast<std::size_t>(image.width) * 3;
  std::vector<unsigned char> row(stride);
  bool written = true;
  for (int y = 0; y < image.height && written; ++y) {
    std::memcpy(row.data(), image.pixels + static_cast<std::size_t>(y) * stride, stride);
    written = TIFFWriteScanline(t, row.data(), static_cast<uint32_t>(y), 0) == 1;
  }
  written = written && TIFFFlush(t) == 1;
  tiff.reset();
  if (!written || messages.errors > 0) {
    *error = "TIFF encoder failed: " + Reason(messages, "cannot write the file");
    return false;
  }
  return true;
}

}  // namespace image_io
