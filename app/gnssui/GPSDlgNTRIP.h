#pragma once
// The caster's mount points, fetched by the receiver: one row per mount point; choosing one
// stores it in the current profile and makes the receiver connect to it.

#include <memory>

#include "app/gnss/G2Data.h"
#include "app/gnssui/GPSConfig.h"
#include "app/shell/XGDialog.h"

class CGridCtrl;

namespace gnssui {

class CGPSDlgNTRIP : public CXGDialog {
 public:
  static constexpr int kList = 1150;
  // The longest mount point the profile and the receiver commands take (bytes).
  static constexpr int kMaxMountpoint = 101;

  explicit CGPSDlgNTRIP(CGPSConfig* config, CWnd* parent = nullptr);
  ~CGPSDlgNTRIP() override;

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnPaint() override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

  // Fills the list from a table (also used by tests and the benchmark). The list keeps no
  // cells: it asks for the text of each cell it draws or measures, so a caster with thousands
  // of mount points opens as quickly as one with a few.
  void FillList(const G2DataNTRIPSourcetable& table);
  // The text of one cell of the list (row 0: the headers).
  CString CellText(int row, int col) const;
  CGridCtrl& List() { return *m_list; }
  // Whether a mount point may be stored and sent in receiver commands.
  static bool IsUsableMountpoint(const CString& name);

 protected:
  virtual int AskYesNo(const CString& text);
  virtual void ShowNotice(const CString& text);

 private:
  int FetchSourcetable();
  CGPSConfig* m_config;
  std::unique_ptr<CGridCtrl> m_list;
  G2DataNTRIPSourcetable m_table;
  CString m_headers[12], m_nmea[2], m_solution[2];
  bool m_sized = false;  // the columns fitted to the rows shown at the list's real size
};

}  // namespace gnssui
