/*
 * Lets the user choose a file and options for a DXF export and runs it. The controls are filled
 * from the program's settings when the dialog opens; OK writes them back and then hands the same
 * choices to the shared DXF object. Contours take a second step through the job source, once the
 * main export has succeeded.
 */
#include "app/mapview/DlgExportDXF.h"

#include <charconv>

#include "app/mapview/BackGndMgrDlg.h"
#include "app/mapview/NDCDxf.h"
#include "app/shell/LindquayApp.h"
#include "app/shell/Prompt.h"

CDlgExportDXF::CDlgExportDXF(CWnd* parent) : CXGDialog(2872, parent) {}

BOOL CDlgExportDXF::OnInitDialog() {
  SetTitle(ShellText(28191));
  SetHelpPage(L"Export_DXF.htm");
  SetKeyLayout(1);
  CXGDialog::OnInitDialog();
  CLindquayApp* app = GetLindquayApp();
  if (!app) return TRUE;
  const DxfExportOptions& o = app->Settings().dxf;
  // Proposes a file named after the job folder: C:\Jobs\Site1 gives C:\Jobs\Site1\Site1.dxf.
  // Without a folder it is just job.dxf.
  CString file = app->GetJobFolder();
  if (!file.IsEmpty() && file.Right(1) != L"\\") file += L"\\";
  CString name = file;
  name.TrimRight(L'\\');
  const int slash = name.ReverseFind(L'\\');
  file += (slash >= 0 ? name.Mid(slash + 1) : CString(L"job")) + L".dxf";
  SetDlgItemText(kFile, file);
  // Only a stored 1 ticks a box; OK then stores 0 or 1.
  CheckDlgButton(kPoints, o.exportPoints == 1);
  CheckDlgButton(kLines, o.exportLines == 1);
  CheckDlgButton(kContours, o.exportContours == 1);
  CheckDlgButton(kId, o.exportId == 1);
  CheckDlgButton(kDesc, o.exportDesc == 1);
  CheckDlgButton(kNote, o.exportNote == 1);
  CheckDlgButton(kElev, o.exportElev == 1);
  SetDlgItemText(kIdLayer, o.idLayer);
  SetDlgItemText(kDescLayer, o.descLayer);
  SetDlgItemText(kNoteLayer, o.noteLayer);
  SetDlgItemText(kElevLayer, o.elevLayer);
  char height[32];
  // to_chars adds no terminating null, so the text ends at r.ptr.
  auto r = std::to_chars(height, height + sizeof height, o.textHeight);
  SetDlgItemText(kHeight, CString::FromUtf8(std::string(height, r.ptr)));
  return TRUE;
}

void CDlgExportDXF::OnOK() {
  CLindquayApp* app = GetLindquayApp();
  auto text = [&](UINT id) {
    CString s;
    GetDlgItemText(id, s);
    return s;
  };
  auto on = [&](UINT id) { return IsDlgButtonChecked(id) == BST_CHECKED ? 1 : 0; };
  CString file = text(kFile);
  // Plan.DXF stays as typed, while plan.txt becomes plan.txt.dxf.
  if (file.Right(4).MakeLower() != L".dxf") file += L".dxf";
  const CString height = text(kHeight);
  // Saved before the export runs, so the choices survive a failed one.
  if (app) {
    DxfExportOptions& o = app->Settings().dxf;
    o.exportPoints = on(kPoints);
    o.exportLines = on(kLines);
    o.exportContours = on(kContours);
    o.exportId = on(kId);
    o.exportDesc = on(kDesc);
    o.exportNote = on(kNote);
    o.exportElev = on(kElev);
    o.idLayer = text(kIdLayer);
    o.descLayer = text(kDescLayer);
    o.noteLayer = text(kNoteLayer);
    o.elevLayer = text(kElevLayer);
    const std::string h = height.ToUtf8();
    double v = 0;
    auto r = std::from_chars(h.data(), h.data() + h.size(), v);
    // Empty text, zero or a negative height is stored as 0.2; so is "0,5", because parsing stops
    // at the comma with 0.
    o.textHeight = r.ec == std::errc() && v > 0 ? v : 0.2;
    app->SaveSettings();
  }
  NDCDxf& dxf = tw::mapview::JobDxf();
  tw::mapview::DxfProgressScope progress(dxf, 28191);
  const int ok = dxf.ExportDxf(file.GetString(), on(kLines), on(kPoints), on(kId), text(kIdLayer).GetString(),
                               on(kElev), text(kElevLayer).GetString(), on(kDesc), text(kDescLayer).GetString(),
                               on(kNote), text(kNoteLayer).GetString(), height.GetString(), on(kContours));
  if (!ok) {
    ShellShowMessage(ShellText(28191), ShellText(21297));
    return;  // the dialog stays for another file name
  }
  // Set only after success, so a failed export leaves the earlier value.
  m_strWritten = file;
  // A contour failure is reported, but the dialog still closes with IDOK.
  if (on(kContours)) {
    std::string unused;
    if (!tw::mapview::GetDxfJobSource().WriteContours(&unused)) ShellShowMessage(ShellText(28191), ShellText(21298));
  }
  EndDialog(IDOK);
}

void CDlgExportDXF::OnPaint() {
  CRect r;
  PaintAndLayout(r);
}
