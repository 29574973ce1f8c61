// The diagnostics export: what the open dialog kept of its latest stitch.
#include <algorithm>

#include "dialogs/stitch_dlg.h"
#include "host/rivoza_diagnostics.h"
#include "host/stitch_app.h"
#include "platform/window.h"

#define RIVOZA_EXPORT __attribute__((visibility("default")))

namespace {

// Gives each join kind the number documented in RivozaJoinInfo; the return after the switch covers
// a value outside the four enumerators.
int KindNumber(JoinKind kind) {
  switch (kind) {
    case JoinKind::kRow: return 0;
    case JoinKind::kColumn: return 1;
    case JoinKind::kRowStrips: return 2;
    case JoinKind::kColumnStrips: return 3;
  }
  return 0;
}

// Numbers the cell within the full pool of kMaxGridColumns columns, not the grid's current width:
// row 1, column 2 gives kMaxGridColumns + 2.
int CellNumber(std::uint32_t column, std::uint32_t row) {
  return static_cast<int>(row * kMaxGridColumns + column);
}

}  // namespace

RIVOZA_EXPORT int GetStitchJoins(RivozaJoinInfo* joins, int capacity) {
  CModuleStateGuard guard(RivozaModuleState());
  const CStitchDlg* dialog = TheStitchApp().m_pDialog;
  // A dialog object whose window is already gone counts as no dialog, so its records are not read.
  if (dialog == nullptr || !::IsWindow(dialog->m_hWnd)) return -1;
  const std::vector<JoinRecord>& records = dialog->m_lastJoins;
  const int count = static_cast<int>(records.size());
  // With null joins only the count comes back; copies stop at capacity, so zero or a negative
  // capacity copies nothing, and the returned total lets a caller size a second call.
  if (joins != nullptr) {
    for (int k = 0; k < std::min(count, capacity); ++k) {
      const JoinRecord& record = records[static_cast<std::size_t>(k)];
      joins[k].kind = KindNumber(record.kind);
      joins[k].firstCell = CellNumber(record.firstColumn, record.firstRow);
      joins[k].nextCell = CellNumber(record.nextColumn, record.nextRow);
      joins[k].x = record.match.x;
      joins[k].y = record.match.y;
      joins[k].correlation = record.match.correlation;
      joins[k].code = record.code;
    }
  }
  return count;
}
