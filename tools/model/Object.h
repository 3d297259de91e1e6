#pragma once
// Base of every element of the job model: the parent link, the load and visibility flag
// word, the dirty word, the element type and the key of the element's graphics segment.

#include <cstdint>

#include "platform/framework/values/CString.h"
#include "platform/framework/values/NullValue.h"

class FStream;
class CGridCtrl;

// The index of an element's name in the reader's element-name table; 67 is unknown.
enum LandXMLElemType : std::int32_t {
  eAlignments = 0,
  eAlignment,
  eDefinition,
  eF,
  eP,
  eFaces,
  eCgPoint,
  eCgPoints,
  eSurfaces,
  eSurface,
  ePnts,
  eSourceData,
  eChain,
  eStart,
  eEnd,
  eCenter,
  ePI,
  eSpiral,
  eCurve,
  eLine,
  eIrregularLine,
  eCoordGeom,
  eGradeModel,
  eGradeSurface,
  eZones,
  eZone,
  eZoneWidth,
  eZoneHinge,
  eZoneSlope,
  eZoneMaterial,
  eZoneCutFill,
  eZoneCrossSectStructure,
  ePntList2D,
  ePlanFeatures,
  ePlanFeature,
  eRoadways,
  eRoadway,
  eProfile,
  eProfAlign,
  eProfSurf,
  ePVI,
  eParaCurve,
  eUnsymParaCurve,
  eCircCurve,
  eCrossSects,
  eCrossSect,
  eCrossSectSurf,
  eParcels,
  eParcel,
  eLandXML,
  eProject,
  eUnits,
  eImperial,
  eMetric,
  eApplication,
  eAuthor,
  eContours,
  eBoundaries,
  eBreaklines,
  eDataPoints,
  ePointFiles,
  eDXFObject,
  eFigures,
  eFigure,
  eAutomap,
  eMapView,
  eCoordgeomCollection,
  eUnknownElem
};
constexpr int kLandXMLElemNameCount = 67;

// The element name of a type number (an empty text for 67 and numbers outside the table).
const wchar_t* LandXMLElemName(int type);
// The type number of a tag name: letter case ignored, first match, 67 when not in the table.
LandXMLElemType LandXMLElemTypeFromName(const wchar_t* name);

class Object {
 public:
  // Flag word bits.
  static constexpr std::uint32_t kLoadNDC = 0x1;
  static constexpr std::uint32_t kLoadDB = 0x2;
  static constexpr std::uint32_t kLoadCache = 0x4;
  static constexpr std::uint32_t kLoadedNDC = 0x8;
  static constexpr std::uint32_t kLoadedDB = 0x10;
  static constexpr std::uint32_t kLoadedCache = 0x20;
  static constexpr std::uint32_t kLoadScan = 0x80;
  static constexpr std::uint32_t kEdgesVisible = 0x200;
  static constexpr std::uint32_t kSelected = 0x400;
  static constexpr std::uint32_t kVisible = 0x800;
  static constexpr std::uint32_t kFacesVisible = 0x1000;
  static constexpr std::uint32_t kLinesVisible = 0x2000;
  static constexpr std::uint32_t kMarkersVisible = 0x4000;
  static constexpr std::uint32_t kTextVisible = 0x8000;
  static constexpr std::uint32_t kDefaultFlags = 0x805;

  explicit Object(Object* parent = nullptr);
  Object(const Object&) = default;
  Object& operator=(const Object&) = default;

  virtual ~Object();
  virtual void toXml(FStream& stream);
  virtual int IsValid();
  virtual int OnGridClick(CGridCtrl* grid, int row, int column);
  virtual void InputCallback(int code, void* data, long value, unsigned flags);
  virtual void getHUDInfo(CString& text);
  virtual void CreateNDCSegment(const wchar_t* name);
  virtual void CacheLoad();
  virtual void CacheUnload();

  // Load bits (masked bit, non-zero when set).
  std::uint32_t loadNDC() const { return flags_ & kLoadNDC; }
  std::uint32_t loadDB() const { return flags_ & kLoadDB; }
  std::uint32_t loadCache() const { return flags_ & kLoadCache; }
  std::uint32_t loadScan() const { return flags_ & kLoadScan; }
  std::uint32_t loadAny() const { return flags_; }
  void setLoadFlag(int flags) { flags_ = static_cast<std::uint32_t>(flags); }

  std::uint32_t isLoadedNDC() const { return flags_ & kLoadedNDC; }
  void setNDC() { flags_ |= kLoadedNDC; }
  void resetNDC() { flags_ &= ~kLoadedNDC; }
  std::uint32_t isLoadedDB() const { return flags_ & kLoadedDB; }
  std::uint32_t isLoadedCache() const { return flags_ & kLoadedCache; }
  void setCache() { flags_ |= kLoadedCache; }
  void resetCache() { flags_ &= ~kLoadedCache; }

  std::uint32_t isSelected() const { return flags_ & kSelected; }
  void setSelected() { flags_ |= kSelected; }
  void resetSelected() { flags_ &= ~kSelected; }

  // Visibility tests answer exactly 1 or 0.
  int isVisible() const { return (flags_ & kVisible) ? 1 : 0; }
  void setVisible();
  void resetVisible();
  int edgesVisible() const { return (flags_ & kEdgesVisible) ? 1 : 0; }
  void setEdgesVisible() { flags_ |= kEdgesVisible; }
  void resetEdgesVisible() { flags_ &= ~kEdgesVisible; }
  int facesVisible() const { return (flags_ & kFacesVisible) ? 1 : 0; }
  void setFacesVisible() { flags_ |= kFacesVisible; }
  void resetFacesVisible() { flags_ &= ~kFacesVisible; }
  int linesVisible() const { return (flags_ & kLinesVisible) ? 1 : 0; }
  void setLinesVisible() { flags_ |= kLinesVisible; }
  void resetLinesVisible() { flags_ &= ~kLinesVisible; }
  int markersVisible() const { return (flags_ & kMarkersVisible) ? 1 : 0; }
  void setMarkersVisible() { flags_ |= kMarkersVisible; }
  void resetMarkersVisible() { flags_ &= ~kMarkersVisible; }
  int textVisible() const { return (flags_ & kTextVisible) ? 1 : 0; }
  void setTextVisible() { flags_ |= kTextVisible; }
  void resetTextVisible() { flags_ &= ~kTextVisible; }

  void markDirty() { dirty_ |= 1u; }
  std::uint32_t isDirty() const { return dirty_ & 1u; }
  void resetDirty() { dirty_ &= ~1u; }

  // An element a background map brought (a LandXML file shown behind the job): drawn, listed,
  // staked and edited like the job's own, but not the job's, so the job's own LandXML file
  // leaves it out (see FStream::SetLeaveOutBackground).
  void setBackground(bool on) { dirty_ = on ? (dirty_ | 2u) : (dirty_ & ~2u); }
  bool isBackground() const { return (dirty_ & 2u) != 0; }

  long getNDCkey() const { return ndcKey_; }
  void setNDCkey(long key) { ndcKey_ = key; }
  LandXMLElemType getType() const { return type_; }
  void setType(LandXMLElemType type) { type_ = type; }
  Object* getParent() const { return parent_; }
  void setParent(Object* parent) { parent_ = parent; }
  Object* getCurrent() const { return current_; }
  void setCurrent(Object* current) { current_ = current; }

  // Applies the visibility bits to the element's graphics segment.
  void UpdateVisibility();

  // Finds an attribute of a start tag (name, value, name, value ..., ended by a null name)
  // without regard to letter case; the first match wins. 1 and the value when found, else 0
  // with value unchanged.
  static int xmlGetAttr(CString& value, const wchar_t* name, const wchar_t** attributes);
  // The value xmlGetAttr would copy, in place (valid while the attributes are); null when the
  // attribute is not there.
  static const wchar_t* xmlFindAttr(const wchar_t* name, const wchar_t** attributes);

 private:
  Object* current_ = nullptr;
  Object* parent_ = nullptr;
  std::uint32_t flags_ = kDefaultFlags;
  std::uint32_t dirty_ = 0;
  LandXMLElemType type_ = eUnknownElem;
  long ndcKey_ = 0;
};
