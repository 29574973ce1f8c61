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
#include <tiffio.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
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

std::FILE* AsFile(thandle_t handle) { return static_cast<std::FILE*>(handle); }

tmsize_t ReadProc(thandle_t handle, void* buffer, tmsize_t size) {
  return static_cast<tmsize_t>(std::fread(buffer, 1, static_cast<std::size_t>(size), AsFile(handle)));
}

tmsize_t WriteProc(thandle_t handle, void* buffer, tmsize_t size) {
  return static_cast<tmsize_t>(std::fwrite(buffer, 1, static_cast<std::size_t>(size), AsFile(handle)));
}

toff_t SeekProc(thandle_t handle, toff_t offset, int whence) {
  if (fseeko(AsFile(handle), static_cast<off_t>(offset), whence) != 0) return static_cast<toff_t>(-1);
  return static_cast<toff_t>(ftello(AsFile(handle)));
}

int CloseProc(thandle_t) { return 0; }  // the caller closes the FILE

toff_t SizeProc(thandle_t handle) {
  std::fflush(AsFile(handle));
  struct stat info;
  if (fstat(fileno(AsFile(handle)), &info) != 0) return 0;
  return static_cast<toff_t>(info.st_size);
}

int MapProc(thandle_t, void**, toff_t*) { return 0; }  // never mapped
void UnmapProc(thandle_t, void*, toff_t) {}

// Opens the FILE as a TIFF with handlers that collect messages; null on
// failure, with messages filled.
TIFF* Open(std::FILE* file, const char* mode, TiffMessages* messages) {
  SilenceGlobalHandlers();
  std::unique_ptr<TIFFOpenOptions, OptionsDeleter> options(TIFFOpenOptionsAlloc());
  if (!options) return nullptr;
  TIFFOpenOptionsSetErrorHandlerExtR(options.get(), CollectError, messages);
  TIFFOpenOptionsSetWarningHandlerExtR(options.get(), IgnoreWarning, nullptr);
  return TIFFClientOpenExt("image", mode, static_cast<thandle_t>(file), ReadProc, WriteProc, SeekProc,
                           CloseProc, SizeProc, MapProc, UnmapProc, options.get());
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

LoadStatus DecodeTiff(std::FILE* file, int maxSide, Decoded* decoded, std::string* error) {
  TiffMessages messages;
  Tiff tiff(Open(file, "r", &messages));
  if (!tiff) {
    *error = "corrupt or unsupported TIFF: " + Reason(messages, "cannot read the header");
    return LoadStatus::kUnreadable;
  }
  uint32_t width = 0;
  uint32_t height = 0;
  if (TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width) != 1 ||
      TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height) != 1) {
    *error = "corrupt TIFF: no image size";
    return LoadStatus::kUnreadable;
  }
  const LoadStatus size = CheckSize(width, height, maxSide, error);
  if (size != LoadStatus::kOk) return size;

  KeepStoredColours(tiff.get());
  char reason[1024] = {};
  TIFFRGBAImage reader;
  if (TIFFRGBAImageOK(tiff.get(), reason) != 1 || TIFFRGBAImageBegin(&reader, tiff.get(), 1, reason) != 1) {
    *error = std::string("unsupported TIFF: ") + (reason[0] != '\0' ? reason : Reason(messages, "unknown layout").c_str());
    return LoadStatus::kUnreadable;
  }
  // Rows as stored: the orientation is applied afterwards, like a JPEG's.
  decoded->orientation = reader.orientation >= 1 && reader.orientation <= 8 ? reader.orientation : 1;
  reader.req_orientation = reader.orientation;

  const std::size_t pixels = static_cast<std::size_t>(width) * height;
  auto* raster = static_cast<uint32_t*>(std::malloc(pixels * sizeof(uint32_t)));
  if (raster == nullptr) {
    TIFFRGBAImageEnd(&reader);
    *error = "not enough memory for the image";
    return LoadStatus::kUnreadable;
  }
  const int got = TIFFRGBAImageGet(&reader, raster, width, height);
  TIFFRGBAImageEnd(&reader);
  if (got != 1 || messages.errors > 0) {
    std::free(raster);
    *error = "corrupt or truncated TIFF: " + Reason(messages, "cannot read the pixels");
    return LoadStatus::kUnreadable;
  }
  if (!AllocatePixels(width, height, &decoded->image, error)) {
    std::free(raster);
    return LoadStatus::kUnreadable;
  }
  unsigned char* out = decoded->image.pixels;
  for (std::size_t k = 0; k < pixels; ++k) {
    const uint32_t value = raster[k];
    out[3 * k + 0] = static_cast<unsigned char>(TIFFGetR(value));
    out[3 * k + 1] = static_cast<unsigned char>(TIFFGetG(value));
    out[3 * k + 2] = static_cast<unsigned char>(TIFFGetB(value));
  }
  std::free(raster);
  ReadCameraFacts(tiff.get(), &decoded->exif);
  return LoadStatus::kOk;
}

// ---- Writing ----

bool EncodeTiff(std::FILE* file, const RgbImage& image, std::string* error) {
  TiffMessages messages;
  Tiff tiff(Open(file, "w", &messages));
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
