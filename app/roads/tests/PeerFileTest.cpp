// The sample road of another program read from its LandXML file: the editor lists its
// elements and stations, the curve solved by radius and length gives the file's chord, delta
// and tangent, and the alignment edited, saved (valid against the schema the writer declares)
// and read again has the edited elements.

#include <string>

#include "app/jobdata/GeometryLQ.h"
#include "app/jobdata/ModelSeams.h"
#include "app/jobdata/ProgramLandXMLFactory.h"
#include "app/roads/AlignEditor.h"
#include "app/roads/CurveEditor.h"
#include "app/roads/LineEditor.h"
#include "app/roads/tests/EditorsTestSupport.h"
#include "testing/Require.h"

using namespace editors_test;
using jobdata_test::RunCommand;

namespace {

const std::string kSample = std::string(TW_SHARED_DATA_DIR) + "/landxml/samples/mac999_landxml_road_cl_sample.xml";

class PeerFileTest : public RoadsTest {
 protected:
  void SetUp() override {
    RoadsTest::SetUp();
    doc().EnsureUnits();
    editor = std::make_unique<CAlignEditor>();
  }
  void TearDown() override {
    if (editor->GetSafeHwnd()) editor->DestroyWindow();
    editor.reset();
    RoadsTest::TearDown();
  }
  static int Import(const std::string& path) { return tw::jobdata::ImportLandXmlFile(CString::FromUtf8(path), false); }
  std::unique_ptr<CAlignEditor> editor;
};

TEST_F(PeerFileTest, TheImportedSampleRoadIsListedEditedSavedValidAndReadBack) {
  TW_REQUIRE_TOOL("xmllint", "libxml2-utils");
  ASSERT_EQ(Import(kSample), 1);
  auto* a = dynamic_cast<AlignmentLQ*>(doc().FindAlignment(L"Main Road CL"));
  ASSERT_NE(a, nullptr);
  // Opened with the program's curve-update setting, the elements are chained again where the
  // file puts them: its spirals carry no direction, only their Start, PI and End.
  tw::jobdata::GetModelSettings().curveUpdateMode = 0;
  editor->Open(a, &owner);
  {
    auto at = [&](int i) { return a->ElementAt(i); };
    auto* spiral = dynamic_cast<SpiralLQ*>(at(1));
    auto* curve = dynamic_cast<CurveLQ*>(at(2));
    auto* exit = dynamic_cast<SpiralLQ*>(at(3));
    ASSERT_TRUE(spiral && curve && exit);
    EXPECT_NEAR(spiral->getDirStart(), 30.0, 1e-6);
    EXPECT_NEAR(spiral->getDirEnd(), 24.270422048692, 1e-6);
    const struct {
      PointType* p;
      double n, e;
    } file[] = {{spiral->getEnd(), 4830.352784728756, 5187.652266484913},
                {curve->getCenter(), 4994.770307799261, 4823.006029554706},
                {curve->getEnd(), 5025.301075223637, 5221.839167897646},
                {exit->getEnd(), 5104.448515045761, 5210.437586977566}};
    for (const auto& f : file) {
      ASSERT_NE(f.p, nullptr);
      EXPECT_NEAR(f.p->getNorthing(), f.n, 1e-3);
      EXPECT_NEAR(f.p->getEasting(), f.e, 1e-3);
    }
    // The road's start is the file's first Start (the file gives the alignment none).
    ASSERT_NE(a->getStart(), nullptr);
    EXPECT_NEAR(static_cast<PointType*>(a->getStart())->getNorthing(), 4500.0, 1e-9);
    EXPECT_NEAR(static_cast<PointType*>(a->getStart())->getEasting(), 5000.0, 1e-9);
  }
  CGridCtrl& g = editor->Grid();
  ASSERT_EQ(g.GetRowCount(), 6);
  const double lengths[5] = {300, 80, 200, 80, 300};
  const double stations[5] = {300, 380, 580, 660, 960};
  for (int r = 1; r <= 5; ++r) {
    EXPECT_NEAR(Number(g.GetItemText(r, 1)), lengths[r - 1], 1e-4) << r;
    EXPECT_NEAR(Number(g.GetItemText(r, 2)), stations[r - 1], 1e-4) << r;
  }
  // The arc by radius and length: the file's chord, delta and tangent.
  Click(*editor, 3, 0);
  editor->EditElement();
  CCurveEditor& ce = editor->GetCurveEditor();
  ce.OnMethodChange(2);
  EXPECT_EQ(ce.GetWorkingCopy()->GetCalcMethod(), 2105u);
  EXPECT_NEAR(Number(ce.Grid().GetItemText(CCurveEditor::kChord, 1)), 197.923, 5e-4);
  EXPECT_NEAR(ui.unit.ParseAngle(ce.Grid().GetItemText(CCurveEditor::kDelta, 1)), 28.648, 5e-4);
  EXPECT_NEAR(Number(ce.Grid().GetItemText(CCurveEditor::kTangent, 1)), 102.137, 5e-4);
  ce.OnCancel();

  // The last line made 310 long; saved, valid, read again with that length.
  Click(*editor, 5, 0);
  editor->EditElement();
  Edit(editor->GetLineEditor(), CLineEditor::kLength, 1, L"310");
  editor->GetLineEditor().OnOK();
  editor->OnOK();
  EXPECT_NEAR(a->getLength(), 970.0, 1e-6);
  ASSERT_EQ(doc().Save(L"\\Job\\Job.xml", 1, 1, 0, 1, 1, 1), LXDocLQ::kSaved);
  const std::string path = Host("Job/Job.xml");
  int status = -1;
  const std::string out = RunCommand("xmllint --noout --schema '" + std::string(TW_SHARED_DATA_DIR) +
                                         "/landxml/schema/LandXML-1.0.xsd' '" + path + "' 2>&1",
                                     &status);
  EXPECT_EQ(status, 0) << out;
  std::string text;
  {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
    std::fclose(f);
  }
  EXPECT_NE(text.find("LandXML-1.0.xsd"), std::string::npos);

  doc().Reset();
  doc().Init(1);
  doc().EnsureUnits();
  ASSERT_EQ(Import(path), 1);
  auto* again = dynamic_cast<AlignmentLQ*>(doc().FindAlignment(L"Main Road CL"));
  ASSERT_NE(again, nullptr);
  editor->Open(again, &owner);
  ASSERT_EQ(editor->Grid().GetRowCount(), 6);
  EXPECT_NEAR(Number(editor->Grid().GetItemText(5, 1)), 310.0, 1e-4);
  EXPECT_NEAR(Number(editor->Grid().GetItemText(5, 2)), 970.0, 1e-4);
  const LandXMLElemType kinds[5] = {eLine, eSpiral, eCurve, eSpiral, eLine};
  for (int r = 1; r <= 5; ++r)
    EXPECT_EQ(reinterpret_cast<Object*>(editor->Grid().GetItemData(r, 0))->getType(), kinds[r - 1]) << r;
  editor->OnCancel();
}

}  // namespace
