#include "app/measure/InstrumentCalls.h"

#include "app/shell/LindquayApp.h"
#include "app/totalstation/T2DialogBar.h"
#include "app/totalstation/T2Program.h"

namespace tw::measure::instrumentbar {
namespace {

CT2DialogBar* Bar() {
  CLindquayApp* app = GetLindquayApp();
  auto* services = app ? dynamic_cast<CT2ProgramServices*>(&app->GetTotalStationServices()) : nullptr;
  CT2DialogBar* bar = services ? services->InstrumentBar() : nullptr;
  return bar && bar->GetSafeHwnd() ? bar : nullptr;
}

}  // namespace

void SetMode(int mode) {
  if (CT2DialogBar* b = Bar()) {
    b->SetMeasureMode(mode);
    b->UpdateButtons();
  }
}

void ReturnToPersistentMode() {
  if (CT2DialogBar* b = Bar()) {
    b->RestoreMeasureMode();
    b->UpdateButtons();
  }
}

int IsMapFollow() {
  CT2DialogBar* b = Bar();
  return b ? b->IsMapFollow() : 0;
}

void RebuildButtons(int instrumentType) {
  if (CT2DialogBar* b = Bar()) b->RebuildButtons(instrumentType);
}

void SetAngleOffsetMeasureKind(int kind) {
  if (CT2DialogBar* b = Bar()) b->Core().Settings().angleOffset = kind;
}

void PostMeasure() {
  if (CT2DialogBar* b = Bar()) b->PostMessage(WM_COMMAND, CT2DialogBar::kMeasure, 0);
}

void UpdateKeys() {
  if (CT2DialogBar* b = Bar()) b->UpdateButtons();
}

}  // namespace tw::measure::instrumentbar
