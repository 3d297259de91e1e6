#pragma once
// DXF layers in the job model. Every layer of a DXF background file becomes one DXFObjectLQ
// in the document's DXFCollectionLQ, with its own graphics segment, visibility and text
// switches. Picked items of a layer become job data: a marker a point, a polyline or a
// circular arc a figure (kind 6) whose vertices can be stored as job points and, if wished,
// as a new figure.
//
// Layers of the same name from two files are both kept: the later one is filed under its
// name and file, both are listed, switched and unloaded. A DXF file that fails to load takes
// only its own layers with it (UnloadFile).
//
// The graphics the layers live in are reached through DxfGraphics (the map view's graphics
// kit in the program); MemoryDxfGraphics keeps them in memory for a reader without a map and
// for tests.

#include <map>
#include <memory>
#include <vector>

#include "platform/framework/values/CString.h"
#include "platform/framework/values/Collections.h"
#include "tools/base/SegmentPnt.h"
#include "tools/model/Object.h"
#include "tools/model/ProgramObjects.h"

class CGridCtrl;
class CgPointLQ;
struct FEATURE_CONTROL;

namespace tw::jobdata {

struct DxfPoint3 {
  double x = 0.0, y = 0.0, z = 0.0;  // easting, northing, elevation (scene coordinates)
};

// The map's graphics as the DXF layers use them.
class DxfGraphics {
 public:
  enum class Kind { None, Marker, Polyline, Arc, Text, Other };
  virtual ~DxfGraphics() = default;
  // A new segment under the parent (0: the map's root); its key.
  virtual long CreateSegment(long parent, const CString& name) = 0;
  // Deletes the segment, its items and their double-precision copies.
  virtual void DeleteSegment(long key) = 0;
  // Empties the segment; the block library with it when asked.
  virtual void FlushSegment(long key) = 0;
  virtual void FlushBlockLibrary() = 0;
  virtual void SetTextVisible(long key, bool on) = 0;
  virtual void SetVisible(long key, bool on) = 0;
  virtual void UpdateMap() = 0;
  virtual Kind KindOf(long key) const = 0;
  virtual bool Marker(long key, DxfPoint3& at) const = 0;
  virtual std::vector<DxfPoint3> Polyline(long key) const = 0;
  virtual bool Arc(long key, DxfPoint3& start, DxfPoint3& middle, DxfPoint3& end) const = 0;
  // The map's current selection (0: none).
  virtual long Selection() const = 0;
  // Scene coordinates plus this are job coordinates.
  virtual DxfPoint3 SceneOrigin() const = 0;
};

// Graphics kept in memory: what a DXF reader draws (AddItem) and what the layers ask back.
class MemoryDxfGraphics : public DxfGraphics {
 public:
  long CreateSegment(long parent, const CString& name) override;
  void DeleteSegment(long key) override;
  void FlushSegment(long key) override;
  void FlushBlockLibrary() override {}
  void SetTextVisible(long key, bool on) override;
  void SetVisible(long key, bool on) override;
  void UpdateMap() override { ++mapUpdates; }
  Kind KindOf(long key) const override;
  bool Marker(long key, DxfPoint3& at) const override;
  std::vector<DxfPoint3> Polyline(long key) const override;
  bool Arc(long key, DxfPoint3& start, DxfPoint3& middle, DxfPoint3& end) const override;
  long Selection() const override { return selection_; }
  DxfPoint3 SceneOrigin() const override { return origin_; }

  // Drawing: an item in a segment (a marker has one point, an arc its start, middle and end).
  long AddItem(long segment, Kind kind, std::vector<DxfPoint3> points);
  void Select(long key) { selection_ = key; }
  void SetSceneOrigin(const DxfPoint3& origin) { origin_ = origin; }
  bool SegmentExists(long key) const { return segments_.count(key) != 0; }
  bool TextVisible(long key) const;
  bool Visible(long key) const;
  std::vector<long> ItemsIn(long segment) const;
  int mapUpdates = 0;

 private:
  struct Segment {
    long parent = 0;
    CString name;
    bool text = true, visible = true;
  };
  struct Item {
    long segment = 0;
    Kind kind = Kind::None;
    std::vector<DxfPoint3> points;
  };
  long next_ = 1;
  std::map<long, Segment> segments_;
  std::map<long, Item> items_;
  long selection_ = 0;
  DxfPoint3 origin_;
};

// The graphics the layers use (a MemoryDxfGraphics until the map installs its own; null
// goes back to it).
DxfGraphics& GetDxfGraphics();
void SetDxfGraphics(DxfGraphics* graphics);

class DXFObjectLQ : public DXFObject {
 public:
  explicit DXFObjectLQ(Object* parent);
  ~DXFObjectLQ() override;
  DXFObjectLQ(const DXFObjectLQ&) = delete;
  DXFObjectLQ& operator=(const DXFObjectLQ&) = delete;

  int OnGridClick(CGridCtrl* grid, int row, int column) override;
  void getHUDInfo(CString& text) override;
  void CacheUnload() override;

  // A new point at the marker (owned by the caller), or none when the item is no marker.
  CgPointLQ* MarkerToPoint(long key);
  static int IsMarkerSelected();
  static int IsPolylineSelected();
  static int IsArcSelected();
  // The layer's figure filled from the map's selection (a polyline or circular arc), or none.
  figure_rec* SelectionToFigure();
  figure_rec& Figure() { return figure_; }

 private:
  void ClearNodes();
  void AppendNode(long key, const DxfPoint3& at, short type, short kind2);
  figure_rec figure_;
};

class DXFCollectionLQ : public Object, public CTypedPtrMap<CMapStringToPtr, CString, DXFObjectLQ*> {
 public:
  DXFCollectionLQ();
  ~DXFCollectionLQ() override;
  DXFCollectionLQ(const DXFCollectionLQ&) = delete;
  DXFCollectionLQ& operator=(const DXFCollectionLQ&) = delete;

  // Called by the DXF reader for each layer of a file. A layer of the same name and file
  // replaces the earlier one (the file was read again); a layer of a name another file's
  // layer has is filed under its name and its file, so both stay. A reader that drew the
  // layer into a segment of its own gives its key (the layer's graphics are then that
  // segment); without one the layer gets a new segment under the collection's.
  DXFObjectLQ* AddLayer(const CString& name, const CString& file, long segment = 0);
  // Removes the layers of one file (a DXF file that failed to load, or was removed); the
  // other files' layers stay.
  void UnloadFile(const CString& file);
  void SetTextVisible(int on);
  int GetTextVisible() const { return textVisible_; }
  int OnGridClick(CGridCtrl* grid, int row, int column) override;
  void CacheUnload() override;
  // The layers, ordered by their keys.
  std::vector<DXFObjectLQ*> Layers() const;

 private:
  void RemoveLayer(const CString& key, DXFObjectLQ* layer);
  int textVisible_ = 0;
};

// Stores the picked line work of a figure taken from a DXF layer (kind 6) as job points, and
// when the user wishes also as a new figure. The point store and the line-work model are
// reached through this seam.
class DxfLineworkSeam {
 public:
  virtual ~DxfLineworkSeam() = default;
  // Stores a point under the next point name with the note; 0 when it fails.
  virtual int StorePoint(PNT& point, const wchar_t* note);
  // The current feature of the measure tool bar.
  virtual FEATURE_CONTROL* CurrentFeature() { return nullptr; }
  // Adds a node to the figure being built (command 2332 straight, 2334 arc middle); the
  // first call starts it with the feature.
  virtual void AddPoint(FEATURE_CONTROL* feature, const PNT& point, int command) {
    (void)feature, (void)point, (void)command;
  }
  // Saves the figure being built (open 0: finished).
  virtual void SetFigureOpen(int open) { (void)open; }
};

// 1 when every point was stored, 0 when a store failed.
int FigureToPoints(figure_rec* figure, DxfLineworkSeam& linework);

}  // namespace tw::jobdata
