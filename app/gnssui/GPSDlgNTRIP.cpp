/*
 * Lets the user choose one of a caster's mount points and has the receiver connect to it. Opening
 * the dialog runs the fetch task, which fills m_table; the grid then pulls its text from that
 * table through ListCell and CellText. OK or a double-click maps the selected grid row back to its
 * table record, checks the name, writes it to the profile and to the seam, and starts the connect
 * task. Grid row 0 is the header, so table index i sits in grid row i + 1.
 */
#include "app/gnssui/GPSDlgNTRIP.h"

#include "app/gnssui/GnssSeam.h"
#include "app/shell/LindquayApp.h"
#include "app/shell/Prompt.h"
#include "app/shell/SurveyUtility.h"
#include "platform/grid/GridCtrl.h"
#include "platform/grid/GridList.h"
#include "platform/system/TextCodec.h"
#include "tools/base/LoadStr.h"

namespace gnssui {
namespace {
// Must agree with the size of m_headers, the cases in CellText and the run of header texts from
// 15167.
constexpr int kColumns = 12;
constexpr int kTaskFetch = 5, kTaskConnect = 6;

// Exactly 0 degrees counts as no coordinate and gives an empty cell. Six plain decimals stand in
// when there is no application object to format the angle.
CString Coordinate(double degrees, int unit) {
  if (degrees == 0.0) return CString();
  if (CLindquayApp* app = GetLindquayApp()) return app->GetSurveyUtility().FormatAngle(degrees, 0, 6, unit);
  CString t;
  t.Format(L"%.6f", degrees);
  return t;
}
}  // namespace

CGPSDlgNTRIP::CGPSDlgNTRIP(CGPSConfig* config, CWnd* parent)
    : CXGDialog(480, parent), m_config(config), m_list(std::make_unique<CGridCtrl>()) {}

CGPSDlgNTRIP::~CGPSDlgNTRIP() = default;

int CGPSDlgNTRIP::AskYesNo(const CString& text) {
  CPrompt prompt(GetTitle(), this);
  return prompt.AskYesNo(text);
}

void CGPSDlgNTRIP::ShowNotice(const CString& text) {
  CPrompt prompt(GetTitle(), this);
  prompt.ShowNotice(text);
}

bool CGPSDlgNTRIP::IsUsableMountpoint(const CString& name) {
  if (name.IsEmpty()) return false;
  std::string bytes;
  for (int i = 0; i < name.GetLength(); ++i) {
    const wchar_t ch = name[i];
    if (ch < 0x20 || ch == 0x7F || (ch >= 0x80 && ch < 0xA0)) return false;
    const char b = tw::AnsiCharFromWide(ch);
    // A '?' that was not a '?' before the conversion is taken to mean that the character has no
    // ANSI form; storing it would name a different mount point.
    if (b == '?' && ch != L'?') return false;
    bytes += b;
  }
  // The limit counts converted bytes, not wide characters: 101 pass, 102 are refused.
  return bytes.size() <= static_cast<size_t>(kMaxMountpoint);
}

BOOL CGPSDlgNTRIP::OnInitDialog() {
  SetTitle(CLoadStr(15164));
  SetHelpPage(L"NTRIP_Sourcetable.htm");
  SetKeyLayout(1);
  SetLeftKey(CLoadStr(15165), 594);
  SetRightKey(CLoadStr(26296), 595);
  CXGDialog::OnInitDialog();
  m_list->Create(CRect(0, 0, 10, 10), this, kList);
  if (FetchSourcetable() != 1) {
    EndDialog(IDCANCEL);
    return TRUE;
  }
  FillList(m_table);
  m_bLayoutDirty = 1;
  return TRUE;
}

// The question is put only when the seam asks for confirmation; otherwise the argument stays 1. It
// has to be set before the task starts. The table is read only after a result of 1, and
// OnInitDialog closes the dialog on any other.
int CGPSDlgNTRIP::FetchSourcetable() {
  GnssSeam& seam = TheGnssSeam();
  int detail = 1;
  if (seam.ConfirmSourcetable() == 1) detail = AskYesNo(CLoadStr(15182)) == 1 ? 1 : 0;
  seam.SetSourcetableArg(detail);
  const int ok = seam.StartTask(kTaskFetch);
  if (ok == 1) seam.GetSourcetable(m_table);
  return ok;
}

CString CGPSDlgNTRIP::CellText(int row, int col) const {
  if (col < 0 || col >= kColumns) return CString();
  if (row == 0) return m_headers[col];
  const G2DataNTRIPMountpoint* m = m_table.GetAt(row - 1);
  if (!m) return CString();
  static const wchar_t* const kCarrier[3] = {L"DGPS", L"RTK L1", L"RTK L1&L2"};
  switch (col) {
    case 0: return m->Mountpoint;
    case 1: return m->Identifier;
    case 2: return m->Format;
    case 3: return m->FormatDetails;
    // A carrier code outside 0 to 2 gives an empty cell instead of reading past the array.
    case 4: return m->Carrier >= 0 && m->Carrier <= 2 ? kCarrier[m->Carrier] : L"";
    case 5: return m->NavSystem;
    case 6: return m->Network;
    case 7: return m->Country;
    case 8: return Coordinate(m->Latitude, 9);
    case 9: return Coordinate(m->Longitude, 10);
    case 10: return m->Nmea == 0 || m->Nmea == 1 ? m_nmea[m->Nmea] : CString();
    default: return m->Solution == 0 || m->Solution == 1 ? m_solution[m->Solution] : CString();
  }
}

namespace {
BOOL ListCell(GV_DISPINFO* info, LPARAM self) {
  info->item.strText = reinterpret_cast<const CGPSDlgNTRIP*>(self)->CellText(info->item.row, info->item.col);
  return TRUE;
}
}  // namespace

void CGPSDlgNTRIP::FillList(const G2DataNTRIPSourcetable& table) {
  // OnInitDialog passes m_table itself, so that case skips the copy.
  if (&table != &m_table) m_table = table;
  // These texts must be in place before AutoSize below, which measures cells through CellText.
  for (int c = 0; c < kColumns; ++c) m_headers[c] = CLoadStr(15167 + c);
  m_nmea[0] = CLoadStr(15179);
  m_nmea[1] = CLoadStr(15180);
  m_solution[0] = CLoadStr(15181);
  m_solution[1] = CLoadStr(15173);
  CGridCtrl& g = *m_list;
  const int count = m_table.GetCount();
  g.SetRedraw(FALSE);
  tw::SetUpListGrid(g, kColumns);
  g.SetVirtualMode(TRUE);
  g.SetCallbackFunc(&ListCell, reinterpret_cast<LPARAM>(this));
  // One row more than the table, for the header.
  g.SetRowCount(count + 1);
  g.SetRowResize(FALSE);
  // The profile's mount point (the last of equal names), else the first row.
  const CString current = CString(tw::AnsiToWide(m_config->Current().NTRIPCasterMountpoint).c_str());
  int preselect = 1;
  for (int i = 0; i < count; ++i)
    if (m_table.GetAt(i)->Mountpoint == current) preselect = i + 1;
  g.AutoSize();
  m_sized = false;
  // With an empty table preselect is still 1, a row that does not exist, so nothing is selected.
  if (count > 0) {
    g.SelectRows(CCellID(preselect, 0), FALSE, TRUE);
    g.EnsureVisible(preselect, 0);
  }
  g.SetRedraw(TRUE);
  g.Invalidate();
}

void CGPSDlgNTRIP::OnPaint() {
  CRect r;
  if (!PaintAndLayout(r)) return;
  m_list->MoveWindow(r.left + 1, r.top + 1, r.Width() - 2, r.Height() - 2);
  // The columns fit the rows the list shows at its real size.
  if (!m_sized) {
    m_sized = true;
    m_list->AutoSizeColumns();
  }
}

BOOL CGPSDlgNTRIP::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  const NMHDR* hdr = reinterpret_cast<const NMHDR*>(lParam);
  if (hdr && hdr->idFrom == kList && hdr->code == NM_DBLCLK) {
    const NM_GRIDVIEW* nm = reinterpret_cast<const NM_GRIDVIEW*>(lParam);
    // A double-click on the header is consumed but chooses nothing.
    if (nm->iRow > 0) OnOK();
    return TRUE;
  }
  return CXGDialog::OnNotify(wParam, lParam, result);
}

void CGPSDlgNTRIP::OnOK() {
  const CCellRange sel = m_list->GetSelectedCellRange();
  if (!sel.IsValid() || sel.GetMinRow() < 1 || sel.GetMaxRow() < 1) return;
  const G2DataNTRIPMountpoint* m = m_table.GetAt(sel.GetMinRow() - 1);
  if (!m) return;
  // The name came from the network and goes into receiver commands: a name the profile cannot
  // hold, or one with control characters, is refused rather than cut.
  if (!IsUsableMountpoint(m->Mountpoint)) {
    ShowNotice(CLoadStr(15183));
    return;
  }
  const std::string name = tw::WideToAnsi(m->Mountpoint.GetString());
  m_config->Edit([&](structProfileG2& p) {
    SetText(p.NTRIPCasterMountpoint, name.c_str());
    p.NTRIPCasterFormat = m->FormatCode;
    p.NTRIPCasterNMEA = m->Nmea;
  });
  GnssSeam& seam = TheGnssSeam();
  seam.SetMountpoint(name.c_str(), m->FormatCode, m->Nmea);
  m_config->SaveSettings();
  // The profile is already saved here. If the connection fails, the dialog stays open so that
  // another row can be tried.
  if (seam.StartTask(kTaskConnect) != 1) return;
  CString notice;
  notice.Format(CLoadStr(15166).GetString(), m->Mountpoint.GetString());
  ShowNotice(notice);
  EndDialog(IDOK);
}

}  // namespace gnssui
