// DXF import: the line and group reader, sections, the layer table and the entities.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>

#include "app/jobdata/DXFLayers.h"
#include "app/jobdata/LXDocLQ.h"
#include "app/mapview/DoublePrecision.h"
#include "app/mapview/MapHostCalls.h"
#include "app/mapview/NDCDxf.h"
#include "app/mapview/NDCModel.h"
#include "platform/graphics/db/HC.h"
#include "app/shell/XGDialog.h"
#include "platform/system/Files.h"

namespace {
// Every layer an import makes is filed in the job document's DXF layer collection; a file that
// fails or is removed takes only its own layers out of it.
void FileJobLayer(const tw::mapview::DxfLayer& layer) {
  // The name is UTF-8 by the time it gets here, whatever the drawing's encoding, because the
  // reader converts it before the layer is made.
  tw::jobdata::DXFObjectLQ* object =
      theLXDoc().dxfLayers().AddLayer(CString::FromUtf8(layer.name), CString(layer.path.c_str()), layer.segment);
  // The layer's segment answers for the layer object: a tap on its items finds it.
  if (object && layer.segment) {
    HC_Open_Segment_By_Key(layer.segment);
    // The index is a void pointer and keeps no type, so the object is converted to Object first;
    // whoever reads the index back has to cast to that same type.
    HC_Set_User_Index(0, static_cast<const void*>(static_cast<Object*>(object)));
    HC_Close_Segment();
  }
}
void UnloadJobLayers(const std::wstring& path) { theLXDoc().dxfLayers().UnloadFile(CString(path.c_str())); }
}  // namespace

using tw::mapview::DxfLayer;

namespace {

constexpr std::size_t kMaxLine = 1 << 20;  // longest line read (1 MiB)
constexpr double kPi = 3.14159265358979323846;

// Leading blanks stay, because names and texts go through here and a space in front may belong to
// them.
std::string_view TrimRight(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}
// For numbers and group codes, which DXF files often pad on the left, as in "  0".
std::string_view Trim(std::string_view s) {
  s = TrimRight(s);
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  return s;
}

// Does no range check of its own; the callers pass only valid characters. The euro sign, 0x20AC,
// takes the three byte branch and becomes E2 82 AC.
void AppendUtf8(std::string& out, unsigned cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Windows-1252 bytes 0x80..0x9F (0 where the code page has no character).
const unsigned short kCp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x2018, 0x2026, 0x2020, 0x2021,
                                        0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                        0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                        0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

std::string FromCp1252(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (unsigned char c : s) {
    // Bytes from 0xA0 up have the same number in Unicode, so only 0x80 to 0x9F go through the
    // table, where a 0 turns into the replacement character.
    if (c < 0x80) out += static_cast<char>(c);
    else if (c < 0xA0) AppendUtf8(out, kCp1252High[c - 0x80] ? kCp1252High[c - 0x80] : 0xFFFD);
    else AppendUtf8(out, c);
  }
  return out;
}

// Valid UTF-8 kept; every invalid byte becomes the replacement character.
std::string CleanUtf8(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    int len = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
    // The length is checked against the end before the loop reads the following bytes, so a
    // sequence cut off by the end of the text is not read past it.
    bool ok = len > 0 && i + len <= s.size();
    unsigned cp = len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
    for (int k = 1; ok && k < len; ++k) {
      const unsigned char d = static_cast<unsigned char>(s[i + k]);
      if ((d & 0xC0) != 0x80) ok = false;
      cp = (cp << 6) | (d & 0x3F);
    }
    // Rejects characters written with more bytes than they need, surrogates, and numbers above the
    // Unicode range. E0 80 80, for example, decodes to 0, which is below 0x800.
    if (ok &&
        ((len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF))))
      ok = false;
    if (ok) {
      out.append(s.substr(i, len));
      i += len;
    } else {
      // Only one byte is consumed on failure, so good text after a broken sequence survives: E2 82
      // 41 gives two replacement characters and then "A".
      AppendUtf8(out, 0xFFFD);
      ++i;
    }
  }
  return out;
}

// "\U+XXXX" (four hexadecimal digits, either case) replaced by the character it names; an
// escape that names no character (0, a surrogate) stays as it stands.
std::string DecodeUnicodeEscapes(const std::string& s) {
  if (s.find("\\U+") == std::string::npos) return s;
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    unsigned cp = 0;
    // An escape is seven bytes, and the number has to end exactly at the seventh, so all four
    // digits are required. "\U+00B0" becomes the degree sign, while "\U+00G0" stops at the G and
    // is copied through character by character.
    if (s.compare(i, 3, "\\U+") == 0 && i + 7 <= s.size() &&
        std::from_chars(s.data() + i + 3, s.data() + i + 7, cp, 16).ptr == s.data() + i + 7 && cp != 0 &&
        (cp < 0xD800 || cp > 0xDFFF)) {
      AppendUtf8(out, cp);
      i += 7;
    } else {
      out += s[i++];
    }
  }
  return out;
}

// A finite number in the C locale's form, whole value; false for anything else.
bool ParseDouble(std::string_view s, double* out) {
  s = Trim(s);
  // std::from_chars does not accept a leading plus sign, so it is removed first.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return false;
  double v = 0.0;
  auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  // Text such as "1,5" leaves characters over, "1e999" is out of range and "inf" is not finite;
  // all three fail. The output is then left untouched, so the caller's earlier value is still
  // there and the result has to be checked.
  if (r.ec != std::errc() || r.ptr != s.data() + s.size() || !std::isfinite(v)) return false;
  *out = v;
  return true;
}
bool ParseInt(std::string_view s, long* out) {
  s = Trim(s);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return false;
  long v = 0;
  auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  // A decimal form such as "8.0" fails here, because the point is left over.
  if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return false;
  *out = v;
  return true;
}

// None means no entity is being read; Unknown is an entity whose name has no drawing code, kept
// apart so that it can be counted as skipped.
enum class Kind { None, Line, Point, Circle, Arc, Solid, Text, Shape, Insert, Polyline, Face, Vertex, Seqend, Unknown };
enum class PolyMode { Open, Closed, Mesh, Polyface };

struct Vec3 {
  double x = 0.0, y = 0.0, z = 0.0;
};

}  // namespace

// One import: the line reader over the bytes, the tables and the entity accumulator.
class NDCDxf::Reader {
 public:
  // Holds views only: the bytes have to outlive the reader, and value_ points into them.
  Reader(NDCDxf* owner, NDCModel* model, std::string_view bytes, const std::wstring& path)
      : o_(owner), model_(model), data_(bytes), path_(path) {}

  // 1 read to EOF, 0 failed (error_ says why).
  int Run();
  std::string error_;
  // The indices stay valid because layers are only appended while the reader runs; Import uses
  // them to undo a failed read.
  std::vector<std::size_t> made_;  // indices into the owner's layers made by this import

 private:
  // Lines and groups.
  bool ReadLine(std::string_view* line);
  bool ReadGroup();
  // Never empty, so a layer whose name is blank is filed under NO_NAME.
  std::string Name() const {
    std::string_view v = TrimRight(value_);
    return v.empty() ? std::string("NO_NAME") : std::string(v);
  }
  // The encoding is known only once the header has been read; a drawing without a version there is
  // taken as Windows-1252.
  std::string Text(std::string_view v) const { return utf8_ ? CleanUtf8(v) : FromCp1252(v); }
  // A layer name as the drawing means it: its text with the \U+XXXX escapes of characters
  // outside the drawing's code page decoded.
  std::string LayerName() const { return DecodeUnicodeEscapes(Text(Name())); }
  // A linear search in a list rather than a map, so the kinds stay in the order they were first
  // met and the report shows them that way.
  void CountSkipped(const std::string& kind) {
    auto& skipped = o_->counts_.skipped;
    auto it = std::find_if(skipped.begin(), skipped.end(), [&](const auto& k) { return k.first == kind; });
    if (it == skipped.end()) skipped.emplace_back(kind, 1);
    else ++it->second;
  }
  // Keeps the first reason. Callers up the chain may wrap a failure in their own message without
  // hiding the precise one, and a cancelled import stays "cancelled".
  bool Fail(const std::string& why) {
    if (error_.empty()) error_ = why;
    return false;
  }

  // Sections and tables.
  bool ReadSection();
  bool SkipSection(bool header);
  bool ReadTables();
  bool ReadTable();
  bool ReadEntities();

  // Layers.
  HC_KEY LayerKey(const std::string& name);
  HC_KEY MakeLayer(const std::string& name, int colour, int flags);

  // Entities.
  void Complete(const std::string& nextName);
  void OpenTarget(HC_KEY layer, int colour);
  void CloseTarget(HC_KEY layer, int colour);
  void InsertPolyline(HC_KEY layer, int colour, const Vec3* p, int n);
  void InsertBulgePolyline(HC_KEY layer, int colour, const std::vector<Vec3>& p, const std::vector<double>& b);
  void InsertBulgeArc(HC_KEY layer, int colour, const Vec3& p1, const Vec3& p2, double bulge);
  void InsertArc(HC_KEY layer, int colour, double cx, double cy, double r, double s, double e, double z0, double zm,
                 double z1);
  void InsertShell(HC_KEY layer, int colour, const std::vector<Vec3>& pts, std::vector<int> faces);
  void FlushFaceRun();

  NDCDxf* o_;
  NDCModel* model_;
  std::string_view data_;
  std::size_t pos_ = 0;
  std::wstring path_;
  bool utf8_ = false;
  // The next percentage worth reporting, so the callback runs at most once per percent and not on
  // every line.
  int progressNext_ = 0;

  int code_ = 0;
  std::string_view value_;
  long int_ = 0;
  double real_ = 0.0;
  // Says whether the last numeric group parsed, for whole numbers as well as reals. When false,
  // int_ and real_ still hold an older value. Text groups leave the flag as it was.
  bool realOk_ = false;
  long lineNo_ = 0;

  struct TableLayer {
    std::string name;
    int flags = 0, colour = 7;
  };
  std::vector<TableLayer> table_;
  // Holds this import's layers only, so two drawings with a layer of the same name get separate
  // segments.
  std::unordered_map<std::string, HC_KEY> byName_;
  // One colour segment per layer and displayed colour, reused by the entities that carry a colour
  // of their own.
  std::map<std::pair<HC_KEY, int>, HC_KEY> colourSegments_;

  // Accumulator.
  Kind kind_ = Kind::None;
  std::string entity_;  // the entity's name as its group 0 gives it
  // Counts the groups ReadGroup delivers after the name; an entity with none is not completed,
  // except a SEQEND.
  int groupsAfterName_ = 0;
  Vec3 pt_[4];
  // 256 is the DXF value for "by layer": the item goes straight into the layer's segment and takes
  // its colour.
  int colour_ = 256;
  bool paper_ = false;
  std::string text_;
  double radius_ = 0.0, start_ = 0.0, end_ = 0.0;
  PolyMode mode_ = PolyMode::Open;
  bool meshClosedN_ = false;
  long m_ = 0, n_ = 0;
  int vflags_ = 0;
  double bulge_ = 0.0;
  // Zero-based vertex numbers of a polyface face, -1 where absent. The file counts from 1 and uses
  // the sign to mark hidden edges, so -3 is stored as 2 and 0 as -1.
  long idx_[4] = {-1, -1, -1, -1};
  std::vector<Vec3> points_;
  std::vector<double> bulges_;
  std::vector<int> faces_;  // triples
  // Not cleared between entities: one without a layer group goes to the layer named last, or to
  // "0" when none has been named yet.
  HC_KEY layer_ = 0;
  // Consecutive 3DFACE entities of one layer and colour are gathered here and inserted as one
  // shell, rather than one shell per face.
  bool faceRun_ = false;
  bool polylineOpen_ = false;
  HC_KEY runLayer_ = 0;
  int runColour_ = 256;
  std::vector<Vec3> runPoints_;
  std::vector<int> runFaces_;
};

bool NDCDxf::Reader::ReadLine(std::string_view* line) {
  // The end of the data returns false without setting error_; callers tell it from a real failure
  // by that.
  if (pos_ >= data_.size()) return false;
  const char* start = data_.data() + pos_;
  const std::size_t left = data_.size() - pos_;
  // The search stops one byte past the limit, so a huge file without line ends is refused without
  // being scanned to its end.
  const void* nl = std::memchr(start, '\n', std::min(left, kMaxLine + 1));
  std::size_t len;
  if (nl) {
    len = static_cast<const char*>(nl) - start;
    pos_ += len + 1;
  } else if (left <= kMaxLine) {
    // The last line may lack its line end.
    len = left;
    pos_ = data_.size();
  } else {
    return Fail("line " + std::to_string(lineNo_ + 1) + ": longer than 1 MiB");
  }
  ++lineNo_;
  *line = std::string_view(start, len);
  // Accepts both line endings: the CR of a CR LF pair is not part of the value.
  if (!line->empty() && line->back() == '\r') line->remove_suffix(1);
  if (o_->progress_) {
    const int percent = static_cast<int>(static_cast<double>(pos_) * 100.0 / static_cast<double>(data_.size()));
    if (percent >= progressNext_) {
      progressNext_ = percent + 1;
      // The callback cancels by returning false. 99 is the ceiling here, even on the last line,
      // because the import still has work to do after reading.
      if (!o_->progress_(std::min(percent, 99))) return Fail("cancelled");
    }
  }
  return true;
}

bool NDCDxf::Reader::ReadGroup() {
  for (;;) {
    std::string_view codeLine;
    if (!ReadLine(&codeLine)) return false;
    long code = 0;
    // Group codes have to fit 16 bits. Text in this place usually means the pairs of code and
    // value lines have slipped out of step, so reading on would misread the rest.
    if (!ParseInt(codeLine, &code) || code < -32768 || code > 32767)
      return Fail("line " + std::to_string(lineNo_) + ": a group code is expected, not \"" +
                  CleanUtf8(codeLine.substr(0, 40)) + "\"");
    if (!ReadLine(&value_)) return Fail("line " + std::to_string(lineNo_) + ": the file ends inside a group");
    code_ = static_cast<int>(code);
    const int c = code_;
    // The code alone decides how the value is read: text here, whole numbers next, reals last.
    // Groups in none of these ranges never reach the callers.
    if ((c >= 0 && c <= 9) || (c >= 1000 && c <= 1009)) return true;
    if ((c >= 60 && c <= 79) || (c >= 170 && c <= 175) || (c >= 1060 && c <= 1079)) {
      long v = 0;
      // A bad number is not an error; the callers look at realOk_ and ignore the group.
      realOk_ = ParseInt(value_, &v);
      if (realOk_) int_ = v;
      return true;
    }
    if ((c >= 10 && c <= 59) || (c >= 140 && c <= 147) || (c >= 210 && c <= 239) || (c >= 1010 && c <= 1059)) {
      realOk_ = ParseDouble(value_, &real_);
      return true;
    }
    // Any other group: read and dropped.
  }
}

int NDCDxf::Reader::Run() {
  // A binary drawing starts with its sentinel line; it is refused before anything changes.
  if (data_.substr(0, 18) == "AutoCAD Binary DXF") {
    error_ = "binary DXF files are not read; save the drawing as ASCII DXF";
    return 0;
  }
  for (;;) {
    // When a deeper call has already given a reason, Fail keeps that one and the message chosen
    // here is dropped.
    if (!ReadGroup()) return Fail(pos_ >= data_.size() ? "the file ends before its EOF marker" : error_);
    if (code_ != 0) return Fail("line " + std::to_string(lineNo_) + ": a section is expected");
    const std::string name = Name();
    if (name == "SECTION") {
      if (!ReadSection()) return 0;
      // A file that ends after a complete section without its end marker is accepted.
      if (pos_ >= data_.size()) return 1;
    } else if (name == "EOF") {
      return 1;
    } else {
      return Fail("line " + std::to_string(lineNo_) + ": unexpected \"" + Text(name.substr(0, 40)) + "\"");
    }
  }
}

bool NDCDxf::Reader::ReadSection() {
  if (!ReadGroup()) return Fail("the file ends inside a section");
  if (code_ != 2) return Fail("line " + std::to_string(lineNo_) + ": a section name is expected");
  const std::string name = Name();
  if (name == "HEADER") return SkipSection(true);
  if (name == "TABLES") return ReadTables();
  if (name == "ENTITIES") {
    // ReadEntities works on the current group before it reads another, so the first one has to be
    // loaded here.
    if (!ReadGroup()) return Fail("the file ends inside the entities");
    return ReadEntities();
  }
  // BLOCKS is among the sections skipped, so the geometry inside block definitions is never read.
  return SkipSection(false);
}

// Reads bare line pairs instead of groups, so codes that ReadGroup would refuse do not matter in a
// section that is not used. Reading both lines each time keeps code and value in step.
bool NDCDxf::Reader::SkipSection(bool header) {
  bool versionNext = false;
  for (;;) {
    std::string_view codeLine, value;
    if (!ReadLine(&codeLine) || !ReadLine(&value))
      return Fail(error_.empty() ? "the file ends inside a section" : error_);
    const std::string_view code = Trim(codeLine);
    if (code == "0" && TrimRight(value) == "ENDSEC") return true;
    if (!header) continue;
    if (versionNext && code == "1") {
      o_->version_ = std::string(Trim(value));
      // From AC1021 on, texts are UTF-8; before, Windows-1252.
      utf8_ = o_->version_.size() >= 6 && o_->version_.compare(0, 2, "AC") == 0 && o_->version_ >= "AC1021";
      versionNext = false;
    } else {
      // True for one pair only: the version has to be the very next value after its variable name.
      versionNext = code == "9" && TrimRight(value) == "$ACADVER";
    }
  }
}

bool NDCDxf::Reader::ReadTables() {
  bool tableRead = false;
  for (;;) {
    if (!ReadGroup()) return Fail(error_.empty() ? "the file ends inside the tables" : error_);
    if (code_ != 0) {
      // Stray groups are tolerated once a table has been read; before that they are an error.
      if (tableRead) continue;
      return Fail("line " + std::to_string(lineNo_) + ": a table is expected");
    }
    const std::string name = Name();
    if (name == "ENDSEC") break;
    if (name == "TABLE") {
      if (!ReadTable()) return false;
      tableRead = true;
    } else if (!tableRead) {
      return Fail("line " + std::to_string(lineNo_) + ": a table is expected");
    }
  }
  // Layers are made only after the whole section has been read, so a damaged table section leaves
  // none behind. For a name listed twice the first record counts.
  for (const TableLayer& t : table_) {
    if (byName_.count(t.name)) continue;
    MakeLayer(t.name, t.colour, t.flags);
  }
  return true;
}

bool NDCDxf::Reader::ReadTable() {
  if (!ReadGroup()) return Fail("the file ends inside a table");
  if (code_ != 2) return Fail("line " + std::to_string(lineNo_) + ": a table name is expected");
  const std::string table = Name();
  const bool layers = table == "LAYER";
  TableLayer rec;
  rec.colour = tw::mapview::host::ForegroundColorIndex();
  bool inRecord = false;
  for (;;) {
    if (!ReadGroup()) return Fail(error_.empty() ? "the file ends inside a table" : error_);
    if (code_ == 0) {
      // A record is complete only when the next group 0 arrives, so this comes before the new name
      // is looked at; ENDTAB stores the last record this way.
      if (layers && inRecord) table_.push_back(rec);  // the table grows as records come
      const std::string name = Name();
      if (name == "ENDTAB") return true;
      inRecord = layers && name == "LAYER";
      continue;
    }
    // Drops the table's own groups ahead of the first record, such as its entry count in group 70,
    // which would otherwise pass for layer flags.
    if (!inRecord) continue;
    // Decoded exactly as the entities' layer names are, because byName_ matches the two as plain
    // strings.
    if (code_ == 2) rec.name = LayerName();
    else if (code_ == 62 && realOk_) rec.colour = static_cast<int>(std::clamp<long>(int_, -32768, 32767));
    else if (code_ == 70 && realOk_) rec.flags = static_cast<int>(int_ & 0xFFFF);
  }
}

HC_KEY NDCDxf::Reader::MakeLayer(const std::string& name, int colour, int flags) {
  DxfLayer layer;
  layer.name = name;
  layer.path = path_;
  HC_Open_Segment_By_Key(o_->LayerRoot());
  char neutral[32];
  // The segment is named by a counter and not by the drawing's layer name. The counter belongs to
  // the owner, so numbers do not repeat from one import to the next.
  std::snprintf(neutral, sizeof neutral, "layer %ld", ++o_->nextSegment_);
  layer.segment = HC_KOpen_Segment(neutral);
  bool visible = flags != 65;
  // A negative colour means the layer is switched off: -3 gives a hidden layer of colour 3. The
  // lowest value, -32768, becomes 7.
  if (colour < 0) {
    visible = false;
    colour = colour == -32768 ? 7 : -colour;
  }
  if (!visible) HC_Set_Visibility("everything=off");
  // The record keeps the drawing's colour number; only the segment gets the colour adapted to the
  // display.
  layer.colour = colour;
  layer.visible = visible;
  HC_Set_Color_By_Index("markers,text,edges,lines,faces,polylines", NDCDxf::DisplayColour(colour));
  // Two closes for the two opens above, the layer's segment and the root.
  HC_Close_Segment();
  HC_Close_Segment();
  o_->layers_.push_back(layer);
  made_.push_back(o_->layers_.size() - 1);
  byName_[name] = layer.segment;
  ++o_->counts_.layers;
  FileJobLayer(layer);
  return layer.segment;
}

// Entities may name a layer the table does not list; it is made on first use, visible and in the
// foreground colour.
HC_KEY NDCDxf::Reader::LayerKey(const std::string& name) {
  auto it = byName_.find(name);
  if (it != byName_.end()) return it->second;
  return MakeLayer(name, tw::mapview::host::ForegroundColorIndex(), 0);
}

// ---------------------------------------------------------------------------------------------
// Entities

bool NDCDxf::Reader::ReadEntities() {
  for (;;) {
    // A group 0 does two jobs: it finishes the entity collected so far, then clears the fields for
    // the one it names. The order matters, since Complete still needs the old values.
    if (code_ == 0) {
      const std::string name = Name();
      // A sequence end closes its polyline even when no group follows it.
      // An entity of a kind the reader does not draw is counted by its name (model space only:
      // paper space is never drawn).
      if ((kind_ == Kind::Unknown || kind_ == Kind::Shape) && !paper_) CountSkipped(entity_);
      // The else branch covers faces already gathered when the last entity had no groups or cannot
      // be drawn: Complete is not called then, so the run has to be ended here.
      if (kind_ != Kind::None && kind_ != Kind::Unknown && (groupsAfterName_ > 0 || kind_ == Kind::Seqend))
        Complete(name);
      else if (faceRun_ && name != "3DFACE") FlushFaceRun();
      entity_ = name;
      groupsAfterName_ = 0;
      colour_ = 256;
      vflags_ = 0;
      paper_ = false;
      bulge_ = 0.0;
      for (Vec3& p : pt_) p = Vec3();
      text_.clear();
      kind_ = Kind::Unknown;
      if (name == "POLYLINE") {
        kind_ = Kind::Polyline;
        // A polyline is spread over several entities: this one sets the mode, each VERTEX adds to
        // the lists cleared here, and SEQEND draws the result.
        polylineOpen_ = true;
        points_.clear();
        bulges_.clear();
        faces_.clear();
        mode_ = PolyMode::Open;
        meshClosedN_ = false;
        m_ = n_ = 0;
      } else if (name == "VERTEX") {
        kind_ = Kind::Vertex;
        std::fill(idx_, idx_ + 4, -1);
      } else if (name == "SEQEND") {
        kind_ = Kind::Seqend;
      } else if (name == "3DFACE") {
        kind_ = Kind::Face;
      } else if (name == "TRACE") {
        kind_ = Kind::Solid;
      } else if (name == "LINE") {
        kind_ = Kind::Line;
      } else if (name == "POINT") {
        kind_ = Kind::Point;
      } else if (name == "CIRCLE") {
        kind_ = Kind::Circle;
        radius_ = 0.0;
      } else if (name == "ARC") {
        kind_ = Kind::Arc;
        radius_ = start_ = end_ = 0.0;
      } else if (name == "TEXT") {
        kind_ = Kind::Text;
      } else if (name == "SHAPE") {
        kind_ = Kind::Shape;
      } else if (name == "ENDSEC") {
        if (faceRun_) FlushFaceRun();
        kind_ = Kind::None;
        return true;
      }
    } else {
      ++groupsAfterName_;
      const int c = code_;
      if (c == 8) {
        // Looks the layer up as soon as it is named, so a layer is made even when its entity is
        // never drawn.
        layer_ = LayerKey(LayerName());
      } else if (c == 67) {
        paper_ = realOk_ && int_ == 1;
      } else if (c == 1) {
        std::string_view v = TrimRight(value_);
        text_ = v.empty() ? std::string("?") : Text(v);
      } else if (c == 62) {
        if (realOk_) colour_ = static_cast<int>(std::clamp<long>(int_, -32768, 32767));
      } else if (realOk_ && (c == 10 || c == 20 || c == 30 || c == 38)) {
        double v = real_;
        // An elevation of exactly -999999 is taken as 0.
        if ((c == 30 || c == 38) && v == -999999.0) v = 0.0;
        if (c == 10) pt_[0].x = v;
        else if (c == 20) pt_[0].y = v;
        else pt_[0].z = v;
      } else if (realOk_ && c >= 11 && c <= 33 && c % 10 >= 1 && c % 10 <= 3 &&
                 (kind_ == Kind::Line || kind_ == Kind::Solid || kind_ == Kind::Face)) {
        // The last digit of the code is the corner and the tens digit the axis: 23 is the y of
        // corner 3.
        Vec3& p = pt_[c % 10];
        if (c < 20) p.x = real_;
        else if (c < 30) p.y = real_;
        else p.z = real_;
      } else if (realOk_ && (kind_ == Kind::Circle || kind_ == Kind::Arc) && c == 40) {
        radius_ = real_;
      } else if (realOk_ && kind_ == Kind::Arc && c == 50) {
        start_ = real_;
      } else if (realOk_ && kind_ == Kind::Arc && c == 51) {
        end_ = real_;
      } else if (realOk_ && kind_ == Kind::Polyline) {
        if (c == 70) {
          // The flags are tested from the most specific down, so 64 wins over 16 and 16 over 1. A
          // value of 48 gives a mesh closed in the N direction.
          const long f = int_;
          if (f & 64) mode_ = PolyMode::Polyface;
          else if (f & 16) mode_ = PolyMode::Mesh, meshClosedN_ = (f & 32) != 0;
          else if (f & 1) mode_ = PolyMode::Closed;
          else mode_ = PolyMode::Open;
        } else if (c == 71) {
          m_ = int_;
        } else if (c == 72) {
          n_ = int_;
        }
      } else if (realOk_ && kind_ == Kind::Vertex) {
        if (c == 42) bulge_ = real_;
        else if (c == 70) vflags_ = static_cast<int>(int_);
        else if (c >= 71 && c <= 74) idx_[c - 71] = int_ == 0 ? -1 : std::labs(int_) - 1;
      }
    }
    // Reading at the end of the loop matches the entry condition: a group is always loaded when
    // the loop starts over.
    if (!ReadGroup()) return Fail(error_.empty() ? "the file ends inside the entities" : error_);
  }
}

void NDCDxf::Reader::Complete(const std::string& nextName) {
  auto& n = o_->counts_;
  // 0 means no entity has named a layer so far.
  const HC_KEY layer = layer_ ? layer_ : LayerKey("0");
  layer_ = layer;
  // Pending faces go in before any other kind of entity, which keeps the drawing's order.
  if (kind_ != Kind::Face && faceRun_) FlushFaceRun();
  switch (kind_) {
    case Kind::Line: {
      if (paper_) return;
      ++n.lines;
      const double dx = pt_[1].x - pt_[0].x, dy = pt_[1].y - pt_[0].y, dz = pt_[1].z - pt_[0].z;
      // Lines shorter than 0.01 are counted but not drawn.
      if (std::sqrt(dx * dx + dy * dy + dz * dz) < 0.01) return;
      InsertPolyline(layer, colour_, pt_, 2);
      return;
    }
    case Kind::Point: {
      if (paper_) return;
      ++n.points;
      OpenTarget(layer, colour_);
      model_->InsertMarkerPrecise(pt_[0].x, pt_[0].y, pt_[0].z, 1);
      CloseTarget(layer, colour_);
      return;
    }
    case Kind::Circle: {
      if (paper_) return;
      ++n.circles;
      if (radius_ < 0.0001) return;
      double p[3][3];
      for (int i = 0; i < 3; ++i) {
        // Three points a quarter turn apart fix the circle: centre 10, 20 and radius 5 give 15, 20
        // then 10, 25 then 5, 20.
        const double a = i * kPi / 2.0;
        p[i][0] = pt_[0].x + radius_ * std::cos(a);
        p[i][1] = pt_[0].y + radius_ * std::sin(a);
        p[i][2] = pt_[0].z;
        // Converted while still in doubles and narrowed to float afterwards: near 500000
        // neighbouring floats are about 0.03 apart, so narrowing first would lose the millimetres.
        model_->ToLocal(p[i]);
      }
      float f[3][3];
      for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k) f[i][k] = static_cast<float>(p[i][k]);
      OpenTarget(layer, colour_);
      model_->InsertCircleThrough(f[0], f[1], f[2], 0);
      CloseTarget(layer, colour_);
      return;
    }
    case Kind::Arc:
      if (paper_) return;
      ++n.arcs;
      InsertArc(layer, colour_, pt_[0].x, pt_[0].y, radius_, start_, end_, pt_[0].z, pt_[0].z, pt_[0].z);
      return;
    case Kind::Text: {
      if (paper_) return;
      ++n.texts;
      const std::string t = NDCDxf::ReplaceControlCodes(text_.empty() ? std::string("?") : text_);
      HC_Open_Segment_By_Key(layer);
      model_->InsertText(pt_[0].x, pt_[0].y, pt_[0].z, t.c_str());
      HC_Close_Segment();
      return;
    }
    case Kind::Solid: {
      if (!paper_) ++n.traces;
      std::vector<Vec3> pts = {pt_[0], pt_[1], pt_[2]};
      std::vector<int> faces = {0, 1, 2};
      // A fourth corner equal to the third is how the format writes a triangle.
      const bool fourth = pt_[3].x != pt_[2].x || pt_[3].y != pt_[2].y || pt_[3].z != pt_[2].z;
      if (fourth) {
        pts.push_back(pt_[3]);
        // The corners of a trace run in a zigzag, so the second triangle is 1, 2, 3. A 3DFACE goes
        // round its outline and is split into 0, 1, 2 and 0, 2, 3 instead.
        faces.insert(faces.end(), {1, 2, 3});
      }
      InsertShell(layer, colour_, pts, faces);
      return;
    }
    case Kind::Face: {
      if (!paper_) ++n.faces;
      // A shell has one layer and one colour, so a change in either ends the run.
      if (faceRun_ && (runLayer_ != layer || runColour_ != colour_)) FlushFaceRun();
      faceRun_ = true;
      runLayer_ = layer;
      runColour_ = colour_;
      // The faces of a run share one point list, so each face counts from the points already
      // there. After a first face with four corners k is 4, and the next one gives 4, 5, 6 and 4,
      // 6, 7.
      const int k = static_cast<int>(runPoints_.size());
      runPoints_.insert(runPoints_.end(), {pt_[0], pt_[1], pt_[2]});
      runFaces_.insert(runFaces_.end(), {k, k + 1, k + 2});
      if (pt_[3].x != pt_[2].x || pt_[3].y != pt_[2].y || pt_[3].z != pt_[2].z) {
        runPoints_.push_back(pt_[3]);
        runFaces_.insert(runFaces_.end(), {k, k + 2, k + 3});
      }
      if (nextName != "3DFACE") FlushFaceRun();
      return;
    }
    case Kind::Vertex: {
      // In a polyface mesh a VERTEX without flag 64 is no position but a face, given by the
      // numbers of its corners.
      if (mode_ == PolyMode::Polyface && !(vflags_ & 64)) {
        if (idx_[0] >= 0 && idx_[1] >= 0 && idx_[2] >= 0) {
          // Huge numbers are capped to fit an int; InsertShell then drops the face because no such
          // vertex exists.
          faces_.insert(faces_.end(), {static_cast<int>(std::min<long>(idx_[0], INT32_MAX)),
                                       static_cast<int>(std::min<long>(idx_[1], INT32_MAX)),
                                       static_cast<int>(std::min<long>(idx_[2], INT32_MAX))});
          // A face with four corners becomes two triangles that share the diagonal from the first
          // corner to the third.
          if (idx_[3] >= 0 && idx_[3] != idx_[2])
            faces_.insert(faces_.end(), {static_cast<int>(std::min<long>(idx_[0], INT32_MAX)),
                                         static_cast<int>(std::min<long>(idx_[2], INT32_MAX)),
                                         static_cast<int>(std::min<long>(idx_[3], INT32_MAX))});
        }
        return;
      }
      ++n.vertices;
      // The two lists run in parallel: bulges_[i] belongs to the stretch from vertex i to vertex i
      // + 1.
      points_.push_back(pt_[0]);
      bulges_.push_back(bulge_);
      return;
    }
    case Kind::Seqend: {
      // (a sequence end also closes the attributes of a block insert: no polyline then)
      if (polylineOpen_ && !paper_) ++n.polylines;
      polylineOpen_ = false;
      // After the attributes of a block insert the lists are still empty from the last SEQEND, and
      // each mode below draws nothing from empty lists.
      if (!paper_) {
        if (mode_ == PolyMode::Open) {
          if (points_.size() >= 2) InsertBulgePolyline(layer, colour_, points_, bulges_);
        } else if (mode_ == PolyMode::Closed) {
          // Two vertices closed without bulges are one line drawn back on itself: drawn once.
          // With a bulge the way back is an arc of its own (two half circles make a donut).
          const bool straight = points_.size() == 2 && bulges_[0] == 0.0 && bulges_[1] == 0.0;
          if (straight) {
            InsertBulgePolyline(layer, colour_, points_, bulges_);
          } else if (points_.size() >= 2) {
            // Closed by repeating the first vertex, so the bulge of the last real vertex shapes
            // the way back.
            points_.push_back(points_.front());
            bulges_.push_back(bulges_.front());
            InsertBulgePolyline(layer, colour_, points_, bulges_);
          }
        } else if (mode_ == PolyMode::Mesh) {
          // An impossible mesh (counts that do not fit the vertices) is skipped.
          const long long cells = static_cast<long long>(m_) * static_cast<long long>(n_);
          if (m_ >= 2 && n_ >= 2 && cells <= static_cast<long long>(points_.size())) {
            std::vector<int> faces;
            const int N = static_cast<int>(n_), M = static_cast<int>(m_);
            // Vertices are stored row by row, so vertex j of row i is i * N + j. With M 2 and N 3
            // the first cell gives the triangles 0, 1, 3 and 1, 4, 3; closing in N adds 2, 0, 5
            // and 0, 3, 5.
            for (int i = 0; i + 1 < M; ++i) {
              for (int j = 0; j + 1 < N; ++j)
                faces.insert(faces.end(), {i * N + j, i * N + j + 1, (i + 1) * N + j, i * N + j + 1,
                                           (i + 1) * N + j + 1, (i + 1) * N + j});
              if (meshClosedN_)
                faces.insert(faces.end(),
                             {i * N + N - 1, i * N, (i + 1) * N + N - 1, i * N, (i + 1) * N, (i + 1) * N + N - 1});
            }
            InsertShell(layer, colour_, points_, faces);
          }
        } else {
          InsertShell(layer, colour_, points_, faces_);
        }
      }
      // Cleared for paper space too, so nothing is carried into the next polyline.
      points_.clear();
      bulges_.clear();
      faces_.clear();
      return;
    }
    default: return;
  }
}

// Leaves one segment open for colour 256 and two for any other, so CloseTarget has to be given the
// same colour.
void NDCDxf::Reader::OpenTarget(HC_KEY layer, int colour) {
  HC_Open_Segment_By_Key(layer);
  if (colour == 256) return;
  const int shown = NDCDxf::DisplayColour(colour < 0 ? -colour : colour);
  // Keyed by the colour as displayed, so drawing colours that look the same on screen share one
  // segment.
  auto it = colourSegments_.find({layer, shown});
  if (it != colourSegments_.end()) {
    HC_Open_Segment_By_Key(it->second);
    return;
  }
  char neutral[32];
  std::snprintf(neutral, sizeof neutral, "colour %d", shown);
  const HC_KEY key = HC_KOpen_Segment(neutral);
  HC_Set_Color_By_Index("geometry", shown);
  colourSegments_[{layer, shown}] = key;
}

void NDCDxf::Reader::CloseTarget(HC_KEY, int colour) {
  if (colour != 256) HC_Close_Segment();
  HC_Close_Segment();
}

void NDCDxf::Reader::InsertPolyline(HC_KEY layer, int colour, const Vec3* p, int n) {
  std::vector<double> xyz(static_cast<std::size_t>(n) * 3);
  for (int i = 0; i < n; ++i) {
    xyz[i * 3] = p[i].x;
    xyz[i * 3 + 1] = p[i].y;
    xyz[i * 3 + 2] = p[i].z;
  }
  OpenTarget(layer, colour);
  model_->InsertPolylinePrecise(n, xyz.data(), 1);
  CloseTarget(layer, colour);
}

void NDCDxf::Reader::InsertBulgePolyline(HC_KEY layer, int colour, const std::vector<Vec3>& p,
                                         const std::vector<double>& b) {
  const std::size_t n = p.size();
  std::size_t runStart = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (b[i] == 0.0) continue;
    if (i > runStart) InsertPolyline(layer, colour, &p[runStart], static_cast<int>(i - runStart + 1));
    // A bulge on the last vertex has no next vertex to bend towards; it only ends the straight
    // run.
    if (i + 1 < n) InsertBulgeArc(layer, colour, p[i], p[i + 1], b[i]);
    runStart = i + 1;
    if (i + 1 == n - 1) {
      runStart = n;
      break;
    }
  }
  if (runStart < n && n - runStart >= 2) InsertPolyline(layer, colour, &p[runStart], static_cast<int>(n - runStart));
}

void NDCDxf::Reader::InsertBulgeArc(HC_KEY layer, int colour, const Vec3& p1, const Vec3& p2, double b) {
  // The bulge is the tangent of a quarter of the arc's angle, and w sets how far the centre lies
  // off the chord. At 1, a half circle, w is 0 and the centre is the chord's midpoint. The bulge
  // may not be 0; the caller draws those stretches as lines.
  const double w = (1.0 / b - b) / 2.0;
  const double cx = (p1.x + p2.x - w * (p2.y - p1.y)) / 2.0;
  const double cy = (p1.y + p2.y + w * (p2.x - p1.x)) / 2.0;
  const double r = std::hypot(p1.x - cx, p1.y - cy);
  // Direction from the centre in degrees, moved from the -180 to 180 range of atan2 into 0 to 360.
  auto dir = [&](const Vec3& p) {
    double a = std::atan2(p.y - cy, p.x - cx) * 180.0 / kPi;
    return a < 0.0 ? a + 360.0 : a;
  };
  const double a1 = dir(p1), a2 = dir(p2);
  // The arc keeps the elevations of its end vertices; its middle takes their mean.
  const double zm = (p1.z + p2.z) / 2.0;
  // InsertArc runs counter-clockwise, as a positive bulge does. From 0, 0 to 2, 0 with bulge 1 the
  // angles are 180 and 0, which sweeps through 270, below the chord. For a negative bulge the ends
  // are swapped, and their elevations with them.
  if (b > 0.0) InsertArc(layer, colour, cx, cy, r, a1, a2, p1.z, zm, p2.z);
  else InsertArc(layer, colour, cx, cy, r, a2, a1, p2.z, zm, p1.z);
}

void NDCDxf::Reader::InsertArc(HC_KEY layer, int colour, double cx, double cy, double r, double s, double e, double z0,
                               double zm, double z1) {
  // Angles less than 0.1 degrees apart and tiny radii are dropped; two coincident bulge vertices
  // give a radius of 0 and end here.
  if (s == e || std::fabs(s - e) < 0.1 || r < 0.0001) return;
  // Lets the arc pass through 0 degrees: 350 to 10 becomes 350 to 370, so the middle falls at 360
  // and not at 180.
  if (s > e) e += 360.0;
  const double k = 0.017453292519943;
  double start[3] = {cx + r * std::cos(s * k), cy + r * std::sin(s * k), z0};
  double end[3] = {cx + r * std::cos(e * k), cy + r * std::sin(e * k), z1};
  double mid[3] = {cx + r * std::cos((s + e) / 2.0 * k), cy + r * std::sin((s + e) / 2.0 * k), zm};
  OpenTarget(layer, colour);
  model_->InsertArcPrecise(start, mid, end, 1);
  CloseTarget(layer, colour);
}

void NDCDxf::Reader::InsertShell(HC_KEY layer, int colour, const std::vector<Vec3>& pts, std::vector<int> triples) {
  if (pts.empty()) return;
  const int count = static_cast<int>(pts.size());
  std::vector<int> list;
  // Each triangle takes four numbers in the kit's face list, its corner count and then its three
  // corners.
  list.reserve(triples.size() / 3 * 4);
  for (std::size_t i = 0; i + 2 < triples.size(); i += 3) {
    const int a = triples[i], b = triples[i + 1], c = triples[i + 2];
    // A face naming a vertex that does not exist is dropped.
    if (a < 0 || b < 0 || c < 0 || a >= count || b >= count || c >= count) continue;
    list.insert(list.end(), {3, a, b, c});
  }
  std::vector<float> f(pts.size() * 3);
  for (std::size_t i = 0; i < pts.size(); ++i) {
    double p[3] = {pts[i].x, pts[i].y, pts[i].z};
    model_->ToLocal(p);
    f[i * 3] = static_cast<float>(p[0]);
    f[i * 3 + 1] = static_cast<float>(p[1]);
    f[i * 3 + 2] = static_cast<float>(p[2]);
  }
  OpenTarget(layer, colour);
  // Nothing is inserted when no valid face is left.
  if (!list.empty()) model_->InsertShell(count, f.data(), static_cast<int>(list.size()), list.data(), 0);
  CloseTarget(layer, colour);
}

void NDCDxf::Reader::FlushFaceRun() {
  // The face numbers refer to the run's own points, so the two lists are always inserted and
  // cleared together.
  if (faceRun_ && !runPoints_.empty()) InsertShell(runLayer_, runColour_, runPoints_, runFaces_);
  faceRun_ = false;
  runPoints_.clear();
  runFaces_.clear();
}

// ---------------------------------------------------------------------------------------------
// NDCDxf: import side

NDCDxf::NDCDxf() = default;

NDCDxf::~NDCDxf() = default;

HC_KEY NDCDxf::LayerRoot() {
  // The segment may have been deleted along with the model's graphics. The key is then forgotten
  // and 0 returned, which makes the next Import create a new root.
  if (!ownRoot_ || !HC_Show_Existence_By_Key(ownRoot_, "self")) ownRoot_ = 0;
  return ownRoot_;
}

int NDCDxf::DisplayColour(int colour) {
  const int fg = tw::mapview::host::ForegroundColorIndex(), bg = tw::mapview::host::BackgroundColorIndex();
  // The order matters: a monochrome map overrides every colour. After that come the colours
  // replaced under scheme 2, a colour equal to the background, which could not be seen, and
  // numbers outside 0 to 255.
  if (tw::mapview::host::MonochromeMap()) return fg;
  if (tw::mapview::host::MapColorScheme() == 2 && (colour == 7 || colour == 255)) return fg;
  if (colour == bg) return fg;
  if (colour < 0 || colour > 255) return fg;
  return colour;
}

std::string NDCDxf::ReplaceControlCodes(const std::string& text) {
  static const struct {
    const char* code;
    const char* with;
  } kCodes[] = {{"%%d", "\u00b0"}, {"%%D", "\u00b0"}, {"%%c", "\u00d8"}, {"%%C", "\u00d8"}, {"%%p", "\u00b1"},
                {"%%P", "\u00b1"}, {"%%o", ""},       {"%%O", ""},       {"%%u", ""},       {"%%U", ""}};
  for (const auto& c : kCodes) {
    if (text.find(c.code) == std::string::npos) continue;
    std::string out;
    std::size_t from = 0, at;
    while ((at = text.find(c.code, from)) != std::string::npos) {
      out.append(text, from, at - from);
      out += c.with;
      from = at + 3;
    }
    out.append(text, from);
    return out;
  }
  return text;
}

std::wstring NDCDxf::SkippedReport() const {
  // Empty when nothing was skipped, so the caller can tell that there is nothing to show.
  if (counts_.skipped.empty()) return {};
  std::wstring text = ShellText(15240).GetString();
  for (const auto& [kind, count] : counts_.skipped)
    text += L"\n" + std::wstring(CString::FromUtf8(kind).GetString()) + L": " + std::to_wstring(count);
  return text + L"\n" + ShellText(15241).GetString();
}

int NDCDxf::ImportDxf(NDCModel* model, std::wstring path, std::wstring* errorText) {
  std::string bytes;
  if (path.empty() || !tw::ReadFileBytes(path, bytes)) {
    // A file that cannot be read returns before Import, so counts, version and layers stay as they
    // were.
    if (errorText) *errorText = ShellText(15239).GetString();
    return 0;
  }
  return Import(model, bytes, path, errorText);
}

int NDCDxf::ImportDxfBytes(NDCModel* model, std::string_view bytes, const std::wstring& name, std::wstring* errorText) {
  // The name takes the place of a path: UnloadFile and SetLayerVisible find these layers by it.
  return Import(model, bytes, name, errorText);
}

int NDCDxf::Import(NDCModel* model, std::string_view bytes, const std::wstring& path, std::wstring* errorText) {
  if (!model) return 0;
  // Counts and version describe the latest import only, while the layers of earlier imports are
  // kept.
  counts_ = {};
  version_.clear();
  if (!LayerRoot()) {
    HC_Open_Segment_By_Key(model->GetModelKey());
    ownRoot_ = HC_KOpen_Segment("dxf layers");
    HC_Close_Segment();
    HC_Close_Segment();
  }
  if (progress_) progress_(0);
  Reader reader(this, model, bytes, path);
  const int ok = reader.Run();
  // A cancelled import also ends here, so its partly read layers are removed too.
  if (!ok) {
    // Only what this import made goes; earlier layers and their records stay.
    std::vector<std::size_t> made = reader.made_;
    // Highest index first, because an erase shifts the records behind it: with 3, 4 and 5, erasing
    // 5 leaves 3 and 4 where they were.
    std::sort(made.rbegin(), made.rend());
    for (std::size_t i : made) {
      dp_delete_by_key(layers_[i].segment);
      layers_.erase(layers_.begin() + static_cast<std::ptrdiff_t>(i));
    }
    if (!made.empty()) UnloadJobLayers(path);
    if (errorText) {
      std::wstring why;
      // error_ may quote UTF-8 from the drawing; each byte outside ASCII shows as a question mark.
      for (char c : reader.error_) why += static_cast<unsigned char>(c) < 0x80 ? static_cast<wchar_t>(c) : L'?';
      *errorText = std::wstring(ShellText(15238).GetString()) + L"\n" + why;
    }
  }
  if (progress_) progress_(99);
  return ok;
}

bool NDCDxf::UnloadFile(const std::wstring& path) {
  bool any = false;
  // Runs backwards so that an erase moves only records already looked at.
  for (std::size_t i = layers_.size(); i-- > 0;) {
    if (layers_[i].path != path) continue;
    dp_delete_by_key(layers_[i].segment);
    layers_.erase(layers_.begin() + static_cast<std::ptrdiff_t>(i));
    any = true;
  }
  if (any) UnloadJobLayers(path);
  return any;
}

void NDCDxf::UnloadAll() {
  // The paths are collected first because UnloadFile erases from layers_, which would break a loop
  // over it.
  std::vector<std::wstring> files;
  for (const DxfLayer& l : layers_)
    if (std::find(files.begin(), files.end(), l.path) == files.end()) files.push_back(l.path);
  for (const std::wstring& f : files) UnloadFile(f);
}

bool NDCDxf::SetLayerVisible(const std::wstring& path, const std::string& name, bool visible) {
  for (DxfLayer& l : layers_) {
    if (l.path != path || l.name != name) continue;
    HC_Open_Segment_By_Key(l.segment);
    // Showing removes the layer's own setting instead of switching everything on, so it follows
    // its parent segment again. This also brings up a layer that was hidden when imported.
    if (visible) HC_UnSet_Visibility();
    else HC_Set_Visibility("everything=off");
    HC_Close_Segment();
    l.visible = visible;
    return true;
  }
  return false;
}
