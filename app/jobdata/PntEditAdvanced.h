#pragma once
// The advanced point options: the LandXML attributes of a point that storing otherwise fills by
// itself (survey role, DTM attribute, survey-point type, point geometry, zone number), with the
// point's time stamp shown. The caller puts the five values in before the run and takes them
// out after an OK; the dialog touches no job data. A list the user left without a selection
// keeps the value it opened with (a value the list does not offer stays as it was).

#include "app/shell/ComboEx.h"
#include "app/shell/XGDialog.h"
#include "tools/base/EditEx.h"

class CPntEditAdvanced : public CXGDialog {
 public:
  enum : int { kZone = 1976, kRole = 1980, kDTM = 1973, kPntSurv = 1983, kGeometry = 1986, kTimeStamp = 2020 };
  static constexpr UINT kTemplate = 2193;

  explicit CPntEditAdvanced(CWnd* parent = nullptr);

  void SetTimeStamp(const CString& stamp) { m_strTimeStamp = stamp; }
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* dx) override;
  void OnOK() override;

  // The codes each list offers, in list order.
  static const std::vector<int>& Codes(int listId);

  CString m_strTimeStamp;
  CString m_strZone;
  int m_nRole = 0;
  int m_nDTMAttribute = 0;
  int m_nPntSurv = 0;
  int m_nPointGeometry = 0;
  int m_nZoneNumber = 0;

 private:
  CComboEx* List(int id);
  CComboEx m_role, m_dtm, m_pntSurv, m_geometry;
  CEditEx m_zone;
};
