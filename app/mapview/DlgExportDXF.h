#pragma once
// The DXF export dialog: the file and the options of the export, kept in the program settings
// (group DXF of the settings file).

#include "app/shell/XGDialog.h"

class CDlgExportDXF : public CXGDialog {
 public:
  explicit CDlgExportDXF(CWnd* parent = nullptr);
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnPaint() override;

  static constexpr UINT kFile = 2880, kPoints = 2881, kLines = 2882, kContours = 2883, kId = 2884, kIdLayer = 2885,
                        kDesc = 2886, kDescLayer = 2887, kNote = 2888, kNoteLayer = 2889, kElev = 2890,
                        kElevLayer = 2891, kHeight = 2892;
  // The file the export wrote last (empty before).
  CString GetWrittenFile() const { return m_strWritten; }

 private:
  CString m_strWritten;
};
