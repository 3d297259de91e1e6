// The local transformation's dialogs: the parameter grid's edits, the records written to the
// application's raw file when the dialogs are left (and read back by re-processing it), the
// pair page and its rules.

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/cogo/CogoProgram.h"
#include "app/cogo/LTPairsDlg.h"
#include "app/cogo/LTParamDlg.h"
#include "app/cogo/tests/SimulatedReceiver.h"
#include "app/gnssui/GPSPosition.h"
#include "app/gnssui/tests/ConverterTestSupport.h"
#include "app/rawdata/RawHost.h"
#include "app/rawdata/RawProgram.h"
#include "app/rawdata/TDSRaw.h"
#include "app/shell/tests/ShellTestSupport.h"
#include "platform/grid/GridCtrl.h"
#include "platform/system/TextCodec.h"
#include "tools/base/LoadStr.h"

namespace {
constexpr double kNull = -99999999.0;

class LTDialogs : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    // The application's raw file, as the program makes it.
    TestApp().SetRawFileServices(std::make_unique<CRawFileProgramServices>());
    raw = TestApp().GetRawFile();
    raw->SetFilePath(L"\\Projects\\job.raw");
    cogo.CreateLongLived();
    param = cogo.LTParamDlg();
    pairs = cogo.LTPairsDlg();
    param->SetPointLookup([this](const CString& name, PNT& out) {
      auto it = job.find(name.GetString());
      if (it == job.end()) return false;
      out = it->second;
      return true;
    });
    param->ResetParameters();
    param->m_bChanged = 0;
  }
  void TearDown() override {
    cogo.DestroyLongLived();
    raw->Host().SetLocalTransform(nullptr);
    TestApp().SetRawFileServices(std::make_unique<CRawFileServices>());
    ShellTest::TearDown();
  }
  // The records written to the raw file since the last call, each as its kind and the point it
  // names ("CT 11", "RP 11", "HA", "VA"), a note as "note " and its text.
  std::vector<CString> Written() {
    std::ifstream in(Host("Projects/job.raw"));
    std::vector<CString> out;
    std::size_t n = 0;
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.empty() || n++ < seen_) continue;
      const CString text(tw::AnsiToWide(line).c_str());
      const CString kind = text.Left(2);
      if (kind == L"--") out.push_back(L"note " + text.Mid(2));
      else if (kind == L"CT" || kind == L"RP") out.push_back(kind + L" " + text.Mid(5).SpanExcluding(L","));
      else out.push_back(text.SpanExcluding(L","));
    }
    seen_ = n;
    return out;
  }
  void Point(const wchar_t* name, double e, double n, double z) {
    PNT p;
    crds_initPnt(&p);
    std::wcsncpy(p.name, name, 32);
    p.E = e, p.N = n, p.Z = z;
    job[name] = p;
  }
  CTDSRaw* raw = nullptr;
  std::size_t seen_ = 0;
  CogoProgramServices cogo{TestApp()};
  CLTParamDlg* param = nullptr;
  CLTPairsDlg* pairs = nullptr;
  std::map<std::wstring, PNT> job;
};
}  // namespace

TEST_F(LTDialogs, GridEditsParseTheirUnitAndRefuseWhatIsNoValue) {
  param->ShowModeless(1);
  ASSERT_TRUE(param->Grid().GetSafeHwnd());
  EXPECT_EQ(param->Grid().GetRowCount(), 9);
  EXPECT_EQ(param->Grid().GetItemText(5, 0), CLoadStr(23025));
  // A distance with a foot suffix in a metre job is converted, not taken as metres.
  TestApp().GetSurveyUtility().SetLengthUnit(1, 0);
  EXPECT_EQ(param->EditRow(0, L"12.5ft"), 1);
  EXPECT_NEAR(param->Record()->OriginNorthing, 3.81, 1e-9);
  EXPECT_EQ(param->m_bChanged, 1);
  EXPECT_NEAR(param->InForce().p.OriginNorthing, 3.81, 1e-9);
  // The rotation in the job's angle format, kept as decimal degrees.
  EXPECT_EQ(param->EditRow(4, L"30.3000"), 1);
  EXPECT_NEAR(param->Record()->Rotation, TestApp().GetSurveyUtility().ParseAngle(L"30.3000"), 1e-12);
  EXPECT_EQ(param->Grid().GetItemText(4, 1), TestApp().GetSurveyUtility().FormatAngle(param->Record()->Rotation));
  // A typo or a scale that is no scale changes nothing and says so.
  ShellMessages().clear();
  const TSC_LTPARAMS before = *param->Record();
  for (const wchar_t* bad : {L"abc", L"", L"1.0x", L"nan", L"inf"}) EXPECT_EQ(param->EditRow(5, bad), 0) << bad;
  EXPECT_EQ(param->EditRow(5, L"0"), 0);
  EXPECT_EQ(param->EditRow(5, L"-1"), 0);
  EXPECT_EQ(param->EditRow(7, L"x"), 0);
  EXPECT_EQ(param->Record()->Scale, before.Scale);
  ASSERT_FALSE(ShellMessages().empty());
  EXPECT_EQ(ShellMessages().back(), CLoadStr(23036));
  EXPECT_EQ(param->EditRow(5, L"1.0002"), 1);
  EXPECT_EQ(param->Grid().GetItemText(5, 1), CString(L"1.0002000000"));
  EXPECT_EQ(param->InForce().p.Scale, 1.0002);
  TestApp().GetSurveyUtility().SetLengthUnit(5, 0);
}

TEST_F(LTDialogs, LeavingTheParametersWritesWhatChangedInOrder) {
  param->ShowModeless(1);
  // Nothing changed: nothing written, by either key.
  param->OnCancel();
  param->ShowModeless(1);
  param->OnOK();
  EXPECT_TRUE(Written().empty());
  // A scale factor from the receiver's position, then leaving by OK: the note, HA, VA. (OK
  // used to write nothing, so parameters already used for stored points could be lost.) The
  // factors are the program's converter's at the position (UTM 32N).
  std::filesystem::create_directories(Host("Programs/mapping"));
  CGPSPosition& conv = TheConverter();
  ASSERT_EQ(conv.SetMappingDirectory(L"GNSS"), 1);
  ASSERT_EQ(conv.SetJobSystem("EPSG:32632", NoGeoid().c_str()), 1);
  cogo_test::SimulatedReceiver receiver;
  ASSERT_TRUE(receiver.ok());
  ASSERT_TRUE(receiver.Connect(tw::testing::Gga(47.0, 8.0, 500.0, 4)));
  const G2Data fix = receiver.Latest();
  const double g = conv.GetGridScaleFactor(fix.Position.Latitude, fix.Position.Longitude);
  const double e = conv.GetHeightScaleFactor(fix.Position.Latitude, fix.Position.Longitude, fix.Position.Height);
  // A meridian off the zone's centre and some 500 m above the ellipsoid: neither factor is 1.
  ASSERT_GT(g, 1.0003);
  ASSERT_GT(e, 1.00007);
  param->ShowModeless(1);
  param->Refresh();
  EXPECT_TRUE(param->GetDlgItem(CLTParamDlg::kScaleFactor)->IsWindowEnabled());
  param->OnScaleFactor();
  EXPECT_NEAR(param->Record()->Scale, g * e, 1e-15);
  CString note;
  note.Format(CLoadStr(23035).GetString(), e, g);
  EXPECT_EQ(param->m_strScaleNote, note);
  param->OnOK();
  const std::vector<CString> leftByOk = {L"note " + note, L"HA", L"VA"};
  EXPECT_EQ(Written(), leftByOk);
  // Recompute without changes writes only its note, then re-processes the raw file, which
  // reads the parameters back from it.
  const double written = param->Record()->Scale;
  raw->Host().SetLocalTransform(&cogo_rawTransformSeam());
  param->Record()->Scale = 1.0;
  struct Yes : CLTParamDlg {
    int AskYesNo(const CString&) override { return 1; }
  };
  Yes yes;
  yes.OnRecompute();
  const std::vector<CString> recomputed = {L"note " + CLoadStr(23034)};
  EXPECT_EQ(Written(), recomputed);
  EXPECT_NEAR(param->Record()->Scale, written, 5e-11);
  // Without a position with a solution: the message, the scale left alone.
  ASSERT_TRUE(receiver.Play(tw::testing::Gga(47.0, 8.0, 500.0, 0), false));
  const double scale = param->Record()->Scale;
  ShellMessages().clear();
  param->OnScaleFactor();
  EXPECT_EQ(param->Record()->Scale, scale);
  ASSERT_EQ(ShellMessages().size(), 1u);
  EXPECT_EQ(ShellMessages()[0], CLoadStr(23032));
}

TEST_F(LTDialogs, PairPageAddsEditsAndCancels) {
  Point(L"11", 1000, 2000, 50);
  Point(L"12", 1100, 2050, 51);
  pairs->ShowModeless(1);
  // A GNSS measurement for the transformation: the pair page with its values, both uses set.
  pairs->RefreshAndAddPair(1, 2000.004, 1000.003, 50.02);
  EXPECT_EQ(pairs->GetMode(), CLTPairsDlg::kAdding);
  EXPECT_EQ(pairs->EditValue(0), 2000.004);
  EXPECT_EQ(pairs->UseHoriz(), 1);
  EXPECT_EQ(pairs->UseVert(), 1);
  EXPECT_TRUE(pairs->GetDlgItem(CLTPairsDlg::kName)->IsWindowEnabled());
  // No name: the message, the page stays.
  ShellMessages().clear();
  pairs->OnOK();
  EXPECT_EQ(pairs->GetMode(), CLTPairsDlg::kAdding);
  EXPECT_EQ(ShellMessages().back(), CLoadStr(22993));
  // A name that is no job point is cleared silently; a job point is taken.
  pairs->SetDlgItemText(CLTPairsDlg::kName, L"99");
  pairs->OnNameKillFocus();
  EXPECT_TRUE(pairs->EditName().IsEmpty());
  pairs->SetDlgItemText(CLTPairsDlg::kName, L"11");
  pairs->OnNameKillFocus();
  EXPECT_EQ(pairs->EditName(), CString(L"11"));
  pairs->OnOK();
  EXPECT_EQ(pairs->GetMode(), CLTPairsDlg::kList);
  ASSERT_EQ(param->Pairs().size(), 1u);
  EXPECT_EQ(param->Pairs()[0]->use, 4);
  EXPECT_EQ(pairs->ListChanged(), 1);
  EXPECT_EQ(pairs->Grid().GetRowCount(), 2);
  EXPECT_EQ(pairs->Grid().GetItemText(1, 3), CString(L"0.004"));
  // The same point again: refused with its message.
  pairs->OnAddPair();
  pairs->SetDlgItemText(CLTPairsDlg::kName, L"11");
  ShellMessages().clear();
  pairs->OnNameKillFocus();
  EXPECT_TRUE(pairs->EditName().IsEmpty());
  EXPECT_EQ(ShellMessages().back(), CLoadStr(22990));
  // Cancelling an add leaves the list as it was.
  pairs->OnCancel();
  EXPECT_EQ(param->Pairs().size(), 1u);
  EXPECT_EQ(pairs->GetMode(), CLTPairsDlg::kList);
  // Editing: the name fixed; cancelling keeps the pair as it was.
  pairs->Grid().SelectRows(CCellID(1, 0), FALSE, TRUE);
  pairs->OnEditPair();
  EXPECT_EQ(pairs->GetMode(), CLTPairsDlg::kEditing);
  EXPECT_FALSE(pairs->GetDlgItem(CLTPairsDlg::kName)->IsWindowEnabled());
  pairs->SetEditValue(0, 1.0);
  pairs->OnCancel();
  EXPECT_EQ(param->Pairs()[0]->MeasuredNorthing, 2000.004);
  // Editing and confirming the use: horizontal only.
  pairs->Grid().SelectRows(CCellID(1, 0), FALSE, TRUE);
  pairs->OnEditPair();
  static_cast<CButton*>(pairs->GetDlgItem(CLTPairsDlg::kUseVert))->SetCheck(0);
  pairs->OnOK();
  EXPECT_EQ(param->Pairs()[0]->use, 3);
  // No row chosen for editing: its message.
  pairs->Grid().SetSelectedRange(-1, -1, -1, -1);
  ShellMessages().clear();
  pairs->OnEditPair();
  EXPECT_EQ(ShellMessages().back(), CLoadStr(22991));
  EXPECT_EQ(CLTPairsDlg::ResidualText(-0.0004), CString(L"0.000"));
  EXPECT_EQ(CLTPairsDlg::ResidualText(-0.0006), CString(L"-0.001"));
}

// Pairs and parameters written by the dialogs and read back by re-processing the raw file give
// the same record and pairs; a pair without a measured position keeps its use record, and a
// name the raw file refuses is named to the user.
TEST_F(LTDialogs, RecordsReadBackByReprocessingTheRawFile) {
  Point(L"11", 653199.72, 249226.07, 111.345);
  Point(L"12", 652345.85, 247886.15, kNull);
  Point(L"14", 652848.44, 250825.94, 129.425);
  Point(L"a,b", 0, 0, 0);
  param->SetPairLocal(L"11", 2815.22, 91515.44, 111.92);
  param->SetPairLocal(L"12", 1475.28, 90661.58, 0.0);
  param->SetPairUse(L"12", 3);
  param->SetPairLocal(L"14", 4415.08, 91164.16, 130.0);
  param->SetPairUse(L"no position", 4);
  param->SetPairLocal(L"a,b", 1, 2, 3);
  param->SetPairUse(L"a,b", 1);
  pairs->ShowModeless(1);
  pairs->RefreshAndAddPair(0, 0, 0, 0);
  pairs->OnCompute();
  // Closing the pairs after a change (the list marked changed by an edit).
  pairs->Grid().SelectRows(CCellID(1, 0), FALSE, TRUE);
  pairs->OnEditPair();
  pairs->OnOK();
  ShellMessages().clear();
  pairs->OnCancel();
  ASSERT_FALSE(ShellMessages().empty());
  CString refused;
  refused.Format(CLoadStr(23039).GetString(), L"a,b");
  EXPECT_EQ(ShellMessages().back(), refused);
  EXPECT_TRUE(param->IsWindowVisible());
  param->OnCancel();
  const TSC_LTPARAMS written = *param->Record();
  const std::vector<CString> expected = {
      L"note " + CLoadStr(22995), L"CT 11", L"RP 11", L"CT 12", L"RP 12", L"CT 14", L"RP 14",
      L"CT no position",          L"HA",    L"VA"};
  EXPECT_EQ(Written(), expected);
  // Re-processing: a new job state, then the file's records.
  raw->Host().SetLocalTransform(&cogo_rawTransformSeam());
  param->ResetParameters();
  ASSERT_EQ(raw->ProcessFile(CTDSRaw::kReplay, CString(), 1), 1);
  const TSC_LTPARAMS back = *param->Record();
  EXPECT_NEAR(back.OriginEasting, written.OriginEasting, 5e-5);
  EXPECT_NEAR(back.TargetNorthing, written.TargetNorthing, 5e-5);
  EXPECT_NEAR(back.Rotation, written.Rotation, 5e-10);
  EXPECT_NEAR(back.Scale, written.Scale, 5e-11);
  EXPECT_NEAR(back.VerticalShift, written.VerticalShift, 5e-5);
  EXPECT_NEAR(param->InForce().p.Scale, written.Scale, 5e-11);
  ASSERT_EQ(param->Pairs().size(), 4u);
  EXPECT_EQ(CString(param->Pairs()[1]->pnt.name), CString(L"12"));
  EXPECT_EQ(param->Pairs()[1]->use, 3);
  EXPECT_EQ(param->Pairs()[0]->MeasuredEasting, 91515.44);
  EXPECT_EQ(CString(param->Pairs()[3]->pnt.name), CString(L"no position"));
  EXPECT_EQ(param->Pairs()[3]->MeasuredNorthing, kNull);
}
