#pragma once
// The select-point bar (UI mode 9): a tool or a point field asks the main frame for one job
// point; the surveyor types its name, taps it on the map, picks it from the coordinate list or
// enters a new one. The bar marks the point, shows its coordinates and code, and hands it back
// on accept (to the requester's callback, or through the frame to the point field), or nothing
// on cancel. With store-first set, a DXF marker or a point of another collection is stored as a
// job point before it can be taken.
//
// A typed name that names no job point shows no point: the pick is cleared and accept stays
// disabled until a name resolves.

#include "platform/framework/values/CString.h"
#include "tools/base/Btn.h"
#include "tools/base/EditEx.h"
#include "app/mapview/MapToolBar.h"
#include "tools/model/Object.h"

class CgPointLQ;

class CSelectPointToolbar : public CMapToolBar, public Object {
 public:
  static constexpr UINT kTemplate = 2069;
  enum : UINT {
    kAccept = 1,
    kCancel = 52,
    kBrowse = 1158,
    kNewPoint = 2807,
    kAutoAccept = 1402,
    kName = 1619,
    kFirst = 2869,
    kSecond = 2870,
    kThird = 2871,
    kCode = 2872,
    kFirstLabel = 2912,
    kSecondLabel = 2913,
    kThirdLabel = 2914,
  };
  static constexpr int kPickCode = 2382;
  static constexpr int kCancelCode = 2472;
  using Callback = void (*)(int, CgPointLQ*);

  CSelectPointToolbar();
  ~CSelectPointToolbar() override;

  void Activate(const wchar_t* prompt, const wchar_t* startName, Callback callback, int storeFirst);
  // The picked point's name, else the name given at activation.
  CString GetPointName() const;
  CgPointLQ* GetPickedPoint() const { return m_pPicked; }
  const CString& GetName() const { return m_strName; }
  const CString& GetCoordinate(int axis) const { return m_strCoord[axis]; }
  const CString& GetCode() const { return m_strCode; }
  int GetAutoAccept() const { return m_bAutoAccept; }

  // Map picks (code 2382 with the tapped point).
  void InputCallback(int code, void* data, long value, unsigned flags) override;
  // The name as typed: resolves it and shows the point.
  void SetName(const CString& name);
  void UpdateCoordinates();
  void Layout() override;

  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

 private:
  // The point a tap hands over, after the store-first question; null when it is not taken.
  CgPointLQ* CheckPickedPoint(CgPointLQ* item);
  void DrawMarker(CgPointLQ* point);
  void Accept();
  void Cancel();
  void Browse();
  void NewPoint();
  void Close();
  void UpdateControls();

  CEditEx m_editName;
  CBtn m_btnAccept, m_btnNewPoint, m_btnBrowse, m_btnCancel;
  CString m_strName, m_strCode, m_strCoord[3], m_strLabel[3];
  int m_bAutoAccept = 0;
  Callback m_pCallback = nullptr;
  CString m_strPrompt, m_strInitialName;
  CgPointLQ* m_pPicked = nullptr;
  int m_bLayoutPending = 1;
  int m_bStoreFirst = 0;
  int m_nSavedDisplayMode = 1;
  int m_bControlsReady = 0;
  bool m_bUpdating = false;
};
