#include "platform/graphics/QtRenderer.h"
#include "platform/graphics/WindowSurface.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPaintEngine>
#include <QPainterPath>
#include <QPolygonF>
#include <QStaticText>
#include <QTransform>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <array>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "platform/graphics/db/Database.h"
#include "platform/graphics/db/DrawList.h"
#include "platform/graphics/db/MarkerCells.h"
#include "platform/graphics/db/Rendition.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace gk::qt {

namespace {

QColor ToQ(const RGB& c) {
  auto ch = [](float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
  return QColor(ch(c.r), ch(c.g), ch(c.b));
}

// Texts reach the kit in the controller's ANSI code page (Windows-1252).
QString FromAnsi(const std::string& s) {
  static const char16_t k80[32] = {0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                   0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D,   0x017D, 0x8F,
                                   0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                   0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};
  QString out;
  out.reserve(static_cast<int>(s.size()));
  for (unsigned char c : s) out.append(c >= 0x80 && c < 0xA0 ? QChar(k80[c - 0x80]) : QChar(c));
  return out;
}

Qt::PenStyle PatternStyle(const std::string& pattern) {
  if (pattern.find('-') != std::string::npos && pattern.find('.') != std::string::npos) return Qt::DashDotLine;
  if (pattern.find('.') != std::string::npos) return Qt::DotLine;
  if (pattern.find(' ') != std::string::npos) return Qt::DashLine;
  return Qt::SolidLine;
}

// Screen-space marker glyphs: an outline ("()" circle, "[]" square, "<>" diamond, "/\" and
// "\/" triangles, "|>" and "<|" pointers) around an optional centre ("*" filled, "." dot,
// "+", "x", "()" inner circle); bare "*", "+", "x", "." are drawn on their own.
void DrawMarker(QPainter& p, const std::string& symbol, QPointF c, double size, const QColor& col) {
  const double r = std::max(0.5, size / 2.0);
  p.setPen(QPen(col, 1.0));
  p.setBrush(Qt::NoBrush);
  auto cross = [&](double rr) {
    p.drawLine(QPointF(c.x() - rr, c.y()), QPointF(c.x() + rr, c.y()));
    p.drawLine(QPointF(c.x(), c.y() - rr), QPointF(c.x(), c.y() + rr));
  };
  auto xcross = [&](double rr) {
    p.drawLine(QPointF(c.x() - rr, c.y() - rr), QPointF(c.x() + rr, c.y() + rr));
    p.drawLine(QPointF(c.x() - rr, c.y() + rr), QPointF(c.x() + rr, c.y() - rr));
  };
  auto dot = [&](double rr) {
    p.setBrush(col);
    p.drawEllipse(c, rr, rr);
    p.setBrush(Qt::NoBrush);
  };
  if (symbol == ".") return dot(std::max(0.7, r * 0.3));
  if (symbol == "+") return cross(r);
  if (symbol == "x" || symbol == "X") return xcross(r * 0.75);
  if (symbol == "*") {
    cross(r);
    xcross(r * 0.7);
    return;
  }
  QPolygonF shape;
  bool circle = false;
  std::string inner;
  auto has = [&](const char* open, const char* close) {
    const std::size_t lo = std::strlen(open), lc = std::strlen(close);
    if (symbol.size() < lo + lc || symbol.compare(0, lo, open) != 0 ||
        symbol.compare(symbol.size() - lc, lc, close) != 0)
      return false;
    inner = symbol.substr(lo, symbol.size() - lo - lc);
    return true;
  };
  if (has("(", ")")) {
    circle = true;
  } else if (has("[", "]")) {
    shape << QPointF(c.x() - r, c.y() - r) << QPointF(c.x() + r, c.y() - r) << QPointF(c.x() + r, c.y() + r)
          << QPointF(c.x() - r, c.y() + r);
  } else if (has("<", ">")) {
    shape << QPointF(c.x(), c.y() - r) << QPointF(c.x() + r, c.y()) << QPointF(c.x(), c.y() + r)
          << QPointF(c.x() - r, c.y());
  } else if (has("/", "\\")) {
    shape << QPointF(c.x(), c.y() - r) << QPointF(c.x() + r, c.y() + r) << QPointF(c.x() - r, c.y() + r);
  } else if (has("\\", "/")) {
    shape << QPointF(c.x() - r, c.y() - r) << QPointF(c.x() + r, c.y() - r) << QPointF(c.x(), c.y() + r);
  } else if (has("|", ">")) {
    shape << QPointF(c.x() - r, c.y() - r) << QPointF(c.x() + r, c.y()) << QPointF(c.x() - r, c.y() + r);
  } else if (has("<", "|")) {
    shape << QPointF(c.x() + r, c.y() - r) << QPointF(c.x() - r, c.y()) << QPointF(c.x() + r, c.y() + r);
  } else {
    circle = true;  // an unknown symbol still shows where the point is
  }
  if (inner == "*") p.setBrush(col);
  if (circle) p.drawEllipse(c, r, r);
  else p.drawPolygon(shape);
  p.setBrush(Qt::NoBrush);
  if (inner == ".") dot(std::max(0.7, r * 0.25));
  else if (inner == "+") cross(r * 0.6);
  else if (inner == "x") xcross(r * 0.45);
  else if (inner == "()") p.drawEllipse(c, r * 0.5, r * 0.5);
}

QString FontFamily(const std::string& name) {
  std::string n = name;
  const auto dot = n.rfind('.');
  if (dot != std::string::npos) n = n.substr(0, dot);
  // The controller's Tahoma is not installed here; DejaVu Sans has similar metrics.
  if (n.empty() || n == "sans" || n == "tahoma" || n == "stroked" || n == "sans serif")
    return QStringLiteral("DejaVu Sans");
  return QString::fromStdString(n);
}

// Laid-out labels and drawn markers kept from frame to frame: a map redraws the same point
// names and symbols on every pan and zoom, and laying out text is most of what a frame costs.
// Guarded by the database lock, which every rendering holds. Each cache is simply emptied when
// it grows past its limit; the next frames fill it again with what they show.
struct LabelLayout {
  QStaticText text;
  double width = 0.0;
};

// A marker drawn once. Where every pixel of it is either fully covered or untouched (markers
// are drawn without antialiasing), copying its covered runs gives the very pixels a painter's
// source-over copy would, without the painter's cost per call.
struct Sprite {
  QImage image;
  struct Run {
    int y, x0, x1;  // covered pixels x0..x1-1 of row y
  };
  std::vector<Run> runs;
  bool solid = false;  // no pixel partly covered: the runs say everything
  // The box the runs cover (x0..x1-1, y0..y1-1), empty when there are none.
  int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
};

// A marker's images by its position within the pixel, in eighths across and down.
constexpr int kSpritePhases = 8;
struct SpriteSet {
  std::array<std::unique_ptr<Sprite>, kSpritePhases * kSpritePhases> byPhase;
  void clear() {
    for (auto& s : byPhase) s.reset();
  }
};

struct FrameCaches {
  static constexpr std::size_t kMaxLabels = 50000;
  static constexpr std::size_t kMaxSprites = 20000;
  std::map<std::pair<std::string, int>, QFont> fonts;
  std::map<std::pair<std::string, int>, std::array<double, 256>> advances;  // by font key
  std::unordered_map<std::string, LabelLayout> labels;                      // font key + text
  // By symbol, size and colour, then by the position within the pixel.
  std::unordered_map<std::string, SpriteSet> sprites;
  std::size_t spriteCount = 0;
  // The display lists of the last frame, one for each kind of drawing (everything, the kept
  // picture, the overlays), kept so that their storage is reused from frame to frame: each
  // keeps the shape of its own layers.
  std::array<DrawList, 3> lists;
  bool listInUse = false;
};

FrameCaches& Caches() {
  static FrameCaches c;
  return c;
}

// Labels that would overlap an already drawn label are left out, as maps do when names crowd
// (otherwise a whole job seen at once is a blot of ink). Only labels of the same layer compete,
// so an overlay's texts always show, and a highlighted label is always drawn.
class LabelSpace {
 public:
  void Reset(int width, int height) {
    cols_ = std::max(1, (width + kCell - 1) / kCell + 2);
    rows_ = std::max(1, (height + kCell - 1) / kCell + 2);
    cells_.resize(static_cast<std::size_t>(cols_) * rows_);
    for (auto& cell : cells_) cell.clear();
  }
  bool Free(const QRectF& r) const {
    const Box b = BoxOf(r);
    int c0, c1, r0, r1;
    Range(r, &c0, &c1, &r0, &r1);
    // A dense view turns most labels away; the first box in the way settles it.
    for (int y = r0; y <= r1; ++y)
      for (int x = c0; x <= c1; ++x)
        for (const Box& o : cells_[static_cast<std::size_t>(y) * cols_ + x])
          if (Meets(o, b)) return false;
    return true;
  }
  void Take(const QRectF& r) {
    const Box b = BoxOf(r);
    int c0, c1, r0, r1;
    Range(r, &c0, &c1, &r0, &r1);
    for (int y = r0; y <= r1; ++y)
      for (int x = c0; x <= c1; ++x) cells_[static_cast<std::size_t>(y) * cols_ + x].push_back(b);
  }

 private:
  static constexpr int kCell = 32;
  // Edges normalised, so that a box of negative size counts as QRectF counts it.
  struct Box {
    double l, r, t, b;
  };
  static Box BoxOf(const QRectF& q) {
    Box b{q.x(), q.x(), q.y(), q.y()};
    (q.width() < 0 ? b.l : b.r) += q.width();
    (q.height() < 0 ? b.t : b.b) += q.height();
    return b;
  }
  // QRectF::intersects: boxes of no width or height meet nothing, touching edges do not meet.
  static bool Meets(const Box& a, const Box& b) {
    if (a.l == a.r || b.l == b.r || a.l >= b.r || b.l >= a.r) return false;
    if (a.t == a.b || b.t == b.b || a.t >= b.b || b.t >= a.b) return false;
    return true;
  }
  void Range(const QRectF& q, int* c0, int* c1, int* r0, int* r1) const {
    // Cells beyond the window are clamped to the border row and column.
    auto cl = [](double v, int n) { return std::clamp(static_cast<int>(std::floor(v / kCell)) + 1, 0, n - 1); };
    *c0 = cl(q.left(), cols_);
    *c1 = cl(q.right(), cols_);
    *r0 = cl(q.top(), rows_);
    *r1 = cl(q.bottom(), rows_);
  }
  int cols_ = 1, rows_ = 1;
  // Each cell holds a copy of every taken box that reaches it, so a test reads one array a cell.
  std::vector<std::vector<Box>> cells_;
};

class Painter : public DeviceSink {
 public:
  Painter(QPainter& p, const DrawList& dl, bool fill = true) : p_(p), dl_(dl), fill_(fill) {}

  void Paint() {
    p_.save();
    if (fill_) p_.fillRect(QRectF(0, 0, dl_.width, dl_.height), ToQ(dl_.background));
    p_.setRenderHint(QPainter::Antialiasing, false);
    direct_ = DirectTarget(p_);
    if (direct_) {
      directBits_ = direct_->bits();
      directStride_ = direct_->bytesPerLine();
      directW_ = direct_->width();
      directH_ = direct_->height();
    }
    Database& db = Database::Get();
    for (const Layer& layer : dl_.layers) {
      labels_.Reset(dl_.width, dl_.height);
      markerCells_.Reset(dl_.width, dl_.height);
      thinned_ = layer.markersThinned;
      if (!layer.byClass) {
        for (const Prim& prim : layer.prims) DrawOne(db, prim);
        continue;
      }
      // A plan view: the layer's classes one after the other, each in the order it was made.
      const std::uint8_t* cls = dl_.classes.data() + layer.classesAt;
      const std::size_t n = layer.prims.size();
      for (unsigned c = 0; c < 8; ++c) {
        if (!(layer.classMask & (1u << c))) continue;
        for (std::size_t i = 0; i < n; ++i)
          if (cls[i] == c) DrawOne(db, layer.prims[i]);
      }
    }
    p_.restore();
  }

  void Polyline(const HIC_Rendition& nr, int count, const HIC_DC_Point* pts) override {
    QPolygonF poly;
    for (int i = 0; i < count; ++i) poly << QPointF(pts[i].x, pts[i].y);
    p_.setPen(LinePen(*nr.style, ToQ(nr.color)));
    p_.setBrush(Qt::NoBrush);
    p_.drawPolyline(poly);
  }
  void Polygon(const HIC_Rendition& nr, int count, const HIC_DC_Point* pts) override {
    QPolygonF poly;
    for (int i = 0; i < count; ++i) poly << QPointF(pts[i].x, pts[i].y);
    p_.setPen(Qt::NoPen);
    p_.setBrush(ToQ(nr.color));
    p_.drawPolygon(poly);
  }
  void Marker(const HIC_Rendition& nr, const HIC_DC_Point& pt) override {
    DrawMarker(p_, nr.style->net.markerSymbol, QPointF(pt.x, pt.y), nr.markerSize * nr.markerScale, ToQ(nr.color));
  }

 private:
  static QPen LinePen(const PrimStyle& st, const QColor& c) {
    QPen pen(c);
    pen.setWidthF(std::max(1.0, st.net.lineWeight));
    pen.setStyle(PatternStyle(st.net.linePattern));
    pen.setCapStyle(Qt::FlatCap);
    // A line one pixel wide is drawn by the painter's own line rasteriser instead of being
    // stroked as an outline, which costs many times more for the same pixels.
    if (pen.widthF() <= 1.0) pen.setCosmetic(true);
    return pen;
  }

  // The primitive's colour as lastCol_, lastQRgb_ and lastOpaque_: the colour of the primitive
  // before (most primitives share their neighbour's).
  void Colour(const RGB& c) {
    if (!(c.r == lastRgb_.r && c.g == lastRgb_.g && c.b == lastRgb_.b) || !lastColValid_) {
      lastRgb_ = c;
      lastCol_ = ToQ(c);
      lastQRgb_ = lastCol_.rgb();
      lastOpaque_ = lastCol_.alpha() == 255;
      lastColValid_ = true;
    }
  }

  // Whether the style's markers are drawn without a callback, read once for the styles the
  // primitives before had; then plainSize_ and plainSymbol_ are its marker's.
  [[gnu::always_inline]] bool PlainMarkerStyle(std::uint32_t style) {
    if (style != plainStyle_) [[unlikely]] { PlainMarkerStyleOf(style); }
    return plain_;
  }
  [[gnu::noinline]] void PlainMarkerStyleOf(std::uint32_t style) {
    const PrimStyle& st = dl_.styles[style];
    plainStyle_ = style;
    plain_ = st.net.dcMarkerCallback.empty();
    plainSize_ = st.net.markerSize * kMarkerPixels;
    plainSymbol_ = &st.net.markerSymbol;
  }

  // Whether the style's lines are solid, read once for the styles the primitives before had.
  bool SolidPattern(std::uint32_t style, const PrimStyle& st) {
    if (style != solidStyle_) {
      solidStyle_ = style;
      solid_ = PatternStyle(st.net.linePattern) == Qt::SolidLine;
    }
    return solid_;
  }

  HIC_Rendition Rendition(const Prim& prim, const PrimStyle& st) {
    HIC_Rendition nr;
    nr.sink = this;
    nr.style = &st;
    nr.color = prim.color;
    nr.width = dl_.width;
    nr.height = dl_.height;
    nr.markerSize = static_cast<float>(st.net.markerSize);
    nr.markerScale = static_cast<float>(kMarkerPixels);
    return nr;
  }

  // Depth for callbacks: 0 near .. 1 far across what this layer shows.
  std::vector<HIC_DC_Point> DcPoints(const Prim& prim) const {
    std::vector<HIC_DC_Point> pts(prim.count);
    for (std::uint32_t i = 0; i < prim.count; ++i) {
      const Vec3& v = dl_.pixels[prim.first + i];
      pts[i] = {static_cast<float>(v.x), static_cast<float>(v.y), 0.5f};
    }
    return pts;
  }

  // The usual marker (most of a whole job's primitives) is taken or turned away by its cell
  // here, in the painter's loop; what is drawn, and everything else, goes on to a call.
  [[gnu::always_inline]] void DrawOne(Database& db, const Prim& prim) {
    if (prim.kind == PrimKind::Marker && !prim.highlighted && PlainMarkerStyle(prim.style)) {
      // A thinned layer lists only the markers whose cells are theirs.
      if (thinned_ || markerCells_.Take(prim.x, prim.y, plainSize_)) DrawPlainMarker(prim);
      return;
    }
    Draw(db, prim);
  }

  // What the general path below does for a plain marker whose place is taken, without looking
  // into its style again.
  [[gnu::noinline]] void DrawPlainMarker(const Prim& prim) {
    Colour(prim.color);
    DrawSprite(*plainSymbol_, prim.x, prim.y, plainSize_, lastCol_, lastQRgb_, lastOpaque_);
  }

  void Draw(Database& db, const Prim& prim) {
    const PrimStyle& st = dl_.styles[prim.style];
    // A plain marker where an earlier one already covers most of its place draws nothing; a
    // whole job seen at once turns most markers away here, before any colour or style work.
    const bool plainMarker = prim.kind == PrimKind::Marker && st.net.dcMarkerCallback.empty() && !prim.highlighted;
    if (plainMarker && !thinned_ && !markerCells_.Take(prim.x, prim.y, st.net.markerSize * kMarkerPixels)) return;
    Colour(prim.color);
    const QColor col = lastCol_;
    // Line work keeps the line pen set from one primitive to the next; markers copied as
    // sprites and images leave the pen alone, so lines mixed with them in depth order (a
    // tilted view) keep it too. Whatever else sets the pen says so.
    if (prim.kind != PrimKind::Polyline && prim.kind != PrimKind::Marker && prim.kind != PrimKind::Image)
      penStyle_ = kNoPen;
    switch (prim.kind) {
      case PrimKind::Polyline: {
        if (!st.net.dcPolylineCallback.empty()) {
          auto cb = db.polylineCallbacks.find(st.net.dcPolylineCallback);
          if (cb != db.polylineCallbacks.end()) {
            HIC_Rendition nr = Rendition(prim, st);
            auto pts = DcPoints(prim);
            if (prim.closed) pts.push_back(pts.front());
            WithDrawing(db, st, [&] { cb->second(&nr, static_cast<int>(pts.size()), pts.data()); });
            penStyle_ = kNoPen;
            return;
          }
        }
        // A plain line one pixel wide in an opaque colour is written straight into the image:
        // the painter's own line drawing costs many times more for each short polyline of a
        // whole job seen at once.
        if (direct_ && lastOpaque_ && st.net.lineWeight <= 1.0 && SolidPattern(prim.style, st)) {
          const QRgb pixel = 0xFF000000u | lastQRgb_;
          const Vec3* v = dl_.pixels.data() + prim.first;
          for (std::uint32_t i = 0; i + 1 < prim.count; ++i) DirectLine(v[i].x, v[i].y, v[i + 1].x, v[i + 1].y, pixel);
          if (prim.closed && prim.count > 2)
            DirectLine(v[prim.count - 1].x, v[prim.count - 1].y, v[0].x, v[0].y, pixel);
          if (prim.count == 1) DirectLine(v[0].x, v[0].y, v[0].x, v[0].y, pixel);
          return;
        }
        poly_.resize(0);
        for (std::uint32_t i = 0; i < prim.count; ++i) {
          const Vec3& v = dl_.pixels[prim.first + i];
          poly_ << QPointF(v.x, v.y);
        }
        // Setting the same pen again costs the painter as much as a new one.
        if (penStyle_ != prim.style || penRgb_ != col.rgba()) {
          p_.setPen(LinePen(st, col));
          p_.setBrush(Qt::NoBrush);
          penStyle_ = prim.style;
          penRgb_ = col.rgba();
        }
        if (prim.closed) p_.drawPolygon(poly_);
        else p_.drawPolyline(poly_);
        return;
      }
      case PrimKind::Polygon: {
        poly_.resize(0);
        for (std::uint32_t i = 0; i < prim.count; ++i) {
          const Vec3& v = dl_.pixels[prim.first + i];
          poly_ << QPointF(v.x, v.y);
        }
        p_.setPen(Qt::NoPen);
        p_.setBrush(col);
        p_.drawPolygon(poly_);
        return;
      }
      case PrimKind::TexturedFace: DrawTextured(prim); return;
      case PrimKind::Marker: {
        if (plainMarker) {
          // The usual marker (its place taken above): its pixel from the primitive itself.
          const double size = st.net.markerSize * kMarkerPixels;
          DrawSprite(st.net.markerSymbol, prim.x, prim.y, size, col, lastQRgb_, lastOpaque_);
          return;
        }
        const Vec3& v = dl_.pixels[prim.first];
        if (!st.net.dcMarkerCallback.empty()) {
          auto cb = db.markerCallbacks.find(st.net.dcMarkerCallback);
          if (cb != db.markerCallbacks.end()) {
            HIC_Rendition nr = Rendition(prim, st);
            const HIC_DC_Point pt{static_cast<float>(v.x), static_cast<float>(v.y), 0.5f};
            WithDrawing(db, st, [&] { cb->second(&nr, &pt); });
            penStyle_ = kNoPen;
            return;
          }
        }
        const double size = st.net.markerSize * kMarkerPixels * (prim.highlighted ? db.highlightMarkerScale : 1.0);
        if (!prim.highlighted && !thinned_ && !markerCells_.Take(v.x, v.y, size)) return;
        DrawSprite(st.net.markerSymbol, v.x, v.y, size, col, lastQRgb_, lastOpaque_);
        return;
      }
      case PrimKind::Text: DrawText(prim, st, col); return;
      case PrimKind::Image: {
        const ImageData* img = prim.geometry->image.get();
        const QImage& q = Cached(img);
        const Vec3& v = dl_.pixels[prim.first];
        p_.drawImage(QPointF(std::round(v.x - img->width / 2.0), std::round(v.y - img->height / 2.0)), q);
        return;
      }
    }
  }

  template <typename Fn>
  void WithDrawing(Database& db, const PrimStyle& st, Fn fn) {
    ThreadState& ts = db.Thread();
    const NetAttrs* saved = ts.drawing;
    ts.drawing = &st.net;
    p_.save();
    fn();
    p_.restore();
    ts.drawing = saved;
  }

  void DrawText(const Prim& prim, const PrimStyle& st, const QColor& col) {
    const double px = st.textPixels;
    if (!(px >= 1.0) || px > 2000) return;
    const auto fontKey = std::make_pair(st.net.fontName, static_cast<int>(std::lround(px * 4)));
    QFont& font = Font(fontKey, px);
    if (fontKey != metricsKey_) {
      const QFontMetricsF fm(font);
      ascent_ = fm.ascent();
      descent_ = fm.descent();
      metricsKey_ = fontKey;
      advances_ = &Advances(fontKey, font);
    }
    const std::string& al = st.net.textAlignment;
    const double ax = al[0] == '<' ? 0.0 : al[0] == '>' ? 1.0 : 0.5;
    // Vertical reference: '^' top, '*' middle, 'v' bottom of the text's body.
    const char va = al.size() > 1 ? al[1] : '*';
    const double ascent = ascent_, descent = descent_;
    double baseline = va == '^' ? ascent : va == 'v' ? -descent : (ascent - descent) / 2.0;
    const Vec3& v = dl_.pixels[prim.first];
    const std::string& raw = prim.geometry->text;
    if (st.net.fontTransforms && (st.textBaseline.x != 1.0 || st.textBaseline.y != 0.0)) {
      const QString text = FromAnsi(raw);
      const double w = QFontMetricsF(font).horizontalAdvance(text);
      p_.setFont(font);
      p_.setPen(col);
      p_.save();
      p_.translate(v.x, v.y);
      p_.rotate(std::atan2(st.textBaseline.y, st.textBaseline.x) * 180.0 / kPi);
      p_.drawText(QPointF(-ax * w, baseline), text);
      p_.restore();
      return;
    }
    // Whether the label has room is judged from the characters' advances, which costs no layout;
    // only labels that are drawn are laid out.
    double estimate = 0.0;
    for (unsigned char c : raw) estimate += (*advances_)[c];
    const QRectF box(v.x - ax * estimate, v.y + baseline - ascent, estimate, ascent + descent);
    if (!prim.highlighted && !labels_.Free(box)) return;
    labels_.Take(box);
    const LabelLayout& layout = Layout(fontKey, font, raw);
    p_.setFont(font);
    p_.setPen(col);
    // A laid-out text is placed by its top left; its first baseline lies one ascent below.
    p_.drawStaticText(QPointF(v.x - ax * layout.width, v.y + baseline - ascent), layout.text);
  }

  // A marker is drawn once into a small image and then copied wherever it appears. The image
  // is kept per position within the pixel, so a copy covers the pixels drawing the marker
  // there would.
  static constexpr int kPhases = kSpritePhases;
  // rgb and opaque: the colour as the image holds it and whether it is opaque (the caller keeps
  // them with the colour).
  void DrawSprite(const std::string& symbol, double x, double y, double size, const QColor& col, QRgb rgb,
                  bool opaque) {
    if (!(size > 0.0) || size > 256.0 || !std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > 1e6 ||
        std::fabs(y) > 1e6) {
      DrawMarker(p_, symbol, QPointF(x, y), size, col);
      penStyle_ = kNoPen;
      return;
    }
    // The position within the pixel in eighths: a map of many points in many colours then
    // needs a few dozen images a style instead of thousands (which emptied the cache every
    // frame); the marker lands within a sixteenth of a pixel of where it is.
    const double qx = RoundHalfAway(x * kPhases), qy = RoundHalfAway(y * kPhases);
    const double fx = std::floor(qx / kPhases), fy = std::floor(qy / kPhases);
    const int phaseX = static_cast<int>(qx - fx * kPhases);
    const int phaseY = static_cast<int>(qy - fy * kPhases);
    const int half = static_cast<int>(std::ceil(size / 2.0)) + 3;
    const int left = static_cast<int>(fx) - half, top = static_cast<int>(fy) - half;
    if (direct_ && opaque) {
      // An opaque marker copied straight into the image covers its pixels with its colour
      // alone: one shape serves every colour, so markers of many colours mixed in depth order
      // (a tilted view) read a few small shapes instead of an image per colour.
      static const QColor kShapeColour(Qt::white);
      const Sprite& shape = SpriteFor(symbol, size, kShapeKey, kShapeColour, phaseX, phaseY, half);
      if (shape.solid) return FillRuns(shape, left, top, 0xFF000000u | rgb);
    }
    const Sprite& sprite = SpriteFor(symbol, size, rgb, col, phaseX, phaseY, half);
    if (sprite.solid && direct_) {
      const int w = directW_, h = directH_;
      for (const Sprite::Run& run : sprite.runs) {
        const int y = top + run.y;
        if (y < 0 || y >= h) continue;
        const int x0 = std::max(0, left + run.x0), x1 = std::min(w, left + run.x1);
        if (x0 >= x1) continue;
        const auto* src = reinterpret_cast<const QRgb*>(sprite.image.constScanLine(run.y)) + (x0 - left);
        auto* dst = reinterpret_cast<QRgb*>(directBits_ + y * directStride_) + x0;
        std::copy(src, src + (x1 - x0), dst);
      }
      return;
    }
    p_.drawImage(QPointF(left, top), sprite.image);
  }

  // std::round for |v| below 2^52 (every marker's place here is within a million pixels), without
  // the library call: the whole part, then one away from zero where the rest is half or more.
  static double RoundHalfAway(double v) {
    const double whole = static_cast<double>(static_cast<std::int64_t>(v));
    return std::fabs(v - whole) >= 0.5 ? whole + std::copysign(1.0, v) : whole;
  }

  // A line from the pixel holding (x0, y0) to the pixel holding (x1, y1), both lit, in steps of
  // one pixel along its longer run (as the painter's aliased one-pixel lines), cut to the image
  // first so a far end costs nothing.
  // The line is drawn here, in the caller's loop, where both ends lie inside the image (most
  // lines of a map): no cutting, no pixel tests; others go on to a call that cuts them.
  [[gnu::always_inline]] void DirectLine(double x0, double y0, double x1, double y1, QRgb pixel) {
    const double w = directW_, h = directH_;
    if (x0 >= 0.0 && y0 >= 0.0 && x1 >= 0.0 && y1 >= 0.0 && x0 < w && y0 < h && x1 < w && y1 < h) [[likely]] {
      int px = static_cast<int>(x0), py = static_cast<int>(y0);
      const int qx = static_cast<int>(x1), qy = static_cast<int>(y1);
      const int sx = qx > px ? 1 : -1;
      const std::ptrdiff_t sy = qy > py ? directStride_ : -directStride_;
      const int ex = std::abs(qx - px), ey = std::abs(qy - py);
      uchar* row = directBits_ + py * directStride_;
      int err = ex - ey;
      for (int n = std::max(ex, ey); n >= 0; --n) {
        reinterpret_cast<QRgb*>(row)[px] = pixel;
        const int e2 = 2 * err;
        if (e2 > -ey) err -= ey, px += sx;
        if (e2 < ex) err += ex, row += sy;
      }
      return;
    }
    CutLine(x0, y0, x1, y1, pixel);
  }

  [[gnu::noinline]] void CutLine(double x0, double y0, double x1, double y1, QRgb pixel) {
    const int iw = directW_, ih = directH_;
    const double w = iw, h = ih;
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1)) return;
    // Liang-Barsky against the image widened by a pixel.
    double t0 = 0.0, t1 = 1.0;
    const double dx = x1 - x0, dy = y1 - y0;
    auto clip = [&](double p, double q) {
      if (p == 0.0) return q >= 0.0;
      const double r = q / p;
      if (p < 0.0) {
        if (r > t1) return false;
        if (r > t0) t0 = r;
      } else {
        if (r < t0) return false;
        if (r < t1) t1 = r;
      }
      return true;
    };
    if (!clip(-dx, x0 + 1.0) || !clip(dx, w + 1.0 - x0) || !clip(-dy, y0 + 1.0) || !clip(dy, h + 1.0 - y0)) return;
    const double ax = x0 + t0 * dx, ay = y0 + t0 * dy, bx = x0 + t1 * dx, by = y0 + t1 * dy;
    int px = static_cast<int>(std::floor(ax)), py = static_cast<int>(std::floor(ay));
    const int qx = static_cast<int>(std::floor(bx)), qy = static_cast<int>(std::floor(by));
    const int sx = qx > px ? 1 : -1, sy = qy > py ? 1 : -1;
    const int ex = std::abs(qx - px), ey = std::abs(qy - py);
    int err = ex - ey;
    for (;;) {
      if (px >= 0 && py >= 0 && px < iw && py < ih)
        reinterpret_cast<QRgb*>(directBits_ + py * directStride_)[px] = pixel;
      if (px == qx && py == qy) break;
      const int e2 = 2 * err;
      if (e2 > -ey) err -= ey, px += sx;
      if (e2 < ex) err += ex, py += sy;
    }
  }

  // The runs of a solid shape set to one pixel value in the image under the painter.
  void FillRuns(const Sprite& shape, int left, int top, QRgb pixel) {
    const int w = directW_, h = directH_;
#if defined(__SSE2__)
    const __m128i four = _mm_set1_epi32(static_cast<int>(pixel));
    if (left + shape.x0 >= 0 && top + shape.y0 >= 0 && left + shape.x1 <= w && top + shape.y1 <= h) {
      // Wholly inside the image (nearly every marker): no cutting; each run four pixels at a
      // time, the last four ending where the run ends (written twice over, to the same value).
      uchar* const corner =
          directBits_ + static_cast<qsizetype>(top) * directStride_ + static_cast<qsizetype>(left) * 4;
      for (const Sprite::Run& run : shape.runs) {
        auto* dst = reinterpret_cast<QRgb*>(corner + run.y * directStride_) + run.x0;
        const int n = run.x1 - run.x0;  // at least one pixel
        if (n >= 4) {
          _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), four);
          for (int x = 4; x + 4 < n; x += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x), four);
          _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + n - 4), four);
        } else {
          // One to three pixels: the first, the middle and the last, without a loop.
          dst[0] = pixel;
          dst[(n - 1) >> 1] = pixel;
          dst[n - 1] = pixel;
        }
      }
      return;
    }
#endif
    for (const Sprite::Run& run : shape.runs) {
      const int y = top + run.y;
      if (y < 0 || y >= h) continue;
      const int x0 = std::max(0, left + run.x0), x1 = std::min(w, left + run.x1);
      auto* dst = reinterpret_cast<QRgb*>(directBits_ + y * directStride_);
      // Runs are a few pixels: four at a time, then the rest, beat a call to fill them.
      int x = x0;
#if defined(__SSE2__)
      for (; x + 4 <= x1; x += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x), four);
#endif
      for (; x < x1; ++x) dst[x] = pixel;
    }
  }

  // The image of a marker style (symbol, size, and the colour key) at a position within the
  // pixel, drawn the first time it is asked for.
  static constexpr QRgb kShapeKey = 0;  // no colour's key: QColor::rgb() is always opaque
  const Sprite& SpriteFor(const std::string& symbol, double size, QRgb key, const QColor& drawn, int phaseX, int phaseY,
                          int half) {
    FrameCaches& caches = Caches();
    // The style of the marker before, known by the very string its style holds (the list's
    // styles stay where they are while it is painted) or else by its text.
    if (!spriteSet_ || (&symbol != spriteSymbolAt_ && symbol != spriteSymbol_) || size != spriteSize_ ||
        key != spriteRgb_) {
      // Styles alternate from marker to marker when the painter's order mixes them (a turned
      // or tilted view); the sets of the styles met in this frame are found without a key.
      RecentSet& recent = recent_[(key ^ static_cast<QRgb>(std::lround(size * 16.0))) % recent_.size()];
      if (recent.set && recent.size == size && recent.rgb == key && recent.symbol == symbol) {
        spriteSet_ = recent.set;
      } else {
        std::string name = symbol;
        name += '\0';
        name.append(reinterpret_cast<const char*>(&size), sizeof size);
        name.append(reinterpret_cast<const char*>(&key), sizeof key);
        spriteSet_ = &caches.sprites[name];
        recent = {symbol, size, key, spriteSet_};
      }
      spriteSymbol_ = symbol;
      spriteSize_ = size;
      spriteRgb_ = key;
    }
    spriteSymbolAt_ = &symbol;
    std::unique_ptr<Sprite>& slot =
        spriteSet_->byPhase[std::clamp(phaseX, 0, kPhases - 1) * kPhases + std::clamp(phaseY, 0, kPhases - 1)];
    if (!slot) {
      if (caches.spriteCount >= FrameCaches::kMaxSprites) {
        for (auto& set : caches.sprites) set.second.clear();
        caches.spriteCount = 0;
      }
      QImage img(2 * half + 2, 2 * half + 2, QImage::Format_ARGB32_Premultiplied);
      img.fill(Qt::transparent);
      QPainter sp(&img);
      sp.setRenderHint(QPainter::Antialiasing, false);
      DrawMarker(sp, symbol, QPointF(half + double(phaseX) / kPhases, half + double(phaseY) / kPhases), size, drawn);
      sp.end();
      slot = std::make_unique<Sprite>(MakeSprite(std::move(img)));
      ++caches.spriteCount;
    }
    return *slot;
  }

  static Sprite MakeSprite(QImage img) {
    Sprite s;
    s.solid = true;
    for (int y = 0; y < img.height() && s.solid; ++y) {
      const auto* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
      int x = 0;
      while (x < img.width()) {
        const int a = qAlpha(row[x]);
        if (a == 0) {
          ++x;
          continue;
        }
        if (a != 255) {
          s.solid = false;
          break;
        }
        const int x0 = x;
        while (x < img.width() && qAlpha(row[x]) == 255) ++x;
        s.runs.push_back({y, x0, x});
      }
    }
    if (!s.solid) s.runs.clear();
    if (!s.runs.empty()) {
      s.x0 = s.runs.front().x0, s.x1 = s.runs.front().x1;
      s.y0 = s.runs.front().y, s.y1 = s.runs.back().y + 1;
      for (const Sprite::Run& r : s.runs) s.x0 = std::min(s.x0, r.x0), s.x1 = std::max(s.x1, r.x1);
    }
    s.image = std::move(img);
    return s;
  }

  // The image under the painter when markers may be copied into it directly: a raster image
  // in a 32-bit format, painted 1:1 with no transform, clip, opacity or other blending.
  static QImage* DirectTarget(QPainter& p) {
    QPaintDevice* dev = p.device();
    if (!dev || dev->devType() != QInternal::Image) return nullptr;
    auto* img = static_cast<QImage*>(dev);
    const QImage::Format f = img->format();
    if (f != QImage::Format_RGB32 && f != QImage::Format_ARGB32_Premultiplied) return nullptr;
    // Writing into a shared image would detach it from the buffer the painter draws into.
    if (img->devicePixelRatio() != 1.0 || !img->isDetached()) return nullptr;
    if (!p.paintEngine() || p.paintEngine()->type() != QPaintEngine::Raster) return nullptr;
    if (p.transform().type() != QTransform::TxNone || p.hasClipping() || p.opacity() != 1.0 ||
        p.compositionMode() != QPainter::CompositionMode_SourceOver)
      return nullptr;
    return img;
  }

  QFont& Font(const std::pair<std::string, int>& key, double px) {
    auto& fonts = Caches().fonts;
    auto it = fonts.find(key);
    if (it != fonts.end()) return it->second;
    QFont f(FontFamily(key.first));
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(px))));
    return fonts.emplace(key, f).first->second;
  }

  static const std::array<double, 256>& Advances(const std::pair<std::string, int>& key, const QFont& font) {
    auto& all = Caches().advances;
    auto it = all.find(key);
    if (it != all.end()) return it->second;
    std::array<double, 256> a{};
    const QFontMetricsF fm(font);
    for (int c = 0; c < 256; ++c) a[c] = fm.horizontalAdvance(FromAnsi(std::string(1, static_cast<char>(c))));
    return all.emplace(key, a).first->second;
  }

  static const LabelLayout& Layout(const std::pair<std::string, int>& fontKey, const QFont& font,
                                   const std::string& raw) {
    auto& labels = Caches().labels;
    std::string key = fontKey.first;
    key += '\0';
    key += std::to_string(fontKey.second);
    key += '\0';
    key += raw;
    auto it = labels.find(key);
    if (it != labels.end()) return it->second;
    if (labels.size() >= FrameCaches::kMaxLabels) labels.clear();
    LabelLayout l;
    const QString text = FromAnsi(raw);
    l.width = QFontMetricsF(font).horizontalAdvance(text);
    l.text.setText(text);
    l.text.setTextFormat(Qt::PlainText);
    l.text.setPerformanceHint(QStaticText::AggressiveCaching);
    l.text.prepare(QTransform(), font);
    return labels.emplace(std::move(key), std::move(l)).first->second;
  }

  const QImage& Cached(const ImageData* img) {
    auto it = images_.find(img);
    if (it != images_.end()) return it->second;
    QImage q(img->rgb.data(), img->width, img->height, img->width * 3, QImage::Format_RGB888);
    return images_.emplace(img, q.copy()).first->second;
  }

  void DrawTextured(const Prim& prim) {
    const ImageData* img = prim.texture;
    const QImage& q = Cached(img);
    QPolygonF dst, src;
    for (std::uint32_t i = 0; i < prim.count; ++i) {
      const Vec3& v = dl_.pixels[prim.first + i];
      dst << QPointF(v.x, v.y);
      const auto& uv = dl_.uvs[prim.uvFirst + i];
      // u runs left to right, v bottom to top of the image.
      src << QPointF(uv[0] * img->width, (1.0 - uv[1]) * img->height);
    }
    QTransform t;
    bool ok = false;
    if (prim.count == 4) {
      ok = QTransform::quadToQuad(src, dst, t);
    } else if (prim.count >= 3) {
      QPolygonF s3, d3;
      for (int i = 0; i < 3; ++i) {
        s3 << src[i];
        d3 << dst[i];
      }
      s3 << src[0];
      d3 << dst[0];
      ok = QTransform::quadToQuad(s3, d3, t);
    }
    if (!ok) return;
    p_.save();
    QPainterPath clip;
    clip.addPolygon(dst);
    p_.setClipPath(clip);
    p_.setTransform(t, true);
    p_.drawImage(QPointF(0, 0), q);
    p_.restore();
  }

  QPainter& p_;
  const DrawList& dl_;
  QPolygonF poly_;
  std::unordered_map<const ImageData*, QImage> images_;
  bool fill_ = true;
  LabelSpace labels_;
  MarkerCells markerCells_;
  bool thinned_ = false;  // the layer being painted lists its markers thinned (Layer::markersThinned)
  std::pair<std::string, int> metricsKey_{"", -1};
  double ascent_ = 0.0, descent_ = 0.0;
  const std::array<double, 256>* advances_ = nullptr;
  // Sprite sets of the marker styles met in this frame (the sets themselves live in the
  // frame caches, whose entries stay where they are).
  struct RecentSet {
    std::string symbol;
    double size = 0.0;
    QRgb rgb = 0;
    SpriteSet* set = nullptr;
  };
  std::array<RecentSet, 64> recent_;
  // The line pen last set (the primitive's style and colour), and the colour last converted.
  static constexpr std::uint32_t kNoPen = 0xFFFFFFFFu;
  std::uint32_t penStyle_ = kNoPen;
  std::uint32_t solidStyle_ = kNoPen;  // the style SolidPattern read last, and what it found
  bool solid_ = false;
  std::uint32_t plainStyle_ = kNoPen;  // the style PlainMarkerStyle read last, and what it found
  bool plain_ = false;
  double plainSize_ = 0.0;
  const std::string* plainSymbol_ = nullptr;
  QRgb penRgb_ = 0;
  RGB lastRgb_{};
  QColor lastCol_;
  QRgb lastQRgb_ = 0;  // lastCol_ as the image holds it, and whether it is opaque
  bool lastOpaque_ = true;
  bool lastColValid_ = false;
  SpriteSet* spriteSet_ = nullptr;
  QImage* direct_ = nullptr;  // set while markers may be copied straight into the image
  uchar* directBits_ = nullptr;
  qsizetype directStride_ = 0;
  int directW_ = 0, directH_ = 0;  // the sprites of the last marker style
  std::string spriteSymbol_;
  const std::string* spriteSymbolAt_ = nullptr;  // the string spriteSymbol_ was last read from
  double spriteSize_ = 0.0;
  QRgb spriteRgb_ = 0;
};

// Output surfaces. Lock order: database, then the registry, then a surface's frame lock.
struct Surface {
  QSize size;
  Presenter presenter;
  std::mutex frameLock;
  QImage frame;
  // The picture without its overlays, and the database revision it shows (0: none yet).
  QImage base;
  std::uint64_t baseRevision = 0;
  QImage spare;  // the frame before the presented one, reused (guarded by the database lock)
};

std::atomic<long> g_fullRenders{0}, g_overlayRenders{0};

struct Registry {
  std::mutex lock;
  std::map<HC_KEY, std::shared_ptr<Surface>> byDriver;
  std::map<std::uintptr_t, std::shared_ptr<Surface>> byWindow;
  std::map<HC_KEY, std::shared_ptr<PictureTextSource>> textSources;
};

Registry& Surfaces() {
  static Registry r;
  return r;
}

std::shared_ptr<PictureTextSource> TextSourceFor(HC_KEY driver) {
  Registry& reg = Surfaces();
  std::lock_guard<std::mutex> g(reg.lock);
  auto it = reg.textSources.find(driver);
  return it == reg.textSources.end() ? nullptr : it->second;
}

// The source's texts over a freshly drawn picture; each text laid out once per drawing.
void DrawPictureTexts(HC_KEY driver, QPainter& p) {
  std::shared_ptr<PictureTextSource> source = TextSourceFor(driver);
  if (!source || !*source) return;
  PictureTexts texts;
  (*source)(texts);
  if (texts.items.empty()) return;
  QFont font(FontFamily(gk::Lower(texts.face)));
  font.setPixelSize(std::clamp(texts.pixelHeight, 1, 200));
  p.setFont(font);
  p.setPen(QColor::fromRgb(static_cast<QRgb>(texts.rgb & 0xFFFFFFu)));
  const QFontMetricsF fm(font);
  const double ascent = fm.ascent();
  for (const PictureText& t : texts.items) {
    if (t.text.empty() || !std::isfinite(t.x) || !std::isfinite(t.y)) continue;
    const QString text = QString::fromStdWString(t.text);
    const double x = t.rightAligned ? t.x - fm.horizontalAdvance(text) : t.x;
    p.drawText(QPointF(x, t.y + ascent), text);
  }
}

std::shared_ptr<Surface> SurfaceFor(Database& db, HC_KEY driver) {
  Registry& reg = Surfaces();
  std::lock_guard<std::mutex> g(reg.lock);
  auto it = reg.byDriver.find(driver);
  if (it != reg.byDriver.end()) return it->second;
  Segment* s = db.SegmentByKey(driver);
  if (s && s->attrs.driver.windowId && *s->attrs.driver.windowId) {
    auto w = reg.byWindow.find(*s->attrs.driver.windowId);
    if (w != reg.byWindow.end()) return w->second;
  }
  return nullptr;
}

class Backend : public RenderBackend {
 public:
  void RenderDriver(HC_KEY driver) override {
    Locked l;
    Database& db = l.db();
    std::shared_ptr<Surface> surface = SurfaceFor(db, driver);
    if (!surface) return;
    // A window's picture is kept without its overlays: while nothing else changed (the camera
    // included), a frame is that picture with the overlays drawn over it.
    // The images are reused from frame to frame (a fresh image of a window's size is fresh
    // memory, and touching it first costs more than drawing into it).
    if (surface->baseRevision != db.baseRevision || surface->base.size() != surface->size) {
      if (surface->base.size() != surface->size || surface->base.format() != QImage::Format_RGB32)
        surface->base = QImage(surface->size, QImage::Format_RGB32);
      {
        QPainter p(&surface->base);
        RenderDriverWith(driver, p, surface->size, 1, true);
        DrawPictureTexts(driver, p);
      }
      surface->baseRevision = db.baseRevision;
      ++g_fullRenders;
    } else {
      ++g_overlayRenders;
    }
    QImage back;
    back.swap(surface->spare);
    if (back.size() != surface->base.size() || back.format() != surface->base.format() || back.isDetached() == false)
      back = QImage(surface->base.size(), surface->base.format());
    std::memcpy(back.bits(), surface->base.constBits(), static_cast<std::size_t>(surface->base.sizeInBytes()));
    {
      QPainter p(&back);
      RenderDriverWith(driver, p, surface->size, 2, false);
    }
    QImage presented;
    {
      std::lock_guard<std::mutex> g(surface->frameLock);
      surface->frame.swap(back);
      presented = surface->frame;
    }
    if (surface->presenter) surface->presenter(driver, presented);
    // The frame before this one is the next frame's buffer, unless a reader still holds it.
    surface->spare.swap(back);
  }
  void DriverDeleted(HC_KEY driver) override {
    Registry& reg = Surfaces();
    std::lock_guard<std::mutex> g(reg.lock);
    reg.byDriver.erase(driver);
    reg.textSources.erase(driver);
  }
};

}  // namespace

void Install() {
  static Backend backend;
  SetRenderBackend(&backend);
}

void RenderDriver(HC_KEY driver, QPainter& painter, const QSize& size) {
  RenderDriverWith(driver, painter, size, 0, true);
}

void RenderDriverWith(HC_KEY driver, QPainter& painter, const QSize& size, int overlays, bool fill) {
  Locked l;
  Database& db = l.db();
  Segment* s = db.SegmentByKey(driver);
  if (!s || !s->isDriver) return db.Error("RenderDriver", "not a driver segment");
  SetDriverSize(driver, size.width(), size.height());
  // A draw callback may render another window; that one gets a list of its own.
  FrameCaches& caches = Caches();
  DrawList own;
  DrawList& dl = caches.listInUse ? own : caches.lists[static_cast<std::size_t>(std::clamp(overlays, 0, 2))];
  DrawOptions options;
  options.overlays = overlays;
  options.classOrder = true;
  options.thinMarkers = true;
  if (!dl.Build(db, driver, options)) return;
  const bool outer = !caches.listInUse;
  caches.listInUse = true;
  Painter(painter, dl, fill).Paint();
  if (outer) caches.listInUse = false;
}

void RenderCounts(long* full, long* overlayOnly) {
  if (full) *full = g_fullRenders;
  if (overlayOnly) *overlayOnly = g_overlayRenders;
}

QImage RenderToImage(HC_KEY driver, const QSize& size) {
  QImage img(size, QImage::Format_RGB32);
  img.fill(Qt::black);
  QPainter p(&img);
  RenderDriver(driver, p, size);
  return img;
}

void BindSurface(HC_KEY driver, const QSize& size, Presenter presenter) {
  Install();
  Locked l;
  Segment* s = l.db().SegmentByKey(driver);
  if (!s || !s->isDriver) return l.db().Error("BindSurface", "not a driver segment");
  auto surface = std::make_shared<Surface>();
  surface->size = size.isValid() ? size : QSize(1, 1);
  surface->presenter = std::move(presenter);
  SetDriverSize(driver, surface->size.width(), surface->size.height());
  Registry& reg = Surfaces();
  std::lock_guard<std::mutex> g(reg.lock);
  reg.byDriver[driver] = std::move(surface);
}

void RegisterWindow(std::uintptr_t windowId, const QSize& size, Presenter presenter) {
  Install();
  auto surface = std::make_shared<Surface>();
  surface->size = size.isValid() ? size : QSize(1, 1);
  surface->presenter = std::move(presenter);
  Registry& reg = Surfaces();
  std::lock_guard<std::mutex> g(reg.lock);
  reg.byWindow[windowId] = std::move(surface);
}

void UnregisterWindow(std::uintptr_t windowId) {
  Registry& reg = Surfaces();
  std::lock_guard<std::mutex> g(reg.lock);
  reg.byWindow.erase(windowId);
}

void ResizeSurface(HC_KEY driver, const QSize& size) {
  Locked l;
  std::shared_ptr<Surface> s = SurfaceFor(l.db(), driver);
  if (!s || !size.isValid()) return;
  s->size = size;
  SetDriverSize(driver, size.width(), size.height());
}

void UnbindSurface(HC_KEY driver) {
  Registry& reg = Surfaces();
  std::lock_guard<std::mutex> g(reg.lock);
  reg.byDriver.erase(driver);
}

bool IsBound(HC_KEY driver) {
  Locked l;
  return SurfaceFor(l.db(), driver) != nullptr;
}

QImage Frame(HC_KEY driver) {
  std::shared_ptr<Surface> s;
  {
    Locked l;
    s = SurfaceFor(l.db(), driver);
  }
  if (!s) return {};
  std::lock_guard<std::mutex> g(s->frameLock);
  return s->frame.copy();
}

void SetPictureTextSource(HC_KEY driver, PictureTextSource source) {
  Registry& reg = Surfaces();
  std::lock_guard<std::mutex> g(reg.lock);
  if (source) {
    reg.textSources[driver] = std::make_shared<PictureTextSource>(std::move(source));
  } else {
    reg.textSources.erase(driver);
  }
}

void InvalidatePicture(HC_KEY driver) {
  Locked l;
  if (std::shared_ptr<Surface> s = SurfaceFor(l.db(), driver)) s->baseRevision = 0;
}

void PaintOverlay(HC_KEY driver, const std::function<void(QPainter&)>& paint) {
  std::shared_ptr<Surface> s;
  {
    Locked l;
    s = SurfaceFor(l.db(), driver);
  }
  if (!s || !paint) return;
  QImage presented;
  {
    std::lock_guard<std::mutex> g(s->frameLock);
    if (s->frame.isNull()) return;
    QPainter p(&s->frame);
    paint(p);
    p.end();
    presented = s->frame;
  }
  if (s->presenter) s->presenter(driver, presented);
}

}  // namespace gk::qt
