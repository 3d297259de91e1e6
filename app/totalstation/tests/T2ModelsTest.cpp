#include "app/totalstation/T2Model.h"

#include "app/totalstation/T2Fields.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

std::vector<uint32_t> Walk(uint32_t from) {
  std::vector<uint32_t> out;
  for (uint32_t c = t2models::NextModelCode(from); c != t2models::kNoModel; c = t2models::NextModelCode(c))
    out.push_back(c);
  return out;
}

TEST(T2Models, MakesListTheirModelsInCodeOrder) {
  EXPECT_EQ(Walk(0x200000), (std::vector<uint32_t>{0x200001, 0x200002, 0x200004, 0x200008}));
  // The old-style Elta row has a make half of its own and belongs to no listed make.
  EXPECT_EQ(Walk(0x800000), (std::vector<uint32_t>{0x800001}));
  EXPECT_EQ(Walk(0x10000), (std::vector<uint32_t>{0x10001, 0x10002, 0x10004, 0x10008, 0x10010}));
  EXPECT_EQ(t2models::NextModelCode(0x4000001), t2models::kNoModel);

  EXPECT_EQ(t2models::Count(), 27);
  EXPECT_EQ(t2models::At(0)->code, t2models::kManual);
  EXPECT_EQ(t2models::At(27), nullptr);
  EXPECT_EQ(t2models::IndexOf(0x12345), -1);
  EXPECT_EQ(t2models::ModelName(0x12345), L"");
  EXPECT_EQ(t2models::MakeNameId(0x80000000u & 0xFFFF0000u), 0);
  EXPECT_EQ(t2models::MakeNameId(0x10000), 25525);
}

TEST(T2Models, EveryRowFitsThePortAndItsSlots) {
  for (int i = 0; i < t2models::Count(); ++i) {
    const T2Model& m = *t2models::At(i);
    SCOPED_TRACE(i);
    EXPECT_TRUE(m.framingMode == 1 || m.framingMode == 2);
    EXPECT_GT(std::strlen(m.terminators), 0u);
    EXPECT_GE(m.replyWait, 1);
    // A sent command never reaches past its text (one zero byte is the only empty send).
    for (const T2Command* c : {&m.init.command, &m.connect, &m.readAngles, &m.measureDistance, &m.measureAll,
                               &m.identify, &m.prismConstant, &m.lockOn, &m.trackingOn}) {
      if (c->length > 1) { EXPECT_EQ(static_cast<size_t>(c->length), std::strlen(c->text)) << c->text; }
      if (c->length == 1) { EXPECT_LE(std::strlen(c->text), 1u); }
    }
    // The separator, when there is one, is a byte every multi-command slot ends with.
    if (m.separator && m.connect.length > 0) { EXPECT_EQ(m.connect.text[m.connect.length - 1], m.separator); }
  }
}

TEST(T2Models, CapabilitiesFollowTheSlots) {
  const T2Model& geocom = *t2models::At(t2models::IndexOf(0x10001));
  EXPECT_TRUE(t2models::CanSearch(geocom));
  EXPECT_TRUE(t2models::HasAtr(geocom));
  EXPECT_TRUE(t2models::HasLaserPointer(geocom));
  EXPECT_TRUE(t2models::HasJoystick(geocom));
  EXPECT_TRUE(t2models::IsSearchModeSupported(geocom, 0x40));
  EXPECT_FALSE(t2models::IsSearchModeSupported(geocom, 0x40 | 0x800));
  EXPECT_EQ(t2models::DefaultEdmTimeout(geocom), 10);
  EXPECT_TRUE(t2models::IsReflectorlessMode(geocom, 5));
  EXPECT_FALSE(t2models::IsReflectorlessMode(geocom, 10));
  EXPECT_FALSE(t2models::IsReflectorlessMode(geocom, -1));

  const T2Model& manual = *t2models::At(0);
  EXPECT_FALSE(t2models::CanSearch(manual) || t2models::HasAtr(manual) || t2models::HasTracking(manual) ||
               t2models::CanTurn(manual) || t2models::HasGuideLight(manual));

  // KZR Advanced offers its two infrared modes until the instrument proves the others.
  T2Model kzr = *t2models::At(t2models::IndexOf(0x40002));
  std::vector<std::wstring> names;
  for (int n = 0; !t2models::EdmModeName(kzr, n).empty(); ++n) names.push_back(t2models::EdmModeName(kzr, n));
  EXPECT_EQ(names, (std::vector<std::wstring>{L"IR Fine", L"IR Rapid"}));
  EXPECT_EQ(t2models::EdmModeShortName(kzr, 1), L"IR Rpd");
  EXPECT_EQ(t2models::EdmModeName(kzr, 10), L"");
  // Editing the copy leaves the table as it was for the next connect.
  kzr.edmModes[2].command.length = static_cast<int32_t>(std::strlen(kzr.edmModes[2].command.text));
  EXPECT_EQ(t2models::EdmModeName(kzr, 2), L"RL Fine");
  EXPECT_EQ(t2models::EdmModeName(*t2models::At(t2models::IndexOf(0x40002)), 2), L"");

  EXPECT_EQ(t2models::DefaultSearchMode(0x40002), 0);
  EXPECT_EQ(t2models::DefaultSearchMode(0x40001), 0x800);
}

TEST(T2Models, EtxCommandsCarryTheirChecksums) {
  // Each ETX-ended command of these protocols ends in the checksum of its text: XOR for
  // instrument commands, the byte sum for STX radio commands.
  for (uint32_t code : {0x20001u, 0x20002u, 0x8000001u, 0x2000001u}) {
    const T2Model& m = *t2models::At(t2models::IndexOf(code));
    for (const T2Command* c : {&m.init.command, &m.initPort2.command, &m.connect, &m.connectPort2, &m.readAngles,
                               &m.measureDistance, &m.measureAll, &m.afterMeasure, &m.stopSearch, &m.lockOff,
                               &m.prismConstant, &m.edmModes[0].command, &m.edmModes[1].command}) {
      std::string text(c->text);
      for (size_t end = text.find('\x03'); end != std::string::npos; end = text.find('\x03')) {
        const std::string one = text.substr(0, end);
        text.erase(0, end + 1);
        if (!text.empty() && text[0] == '\r') text.erase(0, 2);  // NTS ends each command with CR LF
        if (one.size() < 3) continue;
        std::string body = one.substr(0, one.size() - (one[0] == '\x02' ? 2 : 3));
        if (one[0] == '\x02') t2fields::AppendSumChecksum(body);
        else t2fields::AppendXorChecksum(body);
        EXPECT_EQ(body, one + "\x03") << std::hex << code;
      }
    }
  }
}

}  // namespace
