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
#include "tools/base/EditEx.h"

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

// Texts the screens put into their controls at run time, each in the layout (portrait and
// landscape) and control that shows it, in the control's font (bold where the screen makes it).
TEST_F(CaptionFit, RunTimeTextsFitTheirControls) {
  struct Case {
    UINT dialog, control, text;  // text 0: the control's own caption
    bool bold;
    int iconAbove = 0;  // a key's icon above its caption, in pixels
  };
  const Case cases[] = {
      // GNSS averaging's status line (the longest of its messages).
      {420, 1368, 27051, true},
      {2420, 1368, 27051, true},
      {420, 1368, 27052, true},
      {2420, 1368, 27052, true},
      // The surfaces screen's buttons.
      {2039, 1151, 28808, false},
      {2039, 1152, 28807, false},
      {2039, 1153, 28810, false},
      {2039, 1263, 28809, false},
      // The survey screen's keys: a 32-pixel icon over the caption, inside the face's 3-pixel
      // margins.
      {2901, 49, 0, false, 32},
      {2901, 50, 0, false, 32},
      {2901, 1995, 0, false, 32},
      {2901, 2683, 0, false, 32},
      {2901, 2684, 0, false, 32},
      {2901, 2685, 0, false, 32},
  };
  // A bar's layout is a child window: it is made inside a screen.
  CDialog host;
  ASSERT_TRUE(host.Create(2039, nullptr));
  std::string all;
  for (const Case& k : cases) {
    CDialog dlg;
    ASSERT_TRUE(dlg.Create(k.dialog, &host)) << k.dialog;
    CWnd* c = dlg.GetDlgItem(k.control);
    ASSERT_NE(c, nullptr) << k.dialog << "/" << k.control;
    QWidget* w = tw::detail::WidgetOf(c);
    ASSERT_NE(w, nullptr);
    CString text;
    if (k.text) ASSERT_TRUE(text.LoadString(k.text)) << k.text;
    else c->GetWindowText(text);
    QFont f = w->font();
    f.setBold(k.bold);
    const QString q = QString::fromStdWString(text.str());
    const QFontMetrics fm(f);
    auto* label = qobject_cast<QLabel*>(w);
    // A wrapping text fits when its lines fit the height; a button's caption keeps a margin.
    const bool wraps = label && label->wordWrap();
    const int need = wraps ? fm.boundingRect(QRect(0, 0, w->width(), 10000), Qt::TextWordWrap, q).height()
                           : fm.horizontalAdvance(q) + (label ? 0 : 6);
    if (k.iconAbove && k.iconAbove + fm.height() + 6 > w->height())
      all += std::to_string(k.dialog) + "/" + std::to_string(k.control) + " \"" + text.ToUtf8() + "\" height " +
             std::to_string(k.iconAbove + fm.height() + 6) + ">" + std::to_string(w->height()) + "\n";
    if (need > (wraps ? w->height() + 1 : w->width()))
      all += std::to_string(k.dialog) + "/" + std::to_string(k.control) + " \"" + text.ToUtf8() + "\" " +
             std::to_string(need) + ">" + std::to_string(wraps ? w->height() : w->width()) + "\n";
    dlg.DestroyWindow();
  }
  host.DestroyWindow();
  EXPECT_TRUE(all.empty()) << all;
}

// The tap hint of an edit field shows whole: a field too narrow for it takes the short form.
TEST_F(CaptionFit, TheTapHintFitsItsField) {
  for (UINT dialog : {420u, 2420u}) {
    CDialog dlg;
    ASSERT_TRUE(dlg.Create(dialog, nullptr));
    for (UINT id : {2588u, 2589u, 772u}) {
      CEditEx edit;
      ASSERT_TRUE(edit.SubclassDlgItem(id, &dlg));
      QWidget* w = tw::detail::WidgetOf(&edit);
      ASSERT_NE(w, nullptr);
      const QFontMetrics fm(w->font());
      for (auto [full, brief] : {std::pair{CEditEx::kTapHintText, CEditEx::kShortTapHintText},
                                 std::pair{CEditEx::kDoubleTapHintText, CEditEx::kShortDoubleTapHintText}}) {
        const CString hint = edit.FittingHint(full, brief);
        EXPECT_FALSE(hint.IsEmpty());
        EXPECT_LE(fm.horizontalAdvance(QString::fromStdWString(hint.str())) + 4, w->width())
            << dialog << "/" << id << " " << hint.ToUtf8();
      }
      edit.UnsubclassWindow();
    }
    dlg.DestroyWindow();
  }
}

}  // namespace
