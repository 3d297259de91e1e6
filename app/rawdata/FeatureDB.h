#pragma once
// Feature attributes and the pending error box of the figures.
//
// Feature attributes: the attribute file and its per-feature tables have no format this
// program knows, so no attribute file loads: LoadAttributeFile answers 0, feature attributes
// are never on, and the other members have nothing to do.
//
// The pending error: three texts (message, detail, third line) that a name check fills
// (CSvPnts::GetStatusText) and fig_showError shows in one error box and clears.

#include "platform/framework/values/CString.h"

class CFeatureDB {
 public:
  CFeatureDB() = default;
  // Non-zero when the attribute file was read and its tables opened: never, see above.
  int LoadAttributeFile(const CString& path);
  void ResetCurrent() { m_current = CString(); }
  void SavePointAttributes(const CString& name) { (void)name; }
  void EditAttributes(int existing, const CString& name, const CString& code) {
    (void)existing, (void)name, (void)code;
  }

 private:
  CString m_current;
};

struct FigPendingError {
  static constexpr int kSize = 256;
  wchar_t message[kSize] = {};
  wchar_t detail[kSize] = {};
  wchar_t third[kSize] = {};
  bool Empty() const { return !message[0] && !detail[0] && !third[0]; }
  void Clear() { message[0] = detail[0] = third[0] = 0; }
};

// The one set of pending-error texts (user-interface thread).
FigPendingError& fig_pendingError();
// Shows the pending texts in an error box when any is set, then clears them.
void fig_showError();
