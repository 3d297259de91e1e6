#pragma once
// The program's objects as the measuring side reaches them: the application, the open job's
// points, raw file, figures and map view (each null while it does not exist).

#include "app/jobdata/SvPnts.h"
#include "app/shell/LindquayApp.h"

namespace tw::measure::program {

// The metre in the application's length conversions.
constexpr int kMetre = 1;

inline CLindquayApp* App() { return GetLindquayApp(); }
inline CSvPnts* JobPoints() {
  CLindquayApp* app = App();
  return app ? dynamic_cast<CSvPnts*>(app->GetPointsBase()) : nullptr;
}
inline CTDSRaw* RawFile() { return App() ? App()->GetRawFile() : nullptr; }
inline CFigures* Figures() { return App() ? App()->GetFigures() : nullptr; }
inline NDCView* View() { return App() ? App()->GetNDCView() : nullptr; }

}  // namespace tw::measure::program
