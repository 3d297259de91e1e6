/*
 * Turns option strings into attribute settings and layers those settings into the values used for
 * drawing. SplitOptions cuts the text into folded names and trimmed values; the Parse functions
 * look the names up and convert the values. Parsers that update existing settings edit a copy and
 * store it after the last item, so a bad item late in the string leaves nothing half applied.
 * NetAttrs starts from built-in defaults, and Apply then lays blocks over it from the outermost
 * inwards, because later calls override earlier ones. Colours given by index are looked up late,
 * in ResolveColor.
 */
#include "platform/graphics/db/Attributes.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <utility>

namespace gk {

// The cast to unsigned char is needed because tolower is undefined for negative values other than
// EOF, which bytes above 127 become where char is signed.
std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Narrows the range [b, e) from both ends. The comparison of b and e in both loops stops them on
// blank text, which gives an empty string.
std::string Trim(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return std::string(s.substr(b, e - b));
}

namespace {

// Lower case with runs of blanks folded to one, so "related  selection limit" matches.
std::string FoldName(std::string_view s) {
  std::string out;
  bool space = false;
  // A blank run is only noted here and written out as one space when the next character arrives,
  // so "Hidden \t Surfaces" becomes "hidden surfaces". The string returned by Trim lives until the
  // loop ends because the range-for binds it directly.
  for (char c : Trim(s)) {
    if (std::isspace(static_cast<unsigned char>(c))) {
      space = true;
      continue;
    }
    if (space && !out.empty()) out += ' ';
    space = false;
    out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return out;
}

// Folds the value first, so " Yes " reads as true. On failure *out is left alone, and callers
// preset it to the meaning of an item without a value.
bool ParseBool(std::string_view value, bool* out) {
  const std::string v = FoldName(value);
  if (v == "on" || v == "yes" || v == "true" || v == "1") *out = true;
  else if (v == "off" || v == "no" || v == "false" || v == "0") *out = false;
  else return false;
  return true;
}

// Reads the number at the start and ignores what follows, so "12 pt" gives 12. ParseTextFont
// depends on this, since it extracts the unit itself. Without a leading number it fails and *out
// keeps its value.
bool ParseNumber(std::string_view text, double* out) {
  const std::string t = Trim(text);
  if (t.empty()) return false;
  char* end = nullptr;
  const double v = std::strtod(t.c_str(), &end);
  if (end == t.c_str()) return false;
  *out = v;
  return true;
}

// Peels one outer pair and trims before and after, so " ( red ) " gives "red" and "((red))" gives
// "(red)". Text without the pair comes back merely trimmed.
std::string StripParens(std::string_view v) {
  std::string t = Trim(v);
  if (t.size() >= 2 && t.front() == '(' && t.back() == ')') t = Trim(t.substr(1, t.size() - 2));
  return t;
}

// The comparison is exact, so the name must already be folded as SplitOptions does it. Entries
// with 0 are recognised names that select no type: a list may contain them without an error, and
// they change no flag. A result of true therefore does not promise a nonzero mask.
bool TypeBits(const std::string& name, std::uint32_t* bits) {
  static const std::pair<const char*, std::uint32_t> kTable[] = {
      {"faces", kFaces},
      {"face", kFaces},
      {"edges", kEdges},
      {"edge", kEdges},
      {"lines", kLines},
      {"line", kLines},
      {"polylines", kLines},
      {"polyline", kLines},
      {"markers", kMarkers},
      {"marker", kMarkers},
      {"text", kText},
      {"images", kImages},
      {"image", kImages},
      {"lights", kLights},
      {"light", kLights},
      {"windows", kWindows},
      {"window", kWindows},
      {"geometry", kGeometry},
      {"everything", kEverything},
      {"polygons", kFaces | kEdges},
      {"polygon", kFaces | kEdges},
      {"shells", kFaces | kEdges},
      {"vertices", 0},
      {"cutting planes", 0},
      {"shadows", 0},
      {"string cursors", 0},
      {"windows frame", 0},
  };
  for (const auto& [n, b] : kTable)
    if (name == n) {
      *bits = b;
      return true;
    }
  return false;
}

// Works like TypeBits but returns a mask over ColorSlot positions. The two numberings differ:
// "windows" is bit 5 here and bit 7 in TypeBit, so a mask from one must not be used with the
// other. Each entry has at least one bit, which ParseColorTypes relies on.
bool ColorSlots(const std::string& name, std::uint32_t* slots) {
  auto bit = [](ColorSlot s) { return 1u << s; };
  static const std::pair<const char*, std::uint32_t> kTable[] = {
      {"faces", bit(kCFaces)},
      {"face", bit(kCFaces)},
      {"edges", bit(kCEdges)},
      {"edge", bit(kCEdges)},
      {"lines", bit(kCLines)},
      {"line", bit(kCLines)},
      {"polylines", bit(kCLines)},
      {"polyline", bit(kCLines)},
      {"markers", bit(kCMarkers)},
      {"marker", bit(kCMarkers)},
      {"text", bit(kCText)},
      {"windows", bit(kCWindows)},
      {"window", bit(kCWindows)},
      {"ambient", bit(kCAmbient)},
      {"ambient light", bit(kCAmbient)},
      {"polygons", bit(kCFaces) | bit(kCEdges)},
      {"geometry", bit(kCFaces) | bit(kCEdges) | bit(kCLines) | bit(kCMarkers) | bit(kCText)},
  };
  for (const auto& [n, b] : kTable)
    if (name == n) {
      *slots = b;
      return true;
    }
  return false;
}

}  // namespace

// Splits at commas outside quotes and parentheses. "physical size = (30, 20), no transforms" gives
// {"physical size", "(30, 20)"} and {"transforms", "off"}. Quote marks are dropped, and the text
// between them is copied without looking for commas or parentheses. Blank items are skipped, so
// blank text returns an empty vector.
std::vector<OptionItem> SplitOptions(std::string_view text) {
  std::vector<OptionItem> items;
  std::string cur;
  int depth = 0;
  char quote = 0;
  // Turns the collected text into one item. cur is cleared before the early return so that blanks
  // from a skipped item do not run into the next one.
  auto flush = [&]() {
    const std::string t = Trim(cur);
    cur.clear();
    if (t.empty()) return;
    OptionItem it;
    int d = 0;
    std::size_t eq = std::string::npos;
    // Looks for the first '=' outside parentheses, so "a=b=c" splits into "a" and "b=c", while an
    // '=' inside a parenthesised value does not split it.
    for (std::size_t i = 0; i < t.size(); ++i) {
      if (t[i] == '(') ++d;
      else if (t[i] == ')') --d;
      else if (t[i] == '=' && d == 0) {
        eq = i;
        break;
      }
    }
    if (eq != std::string::npos) {
      it.name = FoldName(t.substr(0, eq));
      it.value = Trim(t.substr(eq + 1));
      it.hasValue = true;
    } else {
      it.name = FoldName(t);
      // Tested on the folded name, so "No  Transforms" is caught too. The blank is part of the
      // prefix: a name such as "normal" is left whole.
      if (it.name.rfind("no ", 0) == 0) {
        it.name = it.name.substr(3);
        it.value = "off";
        it.hasValue = true;
      }
    }
    items.push_back(std::move(it));
  };
  for (char c : text) {
    // Inside quotes only the same quote character ends the quoted part, so an apostrophe may stand
    // within double quotes. This test comes first so that quoted commas and parentheses reach
    // neither the depth count nor the split.
    if (quote) {
      if (c == quote) quote = 0;
      else cur += c;
      continue;
    }
    if (c == '"' || c == '\'') {
      quote = c;
      continue;
    }
    if (c == '(') ++depth;
    if (c == ')') --depth;
    if (c == ',' && depth == 0) {
      flush();
      continue;
    }
    cur += c;
  }
  // The last item has no comma after it and would be lost without this call.
  flush();
  return items;
}

// Accepts bare type names only: "faces=on" and "no faces" both arrive with hasValue set and are
// refused. Blank text succeeds with a mask of 0.
bool ParseTypeList(std::string_view list, std::uint32_t* types, std::string* error) {
  std::uint32_t all = 0;
  for (const OptionItem& it : SplitOptions(list)) {
    std::uint32_t b = 0;
    if (it.hasValue || !TypeBits(it.name, &b)) {
      if (error) *error = "unknown geometry type '" + it.name + "'";
      return false;
    }
    all |= b;
  }
  *types = all;
  return true;
}

// Items are applied from left to right over the current flags. "off, faces" first sets every type
// to off, then turns faces on, leaving set = 255 and on = 1. Types that are not mentioned keep
// their state, while blank text is an error.
bool ParseOnOffList(std::string_view list, TypeFlags* flags, std::string* error) {
  TypeFlags result = *flags;
  const auto items = SplitOptions(list);
  if (items.empty()) {
    if (error) *error = "empty setting";
    return false;
  }
  for (const OptionItem& it : items) {
    std::uint32_t bits = 0;
    // A type without a value means on, so this preset stands when ParseBool is not called.
    bool value = true;
    if (!it.hasValue && (it.name == "on" || it.name == "off")) {
      bits = kEverything;
      value = it.name == "on";
    } else if (!TypeBits(it.name, &bits) || (it.hasValue && !ParseBool(it.value, &value))) {
      if (error) *error = "cannot read '" + it.name + (it.hasValue ? "=" + it.value : "") + "'";
      return false;
    }
    result.Assign(bits, value);
  }
  *flags = result;
  return true;
}

// Writes the types that have been set in a form ParseOnOffList can read back, such as
// "faces=on,edges=off". Types that are not set are left out, so flags with nothing set give an
// empty string, which ParseOnOffList refuses.
std::string FormatOnOff(const TypeFlags& flags) {
  static const std::pair<const char*, std::uint32_t> kNames[] = {
      {"faces", kFaces}, {"edges", kEdges},   {"lines", kLines},   {"markers", kMarkers},
      {"text", kText},   {"images", kImages}, {"lights", kLights}, {"windows", kWindows}};
  std::string out;
  for (const auto& [n, b] : kNames) {
    if (!(flags.set & b)) continue;
    if (!out.empty()) out += ",";
    out += n;
    out += (flags.on & b) ? "=on" : "=off";
  }
  return out;
}

bool ParseColorTypes(std::string_view list, std::uint32_t* slots, std::string* error) {
  std::uint32_t all = 0;
  for (const OptionItem& it : SplitOptions(list)) {
    std::uint32_t b = 0;
    if (it.hasValue || !ColorSlots(it.name, &b)) {
      if (error) *error = "unknown colour type '" + it.name + "'";
      return false;
    }
    all |= b;
  }
  // Known names contribute at least one bit, so a zero mask means the list held no items.
  if (!all) {
    if (error) *error = "no colour type";
    return false;
  }
  *slots = all;
  return true;
}

// Takes at most one prefix, then looks up the rest. "dark" and "medium" scale the base colour
// towards black and "light" moves it halfway to white: "dark red" is (0.5, 0, 0) and "light red"
// is (1, 0.5, 0.5). *out is written only on a match.
bool ColorByName(std::string_view name, RGB* out) {
  std::string n = FoldName(name);
  float scale = 1.0f, mix = 0.0f;
  if (n.rfind("dark ", 0) == 0) {
    scale = 0.5f;
    n = n.substr(5);
  } else if (n.rfind("light ", 0) == 0) {
    mix = 0.5f;
    n = n.substr(6);
  } else if (n.rfind("medium ", 0) == 0) {
    scale = 0.75f;
    n = n.substr(7);
  }
  static const std::pair<const char*, RGB> kNames[] = {
      {"black", {0, 0, 0}},         {"white", {1, 1, 1}},         {"red", {1, 0, 0}},       {"green", {0, 1, 0}},
      {"blue", {0, 0, 1}},          {"yellow", {1, 1, 0}},        {"cyan", {0, 1, 1}},      {"magenta", {1, 0, 1}},
      {"grey", {0.5f, 0.5f, 0.5f}}, {"gray", {0.5f, 0.5f, 0.5f}}, {"orange", {1, 0.5f, 0}}, {"purple", {0.5f, 0, 0.5f}},
      {"brown", {0.5f, 0.25f, 0}},  {"pink", {1, 0.75f, 0.8f}},
  };
  for (const auto& [cn, rgb] : kNames) {
    if (n != cn) continue;
    RGB c = rgb;
    // One of these two steps has no effect for a given name, since a prefix changes either scale
    // or mix and the other stays at 1 or 0.
    c = {c.r * scale, c.g * scale, c.b * scale};
    c = {c.r + (1 - c.r) * mix, c.g + (1 - c.g) * mix, c.b + (1 - c.b) * mix};
    *out = c;
    return true;
  }
  return false;
}

// Reads items such as "faces=red" or "(edges,lines)=blue", where later items override earlier ones
// in the slots they share. The parentheses keep the inner commas from splitting the item; they are
// then stripped so that ParseColorTypes can split the names itself.
bool ParseColorList(std::string_view list, AttrBlock* block, std::string* error) {
  AttrBlock result = *block;
  const auto items = SplitOptions(list);
  if (items.empty()) {
    if (error) *error = "empty colour";
    return false;
  }
  for (const OptionItem& it : items) {
    std::uint32_t slots = 0;
    std::string value;
    if (it.hasValue) {
      if (!ParseColorTypes(StripParens(it.name), &slots, error)) return false;
      value = it.value;
    } else {
      // A colour without types goes to the geometry slots; windows and ambient light must be named
      // to change.
      slots = (1u << kCFaces) | (1u << kCEdges) | (1u << kCLines) | (1u << kCMarkers) | (1u << kCText);
      value = it.name;
    }
    ColorSpec colour;
    RGB rgb;
    if (ColorByName(value, &rgb)) {
      colour.kind = ColorSpec::Kind::Value;
      colour.rgb = rgb;
    } else if ((slots & ~(1u << kCFaces)) == 0 && !Trim(value).empty()) {
      // Faces may take a texture defined elsewhere; the name is resolved when drawing.
      colour.kind = ColorSpec::Kind::Texture;
      colour.texture = Lower(Trim(value));
    } else {
      if (error) *error = "unknown colour '" + value + "'";
      return false;
    }
    for (int s = 0; s < kColorSlots; ++s)
      if (slots & (1u << s)) result.colors[s] = colour;
  }
  *block = std::move(result);
  return true;
}

// Updates only the font fields named in the text; the others keep what the caller passed in.
bool ParseTextFont(std::string_view text, TextFont* font, std::string* error) {
  TextFont f = *font;
  for (const OptionItem& it : SplitOptions(text)) {
    if (it.name == "name") {
      f.name = Lower(StripParens(it.value));
    } else if (it.name == "size") {
      const std::string v = Lower(Trim(it.value));
      double n = 0.0;
      // Written as !(n > 0.0) so that NaN is refused along with zero and negative sizes.
      if (!ParseNumber(v, &n) || !(n > 0.0)) {
        if (error) *error = "cannot read font size '" + it.value + "'";
        return false;
      }
      std::size_t p = 0;
      // Steps over the characters of the number to find the unit. For "14 points", p stops at 2
      // and the rest trims to "points", which is stored as "pt". A size without a unit counts as
      // points too.
      while (p < v.size() && (std::isdigit(static_cast<unsigned char>(v[p])) || v[p] == '.' || v[p] == '-' ||
                              v[p] == '+' || v[p] == 'e'))
        ++p;
      std::string unit = Trim(v.substr(p));
      if (unit.empty()) unit = "pt";
      static const char* kUnits[] = {"px", "pt", "oru", "sru", "wru", "wsu", "points", "pixels"};
      if (std::find_if(std::begin(kUnits), std::end(kUnits), [&](const char* u) { return unit == u; }) ==
          std::end(kUnits)) {
        if (error) *error = "unknown font size unit '" + unit + "'";
        return false;
      }
      if (unit == "points") unit = "pt";
      if (unit == "pixels") unit = "px";
      f.size = n;
      f.sizeUnit = unit;
    } else if (it.name == "transforms") {
      bool b = true;
      if (it.hasValue && !ParseBool(it.value, &b)) {
        if (error) *error = "cannot read '" + it.value + "'";
        return false;
      }
      f.transforms = b;
    } else {
      // Spacing, rotation and the like are accepted; they do not change the picture here.
      continue;
    }
  }
  *font = f;
  return true;
}

// Records each item as text, with "no x" becoming "x=off", and interprets only the attribute lock.
// New items are appended to those from earlier calls.
bool ParseRenderingOptions(std::string_view text, AttrBlock* block, std::string* error) {
  AttrBlock r = *block;
  for (const OptionItem& it : SplitOptions(text)) {
    if (it.name == "attribute lock") {
      bool on = true;
      // A bare "attribute lock" locks. With a value, "off" stores false, and other text must
      // mention colour in either spelling.
      if (it.hasValue) {
        const std::string v = Lower(StripParens(it.value));
        if (v == "off") on = false;
        else if (v.find("color") == std::string::npos && v.find("colour") == std::string::npos) {
          if (error) *error = "cannot read attribute lock '" + it.value + "'";
          return false;
        }
      }
      r.colorLock = on;
    }
    r.renderingOptions.push_back(it.name + (it.hasValue ? "=" + it.value : ""));
  }
  *block = std::move(r);
  return true;
}

// Interprets two of the heuristics and records these and the others as text, appended to what is
// already there.
bool ParseHeuristics(std::string_view text, AttrBlock* block, std::string* error) {
  AttrBlock r = *block;
  for (const OptionItem& it : SplitOptions(text)) {
    if (it.name == "related selection limit") {
      if (it.value == "off") {
        r.relatedSelectionLimit = -1;
      } else {
        double n = 0.0;
        if (!ParseNumber(it.value, &n) || n < 0.0) {
          if (error) *error = "cannot read related selection limit '" + it.value + "'";
          return false;
        }
        // The fraction is cut off, so "5.9" gives a limit of 5.
        r.relatedSelectionLimit = static_cast<int>(n);
      }
    } else if (it.name == "hidden surfaces") {
      bool b = true;
      if (it.hasValue && !ParseBool(it.value, &b)) {
        if (error) *error = "cannot read hidden surfaces '" + it.value + "'";
        return false;
      }
      r.hiddenSurfaces = b;
    }
    r.heuristics.push_back(it.name + (it.hasValue ? "=" + it.value : ""));
  }
  *block = std::move(r);
  return true;
}

// Interprets the options it knows and records each accepted item, known or not. AttrBlock::Empty
// looks at that record to tell whether any driver option was given.
bool ParseDriverOptions(std::string_view text, DriverOptions* options, std::string* error) {
  DriverOptions o = *options;
  for (const OptionItem& it : SplitOptions(text)) {
    if (it.name == "selection proximity") {
      double v = 0.0;
      if (!ParseNumber(it.value, &v) || v < 0.0) {
        if (error) *error = "cannot read selection proximity '" + it.value + "'";
        return false;
      }
      o.selectionProximity = v;
    } else if (it.name == "physical size") {
      // For "(30, 20)" the parentheses go first, then the text on either side of the comma is read
      // as width 30 and height 20. Both must be above zero, and they are stored together or not at
      // all.
      const std::string v = StripParens(it.value);
      const auto comma = v.find(',');
      double w = 0.0, h = 0.0;
      if (comma == std::string::npos || !ParseNumber(v.substr(0, comma), &w) || !ParseNumber(v.substr(comma + 1), &h) ||
          !(w > 0.0) || !(h > 0.0)) {
        if (error) *error = "cannot read physical size '" + it.value + "'";
        return false;
      }
      o.physicalWidth = w;
      o.physicalHeight = h;
    } else if (it.name == "use window id") {
      const std::string v = Lower(Trim(it.value));
      // "(nil)" is how some C libraries print a null pointer, so an id formatted from a null
      // handle is read as 0.
      if (v == "(nil)" || v == "off") {
        o.windowId = 0;
      } else {
        char* end = nullptr;
        // Base 0 lets the prefix choose the radix: "0x1f" is 31, "31" is 31 and "010" is 8.
        const unsigned long long id = std::strtoull(v.c_str(), &end, 0);
        if (end == v.c_str()) {
          if (error) *error = "cannot read window id '" + it.value + "'";
          return false;
        }
        o.windowId = static_cast<std::uintptr_t>(id);
      }
    } else if (it.name == "disable input") {
      // "no disable input" arrives with the value "off" and so stores false; the bare name stores
      // true.
      o.disableInput = !(it.hasValue && Lower(it.value) == "off");
    }
    o.recorded.push_back(it.name + (it.hasValue ? "=" + it.value : ""));
  }
  *options = std::move(o);
  return true;
}

bool ParseCallbacks(std::string_view text, AttrBlock* block, std::string* error) {
  AttrBlock r = *block;
  for (const OptionItem& it : SplitOptions(text)) {
    // "off" or a missing value stores an empty name rather than leaving the field unset. In Apply
    // that empty name then replaces an inherited callback, which an unset field would let through.
    const std::string name = it.hasValue && it.value != "off" ? Trim(it.value) : std::string();
    if (it.name == "draw dc polyline") r.dcPolylineCallback = name;
    else if (it.name == "draw dc marker") r.dcMarkerCallback = name;
    else {
      if (error) *error = "unknown callback point '" + it.name + "'";
      return false;
    }
  }
  *block = std::move(r);
  return true;
}

// Tests whether something was set, not what it was set to: a type switched off or a colour lock
// stored as false makes the block non-empty. Driver options count through their recorded text, and
// the font unit needs no test because ParseTextFont stores it together with the size. A new
// AttrBlock field needs a test here as well.
bool AttrBlock::Empty() const {
  if (visibility.set || selectability.set || colorLock || markerSymbol || markerSize || linePattern || lineWeight ||
      font.name || font.size || font.transforms || textAlignment || rightHanded || relatedSelectionLimit ||
      hiddenSurfaces || dcPolylineCallback || dcMarkerCallback || camera || matrix || colorMap ||
      !renderingOptions.empty() || !heuristics.empty() || !driver.recorded.empty())
    return false;
  for (const auto& c : colors)
    if (c) return false;
  return true;
}

namespace {

// Fills 256 entries in three ranges: 0 to 9 from a fixed list, 10 to 249 computed as 24 * 10
// entries, and 250 to 255 greys. The loop bounds depend on each other, so changing one range means
// moving the next.
ColorMap BuildDefaultColorMap() {
  ColorMap map(256);
  const RGB first[10] = {{0, 0, 0},
                         {1, 0, 0},
                         {1, 1, 0},
                         {0, 1, 0},
                         {0, 1, 1},
                         {0, 0, 1},
                         {1, 0, 1},
                         {1, 1, 1},
                         {99 / 255.f, 101 / 255.f, 99 / 255.f},
                         {181 / 255.f, 178 / 255.f, 181 / 255.f}};
  for (int i = 0; i < 10; ++i) map[i] = first[i];
  // 24 hues of 10 entries each: five shades, each full and half saturated.
  static const float kShade[5] = {1.0f, 0.65f, 0.5f, 0.3f, 0.15f};
  for (int i = 10; i < 250; ++i) {
    // Entry 137 has group 12 and k 7. Its hue is 180, so h6 is 3, x is 1 and the pure colour is
    // (0, 1, 1). As k is odd, red rises to 0.5, and shade 3 scales the result to (0.15, 0.3, 0.3).
    const int group = (i - 10) / 10, k = (i - 10) % 10;
    const double hue = group * 15.0;
    const double h6 = hue / 60.0;
    // The rising or falling channel between two primaries: 0 at even h6 and 1 at odd h6. At hue
    // 30, h6 is 0.5 and x is 0.5, giving (1, 0.5, 0).
    const double x = 1.0 - std::abs(std::fmod(h6, 2.0) - 1.0);
    double r = 0, g = 0, b = 0;
    switch (static_cast<int>(h6)) {
      case 0:
        r = 1;
        g = x;
        break;
      case 1:
        r = x;
        g = 1;
        break;
      case 2:
        g = 1;
        b = x;
        break;
      case 3:
        g = x;
        b = 1;
        break;
      case 4:
        r = x;
        b = 1;
        break;
      // Takes the last sector, since the largest hue is 23 * 15 = 345 and h6 stays below 6.
      default:
        r = 1;
        b = x;
        break;
    }
    // Mixes towards white before the shade is applied, so both entries of a pair keep the same
    // brightest channel.
    if (k % 2 == 1) {
      r = r + (1 - r) * 0.5;
      g = g + (1 - g) * 0.5;
      b = b + (1 - b) * 0.5;
    }
    const float s = kShade[k / 2];
    map[i] = {static_cast<float>(r * s), static_cast<float>(g * s), static_cast<float>(b * s)};
  }
  static const int kGreys[6] = {57, 99, 140, 181, 222, 255};
  for (int i = 0; i < 6; ++i) {
    const float v = kGreys[i] / 255.f;
    map[250 + i] = {v, v, v};
  }
  return map;
}

}  // namespace

// Built on the first call and shared from then on. The static initialisation is thread-safe, and
// the map is const, so holders can share it without copying.
std::shared_ptr<const ColorMap> DefaultColorMap() {
  static const std::shared_ptr<const ColorMap> map = std::make_shared<const ColorMap>(BuildDefaultColorMap());
  return map;
}

// map may be null. An index outside it falls back to the default map, so with a 16-entry map index
// 200 still finds a colour. An index that neither map covers, such as a negative one, gives black.
RGB ResolveColor(const ColorSpec& c, const ColorMap* map) {
  if (c.kind == ColorSpec::Kind::Index) {
    if (map && c.index >= 0 && c.index < static_cast<int>(map->size())) return (*map)[c.index];
    const auto& def = *DefaultColorMap();
    if (c.index >= 0 && c.index < static_cast<int>(def.size())) return def[c.index];
    return {0, 0, 0};
  }
  return c.rgb;  // textures fall back to their base colour (white)
}

// Starts the colours as black geometry on white windows, with white ambient light.
NetAttrs::NetAttrs() : colorMap(DefaultColorMap()) {
  ColorSpec black;
  black.rgb = {0, 0, 0};
  colors.fill(black);
  colors[kCWindows].rgb = {1, 1, 1};
  colors[kCAmbient].rgb = {1, 1, 1};
}

// Copies over only what the block has set. Over does this bit by bit: with visible at 255 and a
// block that turns faces off, the result is 254. The camera, matrix, driver options and recorded
// option texts are not carried over here.
void NetAttrs::Apply(const AttrBlock& b) {
  visible = b.visibility.Over(visible);
  selectable = b.selectability.Over(selectable);
  if (!colorLocked)
    for (int s = 0; s < kColorSlots; ++s)
      if (b.colors[s]) colors[s] = *b.colors[s];
  // Comes after the colours so that the locking block's own colours still take effect and only
  // later blocks are held off. A stored false does not release a lock taken further up.
  if (b.colorLock && *b.colorLock) colorLocked = true;
  if (b.markerSymbol) markerSymbol = *b.markerSymbol;
  if (b.markerSize) markerSize = *b.markerSize;
  if (b.linePattern) linePattern = *b.linePattern;
  if (b.lineWeight) lineWeight = *b.lineWeight;
  if (b.font.name) fontName = *b.font.name;
  // Size and unit move as a pair, because an inherited unit would change the meaning of a new
  // size.
  if (b.font.size) {
    fontSize = *b.font.size;
    fontUnit = b.font.sizeUnit.value_or("pt");
  }
  if (b.font.transforms) fontTransforms = *b.font.transforms;
  if (b.textAlignment) textAlignment = *b.textAlignment;
  if (b.rightHanded) rightHanded = *b.rightHanded;
  if (b.relatedSelectionLimit) relatedSelectionLimit = *b.relatedSelectionLimit;
  if (b.hiddenSurfaces) hiddenSurfaces = *b.hiddenSurfaces;
  if (b.dcPolylineCallback) dcPolylineCallback = *b.dcPolylineCallback;
  if (b.dcMarkerCallback) dcMarkerCallback = *b.dcMarkerCallback;
  if (b.colorMap) colorMap = b.colorMap;
}

}  // namespace gk
