// The encoders' settings measured on a realistic panorama: the 9603 x 6403
// result of the whole-stitch benchmark's 2 x 2 grid of 6000 x 4000 images
// (written by `rivoza_stitch_bench run DIR 2x2-6000x4000-columns` to
// DIR/out/, DIR being $RIVOZA_BENCH_INPUTS or /tmp/rivoza-stitch-bench).
//
// Every case encodes the panorama into memory with the codec library
// directly and reports the file's size ("bytes") and, for JPEG, the PSNR of
// its decode against the panorama ("psnr_db"), so that a faster setting can
// be weighed against what it costs. The "shipped" cases go through
// SaveImageFile, as the program writes.
#include <benchmark/benchmark.h>
#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>
#include <zlib.h>

#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "apps/image_io.h"

namespace {

// Loaded on first use and kept for the rest of the process, so each case pays for the decode once
// and outside its timed loop. A missing or unreadable file ends the run with status 1 and a hint.
const RgbImage& Panorama() {
  static RgbImage panorama = [] {
    const char* dir = std::getenv("RIVOZA_BENCH_INPUTS");
    const std::string path = std::string(dir != nullptr ? dir : "/tmp/rivoza-stitch-bench") +
                             "/out/2x2-6000x4000-columns.jpg";
    RgbImage image;
    std::string error;
    if (!LoadImageFile(path, &image, &error)) {
      std::fprintf(stderr, "%s: %s (run rivoza_stitch_bench inputs and run first)\n",
                   path.c_str(), error.c_str());
      std::exit(1);
    }
    return image;
  }();
  return panorama;
}

// b must hold at least a.byteSize bytes laid out like a. The mean squared difference is taken over
// every byte; identical data would give an infinite PSNR, so 99 dB is reported instead.
double Psnr(const RgbImage& a, const unsigned char* b) {
  double sum = 0;
  for (std::uint32_t k = 0; k < a.byteSize; ++k) {
    const double d = static_cast<double>(a.pixels[k]) - b[k];
    sum += d * d;
  }
  const double mse = sum / a.byteSize;
  return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

// ---- JPEG ------------------------------------------------------------------

struct JpegSettings {
  J_DCT_METHOD dct = JDCT_ISLOW;
  bool optimize = false;
  int restartRows = 0;
  int rowsPerCall = 1;
};

// Encodes at quality 92 into a buffer that libjpeg allocates and grows; the bytes are copied out
// and that buffer freed before returning.
std::vector<unsigned char> EncodeJpeg(const RgbImage& image, const JpegSettings& settings) {
  jpeg_compress_struct info;
  jpeg_error_mgr error;
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = static_cast<JDIMENSION>(image.width);
  info.image_height = static_cast<JDIMENSION>(image.height);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  // jpeg_set_defaults needs in_color_space set first, and it resets the DCT method, coding and
  // restart settings, so each case's settings are applied after it.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 92, TRUE);
  info.dct_method = settings.dct;
  info.optimize_coding = settings.optimize ? TRUE : FALSE;
  // 0 means no restart markers; 16 puts one every 16 MCU rows.
  info.restart_in_rows = settings.restartRows;
  jpeg_start_compress(&info, TRUE);
  const std::size_t stride = static_cast<std::size_t>(image.width) * 3;
  std::vector<JSAMPROW> rows(static_cast<std::size_t>(settings.rowsPerCall));
  // Rows go to the encoder rowsPerCall at a time, with a shorter last batch. For 6403 rows at 16
  // per call, that is 400 calls of 16 and one of 3.
  while (info.next_scanline < info.image_height) {
    const JDIMENSION count =
        std::min<JDIMENSION>(static_cast<JDIMENSION>(settings.rowsPerCall),
                             info.image_height - info.next_scanline);
    for (JDIMENSION k = 0; k < count; ++k) {
      rows[k] = image.pixels + (info.next_scanline + k) * stride;
    }
    jpeg_write_scanlines(&info, rows.data(), count);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::vector<unsigned char> file(buffer, buffer + size);
  std::free(buffer);
  return file;
}

// Assumes the decode has the original's width, height and three components, since rows are written
// at output_scanline * stride into a buffer of the original's size.
double JpegPsnr(const std::vector<unsigned char>& file, const RgbImage& original) {
  jpeg_decompress_struct info;
  jpeg_error_mgr error;
  info.err = jpeg_std_error(&error);
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, file.data(), static_cast<unsigned long>(file.size()));
  jpeg_read_header(&info, TRUE);
  jpeg_start_decompress(&info);
  std::vector<unsigned char> pixels(original.byteSize);
  const std::size_t stride = static_cast<std::size_t>(original.width) * 3;
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = pixels.data() + info.output_scanline * stride;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return Psnr(original, pixels.data());
}

void RunJpeg(benchmark::State& state, JpegSettings settings) {
  const RgbImage& image = Panorama();
  std::vector<unsigned char> file;
  // Only the encode is timed; the file from the last iteration is kept for the counters.
  for (auto _ : state) {
    file = EncodeJpeg(image, settings);
    benchmark::DoNotOptimize(file.data());
  }
  // Size and PSNR are measured once after the loop, so the decode adds nothing to the reported
  // time.
  state.counters["bytes"] = static_cast<double>(file.size());
  state.counters["psnr_db"] = JpegPsnr(file, image);
}

// The default settings are the baseline. Each other case changes one thing: rows per call, DCT
// method, optimized Huffman tables or restart markers.
BENCHMARK_CAPTURE(RunJpeg, islow_default, JpegSettings{})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunJpeg, islow_16rows, JpegSettings{JDCT_ISLOW, false, 0, 16})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunJpeg, ifast, JpegSettings{JDCT_IFAST, false, 0, 1})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunJpeg, float_dct, JpegSettings{JDCT_FLOAT, false, 0, 1})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunJpeg, islow_optimized, JpegSettings{JDCT_ISLOW, true, 0, 1})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunJpeg, islow_restart_16rows, JpegSettings{JDCT_ISLOW, false, 16, 1})
    ->Unit(benchmark::kMillisecond);

// ---- PNG -------------------------------------------------------------------

struct PngSettings {
  // level is zlib's compression level; filters is a mask of the PNG row filters libpng may choose
  // among.
  int level = Z_DEFAULT_COMPRESSION;
  int filters = PNG_ALL_FILTERS;
  int strategy = Z_FILTERED;  // libpng's own choice when filters are used
};

// libpng's write callback. The io pointer is the vector passed to png_set_write_fn, and every
// chunk is appended to it.
void AppendToVector(png_structp png, png_bytep data, png_size_t length) {
  auto* file = static_cast<std::vector<unsigned char>*>(png_get_io_ptr(png));
  file->insert(file->end(), data, data + length);
}

std::vector<unsigned char> EncodePng(const RgbImage& image, const PngSettings& settings) {
  std::vector<unsigned char> file;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports errors by jumping back here. The structures are destroyed and an empty vector
  // is returned, which shows as 0 bytes.
  if (setjmp(png_jmpbuf(png)) != 0) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  // No flush callback is set, since the output goes to memory.
  png_set_write_fn(png, &file, AppendToVector, nullptr);
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width),
               static_cast<png_uint_32>(image.height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // Every setting is made before png_write_info, which writes the header.
  png_set_compression_level(png, settings.level);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, settings.filters);
  png_set_compression_strategy(png, settings.strategy);
  png_write_info(png, info);
  const std::size_t stride = static_cast<std::size_t>(image.width) * 3;
  // One row per call, taken straight from the panorama's pixels.
  for (int y = 0; y < image.height; ++y) {
    png_write_row(png, image.pixels + static_cast<std::size_t>(y) * stride);
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return file;
}

void RunPng(benchmark::State& state, PngSettings settings) {
  const RgbImage& image = Panorama();
  std::vector<unsigned char> file;
  for (auto _ : state) {
    file = EncodePng(image, settings);
    benchmark::DoNotOptimize(file.data());
  }
  state.counters["bytes"] = static_cast<double>(file.size());
}

// zlib's default level (6) with every filter is the baseline. The other cases lower the level, fix
// a single filter, or switch zlib to run-length matching.
BENCHMARK_CAPTURE(RunPng, level6_all_filters, PngSettings{})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunPng, level1_all_filters, PngSettings{1, PNG_ALL_FILTERS, Z_FILTERED})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunPng, level3_all_filters, PngSettings{3, PNG_ALL_FILTERS, Z_FILTERED})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunPng, level1_sub, PngSettings{1, PNG_FILTER_SUB, Z_FILTERED})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunPng, level1_up, PngSettings{1, PNG_FILTER_UP, Z_FILTERED})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunPng, level1_paeth, PngSettings{1, PNG_FILTER_PAETH, Z_FILTERED})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunPng, level3_paeth, PngSettings{3, PNG_FILTER_PAETH, Z_FILTERED})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunPng, level1_up_rle, PngSettings{1, PNG_FILTER_UP, Z_RLE})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunPng, level1_paeth_rle, PngSettings{1, PNG_FILTER_PAETH, Z_RLE})
    ->Unit(benchmark::kMillisecond);

// ---- TIFF ------------------------------------------------------------------

void RunTiff(benchmark::State& state, int zipQuality) {
  const RgbImage& image = Panorama();
  // A fixed temporary path rewritten on each iteration, so the timing includes writing the file to
  // disk.
  const std::string path = std::filesystem::temp_directory_path() / "rivoza-codec-bench.tif";
  const std::size_t stride = static_cast<std::size_t>(image.width) * 3;
  std::vector<unsigned char> row(stride);
  for (auto _ : state) {
    // Mode "w" creates or truncates, so each iteration starts from an empty file.
    TIFF* t = TIFFOpen(path.c_str(), "w");
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(image.width));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(image.height));
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // Deflate with horizontal differencing; ZIPQUALITY sets the deflate level the case is named
    // after.
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
    TIFFSetField(t, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    TIFFSetField(t, TIFFTAG_ZIPQUALITY, zipQuality);
    // With 0, libtiff picks its own strip height.
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(t, 0));
    for (int y = 0; y < image.height; ++y) {
      // Each row goes through a scratch buffer, so the shared panorama is never handed to the
      // encoder itself. The copy is timed with the rest.
      std::memcpy(row.data(), image.pixels + static_cast<std::size_t>(y) * stride, stride);
      TIFFWriteScanline(t, row.data(), static_cast<uint32_t>(y), 0);
    }
    TIFFClose(t);
  }
  // The size is that of the last iteration's file, which is removed afterwards.
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path));
  std::filesystem::remove(path);
}

// Level 6 comes first as the baseline, then the faster levels.
BENCHMARK_CAPTURE(RunTiff, deflate6, 6)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunTiff, deflate1, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunTiff, deflate3, 3)->Unit(benchmark::kMillisecond);

// ---- As the program writes ---------------------------------------------------

void RunShipped(benchmark::State& state, const char* extension) {
  const RgbImage& image = Panorama();
  const std::string path =
      std::filesystem::temp_directory_path() / (std::string("rivoza-codec-bench.") + extension);
  std::string error;
  for (auto _ : state) {
    // A failed save skips the case and reports the error text.
    if (!SaveImageFile(path, image, &error)) state.SkipWithError(error.c_str());
  }
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path));
  std::filesystem::remove(path);
}

BENCHMARK_CAPTURE(RunShipped, jpg, "jpg")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunShipped, png, "png")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunShipped, tif, "tif")->Unit(benchmark::kMillisecond);

}  // namespace
