// The map's long-press popup: its entries, where it opens and what a choice answers.

#include <algorithm>
#include <vector>

#include "app/shell/LindquayView.h"
#include "app/shell/MainFrm.h"
#include "app/shell/MenuPopup.h"
#include "app/shell/tests/ShellTestSupport.h"

namespace {

// Plays the user's part: records where the popup would open and answers a scripted command.
class CScriptedPopup : public CMenuPopup {
 public:
  UINT answer = 0;
  UINT flags = 0;
  CPoint at;
  CWnd* owner = nullptr;

 protected:
  // Overrides the step of Track that would put the menu on the screen, so Track returns at once
  // and the flags, point and owner it worked out can be checked afterwards.
  UINT TrackCommand(UINT f, int x, int y, CWnd* o) override {
    flags = f;
    at = CPoint(x, y);
    owner = o;
    return answer;
  }
};

struct Entry {
  UINT id;
  UINT flags;
  CString text;
};

std::vector<Entry> Entries(CMenuPopup& popup) {
  std::vector<Entry> out;
  CMenu& m = popup.GetMenu();
  for (int i = 0; i < m.GetMenuItemCount(); ++i) {
    // Items are read by position because the title and the separator have no command id of their
    // own to look them up by.
    Entry e{m.GetMenuItemID(i), m.GetMenuState(static_cast<UINT>(i), MF_BYPOSITION), CString()};
    m.GetMenuString(static_cast<UINT>(i), e.text, MF_BYPOSITION);
    out.push_back(e);
  }
  return out;
}

using MenuPopupTest = ShellTest;

TEST_F(MenuPopupTest, ATitledPopupShowsTitleAndSeparatorAndMarksTheChosenEntry) {
  CMenuPopup popup;
  // The second argument counts the title texts, and the third is the entry to mark, counted after
  // the title: 1 marks "102 : TREE", which is item 3 once title and separator are in front.
  ASSERT_TRUE(popup.Fill({L"Multiple Pts", L"101 : FENCE", L"102 : TREE", L"103 : CL"}, 1, 1));
  const std::vector<Entry> e = Entries(popup);
  ASSERT_EQ(e.size(), 5u);
  EXPECT_EQ(e[0].text, L"Multiple Pts");
  EXPECT_EQ(e[0].id, 0u);
  EXPECT_TRUE(e[1].flags & MF_SEPARATOR);
  const UINT ids[] = {2413, 2414, 2415};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(e[2 + i].id, ids[i]);
    EXPECT_EQ((e[2 + i].flags & MF_CHECKED) != 0, i == 1) << i;
  }
  EXPECT_EQ(e[3].text, L"102 : TREE");

  // The size that placement works with: the widest text plus a margin, the texts stacked.
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  int width = 0, height = 0;
  for (const wchar_t* t : {L"Multiple Pts", L"101 : FENCE", L"102 : TREE", L"103 : CL"}) {
    const SIZE s = GetTextSize(&dc, t);
    width = std::max(width, static_cast<int>(s.cx));
    height += s.cy;
  }
  // Only texts count towards the size: the title is included in both measures, but the separator
  // adds nothing to the height.
  EXPECT_EQ(popup.GetWidth(), width + 12);
  EXPECT_EQ(popup.GetHeight(), height);
}

TEST_F(MenuPopupTest, APopupHoldsSixteenEntriesAndIsFilledAfreshEachTime) {
  std::vector<CString> texts;
  // Four texts more than fit: Fill still succeeds and drops the last ones, so the ids run from
  // 2413 to 2428.
  for (int i = 0; i < 20; ++i) texts.push_back(CString(std::to_wstring(i).c_str()));
  CMenuPopup popup;
  ASSERT_TRUE(popup.Fill(texts, 0, -1));
  std::vector<Entry> e = Entries(popup);
  ASSERT_EQ(e.size(), 16u);
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(e[static_cast<std::size_t>(i)].id, 2413u + static_cast<UINT>(i));
    EXPECT_FALSE(e[static_cast<std::size_t>(i)].flags & MF_CHECKED);
  }
  // The same popup serves the next long press with only the new entries.
  ASSERT_TRUE(popup.Fill({L"Pick", L"A", L"B"}, 1, 0));
  e = Entries(popup);
  // Title, separator and two entries; items left from the first fill would make this larger.
  ASSERT_EQ(e.size(), 4u);
  EXPECT_EQ(e[2].text, L"A");
  EXPECT_TRUE(e[2].flags & MF_CHECKED);
}

TEST_F(MenuPopupTest, AChoiceAnswersItsIndexAfterTheTitleAndNothingAnswersMinusOne) {
  CScriptedPopup popup;
  ASSERT_TRUE(popup.Fill({L"Multiple Pts", L"101", L"102", L"103"}, 1, -1));
  struct Case {
    UINT command;
    int index;
  };
  // The index is the command less 2413, so 2415 gives 2; command 0 belongs to no entry and gives
  // -1.
  const Case cases[] = {{2413, 0}, {2415, 2}, {0, -1} /* the title, or dismissed */};
  for (const Case& c : cases) {
    popup.answer = c.command;
    EXPECT_EQ(popup.Track(100, 300, nullptr), c.index) << c.command;
  }
  // TPM_RETURNCMD makes the choice come back as the return value, and TPM_VCENTERALIGN makes y the
  // middle of the popup, not its top.
  EXPECT_EQ(popup.flags, static_cast<UINT>(TPM_RETURNCMD | TPM_VCENTERALIGN));

  CScriptedPopup untitled;
  ASSERT_TRUE(untitled.Fill({L"Inverse", L"Offset"}, 0, -1));
  untitled.answer = 2413;
  EXPECT_EQ(untitled.Track(100, 300, nullptr), 0);
}

TEST_F(MenuPopupTest, ThePopupStaysInsideItsOwner) {
  const CRect owner(0, 0, 480, 640);
  struct Case {
    const char* what;
    int x, y, w, h;
    CPoint expected;
  };
  // Expected x is the left edge and y the vertical centre. Half an odd height rounds up: 81 gives
  // 41, so the lowest centre is 640 - 41 = 599 and the highest is 41. With height 700 both edges
  // cannot fit, and the top wins: 700 / 2 = 350.
  const Case cases[] = {
      {"inside: where asked", 50, 300, 100, 81, CPoint(50, 300)},
      {"negative: centred both ways", -1, -1, 100, 81, CPoint(190, 320)},
      {"past the right edge: flush right", 450, 300, 100, 81, CPoint(380, 300)},
      {"centre below the bottom: lower edge on the bottom", 50, 700, 100, 81, CPoint(50, 599)},
      {"lower half past the bottom", 50, 620, 100, 80, CPoint(50, 600)},
      {"upper half past the top", 50, 10, 100, 81, CPoint(50, 41)},
      {"taller than the owner: the top stays in view", 50, 300, 100, 700, CPoint(50, 350)},
  };
  for (const Case& c : cases) EXPECT_EQ(CMenuPopup::PlacePopup(c.x, c.y, owner, c.w, c.h), c.expected) << c.what;

  // Tracking takes the owner's rectangle on the screen.
  CWnd host;
  // The owner lies away from the screen's origin, so a placement that ignored its left and top
  // would miss the expected point.
  ASSERT_TRUE(host.CreateEx(0, L"TwPopupOwner", L"owner", WS_POPUP | WS_VISIBLE, CRect(100, 50, 400, 450), nullptr, 0));
  CRect bounds;
  host.GetWindowRect(&bounds);
  CScriptedPopup popup;
  ASSERT_TRUE(popup.Fill({L"A", L"B"}, 0, -1));
  popup.Track(-1, -1, &host);
  EXPECT_EQ(popup.owner, &host);
  EXPECT_EQ(popup.at, CMenuPopup::PlacePopup(-1, -1, bounds, popup.GetWidth(), popup.GetHeight()));
  EXPECT_EQ(popup.at.y, (bounds.top + bounds.bottom) / 2);
  host.DestroyWindow();
}

TEST_F(MenuPopupTest, TheMainFrameKeepsEveryPopupEntryChoosable) {
  CMainFrame frame;
  // Sixteen entries end at 2413 + 15 = 2428; 2429 is the first id outside and shows that the range
  // stops there.
  for (UINT id = 2413; id <= 2429; ++id) {
    CCmdUI ui;
    ui.m_nID = id;
    // TRUE disables a command that has no handler, so an entry stays enabled only if the frame
    // handles its id.
    ui.DoUpdate(&frame, TRUE);
    EXPECT_EQ(ui.m_bEnabled, id <= 2428 ? TRUE : FALSE) << id;
  }
}

}  // namespace
