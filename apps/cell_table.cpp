#include "apps/cell_table.h"

#include <cstdlib>
#include <cstring>

#include "engine/projection.h"

bool ParseLayout(const std::string& text, CellLayout* layout) {
  const std::size_t x = text.find_first_of("xX");
  if (text.size() != 3 || x != 1) return false;
  const int columns = text[0] - '0';
  const int rows = text[2] - '0';
  if (columns < 1 || columns > kGridColumns || rows < 1 || rows > kGridRows) return false;
  layout->columns = columns;
  layout->rows = rows;
  return true;
}

void CellOfFile(const CellLayout& layout, int index, int* column, int* row) {
  *column = index % layout.columns;
  *row = index / layout.columns;
}

bool FillCells(ReferenceHost& host, const std::vector<std::string>& paths, const CellLayout& layout,
               ImageRecord* cells, std::string* error) {
  const int capacity = layout.columns * layout.rows;
  if (static_cast<int>(paths.size()) > capacity) {
    *error = std::to_string(paths.size()) + " images do not fit " +
             std::to_string(layout.columns) + " x " + std::to_string(layout.rows) + " cells";
    return false;
  }
  for (int index = 0; index < static_cast<int>(paths.size()); ++index) {
    const std::string& path = paths[index];
    HostImage* loaded = nullptr;
    float focalLength = 0.0f;
    float sensorDiagonal = 0.0f;
    char model[kCameraModelSize] = {};
    if (host.LoadImageFile(path.c_str(), &loaded, &focalLength, &sensorDiagonal, model) != 0) {
      *error = "cannot read " + path + ": " + host.LastError();
      return false;
    }
    int column = 0;
    int row = 0;
    CellOfFile(layout, index, &column, &row);
    ImageRecord& record = cells[row * kGridColumns + column];
    const bool read = ReadHostImage(loaded, &record.image);
    host.ReleaseImage(loaded);
    if (!read) {
      *error = "not enough memory for " + path;
      return false;
    }
    record.angleOfView = ComputeAngleOfView(record.image.width, record.image.height, focalLength,
                                            sensorDiagonal, model);
    record.path = static_cast<char*>(std::malloc(path.size() + 1));
    if (record.path != nullptr) std::memcpy(record.path, path.c_str(), path.size() + 1);
  }
  return true;
}
