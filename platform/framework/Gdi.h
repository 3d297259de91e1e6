/*
 * Declares the drawing interface of the framework: the records and constants that describe drawing
 * objects, the CGdiObject family that holds their handles, the CDC family that draws with them,
 * and free functions that do the same work on bare handles. The usual path is to create an object,
 * select it into a CDC, draw, then select back what SelectObject returned before the new object is
 * deleted. A CDC carries its selections, colours, clip and origin from call to call, so code that
 * borrows one has to restore what it changed. Most bodies here are one-line forwards to a fuller
 * overload or reads of a stored handle.
 */
#pragma once
// Device contexts and drawing objects.
//
// A CDC draws on a window (CPaintDC, CClientDC, CWindowDC: the window's client area), on a
// bitmap selected into a memory DC (CreateCompatibleDC + SelectObject), or measures only (a
// screen DC). Pens, brushes, fonts, bitmaps, regions and icons are handles from one table;
// the C++ classes wrap them. Bitmaps made by CreateDIBSection keep their pixels in the layout
// the program writes directly: bottom-up rows, 3 bytes blue-green-red per pixel, rows padded
// to 4 bytes.
//
// Threads: drawing objects may be made and drawn on any thread; a window DC belongs to the
// user-interface thread.

#include "platform/framework/CmdTarget.h"

// Never defined here, so handles are opaque pointers. The aliases below name one and the same
// type: the compiler accepts a pen where a brush is meant, and functions can't be overloaded on
// the kind of handle.
struct HGDIOBJ__;
using HGDIOBJ = HGDIOBJ__*;
using HPEN = HGDIOBJ;
using HBRUSH = HGDIOBJ;
using HFONT = HGDIOBJ;
using HBITMAP = HGDIOBJ;
using HRGN = HGDIOBJ;
using HICON = HGDIOBJ;
using HCURSOR = HGDIOBJ;
using HPALETTE = HGDIOBJ;
// A separate tag from HGDIOBJ__, so mixing up a device context and a drawing object is a compile
// error.
struct HDC__;
using HDC = HDC__*;

class CWnd;

// --- Records --------------------------------------------------------------------------------------
constexpr int LF_FACESIZE = 32;
// The initialisers make a fresh record valid input with every field zero. For a height in points,
// use the negative form: 9 points at 96 pixels per inch is 9 * 96 / 72 = 12, so lfHeight is -12.
struct LOGFONT {
  LONG lfHeight = 0;  // < 0: character height in pixels; > 0: cell height; 0: the default
  LONG lfWidth = 0;
  LONG lfEscapement = 0;  // tenths of a degree, counter-clockwise
  LONG lfOrientation = 0;
  LONG lfWeight = 0;  // 400 normal, 700 bold; 0 normal
  BYTE lfItalic = 0;
  BYTE lfUnderline = 0;
  BYTE lfStrikeOut = 0;
  // The zero default equals ANSI_CHARSET; DEFAULT_CHARSET is 1 and has to be set explicitly.
  BYTE lfCharSet = 0;
  BYTE lfOutPrecision = 0;
  BYTE lfClipPrecision = 0;
  BYTE lfQuality = 0;
  BYTE lfPitchAndFamily = 0;
  // Room for 31 characters and the terminating zero; a longer name must be cut before it is copied
  // in.
  wchar_t lfFaceName[LF_FACESIZE] = {};
};
using LOGFONTW = LOGFONT;
using LPLOGFONT = LOGFONT*;

struct LOGPEN {
  UINT lopnStyle = 0;
  // A POINT although a pen has a single width; by the Windows convention x holds the width and y
  // is ignored.
  POINT lopnWidth{};
  COLORREF lopnColor = 0;
};
struct LOGBRUSH {
  UINT lbStyle = 0;
  COLORREF lbColor = 0;
  // Its meaning follows lbStyle: an HS_ value for BS_HATCHED, a bitmap handle for BS_PATTERN. It
  // is pointer-sized so that a handle fits.
  LONG_PTR lbHatch = 0;
};

// By the Windows convention tmHeight is tmAscent + tmDescent and already contains
// tmInternalLeading. tmExternalLeading lies outside it, so the step from one text line to the next
// is tmHeight + tmExternalLeading.
struct TEXTMETRIC {
  LONG tmHeight = 0;
  LONG tmAscent = 0;
  LONG tmDescent = 0;
  LONG tmInternalLeading = 0;
  LONG tmExternalLeading = 0;
  LONG tmAveCharWidth = 0;
  LONG tmMaxCharWidth = 0;
  LONG tmWeight = 0;
};

struct BITMAP {
  LONG bmType = 0;
  LONG bmWidth = 0;
  LONG bmHeight = 0;
  LONG bmWidthBytes = 0;
  WORD bmPlanes = 1;
  // Starts at 32, while BITMAPINFOHEADER starts at 24; don't carry a row size worked out from one
  // default over to the other.
  WORD bmBitsPixel = 32;
  LPVOID bmBits = nullptr;
};

struct BITMAPINFOHEADER {
  // The byte size of this header: nine 4-byte fields and two 2-byte fields, 36 + 4 = 40. Adding a
  // field would break that match.
  DWORD biSize = 40;
  LONG biWidth = 0;
  LONG biHeight = 0;  // > 0: bottom-up rows; < 0: top-down
  WORD biPlanes = 1;
  // With 24 bits a row takes (biWidth * 3 + 3) & ~3 bytes: a width of 5 gives 15 bytes of pixels,
  // rounded up to 16.
  WORD biBitCount = 24;
  DWORD biCompression = 0;
  DWORD biSizeImage = 0;
  LONG biXPelsPerMeter = 0;
  LONG biYPelsPerMeter = 0;
  DWORD biClrUsed = 0;
  DWORD biClrImportant = 0;
};
struct RGBQUAD {
  // Blue comes first in memory, whereas a COLORREF keeps red in its lowest byte, so the two can't
  // be copied over each other without swapping red and blue.
  BYTE rgbBlue = 0, rgbGreen = 0, rgbRed = 0, rgbReserved = 0;
};
struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];
};
constexpr DWORD BI_RGB = 0;
constexpr UINT DIB_RGB_COLORS = 0;

// --- Constants -----------------------------------------------------------------------------------
constexpr int PS_SOLID = 0;
constexpr int PS_DASH = 1;
constexpr int PS_DOT = 2;
constexpr int PS_DASHDOT = 3;
constexpr int PS_NULL = 5;
constexpr int PS_INSIDEFRAME = 6;
constexpr UINT BS_SOLID = 0;
constexpr UINT BS_NULL = 1;
constexpr UINT BS_HOLLOW = 1;
constexpr UINT BS_HATCHED = 2;
constexpr UINT BS_PATTERN = 3;
constexpr int HS_HORIZONTAL = 0;
constexpr int HS_VERTICAL = 1;
constexpr int HS_FDIAGONAL = 2;
constexpr int HS_BDIAGONAL = 3;
constexpr int HS_CROSS = 4;
constexpr int HS_DIAGCROSS = 5;
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;
// Each R2_ code is one more than a four-bit truth table indexed by pen * 2 + destination.
// R2_XORPEN is 7, so the table is 6 = 0110: set where the two bits differ. Drawing the same shape
// twice with it therefore restores the pixels.
constexpr int R2_BLACK = 1;
constexpr int R2_NOT = 6;
constexpr int R2_XORPEN = 7;
constexpr int R2_COPYPEN = 13;
constexpr int R2_WHITE = 16;
// The third byte from the right is a truth table indexed by pattern * 4 + source * 2 +
// destination. For SRCCOPY it is 0xCC = 11001100, set exactly where the source bit is 1; for
// SRCAND it is 0x88, set where source and destination are both 1.
constexpr DWORD SRCCOPY = 0x00CC0020;
constexpr DWORD SRCPAINT = 0x00EE0086;
constexpr DWORD SRCAND = 0x008800C6;
constexpr DWORD SRCINVERT = 0x00660046;
constexpr DWORD NOTSRCCOPY = 0x00330008;
constexpr DWORD PATCOPY = 0x00F00021;
constexpr DWORD PATINVERT = 0x005A0049;
constexpr DWORD DSTINVERT = 0x00550009;
constexpr DWORD BLACKNESS = 0x00000042;
constexpr DWORD WHITENESS = 0x00FF0062;
// DT_TOP and DT_LEFT are zero, the absence of other flags, so testing for them with & never
// succeeds.
constexpr UINT DT_TOP = 0x0000;
constexpr UINT DT_LEFT = 0x0000;
constexpr UINT DT_CENTER = 0x0001;
constexpr UINT DT_RIGHT = 0x0002;
constexpr UINT DT_VCENTER = 0x0004;
constexpr UINT DT_BOTTOM = 0x0008;
constexpr UINT DT_WORDBREAK = 0x0010;
constexpr UINT DT_SINGLELINE = 0x0020;
constexpr UINT DT_EXPANDTABS = 0x0040;
constexpr UINT DT_NOCLIP = 0x0100;
constexpr UINT DT_CALCRECT = 0x0400;
constexpr UINT DT_NOPREFIX = 0x0800;
constexpr UINT DT_END_ELLIPSIS = 0x8000;
// These are fields, not independent bits: TA_CENTER (6) contains TA_RIGHT (2), and TA_BASELINE
// (24) contains TA_BOTTOM (8). Mask first, then compare: (flags & 6) == 2 is right-aligned, == 6
// is centred.
constexpr UINT TA_LEFT = 0;
constexpr UINT TA_RIGHT = 2;
constexpr UINT TA_CENTER = 6;
constexpr UINT TA_TOP = 0;
constexpr UINT TA_BOTTOM = 8;
constexpr UINT TA_BASELINE = 24;
constexpr UINT ETO_OPAQUE = 0x0002;
constexpr UINT ETO_CLIPPED = 0x0004;
constexpr UINT BDR_RAISEDOUTER = 0x0001;
constexpr UINT BDR_SUNKENOUTER = 0x0002;
constexpr UINT BDR_RAISEDINNER = 0x0004;
constexpr UINT BDR_SUNKENINNER = 0x0008;
// An edge is an outer and an inner border together: raised is 1 | 4 = 5, sunken 2 | 8 = 0x0A,
// etched 2 | 4 = 6, bump 1 | 8 = 9.
constexpr UINT EDGE_RAISED = 0x0005;
constexpr UINT EDGE_SUNKEN = 0x000A;
constexpr UINT EDGE_ETCHED = 0x0006;
constexpr UINT EDGE_BUMP = 0x0009;
constexpr UINT BF_LEFT = 0x0001;
constexpr UINT BF_TOP = 0x0002;
constexpr UINT BF_RIGHT = 0x0004;
constexpr UINT BF_BOTTOM = 0x0008;
constexpr UINT BF_RECT = 0x000F;
constexpr UINT BF_MIDDLE = 0x0800;
constexpr UINT BF_FLAT = 0x4000;
constexpr UINT BF_MONO = 0x8000;
constexpr UINT BF_ADJUST = 0x2000;
constexpr int RGN_AND = 1;
constexpr int RGN_OR = 2;
constexpr int RGN_XOR = 3;
constexpr int RGN_DIFF = 4;
constexpr int RGN_COPY = 5;
// Results of region and clip calls. An empty region is 1 and failure is 0, so a plain truth test
// detects failure, not emptiness.
constexpr int NULLREGION = 1;
constexpr int SIMPLEREGION = 2;
constexpr int COMPLEXREGION = 3;
constexpr int RGN_ERROR = 0;
constexpr int HORZRES = 8;
constexpr int VERTRES = 10;
constexpr int BITSPIXEL = 12;
constexpr int LOGPIXELSX = 88;
constexpr int LOGPIXELSY = 90;
constexpr int FW_NORMAL = 400;
constexpr int FW_BOLD = 700;
constexpr int DEFAULT_CHARSET = 1;
constexpr int ANSI_CHARSET = 0;
constexpr int OUT_DEFAULT_PRECIS = 0;
constexpr int CLIP_DEFAULT_PRECIS = 0;
constexpr int DEFAULT_QUALITY = 0;
constexpr int ANTIALIASED_QUALITY = 4;
constexpr int CLEARTYPE_QUALITY = 5;
constexpr int DEFAULT_PITCH = 0;
constexpr int FF_DONTCARE = 0;
// The family sits in the high four bits and the pitch in the low ones, so the two are combined
// with | into lfPitchAndFamily.
constexpr int FF_SWISS = 32;
constexpr int DI_NORMAL = 3;
constexpr int ILD_NORMAL = 0;
constexpr int ILD_TRANSPARENT = 1;
// Stock objects.
constexpr int WHITE_BRUSH = 0;
constexpr int LTGRAY_BRUSH = 1;
constexpr int GRAY_BRUSH = 2;
constexpr int DKGRAY_BRUSH = 3;
constexpr int BLACK_BRUSH = 4;
constexpr int NULL_BRUSH = 5;
constexpr int HOLLOW_BRUSH = 5;
constexpr int WHITE_PEN = 6;
constexpr int BLACK_PEN = 7;
constexpr int NULL_PEN = 8;
constexpr int SYSTEM_FONT = 13;
constexpr int DEFAULT_GUI_FONT = 17;

// --- Objects -------------------------------------------------------------------------------------
class CGdiObject : public CObject {
  DECLARE_DYNAMIC(CGdiObject)
 public:
  CGdiObject() = default;
  ~CGdiObject() override;
  // A copy would leave two wrappers holding one handle. Deleting the copy also rules out moves, so
  // pass wrappers by pointer or reference.
  CGdiObject(const CGdiObject&) = delete;
  CGdiObject& operator=(const CGdiObject&) = delete;

  HGDIOBJ m_hObject = nullptr;
  // Reads the member without testing the object pointer, so it must be called on a real object;
  // null comes back only when no handle is held.
  HGDIOBJ GetSafeHandle() const { return m_hObject; }
  operator HGDIOBJ() const { return m_hObject; }
  BOOL Attach(HGDIOBJ h);
  HGDIOBJ Detach();
  BOOL DeleteObject();
  BOOL CreateStockObject(int index);
  int GetObject(int size, void* out) const;
  // A wrapper that does not own the handle, kept by the framework until the handle is deleted.
  // It is of the handle's class (a CPen for a pen); each class's own FromHandle gives one of
  // that class.
  static CGdiObject* FromHandle(HGDIOBJ h);
};

class CPen : public CGdiObject {
 public:
  CPen() = default;
  // The result of CreatePen is dropped; code that must know about failure should call CreatePen
  // itself or look at m_hObject. The CBrush constructors behave the same way.
  CPen(int style, int width, COLORREF color) { CreatePen(style, width, color); }
  BOOL CreatePen(int style, int width, COLORREF color);
  BOOL CreatePenIndirect(const LOGPEN* lp);
  int GetLogPen(LOGPEN* lp) const;
  static CPen* FromHandle(HPEN h);
  // HPEN and HGDIOBJ are the same type, so this hides the base class conversion and returns the
  // same value.
  operator HPEN() const { return m_hObject; }
};

class CBitmap;
class CBrush : public CGdiObject {
 public:
  CBrush() = default;
  // Explicit because a COLORREF is a plain integer; otherwise a number could silently turn into a
  // temporary brush.
  explicit CBrush(COLORREF color) { CreateSolidBrush(color); }
  CBrush(int hatch, COLORREF color) { CreateHatchBrush(hatch, color); }
  BOOL CreateSolidBrush(COLORREF color);
  BOOL CreateHatchBrush(int hatch, COLORREF color);
  BOOL CreatePatternBrush(CBitmap* bitmap);
  BOOL CreateSysColorBrush(int index);
  int GetLogBrush(LOGBRUSH* lb) const;
  static CBrush* FromHandle(HBRUSH h);
  operator HBRUSH() const { return m_hObject; }
};

class CFont : public CGdiObject {
 public:
  BOOL CreateFontIndirect(const LOGFONT* lf);
  BOOL CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic, BYTE underline,
                  BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision, BYTE quality,
                  BYTE pitchAndFamily, LPCTSTR face);
  // pointSize in tenths of a point, at the screen's 96 pixels per inch.
  BOOL CreatePointFont(int pointSize, LPCTSTR face, class CDC* dc = nullptr);
  int GetLogFont(LOGFONT* lf) const;
  static CFont* FromHandle(HFONT h);
  operator HFONT() const { return m_hObject; }
};

class CDC;
class CBitmap : public CGdiObject {
 public:
  BOOL CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
  BOOL CreateCompatibleBitmap(CDC* dc, int width, int height);
  // Bitmap by number from the current resource library.
  BOOL LoadBitmap(UINT id);
  int GetBitmap(BITMAP* bm) const;
  CSize GetBitmapDimension() const;
  // Four bytes per pixel, so a 10 by 5 bitmap needs a count of 200. Both the row order and the
  // pixel size differ from a 24-bit CreateDIBSection buffer, so the two can't be exchanged byte
  // for byte.
  DWORD GetBitmapBits(DWORD count, void* bits) const;  // rows of 32-bit 0xAARRGGBB, top-down
  DWORD SetBitmapBits(DWORD count, const void* bits);
  static CBitmap* FromHandle(HBITMAP h);
  operator HBITMAP() const { return m_hObject; }
};

class CRgn : public CGdiObject {
 public:
  BOOL CreateRectRgn(int l, int t, int r, int b);
  BOOL CreateRectRgnIndirect(LPCRECT rc);
  BOOL CreateEllipticRgn(int l, int t, int r, int b);
  BOOL CreatePolygonRgn(const POINT* pts, int count, int fillMode);
  // The combination of a and b is stored in this region, and the result is one of the region
  // kinds, with RGN_ERROR for failure. RGN_DIFF depends on order: it keeps what is in a but not in
  // b.
  int CombineRgn(CRgn* a, CRgn* b, int mode);
  BOOL PtInRegion(int x, int y) const;
  BOOL PtInRegion(POINT p) const { return PtInRegion(p.x, p.y); }
  int GetRgnBox(LPRECT rc) const;
  static CRgn* FromHandle(HRGN h);
  operator HRGN() const { return m_hObject; }
};

// --- Device contexts -----------------------------------------------------------------------------
namespace tw::detail {
// Declared only, so that users of this header need not see how a device context keeps its state.
struct DcState;
}

class CDC : public CObject {
  DECLARE_DYNAMIC(CDC)
 public:
  CDC();
  ~CDC() override;
  CDC(const CDC&) = delete;
  CDC& operator=(const CDC&) = delete;

  HDC m_hDC = nullptr;
  HDC GetSafeHdc() const { return m_hDC; }
  operator HDC() const { return m_hDC; }
  BOOL Attach(HDC hdc);
  HDC Detach();
  static CDC* FromHandle(HDC hdc);

  // A memory DC; with another DC or null (the screen) to be compatible with.
  BOOL CreateCompatibleDC(CDC* dc);
  BOOL DeleteDC();

  CGdiObject* SelectStockObject(int index);
  // Returns the previously selected object, which should be selected again before the new one is
  // destroyed. The pointer's static type picks the overload, so a bare nullptr is ambiguous and
  // won't compile.
  CPen* SelectObject(CPen* pen);
  CBrush* SelectObject(CBrush* brush);
  CFont* SelectObject(CFont* font);
  CBitmap* SelectObject(CBitmap* bitmap);
  // Unlike the other overloads this returns an int, not the previous region, so the old clip can't
  // be put back from the result; use SaveDC and RestoreDC for that.
  int SelectObject(CRgn* rgn);
  CGdiObject* SelectObject(CGdiObject* obj);
  // Also chosen when a wrapper is passed as an object instead of a pointer, through its handle
  // conversion; the result is then a bare handle.
  HGDIOBJ SelectObject(HGDIOBJ h);
  CPen* GetCurrentPen() const;
  CBrush* GetCurrentBrush() const;
  CFont* GetCurrentFont() const;
  CBitmap* GetCurrentBitmap() const;

  COLORREF SetTextColor(COLORREF c);
  COLORREF GetTextColor() const;
  COLORREF SetBkColor(COLORREF c);
  COLORREF GetBkColor() const;
  int SetBkMode(int mode);
  int GetBkMode() const;
  int SetROP2(int mode);
  UINT SetTextAlign(UINT flags);
  CPoint SetViewportOrg(int x, int y);
  CPoint SetViewportOrg(POINT p) { return SetViewportOrg(p.x, p.y); }
  CPoint GetViewportOrg() const;
  CPoint OffsetViewportOrg(int dx, int dy);
  // Keep the returned number and hand it to RestoreDC to bring back the selections, colours,
  // origin and clip together.
  int SaveDC();
  BOOL RestoreDC(int saved);
  int GetDeviceCaps(int index) const;

  // Can only narrow the current clip. To widen it again, restore a saved state or select another
  // region.
  int IntersectClipRect(int l, int t, int r, int b);
  // The rectangle is read without a null test, as in the other inline rectangle forms below.
  int IntersectClipRect(LPCRECT rc) { return IntersectClipRect(rc->left, rc->top, rc->right, rc->bottom); }
  int ExcludeClipRect(int l, int t, int r, int b);
  int ExcludeClipRect(LPCRECT rc) { return ExcludeClipRect(rc->left, rc->top, rc->right, rc->bottom); }
  int SelectClipRgn(CRgn* rgn);
  int GetClipBox(LPRECT rc) const;

  // Sets the current position without drawing; LineTo starts there and moves it to its own end
  // point, so connected lines need one MoveTo.
  CPoint MoveTo(int x, int y);
  CPoint MoveTo(POINT p) { return MoveTo(p.x, p.y); }
  BOOL LineTo(int x, int y);
  BOOL LineTo(POINT p) { return LineTo(p.x, p.y); }
  CPoint GetCurrentPosition() const;
  BOOL Polyline(const POINT* pts, int count);
  BOOL Polygon(const POINT* pts, int count);
  BOOL Rectangle(int l, int t, int r, int b);
  BOOL Rectangle(LPCRECT rc) { return Rectangle(rc->left, rc->top, rc->right, rc->bottom); }
  BOOL RoundRect(int l, int t, int r, int b, int w, int h);
  BOOL Ellipse(int l, int t, int r, int b);
  BOOL Ellipse(LPCRECT rc) { return Ellipse(rc->left, rc->top, rc->right, rc->bottom); }
  // Counter-clockwise from the radial through (x3,y3) to the radial through (x4,y4).
  BOOL Arc(int l, int t, int r, int b, int x3, int y3, int x4, int y4);
  BOOL Pie(int l, int t, int r, int b, int x3, int y3, int x4, int y4);
  COLORREF SetPixel(int x, int y, COLORREF c);
  COLORREF GetPixel(int x, int y) const;

  void FillRect(LPCRECT rc, CBrush* brush);
  void FillSolidRect(LPCRECT rc, COLORREF c);
  // Takes a width and height, while Rectangle and Ellipse take edges: 10, 10, 50, 20 here reaches
  // x = 60 and y = 30, but there it ends at 50 and 20.
  void FillSolidRect(int x, int y, int w, int h, COLORREF c);
  void FrameRect(LPCRECT rc, CBrush* brush);
  void InvertRect(LPCRECT rc);
  void DrawFocusRect(LPCRECT rc);
  void Draw3dRect(LPCRECT rc, COLORREF topLeft, COLORREF bottomRight);
  void Draw3dRect(int x, int y, int w, int h, COLORREF topLeft, COLORREF bottomRight);
  // The rectangle is writable because BF_ADJUST shrinks it to the area inside the edge.
  BOOL DrawEdge(LPRECT rc, UINT edge, UINT flags);
  BOOL PatBlt(int x, int y, int w, int h, DWORD rop);

  BOOL TextOut(int x, int y, const CString& text);
  BOOL TextOut(int x, int y, LPCTSTR text, int count);
  BOOL ExtTextOut(int x, int y, UINT options, LPCRECT rc, const CString& text, const int* dx = nullptr);
  // The rectangle is writable because DT_CALCRECT stores the measured size in it instead of
  // drawing.
  int DrawText(const CString& text, LPRECT rc, UINT format);
  int DrawText(LPCTSTR text, int count, LPRECT rc, UINT format);
  CSize GetTextExtent(const CString& text) const;
  CSize GetTextExtent(LPCTSTR text, int count) const;
  CSize GetOutputTextExtent(const CString& text) const { return GetTextExtent(text); }
  BOOL GetTextMetrics(TEXTMETRIC* tm) const;

  // Copies without scaling, so one width and height serve both sides; StretchBlt takes a separate
  // source size.
  BOOL BitBlt(int x, int y, int w, int h, CDC* src, int sx, int sy, DWORD rop);
  BOOL StretchBlt(int x, int y, int w, int h, CDC* src, int sx, int sy, int sw, int sh, DWORD rop);
  // Copies with one colour of the source left out.
  BOOL TransparentBlt(int x, int y, int w, int h, CDC* src, int sx, int sy, int sw, int sh, COLORREF transparent);
  BOOL DrawIcon(int x, int y, HICON icon);
  BOOL DrawIcon(POINT p, HICON icon) { return DrawIcon(p.x, p.y, icon); }
  BOOL DrawIconEx(int x, int y, HICON icon, int cx, int cy);

  // Hands out a pointer to the context's own state; even through a const CDC the caller can change
  // what it points to.
  tw::detail::DcState* State() const { return m_state; }

 protected:
  tw::detail::DcState* m_state = nullptr;
};

// The client area of a window while it handles WM_PAINT.
class CPaintDC : public CDC {
 public:
  explicit CPaintDC(CWnd* wnd);
  ~CPaintDC() override;
  // Holds just the erase flag and the rectangle to repaint, not the full Windows PAINTSTRUCT, so
  // it can't be passed where that type is expected.
  struct {
    BOOL fErase = FALSE;
    RECT rcPaint{};
  } m_ps;

 protected:
  CWnd* m_pWnd;
};

// The client area of a window at any time; what is drawn shows at the next repaint.
class CClientDC : public CDC {
 public:
  explicit CClientDC(CWnd* wnd);
  ~CClientDC() override;

 protected:
  CWnd* m_pWnd;
};

// Adds nothing to CClientDC, so (0,0) is the client area's corner, not the corner of the window
// frame as in Windows.
class CWindowDC : public CClientDC {
 public:
  explicit CWindowDC(CWnd* wnd) : CClientDC(wnd) {}
};

// --- Free functions --------------------------------------------------------------------------------
HGDIOBJ GetStockObject(int index);
// Inside a CGdiObject or CDC method, a member of the same name hides the free function; write
// ::DeleteObject to reach this one.
BOOL DeleteObject(HGDIOBJ h);
HGDIOBJ SelectObject(HDC dc, HGDIOBJ h);
// The record behind out must suit the kind of handle, such as BITMAP for a bitmap or LOGFONT for a
// font, and size is its size in bytes.
int GetObject(HGDIOBJ h, int size, void* out);
HDC CreateCompatibleDC(HDC dc);
BOOL DeleteDC(HDC dc);
// Stores the address of the pixels in *bits; that memory belongs to the bitmap and must not be
// used after the bitmap is deleted. In a bottom-up 24-bit bitmap 5 wide and 4 high, rows take 16
// bytes, so the pixel at x = 2 in the top row starts at 3 * 16 + 2 * 3 = 54.
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD offset);
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
HBRUSH CreateSolidBrush(COLORREF c);
HPEN CreatePen(int style, int width, COLORREF c);
HFONT CreateFontIndirect(const LOGFONT* lf);
BOOL BitBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, DWORD rop);
// By the Windows rule, call this after drawing on a CreateDIBSection bitmap and before touching
// its pixels directly, so that pending drawing has reached them.
BOOL GdiFlush();
int FillRect(HDC dc, const RECT* rc, HBRUSH brush);
BOOL DestroyIcon(HICON icon);
HBRUSH GetSysColorBrush(int index);

// The face that stands in for a face that is not installed ("Tahoma" becomes the nearest
// installed sans face); chosen once per face.
CString ResolveFontFace(const CString& face);
