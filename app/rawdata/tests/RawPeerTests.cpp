// Checks against readers we did not write: an independent parser in Python, OpenSSL's
// Blowfish for the enciphered lines, and the injection rules that keep outside texts from
// forging records.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "app/rawdata/RawReader.h"
#include "app/rawdata/RawRecord.h"
#include "app/rawdata/TDSRaw.h"
#include "app/rawdata/tests/FakeRawHost.h"
#include "testing/Require.h"
#include "testing/TempDeviceRoot.h"
#include "platform/system/TextCodec.h"
#include "tools/base/RawLineCipher.h"
#include "testing/PeerTool.h"

using namespace tw::rawdata;
using tw::rawdata::testing::FakeRawHost;
using tw::rawdata::testing::MakePnt;

namespace {

using tw::testing::RunTool;

// Our own reading of the file in the peer parser's form.
std::string OurFields(const std::string& bytes) {
  std::string out;
  std::istringstream in(bytes);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    // The loop skips blank lines and splits only at line feeds, so a control character left inside
    // a text would reach raw_readLine as part of its line.
    const RawLine l = raw_readLine(line, 0);
    if (l.kind == RawLineKind::kNote) {
      // Mid(2) drops the two dashes that open a note, so "--a note" becomes "NOTE", a tab and "a
      // note".
      out += "NOTE\t" + tw::WideToUtf8(l.text.Mid(2).str()) + "\n";
      continue;
    }
    // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and this
    // function returns a string.
    EXPECT_EQ(l.kind, RawLineKind::kRecord) << line;
    out += tw::WideToUtf8(l.record.code.str());
    // Each field goes out as key=value. Keys keep their blank, so "N 1.0000" becomes "N =1.0000".
    for (const auto& f : l.record.fields) out += "\t" + tw::WideToUtf8((f.first + L"=" + f.second).str());
    out += "\n";
  }
  return out;
}

// Gives each test an empty device root and a writer bound to a fake host. The host is declared
// before the writer, which holds its address, so it is built first and destroyed last.
class RawPeer : public tw::testing::TempDeviceRoot {
 protected:
  void SetUp() override {
    TempDeviceRoot::SetUp();
    raw.SetFilePath(L"\\job.raw");
  }
  void TearDown() override {
    // The key outlives the fixture, so it is cleared here; otherwise the next test would read and
    // write under this one's key.
    rawcipher_setKey(CString());
    TempDeviceRoot::TearDown();
  }
  FakeRawHost host;
  CTDSRaw raw{&host};
};

// Texts from users and imported files, each of which would shift fields or forge a record if
// written as it stands.
const wchar_t* const kHostile[] = {L"A,B",
                                   L"line\nSP,PN666,N 0,E 0,EL0,--forged",
                                   L"cr\rHA,N 0,E 0,TH0,TE0,RT45,SC1",
                                   L"--",
                                   L"~",
                                   L"~QUJD",
                                   L"SP,PN1,N 1,E 2,EL3,--x",
                                   L"tab\there",
                                   L"\"quoted\"",
                                   L"--SS,OP1,FP2",
                                   L"x\x85y\x2028z"};

TEST_F(RawPeer, OutsideTextsNeverForgeARecord) {
  host.hi = 1.5;
  const PNT occ = MakePnt(L"1", 1000, 1000, 10, L"CP");
  const PNT bs = MakePnt(L"2", 1100, 1000, 10, L"CP");
  raw.WriteStorePoint(&occ);
  raw.WriteStorePoint(&bs);
  raw.WriteOccupyBacksight(occ, &bs, 0.0, TSObservation{0, 90, 100, 1.5}, 0);
  int expectedRecords = 3 + 3;  // SP, SP, OC, BK, BR and the LS of the first shot
  int expectedNotes = 0;
  int shot = 100;
  for (const wchar_t* text : kHostile) {
    // As a name: refused, nothing written, the refusal traced.
    const std::string before = Read("job.raw");
    PNT named = MakePnt(L"x", 1, 2, 3);
    // The longest text has 34 characters and is cut to 32. wcsncpy adds no terminator then, so the
    // 33rd place must already be zero.
    wcsncpy(named.name, text, 32);
    // The writer's own rule decides what to expect: the test fixes no list of good names, but
    // storing and deleting must both agree with it.
    const bool nameOk = raw_isWritableName(text);
    EXPECT_EQ(raw.WriteStorePoint(&named), nameOk ? 1 : 0);
    EXPECT_EQ(raw.WriteDeletePoint(text), nameOk ? 1 : 0);
    if (!nameOk) {
      EXPECT_EQ(Read("job.raw"), before);
    } else {
      // One record for the store and one for the delete.
      expectedRecords += 2;
    }
    // As a code and as a note: written whole in the last field.
    PNT coded = MakePnt(L"", 0, 0, 0, text);
    // Shots are named from 100 up, clear of points 1 and 2 and of the 666 that a forged record
    // would store.
    swprintf(coded.name, 33, L"%d", shot++);
    EXPECT_EQ(raw.WriteSideShot(occ, coded, TSObservation{10, 90, 5, 1.5}), 1);
    EXPECT_EQ(raw.WriteNote(text), 1);
    expectedRecords += 1;
    expectedNotes += 1;
  }
  // Mode 3 stores exactly the shots with their codes made safe, and nothing else.
  ASSERT_EQ(raw.ProcessFile(3, L"", 1), 1);
  const CTDSRaw::ProcessReport& r = raw.LastReport();
  EXPECT_EQ(r.skipped, 0);
  EXPECT_EQ(r.notes, expectedNotes);
  int records = 0;
  // The report counts replayed records by code; the sum shows an extra record of whatever code.
  for (const auto& [code, n] : r.replayed) records += n;
  EXPECT_EQ(records, expectedRecords);
  // Point 666 would exist if the line feed in the second text had split its line.
  EXPECT_FALSE(host.points.count(L"666"));
  // Likewise for the carriage return in the third text: the HA record behind it carries a rotation
  // of 45.
  EXPECT_EQ(host.state.LocalTransform.Rotation, 0.0);
  shot = 100;
  for (const wchar_t* text : kHostile) {
    wchar_t name[33];
    swprintf(name, 33, L"%d", shot++);
    ASSERT_TRUE(host.points.count(name));
    // The expected code is cut to 65 characters before it is made safe. None of these texts is
    // that long, so here only the replacement of characters counts.
    EXPECT_EQ(CString(host.points[name].code).str(), raw_lastFieldText(CString(text).Left(65)).str());
  }
  // The independent parser reads the same fields from every line.
  const std::string peer =
      RunTool("PYTHONIOENCODING=utf-8 /usr/bin/python3 " TW_TEST_DATA_DIR "/raw_peer_parse.py " + Host("job.raw"));
  EXPECT_EQ(peer, OurFields(Read("job.raw")));
}

TEST_F(RawPeer, EveryWrittenFormatReadsBackAlikeInTheIndependentParser) {
  TSC_STAT st;
  svstate_init(&st);
  st.LocalTransform = TSC_LTPARAMS{1, 2, 3, 4, 5, 1.1, 0.5, 1e-5, -2e-5};
  st.Stake.Kind = 2013;
  st.Stake.DesignPoint = MakePnt(L"D", 1, 2, 3, L"design, 1");
  st.Stake.StakedPoint = MakePnt(L"S", 1, 2, 3);
  host.timeStamp = 1;
  const PNT a = MakePnt(L"A1", 1, 2, 3, L"a, b");
  raw.WriteJobHeader(1);
  raw.WriteMode(1, 4, 10, 1.0, 1);
  raw.WriteCoordSystem(L"g", L"z");
  raw.WriteVertTransform(&st, L"geoid");
  raw.WriteHorizTransform(&st);
  raw.WriteTransformPair(L"A1", 4, 0, 0);
  raw.WriteTransformRefPoint(L"A1", 1, 2, 3);
  raw.WriteStorePoint(&a);
  raw.WriteAdjustedPoint(&a);
  raw.WriteOccupyBacksight(a, &a, 1, TSObservation{1, 2, 3, 4}, 0);
  raw.WriteSideShot(a, a, TSObservation{1, 2, 3, 4});
  raw.WriteTraverse(a, a, TSObservation{1, 2, 3, 4}, 1);
  raw.WriteOffsetDetails(&st, 2013);
  raw.WriteStake(&a, nullptr, TSObservation{1, 2, 3, 4});
  // A round shot without a measured distance: kNullValue takes the distance's place.
  raw.WriteRoundBacksight(a, nullptr, TSObservation{1, 2, kNullValue, 4});
  raw.WriteResection(L"A1", TSObservation{1, 2, 0, 4});
  GnssRoverRaw g;
  g.pnt = a;
  g.obs = TSObservation{1, 90, 2, 0};
  host.epRecord = 1;
  g.baselineX = 1, g.covXX = 1;
  raw.WriteGnssRover(g);
  raw.WriteGnssBase(nullptr, 1, 1, 0, L"ANT", L"Model, x", 1, 2, 3);
  const std::string peer =
      RunTool("PYTHONIOENCODING=utf-8 /usr/bin/python3 " TW_TEST_DATA_DIR "/raw_peer_parse.py " + Host("job.raw"));
  EXPECT_EQ(peer, OurFields(Read("job.raw")));
  // Agreement alone would pass if both readers made the same mistake, so two lines are also
  // checked literally. Each has a comma in its last field, which must not start a new field.
  EXPECT_NE(peer.find("SP\tPN=A1\tN =1.0000\tE =2.0000\tEL=3.0000\t--=a, b\n"), std::string::npos) << peer;
  EXPECT_NE(peer.find("DE\tPN=D\tN =1.000\tE =2.000\tEL=3.000\t--=design, 1\n"), std::string::npos) << peer;
}

TEST_F(RawPeer, AnEncipheredLineIsBlowfishInEcbOverThePaddedText) {
  TW_REQUIRE_TOOL("openssl", "openssl");
  // OpenSSL's enc takes Blowfish keys of 16 bytes.
  rawcipher_setKey(L"0123456789abcdef");
  for (const wchar_t* line : {L"SP,PN1,N 1.0000,E 2.0000,EL3.0000,--a, b", L"DP,PN12345"}) {
    const std::string stored = raw_encipherLine(line);
    ASSERT_EQ(stored[0], '~');
    std::string cipher;
    ASSERT_TRUE(raw_base64Decode(stored.substr(1), cipher));
    Write("c.bin", cipher);
    int status = 0;
    // -nopad leaves the filler in the output, where it can be checked. OpenSSL 3 keeps Blowfish in
    // its legacy provider, hence the two -provider options.
    const std::string plain = RunTool(
        "openssl enc -d -bf-ecb -nopad -provider legacy -provider default -K "
        "30313233343536373839616263646566 -in " +
            Host("c.bin") + " 2>/dev/null",
        &status);
    ASSERT_EQ(status, 0) << plain;
    const std::string text = tw::WideToAnsi(std::wstring(line));
    ASSERT_EQ(plain.size() % 8, 0u);
    EXPECT_EQ(plain.substr(0, text.size()), text);
    const std::string pad = plain.substr(text.size());
    // The filler completes a block of 8 bytes. "DP,PN12345" has 10 characters and gets six tildes;
    // the SP line has 40, a whole number of blocks, and gets a further block of zeros.
    EXPECT_EQ(pad, text.size() % 8 ? std::string(8 - text.size() % 8, '~') : std::string(8, '\0'));
  }
}

TEST_F(RawPeer, MixedEncipheredAndPlainLinesProcessLikeThePlainTwin) {
  const std::string plain =
      "SP,PN1,N 1000.0,E 1000.0,EL10.0,--CP\n"
      "SP,PN2,N 1100.0,E 1000.0,EL10.0,--CP\n"
      "OC,OP1,N 1000.0,E 1000.0,EL10.0,--CP\n"
      "LS,HI1.5,HR1.5\n"
      "BK,OP1,BP2,BS,BC0.00000\n"
      "SS,OP1,FP3,AR90.00000,ZE90.00000,SD10.0000,--TREE, ~OAK~\n"
      "--a note\n";
  Write("job.raw", plain);
  ASSERT_EQ(raw.ProcessFile(3, L"", 1), 1);
  // Both results are copied, as the next run overwrites the report and the points are cleared.
  const auto plainPoints = host.points;
  const auto plainReport = raw.LastReport();
  ASSERT_EQ(plainPoints.size(), 3u);

  std::string mixed;
  std::istringstream in(plain);
  std::string line;
  bool cipher = false;
  while (std::getline(in, line)) {
    // Every second line is enciphered, starting with the second: point 2, LS and SS, hence the
    // three expected below. The line ends also change to CR LF, so the reader has to cope with
    // both.
    mixed += (cipher ? raw_encipherLine(CString(line.c_str())) : line) + "\r\n";
    cipher = !cipher;
  }
  Write("job.raw", mixed);
  // Without this, points left from the plain run could satisfy the checks.
  host.points.clear();
  ASSERT_EQ(raw.ProcessFile(3, L"", 1), 1);
  EXPECT_EQ(raw.LastReport().enciphered, 3);
  EXPECT_EQ(raw.LastReport().skipped, 0);
  ASSERT_EQ(host.points.size(), plainPoints.size());
  // The code ends in the filler character. The SS line has 56 characters, so its filler is zeros
  // and the last tilde must survive as text.
  EXPECT_EQ(CString(host.points[L"3"].code).str(), L"TREE, ~OAK~");
  EXPECT_DOUBLE_EQ(host.points[L"3"].E, plainPoints.at(L"3").E);
  EXPECT_EQ(raw.LastReport().replayed, plainReport.replayed);

  // Another key: the enciphered lines are skipped and counted, never read as records.
  rawcipher_setKey(L"some other key");
  host.points.clear();
  ASSERT_EQ(raw.ProcessFile(3, L"", 1), 1);
  // Point 3 goes missing too, because its SS line is one of the three.
  EXPECT_EQ(raw.LastReport().skipped, 3);
  EXPECT_EQ(host.points.size(), 1u);  // only SP 1 is plain
  // The key must not show up in the traces, even when lines fail to decipher.
  for (const CString& t : host.traces) EXPECT_EQ(t.Find(L"some other key"), -1);
}

}  // namespace
