// Reading the data that arrives with a drag over the grid.
//
// Both kinds come in global memory from whoever started the drag, possibly
// another program, so they are read as untrusted bytes: nothing outside the
// block is read, and data that does not hold together is refused whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The clipboard format of dragged cells: item indices of the grid as 32-bit
// little-endian words, in increasing order, then at least one -1.
constexpr unsigned short kCellDragFormat = 0x0200;

// The item indices of a block of format kCellDragFormat, read up to the first
// -1. False (indices cleared) when the block's size is not a multiple of 4,
// it has no -1, or an index does not name a cell below cellCount or does not
// follow the previous one in increasing order: such data did not come from
// this grid.
bool ReadCellIndices(const unsigned char* bytes, std::size_t size, int cellCount,
                     std::vector<std::int32_t>* indices);

// The file names of a CF_HDROP block as the list InsertFiles takes: each
// name ended by a NUL, then an empty name. Narrow names pass as they are;
// wide names (UTF-16LE) are converted to UTF-8, an unpaired surrogate
// becoming U+FFFD. False (list cleared) when the block is shorter than its
// head, its list starts outside it, or the list's closing empty name is not
// inside the block.
bool ReadFileDropList(const unsigned char* bytes, std::size_t size, std::string* list);
