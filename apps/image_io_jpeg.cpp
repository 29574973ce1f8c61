// JPEG through libjpeg-turbo, with the EXIF block of the APP1 marker read
// by libexif.
//
// libjpeg reports fatal errors through error_exit, which must not return: we
// jump back with longjmp to the function that started the operation, with the
// message kept. The functions that call setjmp hold only C state, and the
// image they fill belongs to the caller, so the jump skips no destructor and
// leaves nothing indeterminate that is read afterwards.

// libjpeg's headers need FILE and size_t declared first.
#include <sys/types.h>

#include <cstdint>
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
  bool damaged;    // the decoder warned of corrupt or missing data
  bool truncated;  // the data ended before the decoder was done
};

void JpegErrorExit(j_common_ptr info) {
  auto* error = reinterpret_cast<JpegError*>(info->err);
  const int code = info->err->msg_code;
  if (code == JERR_INPUT_EOF || code == JERR_INPUT_EMPTY) error->truncated = true;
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
  // The data source warns so when it finds the end of the file where it
  // needs more data.
  if (info->err->msg_code == JWRN_JPEG_EOF) error->truncated = true;
  JpegErrorExit(info);
}

void InitError(JpegError* error) {
  jpeg_std_error(&error->base);
  error->base.error_exit = JpegErrorExit;
  error->base.emit_message = JpegNote;
  error->message[0] = '\0';
  error->damaged = false;
  error->truncated = false;
}

// Reads the first APP1 marker that holds an EXIF block.
void ReadExifMarker(const jpeg_decompress_struct& info, ExifFacts* facts) {
  for (jpeg_saved_marker_ptr marker = info.marker_list; marker != nullptr; marker = marker->next) {
    if (marker->marker == JPEG_APP0 + 1 && ParseExif(marker->data, marker->data_length, facts)) return;
  }
}

// With Huffman coding every 8 x 8 block of every component costs at least
// one bit (its DC difference's code), in sequential and progressive files
// alike. Arithmetic coding has no such floor: those rare files are bounded
// by the memory limit alone.
bool FileCanHoldBlocks(const jpeg_decompress_struct& info, std::uint64_t fileSize) {
  if (info.arith_code) return true;
  std::uint64_t blocks = 0;
  for (int c = 0; c < info.num_components; ++c) {
    const jpeg_component_info& component = info.comp_info[c];
    blocks += static_cast<std::uint64_t>(component.width_in_blocks) * component.height_in_blocks;
  }
  return blocks / 8 <= fileSize;
}

// After the first scan's header (where jpeg_read_header stops), walks the
// rest of the file to its end-of-image marker without decoding: entropy-
// coded data up to the next marker, then marker segments by their lengths.
// False when the file ends first. *at is the offset of the first scan's data.
bool ReachesEndOfImage(std::FILE* file, long long at) {
  if (fseeko(file, static_cast<off_t>(at), SEEK_SET) != 0) return false;
  int previous = 0;
  for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) {
    if (previous != 0xFF) {
      previous = c;
      continue;
    }
    // 0xFF 0x00 is a stuffed data byte, 0xFF 0xFF fill, RST0..RST7 restart
    // markers inside the data; anything else is a marker.
    if (c == 0x00 || (c >= 0xD0 && c <= 0xD7)) {
      previous = 0;
      continue;
    }
    if (c == 0xFF) continue;
    if (c == 0xD9) return true;
    // A segment with a length (the next scan's header, tables, comments):
    // skip it whole, then entropy-coded data or markers again.
    const int high = std::fgetc(file);
    const int low = std::fgetc(file);
    if (high == EOF || low == EOF) return false;
    const int length = (high << 8) | low;
    if (length < 2 || fseeko(file, length - 2, SEEK_CUR) != 0) return false;
    previous = 0;
  }
  return false;
}

// libjpeg converts every colour space to RGB but CMYK and YCCK, which it
// hands over as four CMYK samples. Files written by Adobe's programs (those
// with an Adobe marker) store them inverted, 255 for no ink.
void CmykRowToRgb(const JSAMPLE* cmyk, unsigned char* rgb, JDIMENSION width, bool inverted) {
  for (JDIMENSION x = 0; x < width; ++x, cmyk += 4, rgb += 3) {
    const int flip = inverted ? 0 : 255;
    const int key = flip ^ cmyk[3];  // 255 - K in effect, for either storage
    for (int c = 0; c < 3; ++c) {
      const int paper = flip ^ cmyk[c];
      rgb[c] = static_cast<unsigned char>((paper * key + 127) / 255);
    }
  }
}

enum class Outcome { kDone, kFailed, kTooLarge };

// The decoder proper; see the note at the top of the file. jerr says why it
// stopped when it returns kFailed without a sizeError.
Outcome Decode(std::FILE* file, const DecodeRequest& request, Decoded* decoded, JpegError* jerr,
               std::string* sizeError) {
  jpeg_decompress_struct info;
  info.err = &jerr->base;
  InitError(jerr);
  // A CMYK image's rows pass through this buffer, from malloc so that the
  // jump back cannot skip its release; volatile, since it changes after
  // setjmp and is read after the jump.
  JSAMPLE* volatile cmykRow = nullptr;
  if (setjmp(jerr->jump) != 0) {
    jpeg_destroy_decompress(&info);
    std::free(cmykRow);
    return Outcome::kFailed;
  }
  jpeg_create_decompress(&info);
  // libjpeg's large buffers (a progressive file's coefficients) stay within
  // the memory limit; beyond it, it fails rather than asks for more.
  if (request.maxPixelBytes > 0) {
    info.mem->max_memory_to_use = static_cast<long>(request.maxPixelBytes);
  }
  jpeg_stdio_src(&info, file);
  jpeg_save_markers(&info, JPEG_APP0 + 1, 0xFFFF);
  jpeg_read_header(&info, TRUE);
  // The size is known from the frame header: refuse before decoding.
  const LoadStatus size = CheckSize(info.image_width, info.image_height, request, sizeError);
  if (size != LoadStatus::kOk) {
    jpeg_destroy_decompress(&info);
    return size == LoadStatus::kTooLarge ? Outcome::kTooLarge : Outcome::kFailed;
  }
  if (!FileCanHoldBlocks(info, request.fileSize)) {
    *sizeError = CannotHold("JPEG", request.fileSize, info.image_width, info.image_height);
    jpeg_destroy_decompress(&info);
    return Outcome::kFailed;
  }
  const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
  if (info.num_components != (cmyk ? 4 : info.jpeg_color_space == JCS_GRAYSCALE ? 1 : 3)) {
    std::snprintf(jerr->message, JMSG_LENGTH_MAX,
                  "unsupported JPEG colour space: %d components", info.num_components);
    jpeg_destroy_decompress(&info);
    return Outcome::kFailed;
  }
  ReadExifMarker(info, &decoded->exif);
  decoded->orientation = decoded->exif.orientation;
  decoded->width = static_cast<int>(info.image_width);
  decoded->height = static_cast<int>(info.image_height);
  if (request.mode == ReadMode::kHeaders) {
    const long long scanData = static_cast<long long>(ftello(file)) -
                               static_cast<long long>(info.src->bytes_in_buffer);
    jpeg_destroy_decompress(&info);
    if (!ReachesEndOfImage(file, scanData)) {
      jerr->truncated = true;
      std::snprintf(jerr->message, JMSG_LENGTH_MAX, "no end-of-image marker");
      return Outcome::kFailed;
    }
    return Outcome::kDone;
  }
  info.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
  jpeg_start_decompress(&info);
  if (!AllocatePixels(info.output_width, info.output_height, &decoded->image, sizeError)) {
    jpeg_destroy_decompress(&info);
    return Outcome::kFailed;
  }
  if (cmyk) {
    cmykRow = static_cast<JSAMPLE*>(std::malloc(static_cast<std::size_t>(info.output_width) * 4));
    if (cmykRow == nullptr) {
      *sizeError = "not enough memory for the image";
      jpeg_destroy_decompress(&info);
      return Outcome::kFailed;
    }
  }
  const std::size_t stride = static_cast<std::size_t>(info.output_width) * 3;
  while (info.output_scanline < info.output_height) {
    unsigned char* out = decoded->image.pixels + info.output_scanline * stride;
    JSAMPROW row = cmyk ? cmykRow : out;
    jpeg_read_scanlines(&info, &row, 1);
    if (cmyk) CmykRowToRgb(cmykRow, out, info.output_width, info.saw_Adobe_marker != 0);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  std::free(cmykRow);
  return Outcome::kDone;
}

}  // namespace

LoadStatus DecodeJpeg(std::FILE* file, const DecodeRequest& request, Decoded* decoded,
                      std::string* error) {
  JpegError jerr;
  std::string sizeError;
  const Outcome outcome = Decode(file, request, decoded, &jerr, &sizeError);
  if (outcome == Outcome::kDone) return LoadStatus::kOk;
  ReleasePixels(&decoded->image);
  if (!sizeError.empty()) {
    *error = sizeError;
  } else if (jerr.truncated) {
    *error = std::string("truncated JPEG: the file ends early (") + jerr.message + ")";
  } else if (jerr.base.msg_code == JERR_NO_BACKING_STORE) {
    *error = "the JPEG needs more memory to decode than the memory limit allows";
  } else {
    *error = std::string(jerr.damaged ? "corrupt JPEG data: " : "corrupt or unsupported JPEG: ") +
             jerr.message;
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
