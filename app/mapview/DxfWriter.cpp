// The DXF writer's groups.

#include "app/mapview/DxfWriter.h"

#include <algorithm>
#include <charconv>
#include <cwctype>

namespace tw::mapview {

namespace {
// Takes its argument by value, so the caller's name keeps its own case. towlower follows the
// process's C locale, so which letters beyond ASCII are folded depends on that locale.
std::wstring FoldedName(std::wstring s) {
  for (wchar_t& c : s) c = static_cast<wchar_t>(std::towlower(c));
  return s;
}
}  // namespace

// Plain ASCII and 0xA0 to 0xFF have the same number in both sets and are copied as one byte. Other
// characters are looked up in the table, and "?" stands in when the search fails.
std::string DxfWriter::Cp1252(const std::wstring& s) {
  // The position in the table is the byte less 0x80, and a 0 marks a byte without a character. The
  // en dash 0x2013 stands at position 22, so it becomes 0x96.
  static const wchar_t kHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x2018, 0x2026, 0x2020, 0x2021,
                                    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
  std::string out;
  out.reserve(s.size());
  for (wchar_t c : s) {
    // A group's value is exactly one line, so a break inside it would make a reader take the rest
    // for the next group code. CR LF gives two blanks.
    if (c == L'\r' || c == L'\n') {
      out += ' ';
    } else if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
      out += static_cast<char>(c);
    } else {
      const wchar_t* hit = std::find(kHigh, kHigh + 32, c);
      out += hit != kHigh + 32 && c != 0 ? static_cast<char>(0x80 + (hit - kHigh)) : '?';
    }
  }
  return out;
}

// Leaves the LAYER table open on purpose: Layer adds its entries to it, and BeginEntities writes
// the ENDTAB.
DxfWriter::DxfWriter(const std::string& pointSize, int decimals) : decimals_(decimals) {
  out_ += " 0\nSECTION\n 2\nHEADER\n 9\n$PDMODE\n 70\n    3\n 9\n$PDSIZE\n 40\n";
  out_ += pointSize;
  out_ += "\n 0\nENDSEC\n";
  out_ += " 0\nSECTION\n 2\nTABLES\n 0\nTABLE\n 2\nLAYER\n";
}

void DxfWriter::Group(const char* code, std::string_view value) {
  out_ += ' ';
  out_ += code;
  out_ += '\n';
  out_ += value;
  out_ += '\n';
}

// Prints in fixed form without an exponent, so 2.5 with 6 decimals becomes "2.500000". The buffer
// takes 64 characters, which with 6 decimals leaves 57 for the sign and the whole digits.
void DxfWriter::Number(const char* code, double value) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals_);
  Group(code, std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)));
}

void DxfWriter::Whole(const char* code, long value) {
  // The longest 64-bit value has 20 characters with its sign, so 24 are enough.
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, value);
  Group(code, std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)));
}

void DxfWriter::Xyz3(const Xyz& p, int first) {
  // The codes of the first to the fourth point: 10/20/30 to 13/23/33.
  static const char* const kCodes[4][3] = {
      {"10", "20", "30"}, {"11", "21", "31"}, {"12", "22", "32"}, {"13", "23", "33"}};
  // The row is first less 10, so first must be 10 to 13; 11 picks 11/21/31.
  const char* const* c = kCodes[first - 10];
  Number(c[0], p[0]);
  Number(c[1], p[1]);
  Number(c[2], p[2]);
}

void DxfWriter::Layer(const std::wstring& name, int colour) {
  const std::wstring key = FoldedName(name);
  // Once the entities have begun the table is closed, and a late layer is dropped without a sign.
  // Of names that differ only in case, the first spelling is the one written.
  if (entities_ || std::find(layers_.begin(), layers_.end(), key) != layers_.end()) return;
  layers_.push_back(key);
  out_ += " 0\nLAYER\n";
  Group("2", Cp1252(name));
  out_ += " 70\n0\n";
  Whole("62", colour);
  out_ += " 6\nCONTINUOUS\n";
}

// The entity methods of this class call this first, so the first entity closes the layer table by
// itself. The flag makes further calls do nothing.
void DxfWriter::BeginEntities() {
  if (entities_) return;
  entities_ = true;
  out_ += " 0\nENDTAB\n 0\nENDSEC\n 0\nSECTION\n 2\nENTITIES\n";
}

void DxfWriter::Point(const std::wstring& layer, const Xyz& at, int colour) {
  BeginEntities();
  out_ += " 0\nPOINT\n";
  Group("8", Cp1252(layer));
  Xyz3(at, 10);
  if (colour != 256) Whole("62", colour);
}

void DxfWriter::Text(const std::wstring& layer, const std::wstring& text, const Xyz& at, const std::string& height) {
  BeginEntities();
  out_ += " 0\nTEXT\n";
  Group("1", Cp1252(text));
  Group("8", Cp1252(layer));
  Xyz3(at, 10);
  // The height goes in as the caller's text, behind a blank, so the writer's number of decimals
  // does not apply to it.
  out_ += " 40\n ";
  out_ += height;
  out_ += '\n';
}

void DxfWriter::Polyline3D(const std::wstring& layer, int colour, const std::vector<Xyz>& vertices) {
  BeginEntities();
  const std::string name = Cp1252(layer);
  out_ += " 0\nPOLYLINE\n";
  Group("8", name);
  // In this entity the point is only a placeholder; the true coordinates follow in the VERTEX
  // records.
  out_ += " 10\n0.0\n 20\n0.0\n 30\n0.0\n";
  if (colour != 256) Whole("62", colour);
  // 66 announces that vertices follow and 70 with 8 marks a 3D polyline. The vertices must carry
  // the matching flag 32, and SEQEND must end the list, even an empty one.
  out_ += " 66\n1\n 70\n8\n";
  for (const Xyz& v : vertices) {
    out_ += " 0\nVERTEX\n";
    Group("8", name);
    Xyz3(v, 10);
    if (colour != 256) Whole("62", colour);
    out_ += " 70\n32\n";
  }
  out_ += " 0\nSEQEND\n";
  Group("8", name);
  if (colour != 256) Whole("62", colour);
}

void DxfWriter::Line(const std::wstring& layer, const Xyz& from, const Xyz& to) {
  BeginEntities();
  out_ += " 0\nLINE\n";
  Group("8", Cp1252(layer));
  Xyz3(from, 10);
  Xyz3(to, 11);
}

void DxfWriter::Arc(const std::wstring& layer, const Xyz& centre, double radius, double start, double end) {
  BeginEntities();
  out_ += " 0\nARC\n";
  Group("8", Cp1252(layer));
  Xyz3(centre, 10);
  Number("40", radius);
  Number("50", start);
  Number("51", end);
}

void DxfWriter::Face3D(const std::wstring& layer, const std::array<Xyz, 4>& corners) {
  BeginEntities();
  out_ += " 0\n3DFACE\n";
  Group("8", Cp1252(layer));
  // The corner's index moves the codes on, from 10/20/30 for the first to 13/23/33 for the fourth.
  for (int i = 0; i < 4; ++i) Xyz3(corners[static_cast<std::size_t>(i)], 10 + i);
}

std::string DxfWriter::Finish() {
  // A drawing without entities still needs its table closed and an ENTITIES section opened before
  // the end marker.
  BeginEntities();
  out_ += " 0\nENDSEC\n 0\nEOF";
  // The text is moved out and the entities flag stays set, so the writer is spent after this call.
  return std::move(out_);
}

}  // namespace tw::mapview
