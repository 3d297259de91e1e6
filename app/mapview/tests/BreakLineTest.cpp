// Break-line capture from figure drawing, checked against the real surface engine: a line
// longer than the engine's break-line buffer stays a break line across the buffer boundary.

#include <gtest/gtest.h>

#include "app/mapview/NDCModel.h"
#include "app/mapview/tests/MapFixture.h"
#include "surface/api/kv.h"

namespace {

class BreakLine : public MapTest {
 protected:
  void SetUp() override {
    MapTest::SetUp();
    kvLoadKv(CString(L"."));
    kvClearManager();
    kvSetTinOrTgrid(0);
    model_ = std::make_unique<NDCModel>();
    HC_Open_Segment_By_Key(model_->GetModelKey());
  }
  void TearDown() override {
    kvClearManager();
    model_.reset();
    MapTest::TearDown();
  }
  // A level lattice at elevation 0 with no point on y = 50.
  static void AddLattice(const char* name) {
    kvAddListStart(name);
    for (int j = 0; j < 20; ++j)
      for (int i = 0; i < 20; ++i) kvAddListPnt(2.5 + 5 * i, 2.5 + 5 * j, 0);
    kvAddListEnd();
  }
  std::unique_ptr<NDCModel> model_;
};

TEST_F(BreakLine, TheSegmentAcrossACommittedBufferStaysABreakLine) {
  AddLattice("TOPO");
  kvAddBrkListStart_multiple("TOPO");
  model_->SetBreaklineCapture(1);
  model_->SetNewBreakLine(1);
  // 1000 vertices zigzag in a narrow strip at the left; the thousandth ends at (10, 50) and
  // fills the engine's buffer; the line then runs across the lattice to (90, 50).
  for (int i = 0; i < 999; ++i) EXPECT_EQ(model_->InkXYZ(1.0 + (i % 2), 10 + i * 0.04, 9, 1), 0);
  EXPECT_EQ(model_->InkXYZ(10, 50, 9, 1), 0);
  EXPECT_EQ(model_->GetNewBreakLine(), 1);  // the engine committed its full buffer
  EXPECT_EQ(model_->InkXYZ(90, 50, 9, 1), 0);
  model_->SetBreaklineCapture(0);
  model_->SetNewBreakLine(1);
  kvAddBrkListEnd_multiple();

  // Nothing was drawn while capturing.
  HC_Begin_Contents_Search(".", "geometry");
  char type[32];
  HC_KEY key = 0;
  EXPECT_FALSE(HC_Find_Contents(type, &key));
  HC_End_Contents_Search();

  // The line from (10, 50) to (90, 50) is an edge at elevation 9 all along.
  for (double x : {20.0, 50.0, 80.0}) {
    double z = 0;
    ASSERT_EQ(kvGetZ("TOPO", x, 50, &z), 1);
    EXPECT_NEAR(z, 9, 1e-6) << x;
  }
}

TEST_F(BreakLine, ALineInCaptureAddsTwoVerticesTheFirstStartingALine) {
  AddLattice("TOPO");
  kvAddBrkListStart_multiple("TOPO");
  model_->SetBreaklineCapture(1);
  const double a[3] = {20, 50, 5}, b[3] = {80, 50, 5};
  EXPECT_EQ(model_->InsertLineXYZ(a, b, 1), 0);
  model_->SetBreaklineCapture(0);
  kvAddBrkListEnd_multiple();
  double z = 0;
  ASSERT_EQ(kvGetZ("TOPO", 50, 50, &z), 1);
  EXPECT_NEAR(z, 5, 1e-6);
}

}  // namespace
