/*
 * Parses drag payloads byte by byte, bounding every scan by the block size. ReadCellIndices walks
 * 4-byte little-endian words up to a -1, checking each index against the cell count and for strict
 * increase. ReadFileDropList takes the list offset and the wide flag from the DROPFILES head, then
 * hands the rest of the block to ReadNarrowList or ReadWideList. Those append names each ended by
 * a NUL and succeed only on reaching the empty name that closes the list.
 */
#include "grid/drag_data.h"

#include <cstring>

namespace {

// The head holds five 32-bit fields; the list offset is the first word and the wide flag the
// fifth, at byte 16.
constexpr std::size_t kDropFilesSize = 20;  // pFiles, pt (x, y), fNC, fWide
constexpr std::size_t kWideOffset = 16;

std::uint32_t ReadWord(const unsigned char* bytes) {
  return static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
         (static_cast<std::uint32_t>(bytes[2]) << 16) |
         (static_cast<std::uint32_t>(bytes[3]) << 24);
}

void AppendUtf8(std::string& out, std::uint32_t code) {
  if (code < 0x80) {
    out.push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    // Two-byte form: U+00E9 gives 0xC3 0xA9.
    out.push_back(static_cast<char>(0xC0 | (code >> 6)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (code >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (code >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

bool ReadNarrowList(const unsigned char* names, std::size_t size, std::string* list) {
  std::size_t at = 0;
  while (at < size) {
    const void* end = std::memchr(names + at, 0, size - at);
    if (end == nullptr) return false;
    const std::size_t length = static_cast<std::size_t>(static_cast<const unsigned char*>(end) -
                                                        (names + at));
    list->append(reinterpret_cast<const char*>(names + at), length);
    list->push_back('\0');
    at += length + 1;
    // A zero-length name is the closing empty name; its NUL has just been appended, so the list is
    // complete.
    if (length == 0) return true;
  }
  return false;
}

bool ReadWideList(const unsigned char* names, std::size_t size, std::string* list) {
  const std::size_t units = size / 2;  // an odd last byte belongs to no character
  auto unit = [names](std::size_t k) {
    return static_cast<std::uint32_t>(names[2 * k]) |
           (static_cast<std::uint32_t>(names[2 * k + 1]) << 8);
  };
  bool nameStarted = false;
  for (std::size_t k = 0; k < units; ++k) {
    std::uint32_t code = unit(k);
    if (code == 0) {
      list->push_back('\0');
      // A NUL with no name before it closes the list, including one that arrives first and gives
      // an empty list.
      if (!nameStarted) return true;
      nameStarted = false;
      continue;
    }
    nameStarted = true;
    if (code >= 0xD800 && code < 0xDC00 && k + 1 < units && unit(k + 1) >= 0xDC00 &&
        unit(k + 1) < 0xE000) {
      // A high surrogate followed by a low one combines: 0xD83D 0xDE00 gives 0x10000 + (0x3D <<
      // 10) + 0x200 = 0x1F600.
      code = 0x10000 + ((code - 0xD800) << 10) + (unit(k + 1) - 0xDC00);
      ++k;
    } else if (code >= 0xD800 && code < 0xE000) {
      code = 0xFFFD;
    }
    AppendUtf8(*list, code);
  }
  return false;
}

}  // namespace

bool ReadCellIndices(const unsigned char* bytes, std::size_t size, int cellCount,
                     std::vector<std::int32_t>* indices) {
  indices->clear();
  if (bytes == nullptr || size % 4 != 0) return false;
  // Starting below every valid index lets index 0 pass the strict-increase test.
  std::int64_t previous = -1;
  for (std::size_t at = 0; at < size; at += 4) {
    const auto index = static_cast<std::int32_t>(ReadWord(bytes + at));
    if (index == -1) return true;
    if (index < 0 || index >= cellCount || index <= previous) {
      indices->clear();
      return false;
    }
    indices->push_back(index);
    previous = index;
  }
  // Running out of words before any -1 is refused like bad data.
  indices->clear();
  return false;
}

bool ReadFileDropList(const unsigned char* bytes, std::size_t size, std::string* list) {
  list->clear();
  if (bytes == nullptr || size < kDropFilesSize) return false;
  const std::uint32_t offset = ReadWord(bytes);
  const bool wide = ReadWord(bytes + kWideOffset) != 0;
  // An offset equal to size leaves an empty remainder, which both list readers refuse.
  if (offset > size) return false;
  const bool complete = wide ? ReadWideList(bytes + offset, size - offset, list)
                             : ReadNarrowList(bytes + offset, size - offset, list);
  if (!complete) list->clear();
  return complete;
}
