// Off-screen drawing surfaces, the pixel buffer's copies of bitmaps and contexts, and the
// outline of a bitmap's visible part.

#include "tools/base/BitmapDC.h"
#include "tools/base/BitmapHandling.h"
#include "tools/base/ScreenBuffer.h"
#include "tools/base/tests/UiFixture.h"

namespace {

constexpr COLORREF kMagenta = RGB(255, 0, 255);
constexpr COLORREF kGreen = RGB(0, 128, 0);

struct BitmapOwner {
  HBITMAP h;
  ~BitmapOwner() {
    if (h) DeleteObject(h);
  }
};

}  // namespace

TEST_F(UiTest, AnOffScreenDrawingIsHandedOverAndCopiedPixelForPixel) {
  CBitmapDC surface(6, 4, nullptr, kMagenta);
  ASSERT_TRUE(surface.IsReady());
  surface.FillSolidRect(1, 1, 3, 2, kGreen);
  CSTScreenBuffer part;
  ASSERT_TRUE(part.Create(&surface, CRect(1, 1, 4, 3)));
  EXPECT_EQ(part.GetWidth(), 3);
  EXPECT_EQ(part.GetHeight(), 2);
  EXPECT_EQ(part.GetPointRGB(0, 0), kGreen);
  EXPECT_EQ(part.GetPointRGB(2, 1), kGreen);

  BitmapOwner drawn{surface.Close()};
  ASSERT_NE(drawn.h, nullptr);
  EXPECT_EQ(surface.Close(), nullptr);  // handed out once
  CSTScreenBuffer whole;
  ASSERT_TRUE(whole.Create(drawn.h));
  EXPECT_EQ(whole.GetWidth(), 6);
  EXPECT_EQ(whole.GetCorrectedWidth(), 8);
  EXPECT_EQ(whole.GetPointRGB(0, 0), kMagenta);
  EXPECT_EQ(whole.GetPointRGB(1, 1), kGreen);
  EXPECT_EQ(whole.GetPointRGB(3, 2), kGreen);
  EXPECT_EQ(whole.GetPointRGB(4, 2), kMagenta);
  EXPECT_FALSE(whole.Create(static_cast<HBITMAP>(nullptr)));

  // Rows of red, green, blue, top row first, become a bitmap of the caller's.
  const BYTE rgb[] = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120};
  BitmapOwner fromRgb{CSTScreenBuffer::CreateBitmapByRGBArray(rgb, 2, 2)};
  ASSERT_NE(fromRgb.h, nullptr);
  CDC mem;
  ASSERT_TRUE(mem.CreateCompatibleDC(nullptr));
  HGDIOBJ old = mem.SelectObject(static_cast<HGDIOBJ>(fromRgb.h));
  EXPECT_EQ(mem.GetPixel(0, 0), RGB(10, 20, 30));
  EXPECT_EQ(mem.GetPixel(1, 1), RGB(100, 110, 120));
  mem.SelectObject(old);
  EXPECT_EQ(CSTScreenBuffer::CreateBitmapByRGBArray(nullptr, 2, 2), nullptr);
}

TEST_F(UiTest, TheOutlineRunsDownTheLeftEdgeAndBackUpTheRight) {
  // Row 0 is transparent, rows 1-4 visible from x 2 to 6, row 5 only at x 0.
  CBitmapDC surface(10, 6, nullptr, kMagenta);
  surface.FillSolidRect(2, 1, 5, 4, kGreen);
  surface.SetPixel(0, 5, kGreen);
  BitmapOwner shape{surface.Close()};
  HandlingBitmaps::CBitmapHandling handling;
  CRgn region;
  EXPECT_EQ(handling.BitmapContour(&region, shape.h), 9);
  const std::vector<POINT>& outline = handling.GetOutline();
  const POINT expected[] = {{2, 1}, {2, 2}, {2, 3}, {2, 4}, {0, 5}, {0, 5}, {6, 4}, {6, 3}, {6, 2}, {6, 1}};
  ASSERT_EQ(outline.size(), std::size(expected));
  for (size_t i = 0; i < outline.size(); ++i) {
    EXPECT_EQ(outline[i].x, expected[i].x) << i;
    EXPECT_EQ(outline[i].y, expected[i].y) << i;
  }
  EXPECT_TRUE(region.PtInRegion(4, 2));
  EXPECT_FALSE(region.PtInRegion(8, 2));
  EXPECT_STREQ(handling.GetRuntimeClass()->m_lpszClassName, "CBitmapHandling");

  CBitmapDC empty(4, 4, nullptr, kMagenta);
  BitmapOwner blank{empty.Close()};
  EXPECT_EQ(handling.BitmapContour(nullptr, blank.h), -1);        // nothing visible
  EXPECT_EQ(handling.BitMapContourToWinRgn(nullptr, 999999), 0);  // no such bitmap
}
