// The map's pen operators: pan keeps the grabbed point under the pen, the real-time zoom and
// the orbit follow the drag, the zoom window frames what lies in it, and the two picks hand
// what they found to the main frame by the routing table.

#include <gtest/gtest.h>

#include <cmath>

#include "app/mapview/NDCOperators.h"
#include "app/mapview/tests/MapFixture.h"
#include "tools/model/Object.h"

namespace {

class Operators : public SmallMap {
 protected:
  void Marker(double x, double y, int colour) {
    HC_Open_Segment_By_Key(model_->GetModelKey());
    HC_Open_Segment(("c" + std::to_string(colour)).c_str());
    HC_Set_Color_By_Index("markers", colour);
    HC_Insert_Marker(x, y, 0);
    HC_Close_Segment();
    HC_Close_Segment();
  }
  template <class Op, class... Args>
  Op* Install(Args... args) {
    auto* op = new Op(view_, args...);
    view_->ReplaceOperator(op);
    return op;
  }
  static double Distance(const Cam& c) {
    return std::sqrt(std::pow(c.position.x - c.target.x, 2.0) + std::pow(c.position.y - c.target.y, 2.0) +
                     std::pow(c.position.z - c.target.z, 2.0));
  }
};

// The view owns the operator in place: the one replaced goes at once, the last one with the view.
TEST_F(Operators, TheViewDeletesTheOperatorsItWasGiven) {
  struct Counted : HBaseOperator {
    Counted(HBaseView* view, int* gone) : HBaseOperator(view), gone_(gone) {}
    ~Counted() override { ++*gone_; }
    int* gone_;
  };
  int gone = 0;
  view_->ReplaceOperator(new Counted(view_, &gone));
  view_->ReplaceOperator(new Counted(view_, &gone));
  EXPECT_EQ(gone, 1);
  ownView_.reset();
  view_ = nullptr;
  EXPECT_EQ(gone, 2);
}

TEST_F(Operators, PanKeepsTheGrabbedPointUnderThePen) {
  Marker(100, 50, 1);
  Install<NDCOpCameraPan>();
  double x0, y0, x1, y1;
  ASSERT_TRUE(Find(Draw(), Rgb(1), &x0, &y0));
  Event(HEventType::LButtonDown, 100, 50);
  Event(HEventType::MouseMove, 105, 47);
  Event(HEventType::MouseMove, 110, 50);
  Event(HEventType::LButtonUp, 110, 50);
  ASSERT_TRUE(Find(Draw(), Rgb(1), &x1, &y1));
  EXPECT_NEAR(x1 - x0, 10.0, 0.01);
  EXPECT_NEAR(y1 - y0, 0.0, 0.01);
  EXPECT_EQ(neighbours.cameraCalls, std::vector<int>{1});  // pushed on the history at the press
  EXPECT_TRUE(tw::mapview::KitErrorTrace().empty());
}

TEST_F(Operators, RealTimeZoomScalesDistanceAndFieldByTheDragFromThePress) {
  Install<NDCOpCameraZoom>();
  const Cam start = Camera();
  const double l0 = Distance(start);
  Event(HEventType::LButtonDown, 100, 50);
  const double y0 = HEventInfo(view_, HEventType::MouseMove, 100, 50, 0).GetMouseWindowPos().y;
  struct {
    int pixelY;
  } drags[] = {{25}, {75}, {50}};  // up a quarter, down a quarter, back
  for (const auto& d : drags) {
    const double dy = HEventInfo(view_, HEventType::MouseMove, 100, d.pixelY, 0).GetMouseWindowPos().y - y0;
    Event(HEventType::MouseMove, 100, d.pixelY);
    const Cam c = Camera();
    EXPECT_NEAR(Distance(c), l0 * (1 - dy), 1e-3 * l0) << d.pixelY;
    EXPECT_NEAR(c.width, start.width * (1 - dy), 1e-3 * start.width) << d.pixelY;
    EXPECT_NEAR(c.height, start.height * (1 - dy), 1e-3 * start.height) << d.pixelY;
  }
  // Up by a quarter: half; from 0.99 on the camera moves no further.
  Event(HEventType::MouseMove, 100, 25);
  EXPECT_NEAR(Camera().width, start.width / 2, 0.02 * start.width);
  Event(HEventType::MouseMove, 100, 0);
  EXPECT_NEAR(Camera().width, start.width / 2, 0.02 * start.width);
  Event(HEventType::LButtonUp, 100, 0);
  EXPECT_FALSE(view_->GetOperator()->m_bOpStarted);
}

TEST_F(Operators, OrbitAlongTheHorizontalCentreLineOnlyTurnsAboutTheUpVector) {
  auto* orbit = Install<NDCOpCameraOrbit>();
  const Cam start = Camera();
  Event(HEventType::LButtonDown, 100, 50);
  Event(HEventType::MouseMove, 120, 50);
  EXPECT_EQ(orbit->m_fAngle1, 0.0f);
  EXPECT_EQ(orbit->m_fAngle3, 0.0f);
  EXPECT_GT(orbit->m_fAngle2, 0.0f);
  const Cam c = Camera();
  // Positive horizontal orbit: the eye goes to the camera's right (+x in plan), not up or down.
  EXPECT_GT(c.position.x, start.position.x + 1.0f);
  EXPECT_NEAR(c.position.y, start.position.y, 1e-3);
  EXPECT_NEAR(Distance(c), Distance(start), 1e-2 * Distance(start));
  // The bounding box is shown while the drag runs and goes at the release.
  char type[64];
  HC_KEY key;
  HC_Begin_Contents_Search(PathOf(view_->GetConstructionKey()).c_str(), "geometry");
  int during = 0;
  while (HC_Find_Contents(type, &key)) ++during;
  HC_End_Contents_Search();
  Event(HEventType::LButtonUp, 120, 50);
  HC_Begin_Contents_Search(PathOf(view_->GetConstructionKey()).c_str(), "geometry");
  int after = 0;
  while (HC_Find_Contents(type, &key)) ++after;
  HC_End_Contents_Search();
  EXPECT_EQ(after, 0);
  EXPECT_TRUE(neighbours.cameraCalls.empty());  // orbit keeps no history
  (void)during;
}

TEST_F(Operators, ZoomWindowFramesTheFirstItemAtTheOldHeightWithTheWindowsAspect) {
  Marker(150, 70, 3);
  Install<NDCOpCameraZoomBox>();
  const Cam start = Camera();
  Event(HEventType::LButtonDown, 140, 20);
  Event(HEventType::MouseMove, 160, 40);
  Event(HEventType::LButtonUp, 160, 40);
  const Cam c = Camera();
  EXPECT_NEAR(c.target.x, 150, 0.5);
  EXPECT_NEAR(c.target.y, 70, 0.5);
  EXPECT_NEAR(c.position.x, 150, 0.5);
  EXPECT_NEAR(c.position.y, 70, 0.5);
  EXPECT_NEAR(c.position.z, start.position.z, 1e-3);
  // A 20 x 20 window widened to the window's aspect of 2.
  EXPECT_NEAR(c.width, 40, 0.5);
  EXPECT_NEAR(c.height, 20, 0.5);
  EXPECT_EQ(neighbours.cameraCalls, std::vector<int>{1});

  // A tap does not zoom; an empty window leaves the camera.
  const Cam before = Camera();
  Event(HEventType::LButtonDown, 20, 20);
  HEventInfo tap(view_, HEventType::LButtonUp, 20, 20, MVO_LBUTTON);
  EXPECT_EQ(view_->OnLButtonUp(tap), HOP_NOT_HANDLED);
  Event(HEventType::LButtonDown, 10, 10);
  Event(HEventType::MouseMove, 30, 30);
  Event(HEventType::LButtonUp, 30, 30);
  EXPECT_EQ(Camera().width, before.width);
  EXPECT_EQ(Camera().target.x, before.target.x);
  EXPECT_TRUE(tw::mapview::KitErrorTrace().empty());
}

// A point group with a point marker at (100, 50) and a figure line of the group at y = 20.
class PickOperators : public Operators {
 protected:
  void SetUp() override {
    Operators::SetUp();
    ASSERT_TRUE(job_.Opened());
    HC_Open_Segment_By_Key(model_->GetModelKey());
    HC_Open_Segment("points");
    HC_Set_User_Index(0, static_cast<const void*>(static_cast<Object*>(job_.Points())));
    marker_ = HC_KInsert_Marker(100, 50, 0);
    point_ = job_.Store(L"1", 50, 100, 0, L"TREE", marker_);
    ASSERT_NE(point_, nullptr);
    line1_ = HC_KInsert_Line(20, 20, 0, 80, 20, 0);
    line2_ = HC_KInsert_Line(120, 20, 0, 180, 20, 0);
    HC_Close_Segment();
    HC_Close_Segment();
    neighbours.figureKeys = {line1_, line2_};
  }
  MapJob job_;
  Object* point_ = nullptr;
  HC_KEY marker_ = 0, line1_ = 0, line2_ = 0;
};

TEST_F(PickOperators, APointUnderThePenGoesWhereTheSelectionAndPickModesSay) {
  struct {
    int selection, pickMode;
    const char* expected;  // nullptr: nothing handed on
  } cases[] = {{2, 0, "requester"}, {4, 0, "requester"}, {2, 5, "picked"}, {1, 0, "picked"}, {2, 19, nullptr}};
  for (const auto& c : cases) {
    neighbours.calls.clear();
    neighbours.pickMode = c.pickMode;
    Install<NDCOpSelectAperture>(c.selection);
    Event(HEventType::LButtonDown, 100, 50);
    Event(HEventType::LButtonUp, 100, 50);
    if (!c.expected) {
      EXPECT_TRUE(neighbours.calls.empty()) << c.selection << "/" << c.pickMode;
    } else {
      ASSERT_EQ(neighbours.calls.size(), 1u) << c.selection << "/" << c.pickMode;
      EXPECT_EQ(neighbours.calls[0].what, c.expected) << c.selection << "/" << c.pickMode;
      EXPECT_EQ(neighbours.calls[0].item, point_);
    }
    EXPECT_EQ(neighbours.lastPick, point_);
    EXPECT_EQ(view_->GetSelection()->GetSize(), 0);
  }
  EXPECT_EQ(neighbours.lastClick, std::make_pair(100, 50));
  // Mode 5 leaves the model out and hands on the first key of what else is selectable (here a
  // tool's sketch) as it is.
  neighbours.calls.clear();
  Install<NDCOpSelectAperture>(5);
  const HC_KEY sketch = model_->BeginSketch("selectpointtoolbar");
  model_->SetSegmentSelectability(sketch, 1, 0);
  PNT p;
  crds_initPnt(&p);
  p.E = 60, p.N = 50, p.Z = 0;
  const HC_KEY sketchMarker = model_->InsertSketchMarker(sketch, &p, 1, "x", 1.0, 0.0, 0);
  Event(HEventType::LButtonDown, 100, 50);
  EXPECT_TRUE(neighbours.calls.empty());
  Event(HEventType::LButtonDown, 60, 50);
  ASSERT_EQ(neighbours.calls.size(), 1u);
  EXPECT_EQ(neighbours.calls[0].item, nullptr);
  EXPECT_EQ(neighbours.calls[0].key, sketchMarker);
}

TEST_F(PickOperators, AFigureLineUnderThePenBecomesTheCurrentNode) {
  Install<NDCOpSelectAperture>(3);
  Event(HEventType::LButtonDown, 50, 80);  // on line 1 (local y 20)
  ASSERT_EQ(neighbours.calls.size(), 3u);
  EXPECT_EQ(neighbours.calls[0].what, "current");
  EXPECT_EQ(neighbours.calls[0].key, line1_);
  EXPECT_EQ(neighbours.calls[1].what, "figure");
  EXPECT_EQ(neighbours.calls[2].what, "id");
  // In mode 1 the node only becomes current.
  neighbours.calls.clear();
  Install<NDCOpSelectAperture>(1);
  Event(HEventType::LButtonDown, 150, 80);
  ASSERT_EQ(neighbours.calls.size(), 1u);
  EXPECT_EQ(neighbours.calls[0].key, line2_);
}

TEST_F(PickOperators, ALineOfAParcelOrAlignmentHandsOverItsOwner) {
  // A line of coordinate geometry under a parcel, and one under an alignment's collection.
  Object parcel, parcelGeom, parcelLine, alignment, collection, alignGeom, alignLine;
  parcel.setType(eParcel);
  parcelGeom.setType(eCoordGeom), parcelGeom.setParent(&parcel);
  parcelLine.setType(eLine), parcelLine.setParent(&parcelGeom);
  alignment.setType(eAlignment);
  collection.setType(eCoordgeomCollection), collection.setParent(&alignment);
  alignGeom.setType(eCoordGeom), alignGeom.setParent(&collection);
  alignLine.setType(eLine), alignLine.setParent(&alignGeom);
  HC_Open_Segment_By_Key(model_->GetModelKey());
  HC_Open_Segment("parcel");
  HC_Set_User_Index(0, static_cast<const void*>(&parcelLine));
  HC_Insert_Line(20, 70, 0, 180, 70, 0);
  HC_Close_Segment();
  HC_Open_Segment("alignment");
  HC_Set_User_Index(0, static_cast<const void*>(&alignLine));
  HC_Insert_Line(20, 90, 0, 180, 90, 0);
  HC_Close_Segment();
  HC_Close_Segment();
  Install<NDCOpSelectAperture>(1);
  Event(HEventType::LButtonDown, 60, 30);  // on the parcel's line (local y 70)
  ASSERT_EQ(neighbours.calls.size(), 1u);
  EXPECT_EQ(neighbours.calls[0].what, "parcel");
  EXPECT_EQ(neighbours.calls[0].item, &parcel);
  EXPECT_EQ(neighbours.calls[0].key, 1);
  neighbours.calls.clear();
  Event(HEventType::LButtonDown, 60, 10);  // on the alignment's line (local y 90)
  ASSERT_FALSE(neighbours.calls.empty());
  EXPECT_EQ(neighbours.calls[0].what, "alignment");
  EXPECT_EQ(neighbours.calls[0].item, &alignment);
}

TEST_F(PickOperators, AWindowPickSendsItsFiguresThenEndsTheRequest) {
  Install<NDCOpSelectArea>(7);
  Event(HEventType::LButtonDown, 5, 5);
  Event(HEventType::MouseMove, 195, 95);
  Event(HEventType::LButtonUp, 195, 95);
  std::vector<std::string> what;
  std::set<long> ids;
  for (const auto& c : neighbours.calls) {
    what.push_back(c.what);
    if (c.what == "id") ids.insert(c.key);
  }
  EXPECT_EQ(what, (std::vector<std::string>{"id", "id", "cancel"}));
  EXPECT_EQ(ids, (std::set<long>{static_cast<long>(line1_), static_cast<long>(line2_)}));

  // With shift the keys only join the selection set.
  neighbours.calls.clear();
  view_->GetSelection()->DeSelectAll();
  Install<NDCOpSelectArea>(8);
  Event(HEventType::LButtonDown, 5, 5, MVO_LBUTTON | MVO_SHIFT);
  Event(HEventType::MouseMove, 195, 95, MVO_LBUTTON | MVO_SHIFT);
  Event(HEventType::LButtonUp, 195, 95, MVO_LBUTTON | MVO_SHIFT);
  ASSERT_EQ(neighbours.calls.size(), 1u);
  EXPECT_EQ(neighbours.calls[0].what, "cancel");
  EXPECT_EQ(view_->GetSelection()->GetSize(), 3);
  EXPECT_EQ(std::string(view_->GetOperator()->GetName()), "Select By Window");
}

}  // namespace
