#include "app/gnssui/GPSDlgLog.h"

#include <cmath>
#include <cstdlib>
#include <ctime>

#include "app/gnss/GnssTime.h"
#include "app/gnssui/GnssSeam.h"
#include "app/shell/Prompt.h"
#include "platform/grid/GridCtrl.h"
#include "platform/grid/GridList.h"
#include "platform/system/SystemTime.h"
#include "platform/system/TextCodec.h"
#include "tools/base/LoadStr.h"

namespace gnssui {
namespace {

constexpr UINT IDS_NOT_KNOWN = 26821;

CString Text(UINT id) { return CLoadStr(id); }

bool Allowed(wchar_t c) {
  return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || c == L'-' || c == L'_';
}

// A name without its extension, for comparing with what the receiver lists.
CString Stem(const CString& name) {
  const int dot = name.Find(L'.');
  return dot < 0 ? name : name.Left(dot);
}

}  // namespace

// --- Recording --------------------------------------------------------------------------------------

CGPSDlgLogCtrl::CGPSDlgLogCtrl(CGPSConfig* config, CWnd* parent) : CXGDialog(2556, parent), m_config(config) {}

void CGPSDlgLogCtrl::ShowMessage(UINT id) {
  CPrompt prompt(GetTitle(), this);
  prompt.ShowMessage(Text(id));
}

BOOL CGPSDlgLogCtrl::OnInitDialog() {
  SetTitle(Text(26804));
  SetKeyLayout(2);
  SetRightKey(Text(26296), 595);
  SetHelpPage(L"GPS_Raw_Logging.htm");
  CXGDialog::OnInitDialog();
  const G2ReceiverModel& m = Model();
  if (!m.FileList)
    if (CWnd* files = GetDlgItem(kFiles)) files->ShowWindow(SW_HIDE);
  if (CEdit* name = static_cast<CEdit*>(GetDlgItem(kName))) name->LimitText(static_cast<int>(m.LogNameLength));
  FillIntervals();
  SelectInterval(static_cast<int>(std::lround(m_config->Current().RawLoggingRate * 1000.0)));
  m_memory[0] = m_memory[1] = Text(IDS_NOT_KNOWN);
  WriteFields();
  RefreshState(0);
  SetTimer(kMemoryTimer, 1000);
  return TRUE;
}

void CGPSDlgLogCtrl::FillIntervals() {
  CComboBox* list = static_cast<CComboBox*>(GetDlgItem(kInterval));
  if (!list) return;
  list->ResetContent();
  for (int i = 0; i < 11; ++i) {
    if (!IsCharSet(Model().LogIntervals, i)) continue;
    const int item = list->AddString(Text(26810 + static_cast<UINT>(i)));
    list->SetItemData(item, static_cast<DWORD_PTR>(kIntervals[i]));
  }
}

int CGPSDlgLogCtrl::SelectedInterval() const {
  const CComboBox* list = static_cast<const CComboBox*>(GetDlgItem(kInterval));
  if (!list || list->GetCurSel() < 0) return 0;
  return static_cast<int>(list->GetItemData(list->GetCurSel()));
}

void CGPSDlgLogCtrl::SelectInterval(int ms) {
  CComboBox* list = static_cast<CComboBox*>(GetDlgItem(kInterval));
  if (!list || list->GetCount() <= 0) return;
  int best = 0;
  for (int i = 1; i < list->GetCount(); ++i)
    if (std::abs(static_cast<long>(list->GetItemData(i)) - ms) <
        std::abs(static_cast<long>(list->GetItemData(best)) - ms))
      best = i;
  list->SetCurSel(best);
}

void CGPSDlgLogCtrl::WriteFields() {
  if (!GetSafeHwnd()) return;
  SetDlgItemText(kName, m_name);
  SetDlgItemText(kMemoryTotal, m_memory[0]);
  SetDlgItemText(kMemoryFree, m_memory[1]);
}

UINT CGPSDlgLogCtrl::CheckNameText(const CString& name, int longest, int* badPos) {
  if (longest == 0) return 0;
  if (name.IsEmpty()) return 26805;
  if (name.GetLength() > longest) return 26823;
  for (int i = 0; i < name.GetLength(); ++i) {
    if (Allowed(name[i])) continue;
    if (badPos) *badPos = i;
    return 26826;
  }
  return 0;
}

UINT CGPSDlgLogCtrl::CheckName(const CString& name, int* badPos) {
  const G2ReceiverModel& m = Model();
  if (m.Code == kFixedNameModel) return 0;
  const UINT id = CheckNameText(name, static_cast<int>(m.LogNameLength), badPos);
  if (id || m.LogNameLength == 0 || !m.FileList) return id;
  GnssSeam& seam = TheGnssSeam();
  BeginWaitCursor();
  const int answered = seam.RequestFileList();
  EndWaitCursor();
  G2Data data;
  if (answered != 1 || !seam.GetLatestData(data)) return 0;
  for (int i = 0; i < data.Files.GetCount(); ++i)
    if (Stem(data.Files.GetAt(i)->Name).CompareNoCase(name) == 0) return 26806;
  return 0;
}

void CGPSDlgLogCtrl::Start() {
  if (GetSafeHwnd()) GetDlgItemText(kName, m_name);
  int bad = -1;
  if (const UINT id = CheckName(m_name, &bad)) {
    ShowMessage(id);
    if (CEdit* name = static_cast<CEdit*>(GetDlgItem(kName))) {
      name->SetFocus();
      if (bad >= 0) name->SetSel(bad, bad + 1);
    }
    return;
  }
  BeginWaitCursor();
  TheGnssSeam().StartRawLogging(m_name, SelectedInterval());
  EndWaitCursor();
  if (!Model().ReportsLogFile) {
    const std::string bytes = tw::WideToAnsi(m_name.GetString());
    m_config->Edit([&](structProfileG2& p) {
      p.RawLoggingActive = 1;
      SetText(p.RawLoggingFilename, bytes.c_str());
    });
  }
  RefreshState(1);
  SetTimer(kMemoryTimer, 1000);
}

void CGPSDlgLogCtrl::Stop() {
  BeginWaitCursor();
  TheGnssSeam().StopRawLogging(m_name);
  EndWaitCursor();
  m_name.Empty();
  m_recording = 0;
  WriteFields();
  if (!Model().ReportsLogFile) {
    m_config->Edit([](structProfileG2& p) {
      p.RawLoggingActive = 0;
      SetText(p.RawLoggingFilename, "");
    });
  }
  RefreshState(1);
  SetTimer(kMemoryTimer, 1000);
}

void CGPSDlgLogCtrl::RefreshState(int afterChange) {
  // A receiver that reports its state needs a moment to take the change: a one-shot timer under
  // the wait cursor, never a wait on this thread.
  if (afterChange && Model().ReportsLogFile && GetSafeHwnd()) {
    if (!m_waiting) BeginWaitCursor();
    m_waiting = 1;
    SetTimer(kStateTimer, 1000);
    return;
  }
  ReadState();
}

void CGPSDlgLogCtrl::ReadState() {
  const G2ReceiverModel& m = Model();
  if (m.ReportsLogFile) {
    char buffer[256] = {};
    if (TheGnssSeam().QueryLogFile(buffer, sizeof buffer) == 1) {
      m_name = CString(tw::AnsiToWide(buffer).c_str());
      m_recording = m_name.IsEmpty() ? 0 : 1;
    } else if (m.Code == kFixedNameModel) {
      m_name = CString(tw::AnsiToWide(buffer).c_str());
    }
  } else {
    const structProfileG2& p = m_config->Current();
    m_recording = p.RawLoggingActive == 1 ? 1 : 0;
    m_name = m_recording ? CString(tw::AnsiToWide(p.RawLoggingFilename).c_str()) : CString();
  }
  WriteFields();
  if (!GetSafeHwnd()) return;
  const BOOL idle = m_recording ? FALSE : TRUE;
  for (int id : {kStart, kInterval})
    if (CWnd* w = GetDlgItem(id)) w->EnableWindow(idle);
  if (CWnd* w = GetDlgItem(kStop)) w->EnableWindow(m_recording ? TRUE : FALSE);
  if (CEdit* name = static_cast<CEdit*>(GetDlgItem(kName))) {
    if (m.Code == kFixedNameModel) {
      name->EnableWindow(TRUE);
      name->SetReadOnly(TRUE);
    } else {
      name->EnableWindow(m.LogNameLength != 0 && idle);
    }
  }
}

void CGPSDlgLogCtrl::ShowMemory() {
  GnssSeam& seam = TheGnssSeam();
  seam.RequestMemoryInfo();
  G2Data data;
  if (!seam.GetLatestData(data)) return;
  const int values[2] = {data.Files.MemoryTotal, data.Files.MemoryFree};
  const UINT formats[2] = {26830, 26832};
  for (int i = 0; i < 2; ++i) {
    if (values[i] == -1) {
      m_memory[i] = Text(IDS_NOT_KNOWN);
    } else {
      m_memory[i].Format(Text(formats[i]).GetString(), values[i]);
    }
  }
  WriteFields();
}

void CGPSDlgLogCtrl::OnTimer(UINT_PTR id) {
  if (id == kMemoryTimer) {
    SetTimer(kMemoryTimer, 30000);
    ShowMemory();
    return;
  }
  if (id == kStateTimer) {
    KillTimer(kStateTimer);
    ReadState();
    if (m_waiting) EndWaitCursor();
    m_waiting = 0;
    return;
  }
  CXGDialog::OnTimer(id);
}

void CGPSDlgLogCtrl::RunFileList() {
  CGPSDlgLogView view(m_config, Model(), this);
  view.DoModal();
}

BOOL CGPSDlgLogCtrl::OnCommand(WPARAM wParam, LPARAM lParam) {
  const int id = LOWORD(wParam), code = HIWORD(wParam);
  if (id == kStart && code == BN_CLICKED) return Start(), TRUE;
  if (id == kStop && code == BN_CLICKED) return Stop(), TRUE;
  if (id == kFiles && code == BN_CLICKED) {
    KillTimer(kMemoryTimer);
    RunFileList();
    SetTimer(kMemoryTimer, 1000);
    return TRUE;
  }
  if (id == kInterval && code == CBN_SELCHANGE) {
    const int ms = SelectedInterval();
    m_config->Edit([&](structProfileG2& p) { p.RawLoggingRate = ms * 0.001; });
    return TRUE;
  }
  if (id == kName && code == EN_KILLFOCUS) {
    GetDlgItemText(kName, m_name);
    return TRUE;
  }
  return CXGDialog::OnCommand(wParam, lParam);
}

void CGPSDlgLogCtrl::OnOK() {
  if (m_waiting) EndWaitCursor();
  m_waiting = 0;
  m_config->SaveSettings();
  CXGDialog::OnOK();
}

void CGPSDlgLogCtrl::OnCancel() {
  if (m_waiting) EndWaitCursor();
  m_waiting = 0;
  m_config->SaveSettings();
  CXGDialog::OnCancel();
}

// --- The file list -------------------------------------------------------------------------------

CGPSDlgLogView::CGPSDlgLogView(CGPSConfig* config, const G2ReceiverModel& model, CWnd* parent)
    : CXGDialog(2577, parent), m_config(config), m_model(model), m_list(std::make_unique<CGridCtrl>()) {}

CGPSDlgLogView::~CGPSDlgLogView() = default;

int CGPSDlgLogView::AskYesNo(const CString& text) {
  CPrompt prompt(GetTitle(), this);
  return prompt.AskDestructive(text);
}

void CGPSDlgLogView::ShowMessage(const CString& text) {
  CPrompt prompt(GetTitle(), this);
  prompt.ShowMessage(text);
}

BOOL CGPSDlgLogView::OnInitDialog() {
  SetTitle(Text(26855));
  SetKeyLayout(3);
  SetLeftKey(Text(26856), 0);
  SetMiddleKey(L"Delete All", 0);
  SetRightKey(Text(26296), 595);
  SetHelpPage(L"GPS_Raw_Logging.htm");
  CXGDialog::OnInitDialog();
  if (CButton* left = GetKey(0)) left->EnableWindow(m_model.DeleteOneFile ? TRUE : FALSE);
  if (CButton* middle = GetKey(2)) middle->EnableWindow(m_model.DeleteAllFiles ? TRUE : FALSE);
  CGridCtrl& g = *m_list;
  g.Create(CRect(0, 0, 10, 10), this, kList);
  tw::SetUpListGrid(g, 4);
  for (int c = 0; c < 4; ++c) g.SetItemText(0, c, Text(26859 + static_cast<UINT>(c)));
  g.SetColumnWidth(0, 115);
  g.SetColumnWidth(2, 100);
  m_bLayoutDirty = 1;
  if (!Fill()) EndDialog(IDCANCEL);
  return TRUE;
}

int CGPSDlgLogView::Fill() {
  GnssSeam& seam = TheGnssSeam();
  BeginWaitCursor();
  const int answered = seam.RequestFileList();
  EndWaitCursor();
  if (answered != 1) {
    ShowMessage(Text(26858));
    return 0;
  }
  G2Data data;
  seam.GetLatestData(data);
  CGridCtrl& g = *m_list;
  g.SetRowCount(1);
  for (int i = 0; i < data.Files.GetCount(); ++i) {
    const G2DataFile& f = *data.Files.GetAt(i);
    const int row = g.InsertRow(f.Name);
    CString size, date, time;
    if (f.SizeKB != -1) size.Format(Text(26863).GetString(), f.SizeKB);
    const std::time_t t = static_cast<std::time_t>(f.Time);
    std::tm local{};
    if (localtime_r(&t, &local) && local.tm_year + 1900 > 1980) {
      SYSTEMTIME day;
      day.wYear = static_cast<WORD>(local.tm_year + 1900);
      day.wMonth = static_cast<WORD>(local.tm_mon + 1);
      day.wDay = static_cast<WORD>(local.tm_mday);
      day.wDayOfWeek = static_cast<WORD>(local.tm_wday);
      wchar_t buffer[64];
      if (GetDateFormat(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &day, nullptr, buffer, 64) > 0) date = buffer;
      else date.Format(L"%4d-%02d-%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
      time.Format(L"%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
    }
    g.SetItemText(row, 1, size);
    g.SetItemText(row, 2, date);
    g.SetItemText(row, 3, time);
    if (f.Current != 0)
      for (int c = 0; c < 4; ++c) g.SetCellReadOnly(row, c, 1, kMarked);
  }
  g.Invalidate();
  return 1;
}

void CGPSDlgLogView::OnOK() {
  const CCellRange sel = m_list->GetSelectedCellRange();
  if (!sel.IsValid() || sel.GetMinRow() < 1 || sel.GetMinRow() != sel.GetMaxRow()) {
    ShowMessage(Text(26868));
    return;
  }
  const int row = sel.GetMinRow();
  const CString name = m_list->GetItemText(row, 0);
  CString question;
  question.Format(Text(26869).GetString(), name.GetString());
  if (AskYesNo(question) != 1) return;
  const std::string bytes = tw::WideToAnsi(name.GetString());
  if (TheGnssSeam().DeleteFile(bytes.c_str()) == 1) Fill();
}

void CGPSDlgLogView::DeleteAll() {
  if (m_config->Current().RawLoggingActive == 1) {
    ShowMessage(Text(26827));
    return;
  }
  if (AskYesNo(Text(26828)) != 1) return;
  if (TheGnssSeam().DeleteFile("*") == 1) Fill();
}

BOOL CGPSDlgLogView::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (LOWORD(wParam) == kMiddleKey) return DeleteAll(), TRUE;
  return CXGDialog::OnCommand(wParam, lParam);
}

void CGPSDlgLogView::OnPaint() {
  CRect r;
  if (!PaintAndLayout(r)) return;
  m_list->MoveWindow(r.left + 1, r.top + 1, r.Width() - 2, r.Height() - 2);
  m_list->ExpandLastColumn();
}

}  // namespace gnssui
