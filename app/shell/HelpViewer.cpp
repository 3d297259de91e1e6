/*
 * Shows one HTML page as read-only text. SetPage has to come before the dialog is shown, because
 * OnInitDialog reads the file once, passes it through HtmlToText and puts the result in the text
 * field. OnPaint only fits that field to the free area.
 */
#include "app/shell/HelpViewer.h"

#include <fstream>
#include <vector>

#include "app/shell/LindquayApp.h"
#include "app/shell/Prompt.h"
#include "platform/system/DevicePath.h"

namespace {
constexpr int kText = 2901;

// A file that cannot be opened gives an empty string, so the viewer comes up with no text and no
// message.
std::string ReadAll(const CString& path) {
  std::ifstream in(tw::HostPath(path.str()), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
}  // namespace

CHelpViewer::CHelpViewer(CWnd* parent) : CXGDialog(2900, parent) {
  m_strTitle = ShellText(15040);
  m_bHelpIcon = 0;
  SetKeyLayout(2);
  SetRightKey(ShellText(2629), 594);
}

CString CHelpViewer::HtmlToText(const std::string& html) {
  std::string out;
  bool inTag = false, skip = false;
  std::string tag;
  for (std::size_t i = 0; i < html.size(); ++i) {
    const char c = html[i];
    if (inTag) {
      if (c == '>') {
        inTag = false;
        std::string name;
        for (char t : tag) {
          // The tag's name ends at the first blank, so attributes are ignored: "li class=x" counts
          // as "li".
          if (t == ' ' || t == '\t' || t == '\n') break;
          name.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(t))));
        }
        // Tags are still read while skip is on, which is how the closing tag is noticed; only the
        // text between is dropped.
        if (name == "script" || name == "style" || name == "head" || name == "title") skip = true;
        if (name == "/script" || name == "/style" || name == "/head" || name == "/title") skip = false;
        if (name == "br" || name == "br/" || name == "/p" || name == "/h1" || name == "/h2" || name == "/h3" ||
            name == "/li" || name == "/tr" || name == "/div")
          out += "\r\n";
        if (name == "li") out += "  - ";
      } else {
        tag.push_back(c);
      }
      continue;
    }
    if (c == '<') {
      inTag = true;
      tag.clear();
      continue;
    }
    if (skip) continue;
    if (c == '&') {
      const auto semi = html.find(';', i);
      // The semicolon must be near, so a lone "&" in running text stays as it is. For "&nbsp;" the
      // distance is 5.
      if (semi != std::string::npos && semi - i < 8) {
        const std::string ent = html.substr(i + 1, semi - i - 1);
        const char* rep = ent == "amp"    ? "&"
                          : ent == "lt"   ? "<"
                          : ent == "gt"   ? ">"
                          : ent == "quot" ? "\""
                          : ent == "nbsp" ? " "
                                          : nullptr;
        if (rep) {
          out += rep;
          // The loop's own step then moves past the semicolon.
          i = semi;
          continue;
        }
      }
    }
    if (c == '\r') continue;
    if (c == '\n') {
      // A line break in the source is only a blank in HTML, and none is added after a blank or a
      // line end.
      if (!out.empty() && out.back() != ' ' && out.back() != '\n') out.push_back(' ');
      continue;
    }
    out.push_back(c);
  }
  return CString::FromUtf8(out);
}

BOOL CHelpViewer::OnInitDialog() {
  CXGDialog::OnInitDialog();
  SetDlgItemText(kText, HtmlToText(ReadAll(m_strPath)));
  if (auto* e = static_cast<CEdit*>(GetDlgItem(kText))) e->SetReadOnly(TRUE);
  if (m_pKeys[1]) m_pKeys[1]->SetFocus();
  return FALSE;
}

void CHelpViewer::OnPaint() {
  CRect r;
  if (!PaintAndLayout(r)) return;
  if (CWnd* e = GetDlgItem(kText)) e->MoveWindow(r.left + 3, r.top + 3, r.Width() - 6, r.Height() - 6);
}
