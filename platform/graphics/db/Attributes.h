#pragma once
// Attributes of a segment and their inheritance.
//
// A segment holds only what was set on it (AttrBlock). What applies to its geometry (NetAttrs)
// is built down the draw path: the inherited values, then each style the segment uses, then
// its own settings, so local settings win over styles and styles over what comes from above.
// Visibility, selectability and colour are kept per geometry type and merge type by type.
// A colour lock freezes the colours from the locking segment downwards.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/graphics/db/Camera.h"
#include "platform/graphics/db/GkMath.h"

namespace gk {

// Geometry types for visibility and selectability.
enum TypeBit : std::uint32_t {
  kFaces = 1u << 0,
  kEdges = 1u << 1,
  kLines = 1u << 2,
  kMarkers = 1u << 3,
  kText = 1u << 4,
  kImages = 1u << 5,
  kLights = 1u << 6,
  kWindows = 1u << 7,
  kGeometry = kFaces | kEdges | kLines | kMarkers | kText | kImages,
  kEverything = kGeometry | kLights | kWindows,
};

// Per-type on/off settings: which types are set, and their values.
struct TypeFlags {
  std::uint32_t set = 0;
  std::uint32_t on = 0;
  void Assign(std::uint32_t types, bool value) {
    set |= types;
    on = value ? (on | types) : (on & ~types);
  }
  void Clear(std::uint32_t types) {
    set &= ~types;
    on &= ~types;
  }
  std::uint32_t Over(std::uint32_t inherited) const { return (inherited & ~set) | (on & set); }
};

struct RGB {
  float r = 0.0f, g = 0.0f, b = 0.0f;
  bool operator==(const RGB&) const = default;
};

struct ColorSpec {
  enum class Kind { Index, Value, Texture } kind = Kind::Value;
  int index = 0;
  RGB rgb;
  std::string texture;
};

// Colour slots.
enum ColorSlot { kCFaces, kCEdges, kCLines, kCMarkers, kCText, kCWindows, kCAmbient, kColorSlots };

struct TextFont {
  std::optional<std::string> name;
  std::optional<double> size;
  std::optional<std::string> sizeUnit;  // "px", "pt", "oru", "sru", ...
  std::optional<bool> transforms;
};

struct DriverOptions {
  std::optional<double> selectionProximity;             // cm
  std::optional<double> physicalWidth, physicalHeight;  // cm
  std::optional<std::uintptr_t> windowId;
  std::optional<bool> disableInput;
  std::vector<std::string> recorded;
};

using ColorMap = std::vector<RGB>;

// What is set on one segment.
struct AttrBlock {
  TypeFlags visibility;
  TypeFlags selectability;
  std::array<std::optional<ColorSpec>, kColorSlots> colors;
  std::optional<bool> colorLock;
  std::vector<std::string> renderingOptions;  // recorded as given
  std::optional<std::string> markerSymbol;
  std::optional<double> markerSize;
  std::optional<std::string> linePattern;
  std::optional<double> lineWeight;
  TextFont font;
  std::optional<std::string> textAlignment;
  std::optional<bool> rightHanded;
  std::optional<int> relatedSelectionLimit;  // -1: no limit
  std::optional<bool> hiddenSurfaces;
  std::vector<std::string> heuristics;  // recorded as given
  DriverOptions driver;
  std::optional<std::string> dcPolylineCallback;
  std::optional<std::string> dcMarkerCallback;
  std::optional<Camera> camera;
  std::optional<Mat4> matrix;
  std::shared_ptr<const ColorMap> colorMap;

  bool Empty() const;
};

// Values in force for the geometry of one segment on one draw path.
struct NetAttrs {
  std::uint32_t visible = kEverything;
  std::uint32_t selectable = kEverything;
  std::array<ColorSpec, kColorSlots> colors;
  bool colorLocked = false;
  std::string markerSymbol = "()";
  double markerSize = 1.0;
  std::string linePattern = "----";
  double lineWeight = 1.0;
  std::string fontName = "sans";
  double fontSize = 12.0;
  std::string fontUnit = "px";
  bool fontTransforms = false;
  std::string textAlignment = "**";
  bool rightHanded = false;
  int relatedSelectionLimit = -1;
  bool hiddenSurfaces = false;
  std::string dcPolylineCallback;
  std::string dcMarkerCallback;
  std::shared_ptr<const ColorMap> colorMap;

  NetAttrs();
  // Layers one block over these values.
  void Apply(const AttrBlock& block);
};

// The built-in colour map used until one is set: the 256 entries of the drawing palette
// (0 black, 1 red, 2 yellow, 3 green, 4 cyan, 5 blue, 6 magenta, 7 white, greys at the end).
std::shared_ptr<const ColorMap> DefaultColorMap();
RGB ResolveColor(const ColorSpec& c, const ColorMap* map);
bool ColorByName(std::string_view name, RGB* out);

// Option-string parsing. Each returns false (and leaves the block unchanged) on text it cannot
// read; `error` then says which item.
bool ParseTypeList(std::string_view list, std::uint32_t* types, std::string* error);
bool ParseOnOffList(std::string_view list, TypeFlags* flags, std::string* error);
bool ParseColorTypes(std::string_view list, std::uint32_t* slots, std::string* error);
bool ParseColorList(std::string_view list, AttrBlock* block, std::string* error);
bool ParseTextFont(std::string_view text, TextFont* font, std::string* error);
bool ParseRenderingOptions(std::string_view text, AttrBlock* block, std::string* error);
bool ParseHeuristics(std::string_view text, AttrBlock* block, std::string* error);
bool ParseDriverOptions(std::string_view text, DriverOptions* options, std::string* error);
bool ParseCallbacks(std::string_view text, AttrBlock* block, std::string* error);
std::string FormatOnOff(const TypeFlags& flags);

// One "name = value" item of an option string; "no name" gives value "off".
struct OptionItem {
  std::string name;   // lower case, blanks folded
  std::string value;  // as written, trimmed
  bool hasValue = false;
};
std::vector<OptionItem> SplitOptions(std::string_view text);
std::string Lower(std::string_view s);
std::string Trim(std::string_view s);

}  // namespace gk
