// The pixel buffer's layout and the program-path helpers.

#include <set>
#include <string>

#include "tools/base/ScreenBuffer.h"
#include "tools/base/tests/UiFixture.h"

TEST(ScreenBuffer, RowsArePaddedToFourPixels) {
  const int cases[][2] = {{1, 4}, {4, 4}, {5, 8}, {0, 0}};
  for (const auto& c : cases) EXPECT_EQ(CSTScreenBuffer::CorrectedWidth(c[0]), c[1]) << c[0];
}

TEST_F(UiTest, ScreenBufferKeepsPixelsBottomUpInBlueGreenRed) {
  CSTScreenBuffer buffer;
  ASSERT_TRUE(buffer.Create(5, 3, RGB(1, 2, 3)));
  EXPECT_EQ(buffer.GetCorrectedWidth(), 8);
  buffer.SetPoint(1, 0, 10, 20, 30);
  EXPECT_EQ(buffer.GetPointRGB(1, 0), RGB(10, 20, 30));
  // Row 0 is the last row in memory.
  const BYTE* p = buffer.GetPointsArray() + ((3 - 1 - 0) * 8 + 1) * 3;
  EXPECT_EQ(p[0], 30);
  EXPECT_EQ(p[1], 20);
  EXPECT_EQ(p[2], 10);
  EXPECT_EQ(buffer.GetPointRGB(4, 2), RGB(1, 2, 3));
  const BYTE rgb[] = {255, 0, 0, 0, 255, 0};  // one row: red, green
  ASSERT_TRUE(buffer.CreateRGB(rgb, 2, 1));
  EXPECT_EQ(buffer.GetPointRGB(0, 0), RGB(255, 0, 0));
  EXPECT_EQ(buffer.GetPointRGB(1, 0), RGB(0, 255, 0));
  EXPECT_EQ(buffer.LoadBmp(1), 0);  // the application gives no bitmap
}

TEST(ProgramPaths, FolderIsThePathUpToItsLastBackslash) {
  EXPECT_EQ(CSTUtil::FolderOf(L"\\Program Files\\Survey\\App.exe"), L"\\Program Files\\Survey");
  EXPECT_EQ(CSTUtil::FolderOf(L"\\App.exe"), L"");
  EXPECT_EQ(CSTUtil::FolderOf(L"App.exe"), L"\\");
  EXPECT_FALSE(CSTUtil::GetProgramFilePath().IsEmpty());
}

TEST(ProgramIds, NewIdentifiersAreRandomVersionFourAndDistinct) {
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    GUID id;
    ASSERT_EQ(CSTUtil::CoCreateGuid(&id), 0);
    EXPECT_EQ(id.Data3 >> 12, 4);         // version 4: random
    EXPECT_EQ(id.Data4[0] & 0xC0, 0x80);  // the RFC 4122 variant
    seen.insert(std::string(reinterpret_cast<const char*>(&id), sizeof id));
  }
  EXPECT_EQ(seen.size(), 200u);
  EXPECT_EQ(CSTUtil::CoCreateGuid(nullptr), static_cast<long>(0x80004005L));
}

TEST_F(UiTest, AnApplicationKeyBelongsToOneWindowAtATime) {
  CSTUtil util;
  CWnd first, second;
  ASSERT_TRUE(first.CreateEx(0, L"TwTest", L"first", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
  ASSERT_TRUE(second.CreateEx(0, L"TwTest", L"second", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
  EXPECT_EQ(util.RegisterHotKey(first.m_hWnd, 0xC1, 0xC1), 1);
  EXPECT_EQ(util.RegisterHotKey(second.m_hWnd, 0xC1, 0xC1), 0);  // F1 is the first window's
  EXPECT_EQ(util.RegisterHotKey(second.m_hWnd, 0xCD, 0xCD), 1);  // Shift+F1
  const HWND gone = first.m_hWnd;
  first.DestroyWindow();
  EXPECT_EQ(util.RegisterHotKey(gone, 0xC2, 0xC2), 0);
  EXPECT_EQ(util.RegisterHotKey(second.m_hWnd, 0xC1, 0xC1), 1);  // free again
  UnregisterHotKey(second.m_hWnd, 0xC1);
  UnregisterHotKey(second.m_hWnd, 0xCD);
  second.DestroyWindow();
}
