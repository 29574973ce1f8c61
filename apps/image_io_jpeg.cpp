// JPEG through libjpeg-turbo, with the EXIF block of the APP1 marker read
// by libexif.
//
// libjpeg reports fatal errors through error_exit, which must not return: we
// jump back with longjmp to the function that started the operation, with the
// message kept. The functions that call setjmp hold only C state, and the
// image they fill belongs to the caller, so the jump skips no destructor and
// leaves nothing indeterminate that is read afterwards.

// libjpeg's headers need FILE and size_t declared first.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <csetjmp>

#include <jpeglib.h>
#include <jerror.h>

#include "apps/image_io_codecs.h"

namespace image_io {
namespace {

struct JpegError {
  jpeg_error_mgr base;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
  bool damaged;  // the decoder warned of corrupt or missing data
};

void JpegErrorExit(j_common_ptr info) {
  auto* error = reinterpret_cast<JpegError*>(info->err);
  (*info->err->format_message)(info, error->message);
  std::longjmp(error->jump, 1);
}

// Warnings (level -1) about corrupt or missing data mean the decoder would
// go on with made-up pixels: we stop at once, as for an error, rather than
// decode the rest of a damaged file for nothing. A few warnings are harmless.
// Trace messages are ignored.
void JpegNote(j_common_ptr info, int level) {
  if (level != -1) return;
  switch (info->err->msg_code) {
    case JWRN_EXTRANEOUS_DATA:  // stray bytes between markers
    case JWRN_JFIF_MAJOR:       // unknown JFIF revision
    case JWRN_ADOBE_XFORM:      // unknown Adobe transform code
    case JWRN_BOGUS_ICC:        // unusable colour profile
      return;
    default:
      break;
  }
  auto* error = reinterpret_cast<JpegError*>(info->err);
  error->damaged = true;
  JpegErrorExit(info);
}

void InitError(JpegError* error) {
  jpeg_std_error(&error->base);
  error->base.error_exit = JpegErrorExit;
  error->base.emit_message = JpegNote;
  error->message[0] = '\0';
  error->damaged = false;
}

// Reads the first APP1 marker that holds an EXIF block.
void ReadExifMarker(const jpeg_decompress_struct& info, ExifFacts* facts) {
  for (jpeg_saved_marker_ptr marker = info.marker_list; marker != nullptr; marker = marker->next) {
    if (marker->marker == JPEG_APP0 + 1 && ParseExif(marker->data, marker->data_length, facts)) return;
  }
}

enum class Outcome { kDone, kFailed, kTooLarge };

// The decoder proper; see the note at the top of the file. *damaged tells
// whether it stopped on a warning of corrupt or missing data.
Outcome Decode(std::FILE* file, int maxSide, Decoded* decoded, char* message, bool* damaged,
               std::string* sizeError) {
  jpeg_decompress_struct info;
  JpegError jerr;
  info.err = &jerr.base;
  InitError(&jerr);
  if (setjmp(jerr.jump) != 0) {
    jpeg_destroy_decompress(&info);
    std::memcpy(message, jerr.message, JMSG_LENGTH_MAX);
    *damaged = jerr.damaged;
    return Outcome::kFailed;
  }
  jpeg_create_decompress(&info);
  jpeg_stdio_src(&info, file);
  jpeg_save_markers(&info, JPEG_APP0 + 1, 0xFFFF);
  jpeg_read_header(&info, TRUE);
  // The size is known from the frame header: refuse before decoding.
  const LoadStatus size = CheckSize(info.image_width, info.image_height, maxSide, sizeError);
  if (size != LoadStatus::kOk) {
    jpeg_destroy_decompress(&info);
    return size == LoadStatus::kTooLarge ? Outcome::kTooLarge : Outcome::kFailed;
  }
  ReadExifMarker(info, &decoded->exif);
  decoded->orientation = decoded->exif.orientation;
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  if (info.output_components != 3) {
    jpeg_destroy_decompress(&info);
    std::snprintf(message, JMSG_LENGTH_MAX, "unsupported JPEG colour space");
    return Outcome::kFailed;
  }
  if (!AllocatePixels(info.output_width, info.output_height, &decoded->image, sizeError)) {
    jpeg_destroy_decompress(&info);
    return Outcome::kFailed;
  }
  const std::size_t stride = static_cast<std::size_t>(info.output_width) * 3;
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = decoded->image.pixels + info.output_scanline * stride;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return Outcome::kDone;
}

}  // namespace

LoadStatus DecodeJpeg(std::FILE* file, int maxSide, Decoded* decoded, std::string* error) {
  char message[JMSG_LENGTH_MAX] = {};
  bool damaged = false;
  std::string sizeError;
  const Outcome outcome = Decode(file, maxSide, decoded, message, &damaged, &sizeError);
  if (outcome == Outcome::kDone) return LoadStatus::kOk;
  ReleasePixels(&decoded->image);
  if (!sizeError.empty()) {
    *error = sizeError;
  } else {
    *error = std::string(damaged ? "corrupt or truncated JPEG data: " : "corrupt or unsupported JPEG: ") + message;
  }
  return outcome == Outcome::kTooLarge ? LoadStatus::kTooLarge : LoadStatus::kUnreadable;
}

bool EncodeJpeg(std::FILE* file, const RgbImage& image, std::string* error) {
  jpeg_compress_struct info;
  JpegError jerr;
  info.err = &jerr.base;
  InitError(&jerr);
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

}  // namespace image_io
