// Image files written byte by byte or through the codec libraries directly,
// for tests of the reference host's reading: JPEGs with an EXIF block or
// CMYK samples, PNGs and TIFFs of every layout the readers must convert,
// BMPs of every layout, and files whose headers claim more than their data
// holds.
#pragma once

#include <jpeglib.h>
#include <libexif/exif-data.h>
#include <png.h>
#include <tiffio.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "apps/exif.h"
#include <vector>

#include "engine/image.h"

namespace testing_files {

// ---- EXIF blocks ----

// The entries of an EXIF block to write; 0 or empty leaves an entry out.
struct ExifSpec {
  int orientation = 0;
  std::uint32_t focalNumerator = 0;  // FocalLength as a rational
  std::uint32_t focalDenominator = 1;
  int focal35 = 0;                   // FocalLengthIn35mmFilm
  std::uint32_t planeXNumerator = 0;  // FocalPlaneXResolution, YResolution
  std::uint32_t planeYNumerator = 0;
  std::uint32_t planeDenominator = 1;
  int planeUnit = 0;                 // FocalPlaneResolutionUnit
  std::uint32_t pixelX = 0;          // PixelXDimension, PixelYDimension (LONG)
  std::uint32_t pixelY = 0;
  std::string model;
  ExifByteOrder order = EXIF_BYTE_ORDER_INTEL;
};

inline ExifEntry* AddExifEntry(ExifData* data, ExifIfd ifd, ExifTag tag, ExifFormat format,
                               unsigned long components) {
  ExifEntry* entry = exif_entry_new();
  entry->tag = tag;
  entry->format = format;
  entry->components = components;
  entry->size = exif_format_get_size(format) * static_cast<unsigned>(components);
  entry->data = static_cast<unsigned char*>(std::calloc(1, entry->size));
  exif_content_add_entry(data->ifd[ifd], entry);
  exif_entry_unref(entry);
  return entry;
}

// The block as a JPEG APP1 marker carries it, starting with "Exif\0\0".
inline std::vector<unsigned char> MakeExifBlock(const ExifSpec& spec) {
  ExifData* data = exif_data_new();
  KeepExifAsStored(data);
  exif_data_set_byte_order(data, spec.order);
  const ExifByteOrder order = spec.order;
  if (spec.orientation != 0) {
    exif_set_short(AddExifEntry(data, EXIF_IFD_0, EXIF_TAG_ORIENTATION, EXIF_FORMAT_SHORT, 1)->data, order,
                   static_cast<ExifShort>(spec.orientation));
  }
  if (!spec.model.empty()) {
    ExifEntry* model = AddExifEntry(data, EXIF_IFD_0, EXIF_TAG_MODEL, EXIF_FORMAT_ASCII, spec.model.size() + 1);
    std::memcpy(model->data, spec.model.c_str(), spec.model.size() + 1);
  }
  auto rational = [&](ExifTag tag, std::uint32_t numerator, std::uint32_t denominator) {
    exif_set_rational(AddExifEntry(data, EXIF_IFD_EXIF, tag, EXIF_FORMAT_RATIONAL, 1)->data, order,
                      ExifRational{numerator, denominator});
  };
  if (spec.focalNumerator != 0) rational(EXIF_TAG_FOCAL_LENGTH, spec.focalNumerator, spec.focalDenominator);
  if (spec.focal35 != 0) {
    exif_set_short(AddExifEntry(data, EXIF_IFD_EXIF, EXIF_TAG_FOCAL_LENGTH_IN_35MM_FILM, EXIF_FORMAT_SHORT, 1)->data,
                   order, static_cast<ExifShort>(spec.focal35));
  }
  if (spec.planeXNumerator != 0) {
    rational(EXIF_TAG_FOCAL_PLANE_X_RESOLUTION, spec.planeXNumerator, spec.planeDenominator);
  }
  if (spec.planeYNumerator != 0) {
    rational(EXIF_TAG_FOCAL_PLANE_Y_RESOLUTION, spec.planeYNumerator, spec.planeDenominator);
  }
  if (spec.planeUnit != 0) {
    exif_set_short(AddExifEntry(data, EXIF_IFD_EXIF, EXIF_TAG_FOCAL_PLANE_RESOLUTION_UNIT, EXIF_FORMAT_SHORT, 1)->data,
                   order, static_cast<ExifShort>(spec.planeUnit));
  }
  if (spec.pixelX != 0) {
    exif_set_long(AddExifEntry(data, EXIF_IFD_EXIF, EXIF_TAG_PIXEL_X_DIMENSION, EXIF_FORMAT_LONG, 1)->data, order,
                  spec.pixelX);
    exif_set_long(AddExifEntry(data, EXIF_IFD_EXIF, EXIF_TAG_PIXEL_Y_DIMENSION, EXIF_FORMAT_LONG, 1)->data, order,
                  spec.pixelY);
  }
  unsigned char* bytes = nullptr;
  unsigned int size = 0;
  exif_data_save_data(data, &bytes, &size);
  std::vector<unsigned char> block(bytes, bytes + size);
  std::free(bytes);
  exif_data_unref(data);
  return block;
}

// ---- JPEG ----

// Writes image as a JPEG (quality 95) with the block as its APP1 marker
// when the block is not empty.
inline void WriteJpeg(const std::string& path, const RgbImage& image,
                      const std::vector<unsigned char>& exifBlock) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  jpeg_compress_struct info;
  jpeg_error_mgr error;
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  jpeg_stdio_dest(&info, file);
  info.image_width = static_cast<JDIMENSION>(image.width);
  info.image_height = static_cast<JDIMENSION>(image.height);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 95, TRUE);
  jpeg_start_compress(&info, TRUE);
  if (!exifBlock.empty()) {
    jpeg_write_marker(&info, JPEG_APP0 + 1, exifBlock.data(), static_cast<unsigned>(exifBlock.size()));
  }
  const std::size_t stride = static_cast<std::size_t>(image.width) * 3;
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = image.pixels + info.next_scanline * stride;
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::fclose(file);
}

// ---- PNG ----

// A PNG layout: colour type and bit depth as libpng names them, samples in
// file order (16-bit samples big-endian), an optional palette and tRNS.
struct PngSpec {
  int width = 0;
  int height = 0;
  int colorType = PNG_COLOR_TYPE_RGB;
  int bitDepth = 8;
  std::vector<unsigned char> samples;  // rows packed as the file holds them
  std::vector<png_color> palette;
  std::vector<unsigned char> paletteAlpha;
};

inline void WritePng(const std::string& path, const PngSpec& spec) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(spec.width), static_cast<png_uint_32>(spec.height), spec.bitDepth,
               spec.colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (!spec.palette.empty()) {
    png_set_PLTE(png, info, spec.palette.data(), static_cast<int>(spec.palette.size()));
  }
  if (!spec.paletteAlpha.empty()) {
    png_set_tRNS(png, info, spec.paletteAlpha.data(), static_cast<int>(spec.paletteAlpha.size()), nullptr);
  }
  png_write_info(png, info);
  const std::size_t stride = spec.samples.size() / static_cast<std::size_t>(spec.height);
  for (int y = 0; y < spec.height; ++y) {
    png_write_row(png, spec.samples.data() + static_cast<std::size_t>(y) * stride);
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  std::fclose(file);
}

// ---- TIFF ----

struct TiffSpec {
  int width = 0;
  int height = 0;
  int samplesPerPixel = 3;
  int bitsPerSample = 8;
  int photometric = PHOTOMETRIC_RGB;
  int orientation = 0;                 // 0: no tag
  int extraSample = -1;                // EXTRASAMPLE_* of the fourth sample, -1: none
  std::vector<unsigned char> samples;  // rows in native byte order for 16 bits
  std::vector<std::uint16_t> colormap;  // red, green, blue tables of 2^bits entries
  std::string model;                    // Model tag; empty: none
  double focalLength = 0;               // EXIF directory entries; 0: no EXIF directory
  int focal35 = 0;
  int tileSize = 0;                     // square tiles of this size; 0: strips of 4 rows
};

inline void WriteTiff(const std::string& path, const TiffSpec& spec) {
  TIFF* tiff = TIFFOpen(path.c_str(), "w");
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(spec.width));
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(spec.height));
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, spec.samplesPerPixel);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, spec.bitsPerSample);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, spec.photometric);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
  if (spec.tileSize == 0) TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 4);
  if (spec.orientation != 0) TIFFSetField(tiff, TIFFTAG_ORIENTATION, spec.orientation);
  if (spec.extraSample >= 0) {
    const std::uint16_t kind = static_cast<std::uint16_t>(spec.extraSample);
    TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, &kind);
  }
  if (!spec.colormap.empty()) {
    const std::size_t n = spec.colormap.size() / 3;
    std::vector<std::uint16_t> map = spec.colormap;
    TIFFSetField(tiff, TIFFTAG_COLORMAP, map.data(), map.data() + n, map.data() + 2 * n);
  }
  const std::size_t stride = spec.samples.size() / static_cast<std::size_t>(spec.height);
  if (spec.tileSize > 0) {
    TIFFSetField(tiff, TIFFTAG_TILEWIDTH, spec.tileSize);
    TIFFSetField(tiff, TIFFTAG_TILELENGTH, spec.tileSize);
    const std::size_t pixelBytes = stride / static_cast<std::size_t>(spec.width);
    const std::size_t tileStride = pixelBytes * static_cast<std::size_t>(spec.tileSize);
    std::vector<unsigned char> tile(tileStride * static_cast<std::size_t>(spec.tileSize));
    for (int top = 0; top < spec.height; top += spec.tileSize) {
      for (int left = 0; left < spec.width; left += spec.tileSize) {
        std::fill(tile.begin(), tile.end(), 0);
        for (int y = top; y < std::min(top + spec.tileSize, spec.height); ++y) {
          const std::size_t columns = std::min(spec.tileSize, spec.width - left) * pixelBytes;
          std::memcpy(tile.data() + (y - top) * tileStride,
                      spec.samples.data() + y * stride + left * pixelBytes, columns);
        }
        TIFFWriteTile(tiff, tile.data(), static_cast<std::uint32_t>(left),
                      static_cast<std::uint32_t>(top), 0, 0);
      }
    }
  }
  std::vector<unsigned char> row(stride);
  for (int y = 0; y < spec.height && spec.tileSize == 0; ++y) {
    std::memcpy(row.data(), spec.samples.data() + static_cast<std::size_t>(y) * stride, stride);
    TIFFWriteScanline(tiff, row.data(), static_cast<std::uint32_t>(y), 0);
  }
  if (!spec.model.empty()) TIFFSetField(tiff, TIFFTAG_MODEL, spec.model.c_str());
  if (spec.focalLength > 0) {
    // The image's directory first, then the EXIF directory, then the
    // image's directory again with the EXIF directory's offset.
    TIFFWriteDirectory(tiff);
    TIFFCreateEXIFDirectory(tiff);
    TIFFSetField(tiff, EXIFTAG_FOCALLENGTH, spec.focalLength);
    if (spec.focal35 > 0) TIFFSetField(tiff, EXIFTAG_FOCALLENGTHIN35MMFILM, static_cast<std::uint16_t>(spec.focal35));
    std::uint64_t exifOffset = 0;
    TIFFWriteCustomDirectory(tiff, &exifOffset);
    TIFFSetDirectory(tiff, 0);
    TIFFSetField(tiff, TIFFTAG_EXIFIFD, exifOffset);
  }
  TIFFClose(tiff);
}

// CMYK samples (four a pixel, rows top first) as a JPEG (quality 100).
// With an Adobe marker the samples are stored as given, which readers take
// as inverted (255 for no ink), the way Adobe's programs write them; ycck
// stores them as YCCK, which needs the marker.
inline void WriteCmykJpeg(const std::string& path, int width, int height,
                          const std::vector<unsigned char>& samples, bool adobeMarker, bool ycck) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  jpeg_compress_struct info;
  jpeg_error_mgr error;
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  jpeg_stdio_dest(&info, file);
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = 4;
  info.in_color_space = JCS_CMYK;
  jpeg_set_defaults(&info);
  if (ycck) jpeg_set_colorspace(&info, JCS_YCCK);
  info.write_Adobe_marker = adobeMarker ? TRUE : FALSE;
  jpeg_set_quality(&info, 100, TRUE);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = const_cast<unsigned char*>(samples.data()) + info.next_scanline * width * 4;
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::fclose(file);
}

// ---- Bytes ----

inline void PutLittle(std::string* out, std::uint32_t value, int bytes) {
  for (int k = 0; k < bytes; ++k) out->push_back(static_cast<char>((value >> (8 * k)) & 0xFF));
}

inline void PutBig(std::string* out, std::uint32_t value) {
  for (int k = 3; k >= 0; --k) out->push_back(static_cast<char>((value >> (8 * k)) & 0xFF));
}

inline std::string Deflate(const std::string& data) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::string out(size, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &size,
            reinterpret_cast<const Bytef*>(data.data()), static_cast<uLong>(data.size()), 9);
  out.resize(size);
  return out;
}

// ---- TIFF byte by byte ----

// A little-endian TIFF with its directory first, then one strip per entry
// of strips: 8-bit samples, chunky, no EXIF. Writing it by hand lets the
// strips be cut off with the directory intact, and the size be any claim.
struct TiffBytesSpec {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  int samplesPerPixel = 3;
  int compression = COMPRESSION_NONE;
  std::uint32_t rowsPerStrip = 0;   // 0: height
  std::vector<std::string> strips;  // the data of each strip as stored
};

inline std::string MakeTiffBytes(const TiffBytesSpec& spec) {
  const std::uint32_t strips = static_cast<std::uint32_t>(spec.strips.size());
  struct Entry {
    std::uint16_t tag, type;
    std::uint32_t count, value;
  };
  // Offsets and byte counts of several strips live in arrays after the
  // directory; one strip's fit in the entry itself.
  const int entryCount = 9;
  const std::uint32_t directoryEnd = 8 + 2 + entryCount * 12 + 4;
  const std::uint32_t arrays = strips > 1 ? 8 * strips : 0;
  const std::uint32_t bitsArray = spec.samplesPerPixel > 2 ? 2 * spec.samplesPerPixel : 0;
  std::uint32_t dataAt = directoryEnd + arrays + bitsArray;
  std::vector<std::uint32_t> offsets;
  for (const std::string& strip : spec.strips) {
    offsets.push_back(dataAt);
    dataAt += static_cast<std::uint32_t>(strip.size());
  }
  const std::uint32_t offsetsAt = directoryEnd;
  const std::uint32_t countsAt = directoryEnd + 4 * strips;
  const std::uint32_t bitsAt = directoryEnd + arrays;
  const std::uint32_t samples = static_cast<std::uint32_t>(spec.samplesPerPixel);
  const Entry entries[entryCount] = {
      {256, 4, 1, spec.width},
      {257, 4, 1, spec.height},
      {258, 3, samples, samples > 2 ? bitsAt : 8},
      {259, 3, 1, static_cast<std::uint32_t>(spec.compression)},
      {262, 3, 1, samples >= 3 ? 2u : 1u},
      {273, 4, strips, strips > 1 ? offsetsAt : offsets.at(0)},
      {277, 3, 1, samples},
      {278, 4, 1, spec.rowsPerStrip != 0 ? spec.rowsPerStrip : spec.height},
      {279, 4, strips,
       strips > 1 ? countsAt : static_cast<std::uint32_t>(spec.strips.at(0).size())},
  };
  std::string bytes = "II*";
  bytes.push_back('\0');
  PutLittle(&bytes, 8, 4);
  PutLittle(&bytes, entryCount, 2);
  for (const Entry& entry : entries) {
    PutLittle(&bytes, entry.tag, 2);
    PutLittle(&bytes, entry.type, 2);
    PutLittle(&bytes, entry.count, 4);
    PutLittle(&bytes, entry.value, entry.type == 3 && entry.count == 1 ? 2 : 4);
    if (entry.type == 3 && entry.count == 1) PutLittle(&bytes, 0, 2);
  }
  PutLittle(&bytes, 0, 4);  // no next directory
  if (strips > 1) {
    for (std::uint32_t offset : offsets) PutLittle(&bytes, offset, 4);
    for (const std::string& strip : spec.strips) {
      PutLittle(&bytes, static_cast<std::uint32_t>(strip.size()), 4);
    }
  }
  for (std::uint32_t k = 0; k < (bitsArray > 0 ? samples : 0); ++k) PutLittle(&bytes, 8, 2);
  for (const std::string& strip : spec.strips) bytes += strip;
  return bytes;
}

// ---- PNG byte by byte ----

inline void PutPngChunk(std::string* out, const char* type, const std::string& data) {
  PutBig(out, static_cast<std::uint32_t>(data.size()));
  const std::string typed = std::string(type, 4) + data;
  out->append(typed);
  PutBig(out, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(typed.data()),
                                               static_cast<uInt>(typed.size()))));
}

// An 8-bit RGB PNG whose header claims width x height and whose IDAT chunk
// holds the given data.
inline std::string MakePngBytes(std::uint32_t width, std::uint32_t height,
                                const std::string& idat) {
  std::string bytes = "\x89PNG\r\n\x1A\n";
  std::string header;
  PutBig(&header, width);
  PutBig(&header, height);
  header += std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, deflate, no interlace
  PutPngChunk(&bytes, "IHDR", header);
  PutPngChunk(&bytes, "IDAT", idat);
  PutPngChunk(&bytes, "IEND", "");
  return bytes;
}

// ---- BMP ----

// A bottom-up BMP with a 40-byte info header: 8 bits per pixel with the
// palette (B, G, R, 0 quads), or 32 bits (B, G, R, A) when palette is empty.
// indexOrPixels holds top-first rows without padding: indices for 8 bits,
// BGRA quads for 32.
inline std::string MakeBmp(int width, int height, const std::vector<unsigned char>& palette,
                           const std::vector<unsigned char>& indexOrPixels) {
  const int bits = palette.empty() ? 32 : 8;
  const int rowBytes = (width * bits / 8 + 3) / 4 * 4;
  const std::uint32_t offset = 14 + 40 + static_cast<std::uint32_t>(palette.size());
  std::string bmp = "BM";
  PutLittle(&bmp, offset + static_cast<std::uint32_t>(rowBytes * height), 4);
  PutLittle(&bmp, 0, 4);
  PutLittle(&bmp, offset, 4);
  PutLittle(&bmp, 40, 4);
  PutLittle(&bmp, static_cast<std::uint32_t>(width), 4);
  PutLittle(&bmp, static_cast<std::uint32_t>(height), 4);
  PutLittle(&bmp, 1, 2);
  PutLittle(&bmp, static_cast<std::uint32_t>(bits), 2);
  PutLittle(&bmp, 0, 4);  // no compression
  PutLittle(&bmp, static_cast<std::uint32_t>(rowBytes * height), 4);
  PutLittle(&bmp, 2835, 4);
  PutLittle(&bmp, 2835, 4);
  PutLittle(&bmp, static_cast<std::uint32_t>(palette.size() / 4), 4);
  PutLittle(&bmp, 0, 4);
  bmp.append(palette.begin(), palette.end());
  const int pixelBytes = bits / 8;
  for (int y = height - 1; y >= 0; --y) {
    const unsigned char* row = indexOrPixels.data() + static_cast<std::size_t>(y) * width * pixelBytes;
    bmp.append(row, row + width * pixelBytes);
    bmp.append(static_cast<std::size_t>(rowBytes - width * pixelBytes), '\0');
  }
  return bmp;
}

// A BMP of any layout with a 40-byte information header: rows are given as
// stored (padded, in storage order), or run-length data for RLE8 and RLE4.
struct BmpSpec {
  std::int32_t width = 0;
  std::int32_t height = 0;  // negative: top-down
  int bitsPerPixel = 24;
  std::uint32_t compression = 0;
  std::vector<unsigned char> palette;  // B, G, R, 0 quads
  std::string pixels;                  // as stored after the palette
};

inline std::string MakeBmpFile(const BmpSpec& spec) {
  const std::uint32_t offset = 14 + 40 + static_cast<std::uint32_t>(spec.palette.size());
  std::string bmp = "BM";
  PutLittle(&bmp, offset + static_cast<std::uint32_t>(spec.pixels.size()), 4);
  PutLittle(&bmp, 0, 4);
  PutLittle(&bmp, offset, 4);
  PutLittle(&bmp, 40, 4);
  PutLittle(&bmp, static_cast<std::uint32_t>(spec.width), 4);
  PutLittle(&bmp, static_cast<std::uint32_t>(spec.height), 4);
  PutLittle(&bmp, 1, 2);
  PutLittle(&bmp, static_cast<std::uint32_t>(spec.bitsPerPixel), 2);
  PutLittle(&bmp, spec.compression, 4);
  PutLittle(&bmp, static_cast<std::uint32_t>(spec.pixels.size()), 4);
  PutLittle(&bmp, 2835, 4);
  PutLittle(&bmp, 2835, 4);
  PutLittle(&bmp, static_cast<std::uint32_t>(spec.palette.size() / 4), 4);
  PutLittle(&bmp, 0, 4);
  bmp.append(spec.palette.begin(), spec.palette.end());
  bmp += spec.pixels;
  return bmp;
}

}  // namespace testing_files
