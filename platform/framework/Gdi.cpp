// Device contexts and drawing objects over QPainter and QImage.

#include "platform/framework/Gdi.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>

#include <array>
#include <cmath>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "platform/framework/WinApp.h"
#include "platform/framework/internal/Bridge.h"
#include "platform/resources/ResourceLibrary.h"

namespace tw::detail {

// The record behind a drawing handle. 'type' says which group of fields counts, and the other
// groups keep their defaults. Records are held by shared_ptr, so code that has looked one up can
// go on using it after the handle is deleted.
struct GdiObj {
  enum Type { Pen, Brush, Font, Bitmap, Region, Icon } type = Pen;
  // Set on cached objects that many callers share; the free DeleteObject refuses to remove a
  // handle with this flag.
  bool stock = false;
  // pen and brush
  int penStyle = PS_SOLID;
  // PenOf draws widths of 0 and 1 alike, as a one-pixel line that does not grow with the painter's
  // transform.
  int penWidth = 0;
  COLORREF color = 0;
  UINT brushStyle = BS_SOLID;
  int hatch = 0;
  // A copy of the bitmap taken when the brush is made, already turned upright, so the brush does
  // not depend on the bitmap staying alive or unchanged.
  QImage pattern;
  // font
  LOGFONT lf{};
  // bitmap: a DIB section keeps bottom-up 24-bit rows in 'bits' and 'image' views them.
  QImage image;
  // 'image' and the pointer given out by CreateDIBSection both point into this buffer, so it must
  // not be resized or reassigned once the bitmap exists.
  std::vector<uchar> bits;
  // True when row 0 in memory is the bottom row of the picture. Code that touches pixels directly
  // has to flip y itself, while DcPainter and SourceImage do it for their callers.
  bool bottomUp = false;
  // region
  QRegion region;
  // icon
  tw::res::IconData iconData;
  // Stays null for an icon that is drawn from a glyph, which IconImage renders at the size asked
  // for.
  QImage iconImage;
};

namespace {

// Guards the two tables below and the handle counter. It is not recursive, so Obj, AddObj and
// DeleteObject must not be called while it is held.
std::mutex g_gdiMutex;
std::unordered_map<std::uintptr_t, std::shared_ptr<GdiObj>> g_gdi;
// FromHandle wrappers name a handle without owning it.
struct WrapperDeleter {
  // Detach has to come first: the destructor calls DeleteObject, which would otherwise remove a
  // handle that the wrapper does not own.
  void operator()(CGdiObject* o) const {
    o->Detach();
    delete o;
  }
};
using Wrapper = std::unique_ptr<CGdiObject, WrapperDeleter>;
// One wrapper per handle and class asked for, so that each FromHandle gives an object of its own
// class: 0 a plain CGdiObject, then CPen, CBrush, CFont, CBitmap and CRgn.
enum WrapperSlot { AnySlot, PenSlot, BrushSlot, FontSlot, BitmapSlot, RegionSlot, SlotCount };
// WrapperOf fills this on demand and the free DeleteObject drops the entry, so a pointer from
// FromHandle is good until its handle is deleted.
std::unordered_map<std::uintptr_t, std::array<Wrapper, SlotCount>> g_wrappers;
// Counts upwards and numbers are not handed out again, so a stale handle finds nothing instead of
// somebody else's object. Starting above zero keeps null free to mean "no object".
std::uintptr_t g_nextGdi = 0x1000;

// Registers the object and gives back its number dressed as a pointer. The value is a key for Obj
// and must not be dereferenced.
HGDIOBJ AddObj(std::shared_ptr<GdiObj> o) {
  std::lock_guard<std::mutex> lock(g_gdiMutex);
  const std::uintptr_t h = g_nextGdi++;
  g_gdi[h] = std::move(o);
  return reinterpret_cast<HGDIOBJ>(h);
}

// Returns shared ownership, so the lock is needed just for the lookup. Null, unknown and deleted
// handles all give null, which callers treat as "use the default" or as failure.
std::shared_ptr<GdiObj> Obj(HGDIOBJ h) {
  if (!h) return nullptr;
  std::lock_guard<std::mutex> lock(g_gdiMutex);
  const auto it = g_gdi.find(reinterpret_cast<std::uintptr_t>(h));
  return it == g_gdi.end() ? nullptr : it->second;
}

// Makes a stock object at its first request and returns the same handle from then on. Its own lock
// is taken before g_gdiMutex (inside AddObj), so code holding g_gdiMutex must not call this. An
// unknown index returns null and leaves nothing in the cache.
HGDIOBJ StockHandle(int index) {
  static std::mutex m;
  static std::unordered_map<int, HGDIOBJ> stock;
  std::lock_guard<std::mutex> lock(m);
  const auto it = stock.find(index);
  if (it != stock.end()) return it->second;
  auto o = std::make_shared<GdiObj>();
  o->stock = true;
  switch (index) {
    case WHITE_BRUSH:
      o->type = GdiObj::Brush;
      o->color = RGB(255, 255, 255);
      break;
    case LTGRAY_BRUSH:
      o->type = GdiObj::Brush;
      o->color = RGB(192, 192, 192);
      break;
    case GRAY_BRUSH:
      o->type = GdiObj::Brush;
      o->color = RGB(128, 128, 128);
      break;
    case DKGRAY_BRUSH:
      o->type = GdiObj::Brush;
      o->color = RGB(64, 64, 64);
      break;
    case BLACK_BRUSH:
      o->type = GdiObj::Brush;
      o->color = RGB(0, 0, 0);
      break;
    case NULL_BRUSH:
      o->type = GdiObj::Brush;
      o->brushStyle = BS_NULL;
      break;
    case WHITE_PEN:
      o->type = GdiObj::Pen;
      o->color = RGB(255, 255, 255);
      break;
    case BLACK_PEN:
      o->type = GdiObj::Pen;
      o->color = RGB(0, 0, 0);
      break;
    case NULL_PEN:
      o->type = GdiObj::Pen;
      o->penStyle = PS_NULL;
      break;
    case SYSTEM_FONT:
    case DEFAULT_GUI_FONT:
      o->type = GdiObj::Font;
      // Negative, so FontFromLogFont takes it as an em size of 11 pixels and not as a cell height.
      o->lf.lfHeight = -11;
      o->lf.lfWeight = FW_NORMAL;
      std::wcscpy(o->lf.lfFaceName, L"Tahoma");
      break;
    default: return nullptr;
  }
  HGDIOBJ h = AddObj(o);
  stock[index] = h;
  return h;
}

// The pointer is kept alive by the table's reference, as the local one ends on return. Do not hold
// on to it past the deletion of the bitmap.
QImage* ImageOf(HBITMAP b) {
  auto o = Obj(b);
  return (o && o->type == GdiObj::Bitmap) ? &o->image : nullptr;
}

}  // namespace

QColor ToQColor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

// Changes the Disabled colour group alone, so enabled widgets using this palette keep their text
// colours.
void GreyDisabledText(QPalette& p) {
  const QColor grey = ToQColor(GetSysColor(COLOR_GRAYTEXT));
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    p.setColor(QPalette::Disabled, role, grey);
}
COLORREF FromQColor(const QColor& c) { return RGB(c.red(), c.green(), c.blue()); }
QImage* BitmapImage(HBITMAP b) { return ImageOf(b); }

// Answers for solid brushes. For a null, hatched or pattern brush, or a handle that is no brush,
// it returns false and leaves c as it was.
bool BrushColor(HBRUSH b, COLORREF& c) {
  auto o = Obj(b);
  if (!o || o->type != GdiObj::Brush || o->brushStyle != BS_SOLID) return false;
  c = o->color;
  return true;
}

// Turns the Win32 description into a Qt font. The face goes through ResolveFontFace first, so a
// name that is not installed becomes a similar family before the size is measured below.
QFont FontFromLogFont(const LOGFONT& lf) {
  QFont f;
  const CString face = ResolveFontFace(lf.lfFaceName);
  f.setFamily(QString::fromWCharArray(face.GetString()));
  LONG h = lf.lfHeight;
  // Zero means "default height" in a LOGFONT; here that is the size of the stock GUI font.
  if (h == 0) h = -11;
  if (h < 0) {
    f.setPixelSize(static_cast<int>(-h));
  } else {
    // A positive height is the cell (ascent + descent); find the em size that gives it.
    f.setPixelSize(static_cast<int>(h));
    // The first guess uses the cell height as em size, then scales it by what was measured. If 20
    // is asked for and the cell comes out as 24, the size becomes 20 * 20 / 24 = 16.67, rounded to
    // 17.
    const int cell = QFontMetrics(f).height();
    if (cell > 0) f.setPixelSize(std::max(1, static_cast<int>(std::lround(static_cast<double>(h) * h / cell))));
  }
  // Zero or less means "don't care" and gives normal weight. Others are held in 100 to 900, so 50
  // becomes 100 and 950 becomes 900.
  const int weight = lf.lfWeight <= 0 ? 400 : std::clamp(static_cast<int>(lf.lfWeight), 100, 900);
  f.setWeight(static_cast<QFont::Weight>(weight));
  f.setItalic(lf.lfItalic != 0);
  f.setUnderline(lf.lfUnderline != 0);
  f.setStrikeOut(lf.lfStrikeOut != 0);
  f.setStyleStrategy(lf.lfQuality == ANTIALIASED_QUALITY || lf.lfQuality == CLEARTYPE_QUALITY ? QFont::PreferAntialias
                                                                                              : QFont::PreferDefault);
  return f;
}

// A null or deleted handle, or one of another type, falls back to the stock GUI font. That second
// lookup can be used unchecked because stock handles cannot be deleted.
QFont FontFromHandle(HFONT h) {
  auto o = Obj(h);
  if (!o || o->type != GdiObj::Font) o = Obj(StockHandle(DEFAULT_GUI_FONT));
  return FontFromLogFont(o->lf);
}

QFont DefaultGuiFont() { return FontFromHandle(StockHandle(DEFAULT_GUI_FONT)); }

// Bitmaps made here have one 32-bit format without alpha, which DcPainter can use directly for
// raster operations. The caller owns the handle.
HBITMAP BitmapFromImage(const QImage& img) {
  auto o = std::make_shared<GdiObj>();
  o->type = GdiObj::Bitmap;
  o->image = img.convertToFormat(QImage::Format_RGB32);
  return AddObj(o);
}

// Unlike a bitmap an icon keeps its alpha; the premultiplied form is the one DrawGlyph produces
// too.
HICON IconFromImage(const QImage& img) {
  auto o = std::make_shared<GdiObj>();
  o->type = GdiObj::Icon;
  o->iconImage = img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  return AddObj(o);
}

namespace {

// Icons drawn from a glyph name: simple pictograms in one colour.
QImage DrawGlyph(const std::string& glyph, int cx, int cy) {
  // The spec is a name with an optional colour after a comma: "check,#ff0000" is a red tick.
  // Without a colour, or with one that Qt can't parse, the dark grey below stays.
  std::string name = glyph;
  QColor color(40, 40, 40);
  const auto comma = glyph.find(',');
  if (comma != std::string::npos) {
    name = glyph.substr(0, comma);
    const QColor c(QString::fromStdString(glyph.substr(comma + 1)));
    if (c.isValid()) color = c;
  }
  // A QImage with a zero side is null and can't be painted on, hence at least one pixel each way.
  QImage img(std::max(1, cx), std::max(1, cy), QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  const qreal w = img.width(), h = img.height(), s = std::min(w, h);
  // The figure sits in a centred square with a 15% margin. For a 48 by 32 icon, s is 32 and m is
  // 4.8, so the box starts at (12.8, 4.8) and is 22.4 wide; the pen is 32 / 8 = 4 thick.
  const qreal m = s * 0.15;
  QPen pen(color, std::max<qreal>(1.5, s / 8), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.setPen(pen);
  const QRectF box((w - s) / 2 + m, (h - s) / 2 + m, s - 2 * m, s - 2 * m);
  // Maps fractions of the box to pixels, so the shapes below are written once for all sizes: (0,
  // 0) is its top left and (1, 1) its bottom right.
  auto at = [&](qreal fx, qreal fy) { return QPointF(box.left() + fx * box.width(), box.top() + fy * box.height()); };
  if (name == "check") {
    p.drawPolyline(QPolygonF({at(0, 0.55), at(0.38, 0.9), at(1, 0.1)}));
  } else if (name == "cross") {
    p.drawLine(at(0.1, 0.1), at(0.9, 0.9));
    p.drawLine(at(0.9, 0.1), at(0.1, 0.9));
  } else if (name == "plus" || name == "minus") {
    p.drawLine(at(0, 0.5), at(1, 0.5));
    if (name == "plus") p.drawLine(at(0.5, 0), at(0.5, 1));
  } else if (name.rfind("arrow-", 0) == 0) {
    // Skips the six characters of "arrow-". A direction other than left, right or up is drawn
    // pointing down.
    const std::string d = name.substr(6);
    QPolygonF tri;
    if (d == "left") tri << at(0, 0.5) << at(0.6, 0) << at(0.6, 1);
    else if (d == "right") tri << at(1, 0.5) << at(0.4, 0) << at(0.4, 1);
    else if (d == "up") tri << at(0.5, 0) << at(0, 0.6) << at(1, 0.6);
    else tri << at(0.5, 1) << at(0, 0.4) << at(1, 0.4);
    p.setBrush(color);
    p.drawPolygon(tri);
  } else if (name == "keyboard" || name == "calculator") {
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(box, s / 10, s / 10);
    // The keys are dots spread evenly inside the frame: with 4 columns and 2 rows they lie at
    // fifths of the width and thirds of the height, so none touches the border.
    const int cols = name == "keyboard" ? 4 : 3, rows = name == "keyboard" ? 2 : 3;
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < cols; ++c) p.drawPoint(at((c + 1.0) / (cols + 1), (r + 1.0) / (rows + 1)));
  } else {
    // Round badge with a sign: question, info, warning, error, help, or the name's initial.
    QString sign = QString::fromStdString(name.substr(0, 1)).toUpper();
    QColor fill = color;
    if (name == "question" || name == "help") sign = "?";
    else if (name == "info") sign = "i";
    else if (name == "warning") sign = "!";
    else if (name == "error") sign = "\u00D7";
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawEllipse(box);
    p.setPen(Qt::white);
    QFont f = DefaultGuiFont();
    // The letter takes three quarters of the badge but at least 6 pixels. A 32-pixel icon has a
    // box of 22.4, which gives 16.
    f.setPixelSize(std::max(6, static_cast<int>(box.height() * 0.75)));
    f.setBold(true);
    p.setFont(f);
    p.drawText(box, Qt::AlignCenter, sign);
  }
  return img;
}

}  // namespace

// Gives the icon as an image of the wanted size. A glyph is drawn anew for each size and so stays
// sharp, whereas a stored picture is scaled.
QImage IconImage(HICON icon, int cx, int cy) {
  auto o = Obj(icon);
  if (!o || o->type != GdiObj::Icon) return QImage();
  // A size of zero or less means the icon's natural size, taken for each side on its own. Glyph
  // icons have no stored picture, so they use 32.
  if (cx <= 0) cx = o->iconImage.isNull() ? 32 : o->iconImage.width();
  if (cy <= 0) cy = o->iconImage.isNull() ? 32 : o->iconImage.height();
  if (o->iconData.glyph) return DrawGlyph(o->iconData.glyphSpec, cx, cy);
  if (o->iconImage.isNull()) return QImage();
  if (o->iconImage.width() == cx && o->iconImage.height() == cy) return o->iconImage;
  return o->iconImage.scaled(cx, cy, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// Image bytes are decoded here, once, so broken data shows up as a null handle and registers
// nothing. A glyph needs no decoding; its spec is kept and drawn by IconImage.
HICON IconFromResource(const tw::res::IconData& data) {
  auto o = std::make_shared<GdiObj>();
  o->type = GdiObj::Icon;
  o->iconData = data;
  if (!data.glyph) {
    QImage img;
    if (!img.loadFromData(reinterpret_cast<const uchar*>(data.imageBytes.data()),
                          static_cast<int>(data.imageBytes.size())))
      return nullptr;
    o->iconImage = img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  }
  return AddObj(o);
}

// --- device contexts --------------------------------------------------------------------------------

struct DcState {
  // Decides what Target hands out: the selected bitmap, the window's backing image, or a throwaway
  // pixel.
  enum Kind { Memory, Window, Screen } kind = Memory;
  HDC hdc = nullptr;
  HWND hwnd = nullptr;
  // True while the DC belongs to a CPaintDC. Drawing then does not ask the widget for another
  // repaint.
  bool paint = false;
  bool dirty = false;
  HBITMAP bitmap = nullptr;
  // Each selected item is stored twice: drawing goes by the handle, and the object pointer is
  // there so that the next SelectObject can return the very object the caller passed in.
  CBitmap* bitmapObj = nullptr;
  HPEN pen = nullptr;
  CPen* penObj = nullptr;
  HBRUSH brush = nullptr;
  CBrush* brushObj = nullptr;
  HFONT font = nullptr;
  CFont* fontObj = nullptr;
  COLORREF text = RGB(0, 0, 0);
  COLORREF bk = RGB(255, 255, 255);
  int bkMode = OPAQUE;
  int rop2 = R2_COPYPEN;
  UINT textAlign = TA_LEFT | TA_TOP;
  // Added to logical coordinates to get pixels of the target image.
  QPoint org;
  QPoint pos;
  // No value means no clipping, while an empty region clips everything away. It is in logical
  // coordinates, because DcPainter applies it after shifting by 'org'.
  std::optional<QRegion> clip;
  // SaveDC fills this with a positional list, so the order of the members here and there must
  // match.
  struct Saved {
    HPEN pen;
    CPen* penObj;
    HBRUSH brush;
    CBrush* brushObj;
    HFONT font;
    CFont* fontObj;
    COLORREF text, bk;
    int bkMode, rop2;
    UINT textAlign;
    QPoint org;
    std::optional<QRegion> clip;
  };
  // A stack: the number SaveDC returns is the index of the entry plus one.
  std::vector<Saved> saves;
  QImage scratch;

  // The image this DC draws on, and whether its rows are bottom-up.
  QImage* Target(bool& bottomUp) {
    // Set before the early returns, so callers may read it even when no image comes back.
    bottomUp = false;
    if (kind == Memory) {
      // Looked up at each use instead of being kept, so a bitmap deleted meanwhile gives null here
      // and the drawing call fails instead of touching freed pixels.
      auto o = Obj(bitmap);
      if (!o || o->type != GdiObj::Bitmap) return nullptr;
      bottomUp = o->bottomUp;
      return &o->image;
    }
    if (kind == Window) {
      WndImpl* impl = Lookup(hwnd);
      if (!impl) return nullptr;
      // Tells the window that a paint DC asked for its backing image.
      if (paint) impl->paintDcUsed = true;
      dirty = true;
      return &impl->Backing();
    }
    // A screen DC has nowhere to show its output. One pixel is enough for a painter to open, so
    // drawing calls succeed without a visible result.
    if (scratch.isNull()) scratch = QImage(1, 1, QImage::Format_RGB32);
    return &scratch;
  }
};

namespace {

std::mutex g_dcMutex;
// Points to the CDC objects without owning them. The constructor adds an entry and the destructor
// takes it out.
std::unordered_map<std::uintptr_t, CDC*> g_dcs;
std::uintptr_t g_nextDc = 0x100;

// Builds the Qt pen afresh for each drawing call. A handle that is not a live pen gives a thin
// black one, matching the default of a new DC.
QPen PenOf(HPEN h) {
  auto o = Obj(h);
  if (!o || o->type != GdiObj::Pen) return QPen(Qt::black, 1);
  if (o->penStyle == PS_NULL) return QPen(Qt::NoPen);
  QPen pen(ToQColor(o->color), std::max(1, o->penWidth));
  // Widths 0 and 1 stay one pixel on screen whatever transform the painter has.
  pen.setCosmetic(o->penWidth <= 1);
  switch (o->penStyle) {
    case PS_DASH: pen.setStyle(Qt::DashLine); break;
    case PS_DOT: pen.setStyle(Qt::DotLine); break;
    case PS_DASHDOT: pen.setStyle(Qt::DashDotLine); break;
    default: break;
  }
  pen.setJoinStyle(Qt::MiterJoin);
  // A flat cap doesn't cover the end point, which is what leaves out the last pixel of thin lines
  // in LineTo.
  pen.setCapStyle(Qt::FlatCap);
  return pen;
}

// The counterpart of PenOf for fills; a handle that is not a live brush gives white, again the
// default of a new DC.
QBrush BrushOf(HBRUSH h) {
  auto o = Obj(h);
  if (!o || o->type != GdiObj::Brush) return QBrush(Qt::white);
  switch (o->brushStyle) {
    case BS_NULL: return QBrush(Qt::NoBrush);
    case BS_HATCHED: {
      // Indexed by the hatch number, so the order matters: 0 is horizontal and 2 the forward
      // diagonal. Numbers outside the table are clamped, so 9 gives the diagonal cross.
      static const Qt::BrushStyle hs[] = {Qt::HorPattern,   Qt::VerPattern,   Qt::FDiagPattern,
                                          Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
      return QBrush(ToQColor(o->color), hs[std::clamp(o->hatch, 0, 5)]);
    }
    case BS_PATTERN: return QBrush(o->pattern);
    default: return QBrush(ToQColor(o->color));
  }
}

// A painter set up with the DC's origin, clip and raster operation. Raster operations other
// than plain copy need a 32-bit image; a DIB section is converted for them and written back.
class DcPainter {
 public:
  // Opens the painter on the DC's target. If there is no usable image it stays closed, so callers
  // must test ok() before drawing. The result is complete when the object goes out of scope, which
  // is when the write-back and the repaint request happen.
  explicit DcPainter(DcState* s, QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver) : s_(s) {
    bool bottomUp = false;
    target_ = s ? s->Target(bottomUp) : nullptr;
    if (!target_ || target_->isNull()) return;
    // Qt lists the raster operations after the blending modes, so one comparison picks them out. A
    // 24-bit DIB section then gets a 32-bit working copy.
    needsConvert_ = mode >= QPainter::RasterOp_SourceOrDestination && target_->format() != QImage::Format_RGB32 &&
                    target_->format() != QImage::Format_ARGB32_Premultiplied;
    if (needsConvert_) work_ = target_->convertToFormat(QImage::Format_RGB32);
    p_.begin(needsConvert_ ? &work_ : target_);
    // Turns the y axis over so that callers can draw top-down. With a height of 10, the picture's
    // top row lands in memory row 9, the last one.
    if (bottomUp) {
      p_.translate(0, target_->height());
      p_.scale(1, -1);
    }
    // Comes after the flip, so the origin counts from the top of the picture, and before the clip,
    // so the clip region moves with the origin.
    p_.translate(s->org);
    if (s->clip) p_.setClipRegion(*s->clip);
    p_.setCompositionMode(mode);
    // Set last, so these two pen modes replace the mode passed in; other ROP2 values leave it as
    // it was.
    if (s->rop2 == R2_NOT || s->rop2 == R2_XORPEN)
      p_.setCompositionMode(s->rop2 == R2_NOT ? QPainter::RasterOp_NotDestination
                                              : QPainter::RasterOp_SourceXorDestination);
  }
  ~DcPainter() {
    if (!p_.isActive()) return;
    // The painter has to be finished before the working image is read back.
    p_.end();
    if (needsConvert_) {
      const QImage back = work_.convertToFormat(target_->format());
      // Copied row by row into the existing memory instead of assigning a new image: the DIB's
      // caller holds a pointer to that memory and must see the result there.
      for (int y = 0; y < target_->height(); ++y)
        std::memcpy(target_->scanLine(y), back.constScanLine(y),
                    static_cast<std::size_t>(std::min(target_->bytesPerLine(), back.bytesPerLine())));
    }
    // Drawing outside a paint changed just the backing image, so the widget is asked to show it.
    // Inside a paint this is left out, or painting would request the next paint.
    if (s_ && s_->kind == DcState::Window && !s_->paint) {
      if (QWidget* w = WidgetOf(s_->hwnd)) w->update();
    }
  }
  bool ok() const { return p_.isActive(); }
  QPainter* operator->() { return &p_; }
  QPainter& get() { return p_; }

 private:
  DcState* s_;
  QImage* target_ = nullptr;
  QImage work_;
  bool needsConvert_ = false;
  QPainter p_;
};

// Gives the DC's pixels with the top row first, whatever the order in memory. Origin and clip are
// not applied, so callers add the origin themselves.
QImage SourceImage(DcState* s) {
  bool bottomUp = false;
  QImage* img = s ? s->Target(bottomUp) : nullptr;
  if (!img) return QImage();
  return bottomUp ? img->mirrored(false, true) : *img;
}

QString ToQ(const wchar_t* t, int n) { return QString::fromWCharArray(t, n); }
QString ToQ(const CString& s) { return QString::fromWCharArray(s.GetString(), s.GetLength()); }

// Removes the mnemonic marks of menu and label text: "&File" becomes "File" and "A && B" becomes
// "A & B". A lone mark at the end is dropped.
QString StripPrefix(const QString& s) {
  QString out;
  for (int i = 0; i < s.size(); ++i) {
    if (s[i] == '&') {
      if (i + 1 < s.size() && s[i + 1] == '&') {
        out += '&';
        ++i;
      }
      continue;
    }
    out += s[i];
  }
  return out;
}

}  // namespace

// Turns a freshly built CDC, which starts as a screen DC, into one for a window. Without a window
// it stays a screen DC.
void BeginWindowDc(CDC* dc, CWnd* wnd, bool paint) {
  DcState* s = dc->State();
  s->kind = wnd ? DcState::Window : DcState::Screen;
  s->hwnd = wnd ? wnd->m_hWnd : nullptr;
  s->paint = paint;
  // Text starts in the window's own font. The object pointer stays empty, so GetCurrentFont makes
  // a wrapper from the handle.
  if (wnd && wnd->Impl() && wnd->Impl()->font) s->font = wnd->Impl()->font;
}

}  // namespace tw::detail

using namespace tw::detail;

// --- CGdiObject and friends ---------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CGdiObject, CObject)

CGdiObject::~CGdiObject() { DeleteObject(); }

// Replaces the handle without freeing the one held before, which is why the Create methods call
// DeleteObject first. A null handle is refused and the current one stays.
BOOL CGdiObject::Attach(HGDIOBJ h) {
  if (!h) return FALSE;
  m_hObject = h;
  return TRUE;
}
// Hands ownership to the caller; the destructor then has nothing to delete.
HGDIOBJ CGdiObject::Detach() {
  HGDIOBJ h = m_hObject;
  m_hObject = nullptr;
  return h;
}
// The handle is cleared before it is deleted, so the object ends up empty even when the free
// function refuses, as it does for stock objects.
BOOL CGdiObject::DeleteObject() {
  if (!m_hObject) return FALSE;
  HGDIOBJ h = Detach();
  return ::DeleteObject(h);
}
BOOL CGdiObject::CreateStockObject(int index) { return Attach(StockHandle(index)); }
int CGdiObject::GetObject(int size, void* out) const { return ::GetObject(m_hObject, size, out); }

namespace {

// Finds or makes the shared wrapper for a handle and class. T and the slot must belong together,
// since the cast at the end relies on it; the lock is held throughout, so T's constructor must not
// need it.
template <class T>
T* WrapperOf(HGDIOBJ h, WrapperSlot index) {
  if (!h) return nullptr;
  std::lock_guard<std::mutex> lock(g_gdiMutex);
  auto& slot = g_wrappers[reinterpret_cast<std::uintptr_t>(h)][index];
  if (!slot) {
    slot.reset(new T);
    slot->m_hObject = h;
  }
  return static_cast<T*>(slot.get());
}

}  // namespace

// The wrapper is of the handle's own class, so callers may cast it to that class (as
// CDC::SelectObject does); the same object as that class's FromHandle gives.
CGdiObject* CGdiObject::FromHandle(HGDIOBJ h) {
  const auto o = Obj(h);
  // An unknown handle is treated like an icon, for which there is no class of its own, and gets a
  // plain CGdiObject.
  switch (o ? o->type : GdiObj::Icon) {
    case GdiObj::Pen: return WrapperOf<CPen>(h, PenSlot);
    case GdiObj::Brush: return WrapperOf<CBrush>(h, BrushSlot);
    case GdiObj::Font: return WrapperOf<CFont>(h, FontSlot);
    case GdiObj::Bitmap: return WrapperOf<CBitmap>(h, BitmapSlot);
    case GdiObj::Region: return WrapperOf<CRgn>(h, RegionSlot);
    default: return WrapperOf<CGdiObject>(h, AnySlot);
  }
}
// The typed versions do not look at what the handle really is. Slots are kept per class, so asking
// for a CPen can't return an object built as another class.
CPen* CPen::FromHandle(HPEN h) { return WrapperOf<CPen>(h, PenSlot); }
CBrush* CBrush::FromHandle(HBRUSH h) { return WrapperOf<CBrush>(h, BrushSlot); }
CFont* CFont::FromHandle(HFONT h) { return WrapperOf<CFont>(h, FontSlot); }
CBitmap* CBitmap::FromHandle(HBITMAP h) { return WrapperOf<CBitmap>(h, BitmapSlot); }
CRgn* CRgn::FromHandle(HRGN h) { return WrapperOf<CRgn>(h, RegionSlot); }

BOOL CPen::CreatePen(int style, int width, COLORREF color) {
  DeleteObject();
  auto o = std::make_shared<GdiObj>();
  o->type = GdiObj::Pen;
  o->penStyle = style;
  o->penWidth = width;
  o->color = color;
  return Attach(AddObj(o));
}
// The width of a LOGPEN is a point, of which just x counts.
BOOL CPen::CreatePenIndirect(const LOGPEN* lp) {
  return lp ? CreatePen(static_cast<int>(lp->lopnStyle), lp->lopnWidth.x, lp->lopnColor) : FALSE;
}
int CPen::GetLogPen(LOGPEN* lp) const {
  auto o = Obj(m_hObject);
  if (!o || !lp || o->type != GdiObj::Pen) return 0;
  lp->lopnStyle = static_cast<UINT>(o->penStyle);
  lp->lopnWidth.x = o->penWidth;
  lp->lopnColor = o->color;
  return sizeof(LOGPEN);
}

BOOL CBrush::CreateSolidBrush(COLORREF color) {
  DeleteObject();
  return Attach(::CreateSolidBrush(color));
}
BOOL CBrush::CreateHatchBrush(int hatch, COLORREF color) {
  DeleteObject();
  auto o = std::make_shared<GdiObj>();
  o->type = GdiObj::Brush;
  o->brushStyle = BS_HATCHED;
  o->hatch = hatch;
  o->color = color;
  return Attach(AddObj(o));
}
BOOL CBrush::CreatePatternBrush(CBitmap* bitmap) {
  QImage* img = bitmap ? ImageOf(bitmap->m_hObject) : nullptr;
  // Checked before DeleteObject, so a call with an unusable bitmap leaves the present brush in
  // place.
  if (!img) return FALSE;
  DeleteObject();
  auto o = std::make_shared<GdiObj>();
  o->type = GdiObj::Brush;
  o->brushStyle = BS_PATTERN;
  auto src = Obj(bitmap->m_hObject);
  // Both branches make new pixels. A brush sharing the memory of a DIB section would dangle once
  // that bitmap was deleted.
  o->pattern = src->bottomUp ? img->mirrored(false, true) : img->copy();
  return Attach(AddObj(o));
}
// The colour is read now and fixed; a later change of the system colours does not reach this
// brush.
BOOL CBrush::CreateSysColorBrush(int index) { return CreateSolidBrush(GetSysColor(index)); }
int CBrush::GetLogBrush(LOGBRUSH* lb) const {
  auto o = Obj(m_hObject);
  if (!o || !lb || o->type != GdiObj::Brush) return 0;
  lb->lbStyle = o->brushStyle;
  lb->lbColor = o->color;
  lb->lbHatch = o->hatch;
  return sizeof(LOGBRUSH);
}

BOOL CFont::CreateFontIndirect(const LOGFONT* lf) {
  if (!lf) return FALSE;
  DeleteObject();
  return Attach(::CreateFontIndirect(lf));
}
BOOL CFont::CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic, BYTE underline,
                       BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision, BYTE quality,
                       BYTE pitchAndFamily, LPCTSTR face) {
  LOGFONT lf;
  lf.lfHeight = height;
  lf.lfWidth = width;
  lf.lfEscapement = escapement;
  lf.lfOrientation = orientation;
  lf.lfWeight = weight;
  lf.lfItalic = italic;
  lf.lfUnderline = underline;
  lf.lfStrikeOut = strikeOut;
  lf.lfCharSet = charSet;
  lf.lfOutPrecision = outPrecision;
  lf.lfClipPrecision = clipPrecision;
  lf.lfQuality = quality;
  lf.lfPitchAndFamily = pitchAndFamily;
  if (face) std::wcsncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
  return CreateFontIndirect(&lf);
}
// The size is in tenths of a point. GetDeviceCaps reports 96 dots per inch, and the same figure is
// used here.
BOOL CFont::CreatePointFont(int pointSize, LPCTSTR face, CDC*) {
  LOGFONT lf;
  // 80 means 8 points, and 8 * 96 / 72 = 10.67 rounds to 11. The minus sign marks it as em size,
  // so FontFromLogFont uses it directly.
  lf.lfHeight = -static_cast<LONG>(std::lround(pointSize / 10.0 * 96.0 / 72.0));
  lf.lfWeight = FW_NORMAL;
  if (face) std::wcsncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
  return CreateFontIndirect(&lf);
}
int CFont::GetLogFont(LOGFONT* lf) const {
  auto o = Obj(m_hObject);
  if (!o || !lf || o->type != GdiObj::Font) return 0;
  *lf = o->lf;
  return sizeof(LOGFONT);
}

BOOL CBitmap::CreateBitmap(int width, int height, UINT, UINT, const void* bits) {
  if (width <= 0 || height <= 0) return FALSE;
  DeleteObject();
  QImage img(width, height, QImage::Format_RGB32);
  img.fill(Qt::black);
  // Copies the whole image, four bytes a pixel, so 'bits' must hold at least that much: 80 bytes
  // for 10 by 2. Without it the bitmap stays black.
  if (bits) std::memcpy(img.bits(), bits, static_cast<std::size_t>(img.sizeInBytes()));
  return Attach(BitmapFromImage(img));
}
BOOL CBitmap::CreateCompatibleBitmap(CDC*, int width, int height) {
  DeleteObject();
  return Attach(::CreateCompatibleBitmap(nullptr, width, height));
}
BOOL CBitmap::LoadBitmap(UINT id) {
  DeleteObject();
  return Attach(::LoadBitmap(nullptr, MAKEINTRESOURCE(id)));
}
int CBitmap::GetBitmap(BITMAP* bm) const { return ::GetObject(m_hObject, sizeof(BITMAP), bm); }
CSize CBitmap::GetBitmapDimension() const {
  QImage* img = ImageOf(m_hObject);
  return img ? CSize(img->width(), img->height()) : CSize();
}
DWORD CBitmap::GetBitmapBits(DWORD count, void* bits) const {
  auto o = Obj(m_hObject);
  if (!o || o->type != GdiObj::Bitmap || !bits) return 0;
  // The caller gets 32-bit rows from the top down, also for a 24-bit bottom-up DIB section.
  const QImage img = (o->bottomUp ? o->image.mirrored(false, true) : o->image).convertToFormat(QImage::Format_RGB32);
  const DWORD n = std::min<DWORD>(count, static_cast<DWORD>(img.sizeInBytes()));
  std::memcpy(bits, img.constBits(), n);
  return n;
}
// Copies bytes straight into the image without converting them. Bottom-up bitmaps are refused,
// since the rows would arrive in the opposite order.
DWORD CBitmap::SetBitmapBits(DWORD count, const void* bits) {
  auto o = Obj(m_hObject);
  if (!o || o->type != GdiObj::Bitmap || !bits || o->bottomUp) return 0;
  const DWORD n = std::min<DWORD>(count, static_cast<DWORD>(o->image.sizeInBytes()));
  std::memcpy(o->image.bits(), bits, n);
  return n;
}

BOOL CRgn::CreateRectRgn(int l, int t, int r, int b) {
  DeleteObject();
  auto o = std::make_shared<GdiObj>();
  o->type = GdiObj::Region;
  // Right and bottom are outside the region: from 10 to 30 gives a width of 20, the pixels 10 to
  // 29.
  o->region = QRegion(l, t, r - l, b - t);
  return Attach(AddObj(o));
}
BOOL CRgn::CreateRectRgnIndirect(LPCRECT rc) {
  return rc ? CreateRectRgn(rc->left, rc->top, rc->right, rc->bottom) : FALSE;
}
BOOL CRgn::CreateEllipticRgn(int l, int t, int r, int b) {
  DeleteObject();
  auto o = std::make_shared<GdiObj>();
  o->type = GdiObj::Region;
  o->region = QRegion(l, t, r - l, b - t, QRegion::Ellipse);
  return Attach(AddObj(o));
}
BOOL CRgn::CreatePolygonRgn(const POINT* pts, int count, int fillMode) {
  if (!pts || count < 3) return FALSE;
  DeleteObject();
  QPolygon poly;
  for (int i = 0; i < count; ++i) poly << QPoint(pts[i].x, pts[i].y);
  auto o = std::make_shared<GdiObj>();
  o->type = GdiObj::Region;
  // 2 is the Win32 winding mode; other values use the alternate rule.
  o->region = QRegion(poly, fillMode == 2 ? Qt::WindingFill : Qt::OddEvenFill);
  return Attach(AddObj(o));
}
int CRgn::CombineRgn(CRgn* a, CRgn* b, int mode) {
  auto oa = a ? Obj(a->m_hObject) : nullptr;
  auto ob = b ? Obj(b->m_hObject) : nullptr;
  if (!oa) return RGN_ERROR;
  // The result is built in a local copy and stored at the end, so this object may also be one of
  // the two operands.
  QRegion r = oa->region;
  // A plain copy needs no second region; the other modes fail without one.
  if (mode != RGN_COPY) {
    if (!ob) return RGN_ERROR;
    switch (mode) {
      case RGN_AND: r = r.intersected(ob->region); break;
      case RGN_OR: r = r.united(ob->region); break;
      case RGN_XOR: r = r.xored(ob->region); break;
      case RGN_DIFF: r = r.subtracted(ob->region); break;
      default: return RGN_ERROR;
    }
  }
  // An object that holds no region yet gets an empty one to receive the result.
  if (!m_hObject) CreateRectRgn(0, 0, 0, 0);
  Obj(m_hObject)->region = r;
  return r.isEmpty() ? NULLREGION : r.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}
BOOL CRgn::PtInRegion(int x, int y) const {
  auto o = Obj(m_hObject);
  return o && o->region.contains(QPoint(x, y));
}
int CRgn::GetRgnBox(LPRECT rc) const {
  auto o = Obj(m_hObject);
  if (!o || !rc) return RGN_ERROR;
  // QRect's own right() and bottom() name the last pixel inside, so the exclusive edges are worked
  // out from the width and height instead.
  const QRect b = o->region.boundingRect();
  *rc = RECT{b.left(), b.top(), b.left() + b.width(), b.top() + b.height()};
  return o->region.isEmpty() ? NULLREGION : SIMPLEREGION;
}

// --- free functions ------------------------------------------------------------------------------------

HGDIOBJ GetStockObject(int index) { return StockHandle(index); }

BOOL DeleteObject(HGDIOBJ h) {
  // The wrappers are moved out under the lock and destroyed when the function returns, so their
  // destructors run with the lock released.
  std::array<Wrapper, SlotCount> wrappers;
  {
    std::lock_guard<std::mutex> lock(g_gdiMutex);
    const auto it = g_gdi.find(reinterpret_cast<std::uintptr_t>(h));
    // Null is not in the table and ends here too. Refusing stock objects protects the cached
    // handles that other callers share.
    if (it == g_gdi.end() || it->second->stock) return FALSE;
    // Drops the table's reference. Code that fetched the object through Obj earlier keeps it until
    // it is done.
    g_gdi.erase(it);
    const auto w = g_wrappers.find(reinterpret_cast<std::uintptr_t>(h));
    if (w != g_wrappers.end()) {
      wrappers = std::move(w->second);
      g_wrappers.erase(w);
    }
  }
  return TRUE;
}

// Answers for bitmaps and fonts when 'size' is big enough for the whole structure. Otherwise it
// returns 0 and leaves 'out' untouched.
int GetObject(HGDIOBJ h, int size, void* out) {
  auto o = Obj(h);
  if (!o || !out) return 0;
  if (o->type == GdiObj::Bitmap && size >= static_cast<int>(sizeof(BITMAP))) {
    auto* bm = static_cast<BITMAP*>(out);
    bm->bmType = 0;
    bm->bmWidth = o->image.width();
    bm->bmHeight = o->image.height();
    bm->bmPlanes = 1;
    bm->bmBitsPixel = o->bottomUp ? 24 : 32;
    bm->bmWidthBytes = static_cast<LONG>(o->image.bytesPerLine());
    bm->bmBits = o->bottomUp ? o->bits.data() : nullptr;
    return sizeof(BITMAP);
  }
  if (o->type == GdiObj::Font && size >= static_cast<int>(sizeof(LOGFONT))) {
    *static_cast<LOGFONT*>(out) = o->lf;
    return sizeof(LOGFONT);
  }
  return 0;
}

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT, void** bits, HANDLE, DWORD) {
  // Cleared first, so the caller finds null after each of the failures below.
  if (bits) *bits = nullptr;
  if (!info) return nullptr;
  const BITMAPINFOHEADER& h = info->bmiHeader;
  // 24-bit uncompressed is what the program makes; anything else is refused, not guessed at.
  if (h.biBitCount != 24 || h.biCompression != BI_RGB || h.biWidth <= 0 || h.biHeight == 0 || h.biWidth > 16384 ||
      std::abs(h.biHeight) > 16384)
    return nullptr;
  const int w = static_cast<int>(h.biWidth);
  const int ht = static_cast<int>(std::abs(h.biHeight));
  // DIB rows are padded to a multiple of four bytes: 5 pixels are 15 bytes and take 16, while 4
  // pixels are 12 and need no padding.
  const int stride = ((w * 3) + 3) & ~3;
  auto o = std::make_shared<GdiObj>();
  o->type = GdiObj::Bitmap;
  // Zero bytes make the new bitmap black. The limits above keep the size to 49152 * 16384, about
  // 805 million bytes.
  o->bits.assign(static_cast<std::size_t>(stride) * static_cast<std::size_t>(ht), 0);
  // The sign of the height gives the row order: 100 means bottom row first, -100 means top row
  // first.
  o->bottomUp = h.biHeight > 0;
  // The image wraps the buffer without copying, so bytes the caller writes through *bits appear in
  // it and drawing shows up in the caller's memory.
  o->image = QImage(o->bits.data(), w, ht, stride, QImage::Format_BGR888);
  if (bits) *bits = o->bits.data();
  return AddObj(o);
}

HBITMAP CreateCompatibleBitmap(HDC, int width, int height) {
  // Refuses empty and oversized requests with a null handle before memory is taken.
  if (width <= 0 || height <= 0 || width > 16384 || height > 16384) return nullptr;
  QImage img(width, height, QImage::Format_RGB32);
  img.fill(Qt::black);
  return BitmapFromImage(img);
}

HBRUSH CreateSolidBrush(COLORREF c) {
  auto o = std::make_shared<GdiObj>();
  o->type = GdiObj::Brush;
  o->color = c;
  return AddObj(o);
}

HPEN CreatePen(int style, int width, COLORREF c) {
  auto o = std::make_shared<GdiObj>();
  o->type = GdiObj::Pen;
  o->penStyle = style;
  o->penWidth = width;
  o->color = c;
  return AddObj(o);
}

HFONT CreateFontIndirect(const LOGFONT* lf) {
  if (!lf) return nullptr;
  auto o = std::make_shared<GdiObj>();
  o->type = GdiObj::Font;
  o->lf = *lf;
  return AddObj(o);
}

// Returns a shared brush that callers need not delete. Colour is part of the key, so after a
// change of system colours a new brush is made and handles given out before keep the old colour.
HBRUSH GetSysColorBrush(int index) {
  static std::mutex m;
  static std::map<std::pair<int, COLORREF>, HBRUSH> brushes;
  const COLORREF c = GetSysColor(index);
  std::lock_guard<std::mutex> lock(m);
  auto& b = brushes[{index, c}];
  if (!b) {
    b = ::CreateSolidBrush(c);
    // Marked as stock so that a caller's DeleteObject can't pull the cached brush from under the
    // others.
    if (auto o = Obj(b)) o->stock = true;
  }
  return b;
}

// Icons live in the same table as the other drawing objects.
BOOL DestroyIcon(HICON icon) { return DeleteObject(icon); }
BOOL GdiFlush() { return TRUE; }

// The CDC is created on the heap and is afterwards reached through its handle, so it lives until
// DeleteDC is called.
HDC CreateCompatibleDC(HDC) {
  auto* dc = new CDC;
  dc->CreateCompatibleDC(nullptr);
  return dc->m_hDC;
}
// Deletes the CDC object itself, not just its handle, so pass handles of DCs that were created on
// the heap.
BOOL DeleteDC(HDC hdc) {
  CDC* dc = CDC::FromHandle(hdc);
  if (!dc) return FALSE;
  delete dc;
  return TRUE;
}
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ h) {
  CDC* dc = CDC::FromHandle(hdc);
  return dc ? dc->SelectObject(h) : nullptr;
}
BOOL BitBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, DWORD rop) {
  CDC* d = CDC::FromHandle(dst);
  return d ? d->BitBlt(x, y, w, h, CDC::FromHandle(src), sx, sy, rop) : FALSE;
}
int FillRect(HDC hdc, const RECT* rc, HBRUSH brush) {
  CDC* dc = CDC::FromHandle(hdc);
  if (!dc || !rc) return 0;
  // A null brush handle gives a null CBrush, which CDC::FillRect takes as white.
  dc->FillRect(rc, CBrush::FromHandle(brush));
  return 1;
}

// Maps a face name to an installed family and remembers the answer, since listing the font
// database for each text call would be slow.
CString ResolveFontFace(const CString& face) {
  static std::mutex m;
  static std::map<std::wstring, CString> chosen;
  std::lock_guard<std::mutex> lock(m);
  const auto it = chosen.find(face.str());
  if (it != chosen.end()) return it->second;
  CString result = face;
  // The font database needs a running application object; without one the name goes back
  // unchanged.
  if (QCoreApplication::instance()) {
    const QStringList families = QFontDatabase::families();
    const QString want = ToQ(face);
    if (want.isEmpty() || !families.contains(want, Qt::CaseInsensitive)) {
      // Picks a family of the same kind. "Courier New" is matched as monospace and "Times New
      // Roman" as serif, but "serif" counts at the start of the name alone, so "MS Sans Serif"
      // goes to the sans list.
      const CString lower = CString(face).MakeLower();
      QStringList candidates;
      if (lower.Find(L"courier") >= 0 || lower.Find(L"mono") >= 0 || lower.Find(L"console") >= 0)
        candidates = {"DejaVu Sans Mono", "Liberation Mono", "Monospace"};
      else if (lower.Find(L"times") >= 0 || lower.Find(L"serif") == 0)
        candidates = {"DejaVu Serif", "Liberation Serif", "Serif"};
      else candidates = {"DejaVu Sans", "Liberation Sans", "Noto Sans", "Sans Serif"};
      // Emptied so that an empty result after the loop means no candidate is installed; the
      // application's own font is then used.
      result = L"";
      for (const QString& c : candidates) {
        if (families.contains(c, Qt::CaseInsensitive)) {
          result = CString(c.toStdWString());
          break;
        }
      }
      if (result.IsEmpty()) result = CString(QApplication::font().family().toStdWString());
    }
  }
  chosen[face.str()] = result;
  return result;
}

// --- CDC ------------------------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CDC, CObject)

CDC::CDC() : m_state(new DcState) {
  // Every CDC gets a handle here, also one on the stack, so the handle-based functions can find
  // it. It begins as a screen DC until a window or bitmap is set up.
  std::lock_guard<std::mutex> lock(g_dcMutex);
  m_hDC = reinterpret_cast<HDC>(g_nextDc++);
  g_dcs[reinterpret_cast<std::uintptr_t>(m_hDC)] = this;
  m_state->hdc = m_hDC;
  m_state->kind = DcState::Screen;
}

CDC::~CDC() {
  {
    // Taken out of the table before the state is freed, so FromHandle can't return an object whose
    // state is gone.
    std::lock_guard<std::mutex> lock(g_dcMutex);
    g_dcs.erase(reinterpret_cast<std::uintptr_t>(m_hDC));
  }
  delete m_state;
}

BOOL CDC::Attach(HDC) { return FALSE; }
HDC CDC::Detach() { return m_hDC; }

CDC* CDC::FromHandle(HDC hdc) {
  std::lock_guard<std::mutex> lock(g_dcMutex);
  const auto it = g_dcs.find(reinterpret_cast<std::uintptr_t>(hdc));
  return it == g_dcs.end() ? nullptr : it->second;
}

// The DC has no target until a bitmap is selected; drawing calls return FALSE up to then.
BOOL CDC::CreateCompatibleDC(CDC*) {
  m_state->kind = DcState::Memory;
  m_state->bitmap = nullptr;
  return TRUE;
}
// Lets go of the bitmap and turns the DC back into a screen DC. The object and its handle remain
// valid until the destructor runs.
BOOL CDC::DeleteDC() {
  m_state->kind = DcState::Screen;
  m_state->bitmap = nullptr;
  m_state->bitmapObj = nullptr;
  return TRUE;
}

CGdiObject* CDC::SelectStockObject(int index) { return SelectObject(CGdiObject::FromHandle(StockHandle(index))); }

// Keeps a pointer to the caller's object, so that object must outlive the selection. The old pen
// is returned even for a null argument, and it can be selected again to restore the DC.
CPen* CDC::SelectObject(CPen* pen) {
  CPen* old = GetCurrentPen();
  if (pen) {
    m_state->pen = pen->m_hObject;
    m_state->penObj = pen;
  }
  return old;
}
CBrush* CDC::SelectObject(CBrush* brush) {
  CBrush* old = GetCurrentBrush();
  if (brush) {
    m_state->brush = brush->m_hObject;
    m_state->brushObj = brush;
  }
  return old;
}
CFont* CDC::SelectObject(CFont* font) {
  CFont* old = GetCurrentFont();
  if (font) {
    m_state->font = font->m_hObject;
    m_state->fontObj = font;
  }
  return old;
}
CBitmap* CDC::SelectObject(CBitmap* bitmap) {
  CBitmap* old = GetCurrentBitmap();
  // Just a memory DC draws on a selected bitmap; for the other kinds the call changes nothing.
  if (bitmap && m_state->kind == DcState::Memory) {
    m_state->bitmap = bitmap->m_hObject;
    m_state->bitmapObj = bitmap;
  }
  return old;
}
int CDC::SelectObject(CRgn* rgn) { return SelectClipRgn(rgn); }

// Chooses by the type recorded for the handle, so the object must really be of the matching class
// for these casts. CGdiObject::FromHandle makes sure of that.
CGdiObject* CDC::SelectObject(CGdiObject* obj) {
  if (!obj) return nullptr;
  auto o = Obj(obj->m_hObject);
  if (!o) return nullptr;
  switch (o->type) {
    case GdiObj::Pen: return SelectObject(static_cast<CPen*>(obj));
    case GdiObj::Brush: return SelectObject(static_cast<CBrush*>(obj));
    case GdiObj::Font: return SelectObject(static_cast<CFont*>(obj));
    case GdiObj::Bitmap: return SelectObject(static_cast<CBitmap*>(obj));
    case GdiObj::Region: SelectClipRgn(static_cast<CRgn*>(obj)); return nullptr;
    default: return nullptr;
  }
}

HGDIOBJ CDC::SelectObject(HGDIOBJ h) {
  CGdiObject* old = SelectObject(CGdiObject::FromHandle(h));
  return old ? old->m_hObject : nullptr;
}

// Prefers the caller's own object, then a wrapper of the selected handle, and finally the stock
// pen. The drawing methods use the same stock pen when nothing is selected.
CPen* CDC::GetCurrentPen() const {
  return m_state->penObj ? m_state->penObj : CPen::FromHandle(m_state->pen ? m_state->pen : StockHandle(BLACK_PEN));
}
CBrush* CDC::GetCurrentBrush() const {
  return m_state->brushObj ? m_state->brushObj
                           : CBrush::FromHandle(m_state->brush ? m_state->brush : StockHandle(WHITE_BRUSH));
}
CFont* CDC::GetCurrentFont() const {
  return m_state->fontObj ? m_state->fontObj
                          : CFont::FromHandle(m_state->font ? m_state->font : StockHandle(SYSTEM_FONT));
}
// There is no default bitmap, so this is null until one has been selected.
CBitmap* CDC::GetCurrentBitmap() const {
  return m_state->bitmapObj ? m_state->bitmapObj : (m_state->bitmap ? CBitmap::FromHandle(m_state->bitmap) : nullptr);
}

COLORREF CDC::SetTextColor(COLORREF c) {
  // The swap leaves the previous value in the parameter, which is then returned; the setters below
  // work the same way.
  std::swap(m_state->text, c);
  return c;
}
COLORREF CDC::GetTextColor() const { return m_state->text; }
COLORREF CDC::SetBkColor(COLORREF c) {
  std::swap(m_state->bk, c);
  return c;
}
COLORREF CDC::GetBkColor() const { return m_state->bk; }
int CDC::SetBkMode(int mode) {
  std::swap(m_state->bkMode, mode);
  return mode;
}
int CDC::GetBkMode() const { return m_state->bkMode; }
int CDC::SetROP2(int mode) {
  std::swap(m_state->rop2, mode);
  return mode;
}
UINT CDC::SetTextAlign(UINT flags) {
  std::swap(m_state->textAlign, flags);
  return flags;
}
CPoint CDC::SetViewportOrg(int x, int y) {
  const QPoint old = m_state->org;
  m_state->org = QPoint(x, y);
  return CPoint(old.x(), old.y());
}
CPoint CDC::GetViewportOrg() const { return CPoint(m_state->org.x(), m_state->org.y()); }
CPoint CDC::OffsetViewportOrg(int dx, int dy) {
  const QPoint old = m_state->org;
  m_state->org += QPoint(dx, dy);
  return CPoint(old.x(), old.y());
}
// Returns the new depth, 1 for the first save, which RestoreDC accepts as an absolute number.
int CDC::SaveDC() {
  DcState& s = *m_state;
  s.saves.push_back({s.pen, s.penObj, s.brush, s.brushObj, s.font, s.fontObj, s.text, s.bk, s.bkMode, s.rop2,
                     s.textAlign, s.org, s.clip});
  return static_cast<int>(s.saves.size());
}
BOOL CDC::RestoreDC(int saved) {
  DcState& s = *m_state;
  // A negative number counts back from the newest: with three saves -1 is 3 and -3 is 1. Restoring
  // number 2 also discards the third.
  const int n = saved < 0 ? static_cast<int>(s.saves.size()) + saved + 1 : saved;
  if (n <= 0 || n > static_cast<int>(s.saves.size())) return FALSE;
  // A copy, because the next line removes the entry from the stack.
  const auto v = s.saves[static_cast<std::size_t>(n - 1)];
  s.saves.resize(static_cast<std::size_t>(n - 1));
  s.pen = v.pen;
  s.penObj = v.penObj;
  s.brush = v.brush;
  s.brushObj = v.brushObj;
  s.font = v.font;
  s.fontObj = v.fontObj;
  s.text = v.text;
  s.bk = v.bk;
  s.bkMode = v.bkMode;
  s.rop2 = v.rop2;
  s.textAlign = v.textAlign;
  s.org = v.org;
  s.clip = v.clip;
  return TRUE;
}
int CDC::GetDeviceCaps(int index) const {
  switch (index) {
    case LOGPIXELSX:
    case LOGPIXELSY: return 96;
    case BITSPIXEL: return 24;
    case HORZRES: return GetSystemMetrics(SM_CXSCREEN);
    case VERTRES: return GetSystemMetrics(SM_CYSCREEN);
    default: return 0;
  }
}

int CDC::IntersectClipRect(int l, int t, int r, int b) {
  const QRegion add(QRect(l, t, r - l, b - t));
  // With no clip so far, the rectangle itself becomes the clip.
  m_state->clip = m_state->clip ? m_state->clip->intersected(add) : add;
  return m_state->clip->isEmpty() ? NULLREGION : SIMPLEREGION;
}
int CDC::ExcludeClipRect(int l, int t, int r, int b) {
  bool bu = false;
  QImage* img = m_state->Target(bu);
  // A region to cut from is needed even when nothing is clipped, so the target's area is used, in
  // logical coordinates: a 100 by 50 image with origin (10, 5) runs from (-10, -5) to (90, 45).
  // Without a target a very large rectangle stands in.
  const QRegion all =
      m_state->clip ? *m_state->clip
                    : QRegion(img ? img->rect().translated(-m_state->org) : QRect(-100000, -100000, 200000, 200000));
  m_state->clip = all.subtracted(QRegion(QRect(l, t, r - l, b - t)));
  return m_state->clip->isEmpty() ? NULLREGION : COMPLEXREGION;
}
// Takes a copy of the region, so the caller may change or delete its CRgn afterwards. Null removes
// the clipping altogether.
int CDC::SelectClipRgn(CRgn* rgn) {
  if (!rgn) {
    m_state->clip.reset();
    return SIMPLEREGION;
  }
  auto o = Obj(rgn->m_hObject);
  if (!o || o->type != GdiObj::Region) return RGN_ERROR;
  m_state->clip = o->region;
  return o->region.isEmpty() ? NULLREGION : SIMPLEREGION;
}
int CDC::GetClipBox(LPRECT rc) const {
  if (!rc) return RGN_ERROR;
  bool bu = false;
  QImage* img = m_state->Target(bu);
  // Pixels are turned into logical coordinates by taking the origin off, so the box fits what the
  // drawing methods expect.
  QRect r = img ? img->rect().translated(-m_state->org) : QRect();
  if (m_state->clip) r = r.intersected(m_state->clip->boundingRect());
  *rc = RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
  return r.isEmpty() ? NULLREGION : SIMPLEREGION;
}

CPoint CDC::MoveTo(int x, int y) {
  const QPoint old = m_state->pos;
  m_state->pos = QPoint(x, y);
  return CPoint(old.x(), old.y());
}
CPoint CDC::GetCurrentPosition() const { return CPoint(m_state->pos.x(), m_state->pos.y()); }

BOOL CDC::LineTo(int x, int y) {
  const QPoint from = m_state->pos;
  const QPoint to(x, y);
  // The position moves even if the DC has no target and the line can't be drawn.
  m_state->pos = to;
  DcPainter p(m_state);
  if (!p.ok()) return FALSE;
  const QPen pen = PenOf(m_state->pen ? m_state->pen : StockHandle(BLACK_PEN));
  p->setPen(pen);
  // Thin lines leave their last pixel out (the toolkit does the same), so lines that meet end
  // to end do not overlap.
  p->drawLine(from, to);
  return TRUE;
}

BOOL CDC::Polyline(const POINT* pts, int count) {
  if (!pts || count < 2) return FALSE;
  DcPainter p(m_state);
  if (!p.ok()) return FALSE;
  p->setPen(PenOf(m_state->pen ? m_state->pen : StockHandle(BLACK_PEN)));
  QPolygon poly;
  for (int i = 0; i < count; ++i) poly << QPoint(pts[i].x, pts[i].y);
  p->drawPolyline(poly);
  return TRUE;
}

BOOL CDC::Polygon(const POINT* pts, int count) {
  if (!pts || count < 2) return FALSE;
  DcPainter p(m_state);
  if (!p.ok()) return FALSE;
  p->setPen(PenOf(m_state->pen ? m_state->pen : StockHandle(BLACK_PEN)));
  p->setBrush(BrushOf(m_state->brush ? m_state->brush : StockHandle(WHITE_BRUSH)));
  QPolygon poly;
  for (int i = 0; i < count; ++i) poly << QPoint(pts[i].x, pts[i].y);
  p->drawPolygon(poly, Qt::OddEvenFill);
  return TRUE;
}

namespace {
// The pixels a figure between l,t and r,b covers are l..r-1 and t..b-1, outline included.
QRect FigureRect(int l, int t, int r, int b) { return QRect(l, t, std::max(0, r - l - 1), std::max(0, b - t - 1)); }
}  // namespace

BOOL CDC::Rectangle(int l, int t, int r, int b) {
  DcPainter p(m_state);
  if (!p.ok()) return FALSE;
  const QBrush brush = BrushOf(m_state->brush ? m_state->brush : StockHandle(WHITE_BRUSH));
  // The fill covers the full l to r-1 and t to b-1 on its own, so a rectangle drawn with a null
  // pen still reaches its outer pixels.
  if (brush.style() != Qt::NoBrush) p->fillRect(QRect(l, t, r - l, b - t), brush);
  p->setPen(PenOf(m_state->pen ? m_state->pen : StockHandle(BLACK_PEN)));
  // The inside is already painted, so the outline below must not fill it a second time.
  p->setBrush(Qt::NoBrush);
  // For l = 0 and r = 10, FigureRect is 9 wide, and a one-pixel outline around it covers pixels 0
  // to 9.
  p->drawRect(FigureRect(l, t, r, b));
  return TRUE;
}

BOOL CDC::RoundRect(int l, int t, int r, int b, int w, int h) {
  DcPainter p(m_state);
  if (!p.ok()) return FALSE;
  p->setPen(PenOf(m_state->pen ? m_state->pen : StockHandle(BLACK_PEN)));
  p->setBrush(BrushOf(m_state->brush ? m_state->brush : StockHandle(WHITE_BRUSH)));
  // The corner sizes are full ellipse diameters while Qt wants radii: 10 becomes 5.
  p->drawRoundedRect(FigureRect(l, t, r, b), w / 2.0, h / 2.0);
  return TRUE;
}

BOOL CDC::Ellipse(int l, int t, int r, int b) {
  DcPainter p(m_state);
  if (!p.ok()) return FALSE;
  p->setPen(PenOf(m_state->pen ? m_state->pen : StockHandle(BLACK_PEN)));
  p->setBrush(BrushOf(m_state->brush ? m_state->brush : StockHandle(WHITE_BRUSH)));
  p->drawEllipse(FigureRect(l, t, r, b));
  return TRUE;
}

namespace {
// Start and sweep (degrees, counter-clockwise, y up as the toolkit counts) of an arc given by
// its bounding box and two radial points.
void ArcAngles(int l, int t, int r, int b, int x3, int y3, int x4, int y4, double& start, double& sweep) {
  const double cx = (l + r) / 2.0, cy = (t + b) / 2.0;
  // Screen y grows downwards, so it is negated to get counter-clockwise angles. In a box from (0,
  // 0) to (100, 100), the point (100, 50) is at 0 degrees and (50, 0) at 90.
  const double a1 = std::atan2(-(y3 - cy), x3 - cx) * 180.0 / M_PI;
  const double a2 = std::atan2(-(y4 - cy), x4 - cx) * 180.0 / M_PI;
  start = a1;
  // The arc runs counter-clockwise, so the sweep must be positive: from 0 to 90 it is 90, and from
  // 90 to 0 it is -90 + 360 = 270. Equal points give 360, the whole ellipse.
  sweep = a2 - a1;
  while (sweep <= 0) sweep += 360.0;
}
}  // namespace

BOOL CDC::Arc(int l, int t, int r, int b, int x3, int y3, int x4, int y4) {
  DcPainter p(m_state);
  if (!p.ok()) return FALSE;
  double start = 0, sweep = 0;
  ArcAngles(l, t, r, b, x3, y3, x4, y4, start, sweep);
  p->setPen(PenOf(m_state->pen ? m_state->pen : StockHandle(BLACK_PEN)));
  // Qt counts arc angles in sixteenths of a degree, so 90 degrees are passed as 1440.
  p->drawArc(FigureRect(l, t, r, b), static_cast<int>(std::lround(start * 16)),
             static_cast<int>(std::lround(sweep * 16)));
  return TRUE;
}

BOOL CDC::Pie(int l, int t, int r, int b, int x3, int y3, int x4, int y4) {
  DcPainter p(m_state);
  if (!p.ok()) return FALSE;
  double start = 0, sweep = 0;
  ArcAngles(l, t, r, b, x3, y3, x4, y4, start, sweep);
  p->setPen(PenOf(m_state->pen ? m_state->pen : StockHandle(BLACK_PEN)));
  p->setBrush(BrushOf(m_state->brush ? m_state->brush : StockHandle(WHITE_BRUSH)));
  p->drawPie(FigureRect(l, t, r, b), static_cast<int>(std::lround(start * 16)),
             static_cast<int>(std::lround(sweep * 16)));
  return TRUE;
}

COLORREF CDC::SetPixel(int x, int y, COLORREF c) {
  // Works on the image without a DcPainter, so the origin, the clip, the row order and the repaint
  // request are handled by hand here.
  bool bottomUp = false;
  QImage* img = m_state->Target(bottomUp);
  const int px = x + m_state->org.x(), py = y + m_state->org.y();
  if (!img || !img->rect().contains(px, py)) return static_cast<COLORREF>(-1);
  // The clip is in logical coordinates, hence x and y and not px and py.
  if (m_state->clip && !m_state->clip->contains(QPoint(x, y))) return static_cast<COLORREF>(-1);
  // In a bottom-up image of height 10, the top row 0 is stored in row 9.
  img->setPixelColor(px, bottomUp ? img->height() - 1 - py : py, ToQColor(c));
  if (m_state->kind == DcState::Window && !m_state->paint)
    if (QWidget* w = WidgetOf(m_state->hwnd)) w->update();
  return c;
}

COLORREF CDC::GetPixel(int x, int y) const {
  bool bottomUp = false;
  QImage* img = m_state->Target(bottomUp);
  const int px = x + m_state->org.x(), py = y + m_state->org.y();
  if (!img || !img->rect().contains(px, py)) return static_cast<COLORREF>(-1);
  return FromQColor(img->pixelColor(px, bottomUp ? img->height() - 1 - py : py));
}

void CDC::FillRect(LPCRECT rc, CBrush* brush) {
  if (!rc) return;
  DcPainter p(m_state);
  if (!p.ok()) return;
  p->fillRect(QRect(rc->left, rc->top, rc->right - rc->left, rc->bottom - rc->top),
              BrushOf(brush ? brush->m_hObject : StockHandle(WHITE_BRUSH)));
}
void CDC::FillSolidRect(LPCRECT rc, COLORREF c) {
  if (rc) FillSolidRect(rc->left, rc->top, rc->right - rc->left, rc->bottom - rc->top, c);
}
void CDC::FillSolidRect(int x, int y, int w, int h, COLORREF c) {
  DcPainter p(m_state);
  if (!p.ok()) return;
  p->fillRect(QRect(x, y, w, h), ToQColor(c));
  m_state->bk = c;  // as the original call does: it works through the background colour
}
void CDC::FrameRect(LPCRECT rc, CBrush* brush) {
  if (!rc) return;
  DcPainter p(m_state);
  if (!p.ok()) return;
  const QBrush b = BrushOf(brush ? brush->m_hObject : StockHandle(BLACK_BRUSH));
  const int l = rc->left, t = rc->top, w = rc->right - rc->left, h = rc->bottom - rc->top;
  if (w <= 0 || h <= 0) return;
  // Four strips one pixel thick, drawn as fills so that the brush, not the pen, gives the colour.
  p->fillRect(QRect(l, t, w, 1), b);
  p->fillRect(QRect(l, t + h - 1, w, 1), b);
  p->fillRect(QRect(l, t, 1, h), b);
  p->fillRect(QRect(l + w - 1, t, 1, h), b);
}
// Inverting twice restores the pixels, so the same call removes the effect.
void CDC::InvertRect(LPCRECT rc) {
  if (rc) PatBlt(rc->left, rc->top, rc->right - rc->left, rc->bottom - rc->top, DSTINVERT);
}
void CDC::DrawFocusRect(LPCRECT rc) {
  if (!rc) return;
  // XOR with white flips the pixels under the dots, so drawing the same rectangle again erases it.
  DcPainter p(m_state, QPainter::RasterOp_SourceXorDestination);
  if (!p.ok()) return;
  QPen pen(Qt::white, 1, Qt::DotLine);
  p->setPen(pen);
  p->drawRect(FigureRect(rc->left, rc->top, rc->right, rc->bottom));
}
void CDC::Draw3dRect(LPCRECT rc, COLORREF topLeft, COLORREF bottomRight) {
  if (rc) Draw3dRect(rc->left, rc->top, rc->right - rc->left, rc->bottom - rc->top, topLeft, bottomRight);
}
void CDC::Draw3dRect(int x, int y, int w, int h, COLORREF topLeft, COLORREF bottomRight) {
  DcPainter p(m_state);
  if (!p.ok() || w <= 0 || h <= 0) return;
  // One pixel short on the right, as the left strip is at the bottom: those two corners take the
  // bottomRight colour. With w = 10 the top covers x to x+8.
  p->fillRect(QRect(x, y, w - 1, 1), ToQColor(topLeft));
  p->fillRect(QRect(x, y, 1, h - 1), ToQColor(topLeft));
  p->fillRect(QRect(x + w - 1, y, 1, h), ToQColor(bottomRight));
  p->fillRect(QRect(x, y + h - 1, w, 1), ToQColor(bottomRight));
}

BOOL CDC::DrawEdge(LPRECT rc, UINT edge, UINT flags) {
  if (!rc) return FALSE;
  const COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT), shadow = GetSysColor(COLOR_BTNSHADOW),
                 dark = GetSysColor(COLOR_3DDKSHADOW), face = GetSysColor(COLOR_3DLIGHT);
  CRect r(rc);
  // Draws the wanted sides along the current r, which shrinks between calls. The painter closes at
  // the end of each ring, so FillSolidRect can open its own on the same image afterwards.
  auto ring = [&](COLORREF tl, COLORREF br) {
    DcPainter p(m_state);
    if (!p.ok() || r.Width() <= 0 || r.Height() <= 0) return;
    if (flags & BF_TOP) p->fillRect(QRect(r.left, r.top, r.Width(), 1), ToQColor(tl));
    if (flags & BF_LEFT) p->fillRect(QRect(r.left, r.top, 1, r.Height()), ToQColor(tl));
    if (flags & BF_BOTTOM) p->fillRect(QRect(r.left, r.bottom - 1, r.Width(), 1), ToQColor(br));
    if (flags & BF_RIGHT) p->fillRect(QRect(r.right - 1, r.top, 1, r.Height()), ToQColor(br));
  };
  if (flags & BF_MONO) {
    ring(dark, dark);
    r.DeflateRect(1, 1);
  } else {
    if (edge & (BDR_RAISEDOUTER | BDR_SUNKENOUTER)) {
      (edge & BDR_RAISEDOUTER) ? ring(face, dark) : ring(shadow, light);
      // Shrinks just on the sides that were drawn. With both rings and four sides, (0, 0, 20, 20)
      // becomes (1, 1, 19, 19) and then (2, 2, 18, 18), which is what the fill and the adjusted
      // rectangle use.
      r.DeflateRect((flags & BF_LEFT) ? 1 : 0, (flags & BF_TOP) ? 1 : 0, (flags & BF_RIGHT) ? 1 : 0,
                    (flags & BF_BOTTOM) ? 1 : 0);
    }
    if (edge & (BDR_RAISEDINNER | BDR_SUNKENINNER)) {
      (edge & BDR_RAISEDINNER) ? ring(light, shadow) : ring(dark, face);
      r.DeflateRect((flags & BF_LEFT) ? 1 : 0, (flags & BF_TOP) ? 1 : 0, (flags & BF_RIGHT) ? 1 : 0,
                    (flags & BF_BOTTOM) ? 1 : 0);
    }
  }
  if (flags & BF_MIDDLE) FillSolidRect(&r, GetSysColor(COLOR_BTNFACE));
  if (flags & BF_ADJUST) *rc = r;
  return TRUE;
}

BOOL CDC::PatBlt(int x, int y, int w, int h, DWORD rop) {
  QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver;
  QBrush brush = BrushOf(m_state->brush ? m_state->brush : StockHandle(WHITE_BRUSH));
  switch (rop) {
    case PATCOPY: break;
    case PATINVERT: mode = QPainter::RasterOp_SourceXorDestination; break;
    case DSTINVERT:
      mode = QPainter::RasterOp_NotDestination;
      // The operation ignores the colour, but a null brush would paint nothing, so a solid one is
      // put in its place.
      brush = QBrush(Qt::black);
      break;
    case BLACKNESS: brush = QBrush(Qt::black); break;
    case WHITENESS: brush = QBrush(Qt::white); break;
    // Refused before a painter is opened, so an unsupported code leaves the target untouched.
    default: return FALSE;
  }
  DcPainter p(m_state, mode);
  if (!p.ok()) return FALSE;
  p->fillRect(QRect(x, y, w, h), brush);
  return TRUE;
}

BOOL CDC::TextOut(int x, int y, const CString& text) { return TextOut(x, y, text.GetString(), text.GetLength()); }
BOOL CDC::TextOut(int x, int y, LPCTSTR text, int count) {
  if (!text) return FALSE;
  // A negative count means the text is zero-terminated.
  if (count < 0) count = static_cast<int>(std::wcslen(text));
  DcPainter p(m_state);
  if (!p.ok()) return FALSE;
  const QFont font = FontFromHandle(m_state->font);
  p->setFont(font);
  const QFontMetrics fm(font);
  const QString s = ToQ(text, count);
  const int w = fm.horizontalAdvance(s);
  const UINT al = m_state->textAlign;
  int left = x;
  // The bits of TA_CENTER include those of TA_RIGHT, so the full mask must be compared, and before
  // the test for right. TA_BASELINE and TA_BOTTOM below overlap in the same way.
  if ((al & TA_CENTER) == TA_CENTER) left = x - w / 2;
  else if (al & TA_RIGHT) left = x - w;
  int top = y;
  if ((al & TA_BASELINE) == TA_BASELINE) top = y - fm.ascent();
  else if (al & TA_BOTTOM) top = y - fm.height();
  auto o = Obj(m_state->font);
  // Escapement is in tenths of a degree, so 900 makes text that reads upwards.
  const double angle = o ? o->lf.lfEscapement / 10.0 : 0.0;
  if (angle != 0.0) {
    // Rotates about the reference point instead of the origin. The sign changes because Qt turns
    // clockwise and the escapement counts the other way.
    p->translate(x, y);
    p->rotate(-angle);
    p->translate(-x, -y);
  }
  if (m_state->bkMode == OPAQUE) p->fillRect(QRect(left, top, w, fm.height()), ToQColor(m_state->bk));
  p->setPen(ToQColor(m_state->text));
  // Qt places text by its baseline, so the ascent is added to the top edge.
  p->drawText(QPoint(left, top + fm.ascent()), s);
  return TRUE;
}

BOOL CDC::ExtTextOut(int x, int y, UINT options, LPCRECT rc, const CString& text, const int*) {
  if (rc && (options & ETO_OPAQUE)) FillSolidRect(rc, m_state->bk);
  if (rc && (options & ETO_CLIPPED)) {
    // The narrower clip is meant for this text alone; saving and restoring puts the caller's clip
    // back.
    SaveDC();
    IntersectClipRect(rc);
    TextOut(x, y, text);
    RestoreDC(-1);
    return TRUE;
  }
  return TextOut(x, y, text);
}

int CDC::DrawText(const CString& text, LPRECT rc, UINT format) {
  return DrawText(text.GetString(), text.GetLength(), rc, format);
}
int CDC::DrawText(LPCTSTR text, int count, LPRECT rc, UINT format) {
  if (!text || !rc) return 0;
  if (count < 0) count = static_cast<int>(std::wcslen(text));
  QString s = ToQ(text, count);
  // Done before measuring, so the marks don't count in the width.
  if (!(format & DT_NOPREFIX)) s = StripPrefix(s);
  if (format & DT_EXPANDTABS) s.replace('\t', "        ");
  const QFont font = FontFromHandle(m_state->font);
  const QFontMetrics fm(font);
  int flags = 0;
  flags |= (format & DT_CENTER) ? Qt::AlignHCenter : (format & DT_RIGHT) ? Qt::AlignRight : Qt::AlignLeft;
  // Vertical centring and bottom alignment apply to single lines; text of several lines starts at
  // the top.
  if (format & DT_SINGLELINE) {
    flags |= Qt::TextSingleLine;
    flags |= (format & DT_VCENTER) ? Qt::AlignVCenter : (format & DT_BOTTOM) ? Qt::AlignBottom : Qt::AlignTop;
  } else {
    flags |= Qt::AlignTop;
    if (format & DT_WORDBREAK) flags |= Qt::TextWordWrap;
  }
  // Without clipping the text may run past the rectangle (Qt clips text to it otherwise).
  if (format & DT_NOCLIP) flags |= Qt::TextDontClip;
  QRect r(rc->left, rc->top, rc->right - rc->left, rc->bottom - rc->top);
  // Shortened before the measuring branch, so DT_CALCRECT reports the size of the text with its
  // ellipsis.
  if (format & DT_END_ELLIPSIS) s = fm.elidedText(s, Qt::ElideRight, r.width());
  // Measures without drawing: right and bottom of the caller's rectangle are moved to fit, while
  // left and top stay.
  if (format & DT_CALCRECT) {
    const bool wrap = (format & DT_WORDBREAK) && !(format & DT_SINGLELINE);
    // Without wrapping the layout box is made huge so that no width limit applies. The alignment
    // flags are taken out, as right or centred text would be measured far from the left edge.
    const QRect b =
        fm.boundingRect(QRect(r.left(), r.top(), wrap ? std::max(1, r.width()) : 100000, 100000),
                        (flags & ~(Qt::AlignHCenter | Qt::AlignRight | Qt::AlignVCenter | Qt::AlignBottom)) |
                            Qt::AlignLeft | Qt::AlignTop,
                        s);
    rc->right = rc->left + (wrap ? std::max(b.width(), 0) : b.width());
    rc->bottom = rc->top + b.height();
    return b.height();
  }
  DcPainter p(m_state);
  if (!p.ok()) return 0;
  p->setFont(font);
  QRect bounds;
  // Intersected with the clip the DC already has, so text can't escape that one either.
  if (!(format & DT_NOCLIP)) p->setClipRect(r, Qt::IntersectClip);
  if (m_state->bkMode == OPAQUE) {
    // The background covers the area of the text itself, not the whole rectangle.
    const QRect b = fm.boundingRect(r, flags, s);
    p->fillRect(b, ToQColor(m_state->bk));
  }
  p->setPen(ToQColor(m_state->text));
  p->drawText(r, flags, s, &bounds);
  return bounds.height();
}

CSize CDC::GetTextExtent(const CString& text) const { return GetTextExtent(text.GetString(), text.GetLength()); }
CSize CDC::GetTextExtent(LPCTSTR text, int count) const {
  if (!text) return CSize();
  if (count < 0) count = static_cast<int>(std::wcslen(text));
  const QFontMetrics fm(FontFromHandle(m_state->font));
  // The height is that of a full line in this font, whatever letters the text contains.
  return CSize(fm.horizontalAdvance(ToQ(text, count)), fm.height());
}

BOOL CDC::GetTextMetrics(TEXTMETRIC* tm) const {
  if (!tm) return FALSE;
  const QFont f = FontFromHandle(m_state->font);
  const QFontMetrics fm(f);
  tm->tmHeight = fm.height();
  tm->tmAscent = fm.ascent();
  tm->tmDescent = fm.descent();
  // What the cell has beyond the em size: a height of 14 with an 11-pixel font leaves 3.
  tm->tmInternalLeading = fm.height() - f.pixelSize();
  tm->tmExternalLeading = fm.leading();
  tm->tmAveCharWidth = fm.averageCharWidth();
  tm->tmMaxCharWidth = fm.maxWidth();
  tm->tmWeight = f.weight();
  return TRUE;
}

namespace {
// Translates a raster code into Qt's mode. When ok comes back false the returned mode has no
// meaning and must not be used.
QPainter::CompositionMode BlitMode(DWORD rop, bool& ok) {
  ok = true;
  switch (rop) {
    // Source overwrites the destination; SourceOver would blend by alpha.
    case SRCCOPY: return QPainter::CompositionMode_Source;
    case SRCPAINT: return QPainter::RasterOp_SourceOrDestination;
    case SRCAND: return QPainter::RasterOp_SourceAndDestination;
    case SRCINVERT: return QPainter::RasterOp_SourceXorDestination;
    case NOTSRCCOPY: return QPainter::RasterOp_NotSource;
    default: ok = false; return QPainter::CompositionMode_Source;
  }
}
}  // namespace

// Codes that need no source go to PatBlt, so 'src' may be null for them.
BOOL CDC::BitBlt(int x, int y, int w, int h, CDC* src, int sx, int sy, DWORD rop) {
  if (rop == PATCOPY || rop == PATINVERT || rop == DSTINVERT || rop == BLACKNESS || rop == WHITENESS)
    return PatBlt(x, y, w, h, rop);
  return StretchBlt(x, y, w, h, src, sx, sy, w, h, rop);
}

BOOL CDC::StretchBlt(int x, int y, int w, int h, CDC* src, int sx, int sy, int sw, int sh, DWORD rop) {
  if (!src) return FALSE;
  bool ok = false;
  const QPainter::CompositionMode mode = BlitMode(rop, ok);
  if (!ok) return FALSE;
  const QImage source = SourceImage(src->m_state);
  if (source.isNull()) return FALSE;
  const QPoint so = src->m_state->org;
  // SourceImage returns bare pixels, so the source DC's origin is added here: with origin (5, 5),
  // asking for (0, 0) reads from (5, 5). The destination's origin is applied by the painter.
  const QRect from(sx + so.x(), sy + so.y(), sw, sh);
  DcPainter p(m_state, mode);
  if (!p.ok()) return FALSE;
  if (mode == QPainter::RasterOp_NotSource) {
    // The inversion works on a copy of the part needed, so the source bitmap stays as it is; the
    // result is then painted as a plain overwrite.
    QImage inv = source.copy(from).convertToFormat(QImage::Format_RGB32);
    inv.invertPixels();
    p->setCompositionMode(QPainter::CompositionMode_Source);
    p->drawImage(QRect(x, y, w, h), inv);
  } else {
    p->drawImage(QRect(x, y, w, h), source, from);
  }
  return TRUE;
}

BOOL CDC::TransparentBlt(int x, int y, int w, int h, CDC* src, int sx, int sy, int sw, int sh, COLORREF transparent) {
  if (!src) return FALSE;
  const QImage source = SourceImage(src->m_state);
  if (source.isNull()) return FALSE;
  const QPoint so = src->m_state->org;
  QImage part = source.copy(QRect(sx + so.x(), sy + so.y(), sw, sh)).convertToFormat(QImage::Format_ARGB32);
  // The key and the pixels are compared without their alpha byte, which says nothing about the
  // colour.
  const QRgb key = ToQColor(transparent).rgb() & 0xFFFFFF;
  // Matching pixels become fully transparent and the blending below skips them. This happens
  // before scaling, when the colours are still exact and not mixed with their neighbours.
  for (int yy = 0; yy < part.height(); ++yy) {
    auto* line = reinterpret_cast<QRgb*>(part.scanLine(yy));
    for (int xx = 0; xx < part.width(); ++xx)
      if ((line[xx] & 0xFFFFFF) == key) line[xx] = 0;
  }
  DcPainter p(m_state);
  if (!p.ok()) return FALSE;
  p->drawImage(QRect(x, y, w, h), part);
  return TRUE;
}

// Zero for both sizes makes IconImage use the icon's natural size.
BOOL CDC::DrawIcon(int x, int y, HICON icon) { return DrawIconEx(x, y, icon, 0, 0); }
BOOL CDC::DrawIconEx(int x, int y, HICON icon, int cx, int cy) {
  const QImage img = IconImage(icon, cx, cy);
  if (img.isNull()) return FALSE;
  DcPainter p(m_state);
  if (!p.ok()) return FALSE;
  p->drawImage(QPoint(x, y), img);
  return TRUE;
}

// --- window DCs -------------------------------------------------------------------------------------

CPaintDC::CPaintDC(CWnd* wnd) : m_pWnd(wnd) {
  BeginWindowDc(this, wnd, true);
  if (wnd) wnd->GetClientRect(&m_ps.rcPaint);
  // Set here too, so the window knows a paint DC was made even if nothing is drawn with it.
  if (wnd && wnd->Impl()) wnd->Impl()->paintDcUsed = true;
}
CPaintDC::~CPaintDC() {
  // Outside a paint (someone sent WM_PAINT), the drawing shows at the next repaint.
  if (m_pWnd && m_pWnd->Impl() && !m_pWnd->Impl()->inPaint)
    if (QWidget* w = WidgetOf(m_pWnd)) w->update();
}

// Not a paint DC, so each drawing call on it ends by asking the widget to repaint from the backing
// image.
CClientDC::CClientDC(CWnd* wnd) : m_pWnd(wnd) { BeginWindowDc(this, wnd, false); }
CClientDC::~CClientDC() = default;

HDC GetDC(HWND hwnd) {
  CWnd* w = CWnd::FromHandle(hwnd);
  if (!w) {
    // Allocated on the heap for the caller, who has to give it back through ReleaseDC.
    auto* dc = new CDC;  // the screen: measures text, draws nowhere
    return dc->m_hDC;
  }
  return w->GetDC()->m_hDC;
}
int ReleaseDC(HWND, HDC hdc) {
  // Frees the CDC behind the handle. An unknown handle gives null, and deleting null does nothing.
  delete CDC::FromHandle(hdc);
  return 1;
}
