/*
 * Reads a separated text report into rows and shows them in the grid without picking. SetFile must
 * come first, as it sets the path and layout that Load works from. DoModal calls Load, which
 * decodes the bytes, splits each line and formats the numbers; on failure Load only leaves its
 * text in m_error, and DoModal shows that in place of the grid.
 */
#include "app/rawdata/CSVViewerDlg.h"

#include <cwchar>
#include <cwctype>
#include <fstream>
#include <sstream>

#include "app/jobdata/JobDataSeams.h"
#include "app/jobdata/PromptCalls.h"
#include "app/rawdata/CsvText.h"
#include "platform/system/DevicePath.h"

namespace {
constexpr UINT kTitleText = 20829, kCannotReadText = 29378, kTooLargeText = 29379;

bool IsCsv(const CString& path) {
  const std::wstring p = path.str();
  if (p.size() < 4) return false;
  std::wstring ext = p.substr(p.size() - 4);
  for (auto& c : ext) c = static_cast<wchar_t>(std::towlower(c));
  return ext == L".csv";
}

CString FileName(const CString& path) {
  const std::wstring p = path.str();
  const std::size_t slash = p.find_last_of(L"\\/");
  return CString(slash == std::wstring::npos ? p.c_str() : p.substr(slash + 1).c_str());
}
}  // namespace

CCSVViewerDlg::CCSVViewerDlg(CWnd* parent) : CGridListDlg(parent) { SetPicking(false); }

void CCSVViewerDlg::SetFile(const CString& path, wchar_t separator, int headerRows, int precision) {
  m_path = path;
  m_separator = separator ? separator : L',';
  m_headerRows = headerRows < 0 ? 0 : headerRows;
  m_precision = precision;
  // For such a file the caller's separator and header count are overridden, but the precision
  // still applies. The test ignores case, so ".CSV" counts as ".csv".
  if (!IsCsv(path)) {
    m_separator = L',';
    m_headerRows = 1;
  }
}

// Only a cell that is a number as a whole is changed: with precision 2, "12.34567" becomes "12.35"
// while "12 m" stays as it is. More than 12 decimals are cut down to 12.
CString CCSVViewerDlg::FormatCell(const CString& cell, int precision) {
  if (precision < 0) return cell;
  double v = 0;
  if (!tw::rawdata::ParseNumber(cell, v)) return cell;
  // A number too wide for the cell's text with its decimals (1e308) is shown as written: the
  // buffer holds nothing usable then.
  wchar_t buf[128];
  const int n = std::swprintf(buf, 128, L"%.*f", precision > 12 ? 12 : precision, v);
  if (n < 0 || n >= 128) return cell;
  return CString(buf);
}

bool CCSVViewerDlg::Load() {
  m_rows.clear();
  m_error.Empty();
  // Opened at its end so that tellg gives the size before anything is read; seekg goes back to the
  // start afterwards. A file of exactly kMaxBytes is still accepted.
  std::ifstream in(tw::HostPath(m_path.str()), std::ios::binary | std::ios::ate);
  if (!in) {
    m_error = ShellText(kCannotReadText);
    return false;
  }
  const long long size = static_cast<long long>(in.tellg());
  if (size > kMaxBytes) {
    wchar_t buf[256];
    std::swprintf(buf, 256, ShellText(kTooLargeText).GetString(), kMaxBytes / (1024 * 1024));
    m_error = buf;
    return false;
  }
  in.seekg(0);
  std::stringstream buffer;
  buffer << in.rdbuf();
  const std::wstring all = tw::rawdata::DecodeText(buffer.str()).str();
  std::size_t pos = 0;
  int row = 0;
  // Lines are cut before quotes are looked at, so a quoted field cannot run on into the next row.
  // A blank line inside the file gives a row with one empty cell, but a line break at the very end
  // adds no row.
  while (pos < all.size()) {
    std::size_t end = all.find(L'\n', pos);
    std::wstring line = all.substr(pos, end == std::wstring::npos ? std::wstring::npos : end - pos);
    if (!line.empty() && line.back() == L'\r') line.pop_back();
    std::vector<CString> cells = tw::rawdata::SplitCsvLine(CString(line.c_str()), m_separator);
    // Header rows keep their text as written, so a heading that happens to be a number, such as a
    // year, gets no decimals.
    if (row >= m_headerRows)
      for (CString& c : cells) c = FormatCell(c, m_precision);
    m_rows.push_back(std::move(cells));
    ++row;
    if (end == std::wstring::npos) break;
    pos = end + 1;
  }
  CString title;
  title.Format(ShellText(kTitleText).GetString(), FileName(m_path).GetString());
  SetContent(title, m_rows, m_headerRows);
  SetHelp(L"Report_Viewer.htm");
  return true;
}

INT_PTR CCSVViewerDlg::DoModal() {
  if (!Load()) {
    tw::jobdata::prompts::ShowNotice(ShellText(kTitleText).Left(0) + FileName(m_path), m_error);
    return IDCANCEL;
  }
  return CGridListDlg::DoModal();
}
