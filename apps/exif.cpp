#include "apps/exif.h"

#include <libexif/exif-data.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <memory>

namespace {

struct ExifDataDeleter {
  void operator()(ExifData* data) const { exif_data_unref(data); }
};

// One entry of an IFD, when it has the expected format and enough bytes for
// at least one value.
const ExifEntry* Entry(ExifData* data, ExifIfd ifd, ExifTag tag, ExifFormat format) {
  ExifContent* content = data->ifd[ifd];
  if (content == nullptr) return nullptr;
  const ExifEntry* entry = exif_content_get_entry(content, tag);
  if (entry == nullptr || entry->format != format || entry->components < 1 ||
      entry->data == nullptr || entry->size < exif_format_get_size(format)) {
    return nullptr;
  }
  return entry;
}

// A positive, finite rational value, or 0.
double ReadRational(ExifData* data, ExifIfd ifd, ExifTag tag, ExifByteOrder order) {
  const ExifEntry* entry = Entry(data, ifd, tag, EXIF_FORMAT_RATIONAL);
  if (entry == nullptr) return 0;
  const ExifRational value = exif_get_rational(entry->data, order);
  if (value.denominator == 0) return 0;
  const double result = static_cast<double>(value.numerator) / value.denominator;
  return std::isfinite(result) && result > 0 ? result : 0;
}

// A SHORT value, or a LONG one where EXIF allows either; -1 when missing.
long ReadInteger(ExifData* data, ExifIfd ifd, ExifTag tag, ExifByteOrder order) {
  if (const ExifEntry* entry = Entry(data, ifd, tag, EXIF_FORMAT_SHORT)) {
    return exif_get_short(entry->data, order);
  }
  if (const ExifEntry* entry = Entry(data, ifd, tag, EXIF_FORMAT_LONG)) {
    return static_cast<long>(exif_get_long(entry->data, order));
  }
  return -1;
}

// Copies an ASCII entry up to its first NUL, without trailing blanks.
void ReadText(ExifData* data, ExifIfd ifd, ExifTag tag, char* out, std::size_t outSize) {
  const ExifEntry* entry = Entry(data, ifd, tag, EXIF_FORMAT_ASCII);
  if (entry == nullptr) return;
  std::size_t length = 0;
  while (length < entry->size && length + 1 < outSize && entry->data[length] != '\0') ++length;
  while (length > 0 && (entry->data[length - 1] == ' ' || entry->data[length - 1] == '\t')) {
    --length;
  }
  std::memcpy(out, entry->data, length);
  out[length] = '\0';
}

int EntryCount(const ExifData* data) {
  int count = 0;
  for (const ExifContent* content : data->ifd) {
    if (content != nullptr) count += static_cast<int>(content->count);
  }
  return count;
}

// Millimetres in one focal-plane resolution unit; 0 for "no absolute unit"
// and for values EXIF does not define.
double UnitInMillimetres(int unit) {
  switch (unit) {
    case 2: return 25.4;
    case 3: return 10.0;
    case 4: return 1.0;
    case 5: return 0.001;
    default: return 0.0;
  }
}

double DiagonalFromFocalPlane(const ExifFacts& facts, int storedWidth, int storedHeight) {
  const double xResolution = facts.focalPlaneXResolution;
  // A camera that gives only one resolution has square sensor pixels.
  const double yResolution = facts.focalPlaneYResolution > 0 ? facts.focalPlaneYResolution : xResolution;
  const double unit = UnitInMillimetres(facts.focalPlaneUnit);
  const double width = facts.pixelXDimension > 0 ? static_cast<double>(facts.pixelXDimension) : storedWidth;
  const double height = facts.pixelYDimension > 0 ? static_cast<double>(facts.pixelYDimension) : storedHeight;
  if (xResolution <= 0 || unit <= 0 || width <= 0 || height <= 0) return 0;
  return std::hypot(width / xResolution, height / yResolution) * unit;
}

// The model text cut to at most kCameraModelChars bytes, backing off to the
// start of a UTF-8 sequence that the cut would split.
std::string CutModel(const char* model) {
  std::string text(model);
  if (text.size() <= kCameraModelChars) return text;
  std::size_t length = kCameraModelChars;
  while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) --length;
  text.resize(length);
  return text;
}

// A length as the interface's 32-bit float; 0 for anything it cannot hold.
float ToLength(double value) {
  return std::isfinite(value) && value > 0 && value <= FLT_MAX ? static_cast<float>(value) : 0.0f;
}

}  // namespace

bool ParseExif(const unsigned char* data, std::size_t size, ExifFacts* facts) {
  static const unsigned char kHeader[6] = {'E', 'x', 'i', 'f', 0, 0};
  // libexif takes the size as unsigned int; an APP1 marker holds at most 64 KiB.
  if (data == nullptr || size < sizeof kHeader || size > 0xFFFFFF ||
      std::memcmp(data, kHeader, sizeof kHeader) != 0) {
    return false;
  }
  std::unique_ptr<ExifData, ExifDataDeleter> exif(exif_data_new());
  if (!exif) return false;
  // Read the block as the camera wrote it, without entries libexif would add.
  KeepExifAsStored(exif.get());
  exif_data_load_data(exif.get(), data, static_cast<unsigned int>(size));
  if (EntryCount(exif.get()) == 0) return false;

  ExifData* d = exif.get();
  const ExifByteOrder order = exif_data_get_byte_order(d);
  ExifFacts read;
  read.present = true;
  const long orientation = ReadInteger(d, EXIF_IFD_0, EXIF_TAG_ORIENTATION, order);
  read.orientation = orientation >= 1 && orientation <= 8 ? static_cast<int>(orientation) : 1;
  read.focalLength = ReadRational(d, EXIF_IFD_EXIF, EXIF_TAG_FOCAL_LENGTH, order);
  const long focal35 = ReadInteger(d, EXIF_IFD_EXIF, EXIF_TAG_FOCAL_LENGTH_IN_35MM_FILM, order);
  read.focalLength35 = focal35 > 0 ? static_cast<double>(focal35) : 0;
  read.focalPlaneXResolution = ReadRational(d, EXIF_IFD_EXIF, EXIF_TAG_FOCAL_PLANE_X_RESOLUTION, order);
  read.focalPlaneYResolution = ReadRational(d, EXIF_IFD_EXIF, EXIF_TAG_FOCAL_PLANE_Y_RESOLUTION, order);
  const long unit = ReadInteger(d, EXIF_IFD_EXIF, EXIF_TAG_FOCAL_PLANE_RESOLUTION_UNIT, order);
  if (unit >= 0) read.focalPlaneUnit = static_cast<int>(unit);
  read.pixelXDimension = std::max(0L, ReadInteger(d, EXIF_IFD_EXIF, EXIF_TAG_PIXEL_X_DIMENSION, order));
  read.pixelYDimension = std::max(0L, ReadInteger(d, EXIF_IFD_EXIF, EXIF_TAG_PIXEL_Y_DIMENSION, order));
  ReadText(d, EXIF_IFD_0, EXIF_TAG_MODEL, read.model, sizeof read.model);
  *facts = read;
  return true;
}

LensData LensDataFromExif(const ExifFacts& facts, int storedWidth, int storedHeight) {
  LensData lens;
  if (!facts.present) return lens;
  lens.focalLength = ToLength(facts.focalLength);
  double diagonal = 0;
  if (facts.focalLength > 0 && facts.focalLength35 > 0) {
    diagonal = kFullFrameDiagonal * facts.focalLength / facts.focalLength35;
  } else {
    diagonal = DiagonalFromFocalPlane(facts, storedWidth, storedHeight);
  }
  lens.sensorDiagonal = ToLength(diagonal);
  lens.cameraModel = CutModel(facts.model);
  return lens;
}
