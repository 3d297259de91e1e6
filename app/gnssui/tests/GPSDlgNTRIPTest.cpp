// The caster's mount point list on real sourcetables (parsed by the receiver interface's own
// parser), the preselection, and what choosing a row stores and starts.
#include <gtest/gtest.h>

#include <string>

#include "app/gnssui/GPSDlgNTRIP.h"
#include "app/gnssui/GnssSeam.h"
#include "app/gnssui/tests/SourcetableFile.h"
#include "app/shell/tests/ShellTestSupport.h"
#include "platform/grid/GridCtrl.h"
#include "platform/system/TextCodec.h"
#include "testing/ScriptedDialog.h"

using gnssui::CGPSDlgNTRIP;

namespace {

G2DataNTRIPSourcetable ReadTable(const std::string& file) {
  return ReadSourcetableFile(std::string(TW_SHARED_DATA_DIR) + "/gnss/ntrip/" + file);
}

class NtripSeam : public gnssui::GnssSeam {
 public:
  G2DataNTRIPSourcetable table;
  int fetchAnswer = 1, connectAnswer = 1, confirm = 0, detail = -1;
  std::vector<int> tasks;
  std::string mountpoint;
  int ConfirmSourcetable() override { return confirm; }
  void SetSourcetableArg(int value) override { detail = value; }
  int StartTask(int code) override {
    tasks.push_back(code);
    return code == 5 ? fetchAnswer : connectAnswer;
  }
  int GetSourcetable(G2DataNTRIPSourcetable& out) override { return out = table, 1; }
  int SetMountpoint(const char* name, int, int) override { return mountpoint = name, 1; }
};

class Dlg : public CGPSDlgNTRIP {
 public:
  using CGPSDlgNTRIP::CGPSDlgNTRIP;
  std::vector<CString> notices;
  int answer = 0;

 protected:
  int AskYesNo(const CString&) override { return answer; }
  void ShowNotice(const CString& text) override { notices.push_back(text); }
};
using Scripted_ = Scripted<Dlg>;

class GPSDlgNTRIPTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    SetGnssSeam(&seam);
    cfg.SetSaver([this] { ++saves; });
  }
  void TearDown() override {
    gnssui::SetGnssSeam(nullptr);
    ShellTest::TearDown();
  }
  static void SetGnssSeam(gnssui::GnssSeam* s) { gnssui::SetGnssSeam(s); }
  NtripSeam seam;
  gnssui::CGPSConfig cfg;
  int saves = 0;
};

TEST_F(GPSDlgNTRIPTest, RealSourcetableFillsTheList) {
  seam.table = ReadTable("gpsd_ntrip_sourcetable.log");
  ASSERT_EQ(seam.table.GetCount(), 4);
  const std::string wanted = tw::WideToAnsi(seam.table.GetAt(3)->Mountpoint.GetString());
  cfg.Edit([&](gnssui::structProfileG2& p) { gnssui::SetText(p.NTRIPCasterMountpoint, wanted.c_str()); });
  Scripted_ dlg(&cfg);
  dlg.script = [&](Scripted_& d) {
    CGridCtrl& g = d.List();
    EXPECT_EQ(g.GetRowCount(), seam.table.GetCount() + 1);
    EXPECT_EQ(g.GetColumnCount(), 12);
    EXPECT_EQ(g.GetItemText(0, 0), CString(L"Mount Point"));
    const G2DataNTRIPMountpoint& m = *seam.table.GetAt(0);
    EXPECT_EQ(g.GetItemText(1, 0), m.Mountpoint);
    EXPECT_EQ(g.GetItemText(1, 2), m.Format);
    EXPECT_EQ(g.GetItemText(1, 4), CString(m.Carrier == 2 ? L"RTK L1&L2" : m.Carrier == 1 ? L"RTK L1" : L"DGPS"));
    EXPECT_EQ(g.GetItemText(1, 10), CString(m.Nmea == 1 ? L"Yes" : L"No"));
    EXPECT_FALSE(g.GetItemText(1, 8).IsEmpty());
    // The profile's mount point is the selected row.
    EXPECT_EQ(g.GetSelectedCellRange().GetMinRow(), 4);
    // Connecting stores it in the profile and the driver, saves, and starts the connection.
    d.OnOK();
  };
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(seam.detail, 1);
  EXPECT_EQ(seam.tasks, (std::vector<int>{5, 6}));
  EXPECT_EQ(seam.mountpoint, wanted);
  EXPECT_EQ(saves, 1);
  ASSERT_EQ(dlg.notices.size(), 1u);
  EXPECT_NE(dlg.notices[0].Find(CString(wanted.c_str())), -1);
}

TEST_F(GPSDlgNTRIPTest, EdgeCases) {
  // A second real table, an entry at latitude 0, a mount point too long, one with a control
  // character; the profile's mount point is not offered, so row 1 is selected.
  seam.table = ReadTable("jabastien_ntripcaster2_sourcetable.dat");
  ASSERT_GT(seam.table.GetCount(), 0);
  const int real = seam.table.GetCount();
  G2DataNTRIPMountpoint zero;
  zero.Mountpoint = L"ZERO";
  seam.table.Add(zero);
  G2DataNTRIPMountpoint longName;
  longName.Mountpoint = CString(std::wstring(102, L'M').c_str());
  seam.table.Add(longName);
  G2DataNTRIPMountpoint control;
  control.Mountpoint = L"BAD\r\nGET";
  seam.table.Add(control);
  cfg.Edit([](gnssui::structProfileG2& p) { gnssui::SetText(p.NTRIPCasterMountpoint, "GONE"); });
  seam.confirm = 1;
  seam.connectAnswer = 0;
  Scripted_ dlg(&cfg);
  dlg.answer = 0;
  dlg.script = [&](Scripted_& d) {
    CGridCtrl& g = d.List();
    EXPECT_EQ(g.GetSelectedCellRange().GetMinRow(), 1);
    EXPECT_TRUE(g.GetItemText(real + 1, 8).IsEmpty());
    EXPECT_TRUE(g.GetItemText(real + 1, 4).IsEmpty() == false);  // carrier 0 is DGPS
    // Refused names are not stored and start nothing.
    for (int row : {real + 2, real + 3}) {
      g.SelectRows(CCellID(row, 0), FALSE, TRUE);
      d.OnOK();
    }
    EXPECT_EQ(d.notices.size(), 2u);
    EXPECT_STREQ(cfg.Current().NTRIPCasterMountpoint, "GONE");
    // A failed connection keeps the dialog open with the mount point stored.
    g.SelectRows(CCellID(1, 0), FALSE, TRUE);
    d.OnOK();
    EXPECT_STREQ(cfg.Current().NTRIPCasterMountpoint,
                 tw::WideToAnsi(seam.table.GetAt(0)->Mountpoint.GetString()).c_str());
    // A double tap on the header does nothing.
    NM_GRIDVIEW nm{};
    nm.hdr.idFrom = CGPSDlgNTRIP::kList;
    nm.hdr.code = NM_DBLCLK;
    nm.iRow = 0;
    LRESULT r = 0;
    d.OnNotify(0, reinterpret_cast<LPARAM>(&nm), &r);
    d.EndDialog(IDCANCEL);
  };
  dlg.DoModal();
  EXPECT_EQ(seam.detail, 0);  // the driver asked first and the answer was no
  EXPECT_EQ(seam.tasks, (std::vector<int>{5, 6}));

  // An empty table: the header row only, nothing selected.
  seam.table = G2DataNTRIPSourcetable();
  Scripted_ empty(&cfg);
  empty.script = [&](Scripted_& d) {
    EXPECT_EQ(d.List().GetRowCount(), 1);
    EXPECT_FALSE(d.List().GetSelectedCellRange().IsValid());
    d.OnOK();
    d.EndDialog(IDCANCEL);
  };
  empty.DoModal();

  // A fetch that fails closes the dialog as cancelled.
  seam.fetchAnswer = 0;
  Scripted_ failed(&cfg);
  bool shown = false;
  failed.script = [&](Scripted_&) { shown = true; };
  EXPECT_EQ(failed.DoModal(), IDCANCEL);
  EXPECT_FALSE(shown);
}

}  // namespace
