#pragma once
// The DXF layers' graphics in the map: the layers' segments are segments of the map model's
// scene (the DXF reader's, or new ones under the model), their items the reader's markers,
// polylines and arcs with their double-precision copies, and the selection the item the map
// last resolved a tap to.
//
// Threads: user-interface thread.

#include "app/jobdata/DXFLayers.h"

class NDCModel;

namespace tw::mapview {

class DxfSceneGraphics : public tw::jobdata::DxfGraphics {
 public:
  explicit DxfSceneGraphics(NDCModel* model) : model_(model) {}
  long CreateSegment(long parent, const CString& name) override;
  void DeleteSegment(long key) override;
  void FlushSegment(long key) override;
  void FlushBlockLibrary() override;
  void SetTextVisible(long key, bool on) override;
  void SetVisible(long key, bool on) override;
  void UpdateMap() override;
  Kind KindOf(long key) const override;
  bool Marker(long key, tw::jobdata::DxfPoint3& at) const override;
  std::vector<tw::jobdata::DxfPoint3> Polyline(long key) const override;
  bool Arc(long key, tw::jobdata::DxfPoint3& start, tw::jobdata::DxfPoint3& middle,
           tw::jobdata::DxfPoint3& end) const override;
  long Selection() const override { return selection_; }
  tw::jobdata::DxfPoint3 SceneOrigin() const override;

  // The item a tap on the map resolved to (0: none).
  void Select(long key) { selection_ = key; }

 private:
  bool Exists(long key) const;
  NDCModel* model_;
  long selection_ = 0;
};

}  // namespace tw::mapview
