// Drawing through device contexts into bitmaps and windows.

#include "platform/framework/tests/FrameworkFixture.h"

namespace {

constexpr COLORREF kRed = RGB(255, 0, 0), kBlue = RGB(0, 0, 255), kWhite = RGB(255, 255, 255), kBlack = RGB(0, 0, 0);

struct Canvas {
  CDC dc;
  CBitmap bmp;
  CBitmap* old = nullptr;
  Canvas(int w, int h) {
    dc.CreateCompatibleDC(nullptr);
    bmp.CreateCompatibleBitmap(&dc, w, h);
    old = dc.SelectObject(&bmp);
    dc.FillSolidRect(0, 0, w, h, kWhite);
  }
};

class CPaintedWnd : public CTestWnd {
 public:
  void OnPaint() override {
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    dc.FillSolidRect(&rc, kBlue);
    dc.FillSolidRect(10, 10, 20, 20, kRed);
  }
};

}  // namespace

TEST_F(FrameworkTest, ShapesCoverTheExpectedPixels) {
  Canvas c(60, 40);
  CPen pen(PS_SOLID, 1, kBlack);
  CBrush brush(kRed);
  CPen* oldPen = c.dc.SelectObject(&pen);
  CBrush* oldBrush = c.dc.SelectObject(&brush);
  c.dc.Rectangle(2, 2, 12, 12);  // outline on 2 and 11, filled inside
  EXPECT_EQ(c.dc.GetPixel(2, 2), kBlack);
  EXPECT_EQ(c.dc.GetPixel(11, 11), kBlack);
  EXPECT_EQ(c.dc.GetPixel(6, 6), kRed);
  EXPECT_EQ(c.dc.GetPixel(12, 12), kWhite);  // the right and bottom edges are outside
  c.dc.MoveTo(20, 5);
  c.dc.LineTo(30, 5);  // the last pixel is left out
  EXPECT_EQ(c.dc.GetPixel(20, 5), kBlack);
  EXPECT_EQ(c.dc.GetPixel(29, 5), kBlack);
  EXPECT_EQ(c.dc.GetPixel(30, 5), kWhite);
  c.dc.Ellipse(40, 20, 60, 40);
  EXPECT_EQ(c.dc.GetPixel(50, 30), kRed);
  EXPECT_EQ(c.dc.GetPixel(41, 21), kWhite);  // the corner of the bounding box is not the ellipse
  const POINT tri[] = {{2, 38}, {12, 20}, {22, 38}};
  c.dc.SelectObject(&pen);
  CBrush blue(kBlue);
  c.dc.SelectObject(&blue);
  c.dc.Polygon(tri, 3);
  EXPECT_EQ(c.dc.GetPixel(12, 33), kBlue);
  c.dc.SelectObject(oldPen);
  c.dc.SelectObject(oldBrush);
}

TEST_F(FrameworkTest, ClipRectangleKeepsDrawingInside) {
  Canvas c(20, 20);
  const int saved = c.dc.SaveDC();
  c.dc.IntersectClipRect(5, 5, 10, 10);
  c.dc.FillSolidRect(0, 0, 20, 20, kRed);
  c.dc.RestoreDC(saved);
  EXPECT_EQ(c.dc.GetPixel(7, 7), kRed);
  EXPECT_EQ(c.dc.GetPixel(4, 7), kWhite);
  EXPECT_EQ(c.dc.GetPixel(10, 10), kWhite);
  c.dc.FillSolidRect(15, 15, 2, 2, kBlue);  // the clip is gone after RestoreDC
  EXPECT_EQ(c.dc.GetPixel(15, 15), kBlue);
}

TEST_F(FrameworkTest, BottomUpDibKeepsThePixelLayoutTheProgramWrites) {
  BITMAPINFO bi;
  bi.bmiHeader.biWidth = 5;  // rows padded from 15 to 16 bytes
  bi.bmiHeader.biHeight = 4;
  bi.bmiHeader.biBitCount = 24;
  void* raw = nullptr;
  HBITMAP h = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &raw, nullptr, 0);
  ASSERT_NE(h, nullptr);
  auto* bits = static_cast<unsigned char*>(raw);
  const int stride = 16;
  // Pixel (x=1, y=0), the top row, lives in the last row of memory: blue, green, red.
  unsigned char* p = bits + (3 * stride + 1 * 3);
  p[0] = 30;
  p[1] = 20;
  p[2] = 10;
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  CBitmap* bmp = CBitmap::FromHandle(h);
  dc.SelectObject(bmp);
  EXPECT_EQ(dc.GetPixel(1, 0), RGB(10, 20, 30));
  dc.FillSolidRect(3, 0, 1, 1, RGB(200, 100, 50));  // drawn through the DC, read in memory
  const unsigned char* q = bits + (3 * stride + 3 * 3);
  EXPECT_EQ(q[0], 50);
  EXPECT_EQ(q[1], 100);
  EXPECT_EQ(q[2], 200);
  BITMAP bm;
  EXPECT_EQ(GetObject(h, sizeof(bm), &bm), static_cast<int>(sizeof(bm)));
  EXPECT_EQ(bm.bmWidth, 5);
  EXPECT_EQ(bm.bmBitsPixel, 24);
  // Other layouts are refused rather than guessed at.
  bi.bmiHeader.biBitCount = 8;
  EXPECT_EQ(CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &raw, nullptr, 0), nullptr);
  EXPECT_EQ(raw, nullptr);
  // Copying out of the DIB keeps its orientation.
  Canvas c(5, 4);
  c.dc.BitBlt(0, 0, 5, 4, &dc, 0, 0, SRCCOPY);
  EXPECT_EQ(c.dc.GetPixel(1, 0), RGB(10, 20, 30));
  DeleteObject(h);
}

// A wrapper named by a handle is a real object of the class it is used as: the class asked for,
// or the handle's own class when asked as a plain GDI object (the DC casts it by the handle).
TEST_F(FrameworkTest, HandleWrappersAreObjectsOfTheirClass) {
  LOGFONT lf{};
  lf.lfHeight = -12;
  HFONT font = CreateFontIndirect(&lf);
  HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(4, 5, 6));
  HBITMAP bitmap = CreateCompatibleBitmap(nullptr, 2, 2);
  ASSERT_TRUE(font && brush && pen && bitmap);

  CFont* f = CFont::FromHandle(font);
  CBrush* b = CBrush::FromHandle(brush);
  CPen* p = CPen::FromHandle(pen);
  CBitmap* m = CBitmap::FromHandle(bitmap);
  EXPECT_NE(dynamic_cast<CFont*>(static_cast<CGdiObject*>(f)), nullptr);
  EXPECT_NE(dynamic_cast<CBrush*>(static_cast<CGdiObject*>(b)), nullptr);
  EXPECT_NE(dynamic_cast<CPen*>(static_cast<CGdiObject*>(p)), nullptr);
  EXPECT_NE(dynamic_cast<CBitmap*>(static_cast<CGdiObject*>(m)), nullptr);
  EXPECT_EQ(f->m_hObject, font);
  EXPECT_EQ(CFont::FromHandle(font), f);  // the same wrapper each time
  EXPECT_EQ(CGdiObject::FromHandle(font), f);
  EXPECT_NE(dynamic_cast<CBrush*>(CGdiObject::FromHandle(brush)), nullptr);
  // A brush's handle used as a font (a caller's mistake) still gives a font object.
  EXPECT_NE(dynamic_cast<CFont*>(static_cast<CGdiObject*>(CFont::FromHandle(brush))), nullptr);

  Canvas c(4, 4);
  CGdiObject* old = c.dc.SelectObject(CGdiObject::FromHandle(font));
  EXPECT_EQ(c.dc.GetCurrentFont(), f);
  c.dc.SelectObject(old);
  // Deleting the handle drops its wrappers; the handle's owner keeps its object.
  for (HGDIOBJ h : {font, brush, pen, bitmap}) EXPECT_TRUE(DeleteObject(h));
  EXPECT_EQ(CFont::FromHandle(nullptr), nullptr);
}

TEST_F(FrameworkTest, TextIsMeasuredWrappedAndDrawnWhereAsked) {
  Canvas c(200, 100);
  CFont font;
  LOGFONT lf;
  lf.lfHeight = -12;
  std::wcscpy(lf.lfFaceName, L"Tahoma");
  ASSERT_TRUE(font.CreateFontIndirect(&lf));
  c.dc.SelectObject(&font);
  const CSize one = c.dc.GetTextExtent(L"Backsight");
  EXPECT_GT(one.cx, 30);
  EXPECT_GE(one.cy, 12);
  CRect calc(0, 0, 60, 0);
  const int h = c.dc.DrawText(L"Occupied point and backsight", calc, DT_WORDBREAK | DT_CALCRECT);
  EXPECT_GE(h, 2 * one.cy);  // wrapped onto more lines
  EXPECT_LE(calc.Width(), 60);
  CRect single(0, 0, 0, 0);
  c.dc.DrawText(L"A&&B", single, DT_SINGLELINE | DT_CALCRECT);  // "&&" shows one "&"
  CRect literal(0, 0, 0, 0);
  c.dc.DrawText(L"A&&B", literal, DT_SINGLELINE | DT_CALCRECT | DT_NOPREFIX);
  EXPECT_LT(single.Width(), literal.Width());
  c.dc.SetTextColor(kRed);
  c.dc.SetBkMode(TRANSPARENT);
  CRect box(100, 50, 200, 100);
  c.dc.DrawText(L"|||||", box, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
  bool redNearCentre = false;
  for (int y = 65; y < 85; ++y)
    for (int x = 135; x < 165; ++x)
      redNearCentre = redNearCentre || (GetRValue(c.dc.GetPixel(x, y)) > 128 && GetGValue(c.dc.GetPixel(x, y)) < 128);
  EXPECT_TRUE(redNearCentre);
  EXPECT_EQ(c.dc.GetPixel(5, 5), kWhite);
  // The controller's face is not installed; a sans face stands in for it.
  EXPECT_EQ(ResolveFontFace(L"Tahoma"), L"DejaVu Sans");
}

// A button that fills itself with one colour when it is drawn by the program.
class CPaintedButton : public CButton {
 public:
  int drawn = 0;
  void DrawItem(LPDRAWITEMSTRUCT dis) override {
    ++drawn;
    CDC dc;
    dc.Attach(dis->hDC);
    dc.FillSolidRect(&dis->rcItem, RGB(0, 0, 255));
    dc.Detach();
  }
};

TEST_F(FrameworkTest, APushButtonMadeOwnerDrawnIsDrawnByTheProgram) {
  CTestWnd host;
  ASSERT_TRUE(host.CreateTop());
  CPaintedButton key;
  ASSERT_TRUE(key.Create(L"Key", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, CRect(0, 0, 60, 30), &host, 710));
  Canvas c(60, 30);
  key.Print(&c.dc);
  EXPECT_EQ(key.drawn, 0);  // a plain push button draws itself
  key.SetButtonStyle(BS_OWNERDRAW);
  key.Print(&c.dc);
  EXPECT_GT(key.drawn, 0);
  // Made a plain push button again, it draws itself as before.
  key.SetButtonStyle(BS_PUSHBUTTON);
  const int before = key.drawn;
  key.Print(&c.dc);
  EXPECT_EQ(key.drawn, before);
}

TEST_F(FrameworkTest, WindowPaintHandlerDrawsIntoTheWindow) {
  CPaintedWnd w;
  ASSERT_TRUE(w.CreateTop(64, 48));
  w.UpdateWindow();
  Canvas c(64, 48);
  w.Print(&c.dc);
  EXPECT_EQ(c.dc.GetPixel(15, 15), kRed);
  EXPECT_EQ(c.dc.GetPixel(50, 40), kBlue);
  // A client DC draws between paints too.
  {
    CClientDC dc(&w);
    dc.FillSolidRect(40, 5, 4, 4, kBlack);
  }
  CDC* dc = w.GetDC();
  EXPECT_EQ(dc->GetPixel(41, 6), kBlack);
  w.ReleaseDC(dc);
  w.DestroyWindow();
}

// Text drawn without clipping runs past its rectangle, aligned to it; with clipping it stays in.
TEST_F(FrameworkTest, TextWithoutClippingRunsPastItsRectangle) {
  auto inked = [](UINT format) {
    Canvas c(60, 30);
    c.dc.SetBkMode(TRANSPARENT);
    c.dc.SetTextColor(kBlack);
    CRect r(30, 20, 31, 21);
    c.dc.DrawText(CString(L"WWW"), &r, format | DT_SINGLELINE);
    int dark = 0;
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 60; ++x)
        if (c.dc.GetPixel(x, y) != kWhite && !(x == 30 && y == 20)) ++dark;
    return dark;
  };
  EXPECT_GT(inked(DT_CENTER | DT_BOTTOM | DT_NOCLIP), 10);
  EXPECT_EQ(inked(DT_CENTER | DT_BOTTOM), 0);
}
