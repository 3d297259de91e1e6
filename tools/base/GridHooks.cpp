#include "tools/base/GridHooks.h"

#include <memory>

#include "platform/grid/GridCtrl.h"
#include "tools/base/EditEx.h"
#include "tools/base/LQBaseApp.h"

namespace {

int AppFontLarge() {
  CLQBaseApp* app = LQBaseApp();
  return app ? app->GetFontLarge() : 0;
}

CEdit* MakeCellEditor(const tw::grid::EditorRequest& request) {
  if (!request.grid || !request.grid->m_hWnd) return nullptr;
  auto edit = std::make_unique<CEditEx>();
  if (!edit->Create(request.style, request.rect, request.grid, request.id)) return nullptr;
  edit->SetWindowText(request.text);
  // No owner: the field's parent, the grid, hears of its taps and changes.
  edit->Init(request.mode, nullptr);
  return edit.release();  // the grid owns its editor from here
}

// A cell's field that runs its calculator or key pad keeps the edit open meanwhile, so that
// the result goes into the cell.
bool CellEditorBusy(CEdit* editor) {
  auto* edit = dynamic_cast<CEditEx*>(editor);
  return edit && edit->GetExtendedActive();
}

}  // namespace

void LQBase_InstallGridHooks() {
  tw::grid::SetLargeFontQuery(&AppFontLarge);
  tw::grid::SetExtendedEditFactory(&MakeCellEditor);
  tw::grid::SetEditorBusyQuery(&CellEditorBusy);
}
