// Every caption of every dialog layout of the resource library fits its control in the font the
// control shows it in: static texts (a wrapping text by its lines in the control's height), push
// buttons, check boxes and radio buttons; portrait and landscape layouts alike (each is a
// layout of its own).

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QRadioButton>
#include <QWidget>

#include <string>
#include <vector>

#include "app/shell/tests/ShellTestSupport.h"
#include "platform/framework/internal/Bridge.h"
#include "platform/resources/ResourceLibrary.h"

namespace {

using CaptionFit = ShellTest;

TEST_F(CaptionFit, EveryCaptionFitsItsControl) {
  auto lib = tw::res::Current();
  ASSERT_TRUE(lib);
  std::vector<std::string> cut;
  int layouts = 0, failedCreate = 0, checked = 0;
  for (UINT id = 1; id < 65535; ++id) {
    const tw::res::DialogTemplate* t = lib->Dialog(id);
    if (!t) continue;
    ++layouts;
    CDialog dlg;
    if (!dlg.Create(id, nullptr)) {
      ++failedCreate;
      continue;
    }
    for (CWnd* c = dlg.GetWindow(GW_CHILD); c; c = c->GetWindow(GW_HWNDNEXT)) {
      QWidget* w = tw::detail::WidgetOf(c);
      if (!w) continue;
      CString text;
      c->GetWindowText(text);
      std::wstring s = text.str();
      if (s.empty() || s.find(L'\n') != std::wstring::npos) continue;
      std::wstring plain;
      for (wchar_t ch : s)
        if (ch != L'&') plain += ch;
      const QFontMetrics fm(w->font());
      const QString q = QString::fromStdWString(plain);
      int need = fm.horizontalAdvance(q);
      bool fits = true;
      if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w)) {
        fits = need + 18 <= w->width();
      } else if (qobject_cast<QAbstractButton*>(w)) {
        fits = need + 6 <= w->width();
      } else if (auto* l = qobject_cast<QLabel*>(w)) {
        // A wrapping text fits when its lines fit the height.
        if (l->wordWrap()) {
          need = fm.boundingRect(QRect(0, 0, w->width(), 10000), Qt::TextWordWrap, q).height();
          fits = need <= w->height() + 1;
        } else {
          fits = need <= w->width();
        }
      } else {
        continue;
      }
      ++checked;
      if (!fits)
        cut.push_back(std::to_string(id) + "/" + std::to_string(c->GetDlgCtrlID()) + " \"" + text.ToUtf8() + "\" " +
                      std::to_string(need) + ">" + std::to_string(w->width()));
    }
    dlg.DestroyWindow();
  }
  // The walk reaches the layouts and their captions (a layout of a control class registered
  // only by its own module is not made here).
  EXPECT_GT(layouts, 150);
  EXPECT_LT(failedCreate, layouts / 4);
  EXPECT_GT(checked, 500);
  std::string all;
  for (const auto& c : cut) all += c + "\n";
  EXPECT_TRUE(cut.empty()) << cut.size() << " captions do not fit:\n" << all;
}

}  // namespace
