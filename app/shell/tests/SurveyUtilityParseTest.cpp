#include <gtest/gtest.h>

#include "app/shell/tests/PromptKeys.h"
#include "app/shell/tests/SurveyUtilityTestSupport.h"

namespace {

constexpr double kNull = -99999999.0;

// One typed text, the units of the call, what comes back and whether the input-error message
// (title 25061, text 25062) was shown.
struct ParseCase {
  int jobUnit;
  const wchar_t* text;
  int in, out;
  double expected;
  bool message;
};

void ExpectMessage(const UnitsFixture& f, bool shown, const wchar_t* text) {
  if (!shown) {
    EXPECT_TRUE(f.messages.empty()) << "unexpected message for \"" << CString(text).ToUtf8() << "\"";
    return;
  }
  ASSERT_EQ(f.messages.size(), 1u) << "no message for \"" << CString(text).ToUtf8() << "\"";
  EXPECT_EQ(f.messages[0].title, ShellText(25061));
  EXPECT_EQ(f.messages[0].text, ShellText(25062));
}

void RunDistanceCases(const std::vector<ParseCase>& cases) {
  for (const ParseCase& c : cases) {
    UnitsFixture f(c.jobUnit);
    const double v = f.units.ParseDistance(c.text, c.in, c.out);
    if (c.expected == kNull) EXPECT_EQ(v, kNull) << CString(c.text).ToUtf8();
    else EXPECT_NEAR(v, c.expected, 1e-9) << CString(c.text).ToUtf8();
    ExpectMessage(f, c.message, c.text);
  }
}

void RunAngleCases(const std::vector<ParseCase>& cases) {
  for (const ParseCase& c : cases) {
    UnitsFixture f(1, c.jobUnit);
    const double v = f.units.ParseAngle(c.text, c.in, c.out);
    if (c.expected == kNull) EXPECT_EQ(v, kNull) << CString(c.text).ToUtf8();
    else EXPECT_NEAR(v, c.expected, 1e-9) << CString(c.text).ToUtf8();
    ExpectMessage(f, c.message, c.text);
  }
}

// ---------------------------------------------------------------------------------------------
// Distances

TEST(ParseDistance, ReadsUnitsFeetAndInchesAndStations) {
  RunDistanceCases({
      // metre job
      {1, L"12.5", 0, 0, 12.5, false},
      {1, L"12.5ft", 0, 0, 3.81, false},
      {1, L"41ft", 0, 0, 12.4968, false},
      {1, L"41 FT", 0, 0, 12.4968, false},
      {1, L"5'6", 0, 0, 1.6764, false},
      {1, L"5'-6\"", 0, 0, 1.6764, false},  // the dash after the foot mark separates
      {1, L"1200mm", 0, 0, 1.2, false},
      {1, L"-2.5", 0, 0, -2.5, false},
      {1, L"+2.5", 0, 0, 2.5, false},
      {1, L"10ftUS", 0, 0, 3.0480060960121924, false},
      {1, L"10usft", 0, 0, 3.0480060960121924, false},
      {1, L"12.5 xyz", 0, 0, 12.5, false},  // read up to what cannot continue the number
      {1, L"5 6 7", 0, 0, 5.0, false},
      // the calculator's unit tags
      {1, L"12.5_m", 0, 0, 12.5, false},
      {1, L"10_ft", 0, 0, 3.048, false},
      {1, L"10_ftUS", 0, 0, 3.0480060960121924, false},
      // stations typed with their plus sign
      {1, L"12+34.57", 0, 0, 1234.57, false},
      {1, L"-12+34.57", 0, 0, -1234.57, false},
      // international-foot job
      {2, L"5 6 1 2", 0, 0, 5.541666666666667, false},
      {2, L"5 6 1/2", 0, 0, 5.541666666666667, false},
      {2, L"5 6", 0, 0, 5.5, false},
      {2, L"5'6\"", 0, 0, 5.5, false},
      {2, L"3m", 0, 0, 9.84251968503937, false},
      {2, L"10", 0, 1, 3.048, false},  // typed in the job unit, returned in metres
      // US-foot feet-and-inches job: the foot mark is the job's foot
      {5, L"5'6", 0, 1, 5.5 * 1200.0 / 3937.0, false},
      // millimetres in and out
      {1, L"12.5", 23, 23, 12.5, false},
      {1, L"1.2m", 23, 23, 1200.0, false},
  });
}

TEST(ParseDistance, EmptyTextIsZeroAndJunkIsRefused) {
  RunDistanceCases({
      {1, L"", 0, 0, 0.0, false},
      {1, L"   ", 0, 0, 0.0, false},  // nothing typed
      {1, L"abc", 0, 0, kNull, true},
      {1, L"m", 0, 0, kNull, true},
      {1, L"-", 0, 0, kNull, true},
      {1, L".", 0, 0, kNull, true},
      {1, L"2-5", 0, 0, kNull, true},  // a minus inside a number is no sign
      {1, L"--5", 0, 0, kNull, true},
      {1, L"5-", 0, 0, kNull, true},
      {2, L"5 6 1 0", 0, 0, kNull, true},  // zero denominator
  });
}

TEST(ParseDistance, LeavesTheCallersTextUnchanged) {
  UnitsFixture f(1);
  CString text(L"12.5FT");
  f.units.ParseDistance(text);
  EXPECT_EQ(text, CString(L"12.5FT"));
}

// ---------------------------------------------------------------------------------------------
// Angles

TEST(ParseAngle, ReadsDegreesMinutesSecondsInEveryForm) {
  const double v453015 = 45.0 + 30.0 / 60.0 + 15.0 / 3600.0;
  RunAngleCases({
      {8, L"45.3015", 0, 0, v453015, false},
      {8, L"45 30 15", 0, 0, v453015, false},
      {8, L"45\u00B030'15\"", 0, 0, v453015, false},
      {8, L"-45.3015", 0, 0, -v453015, false},
      {8, L"-45 30 15", 0, 0, -v453015, false},
      {8, L".3", 0, 0, 0.5, false},
      {8, L"-0 30", 0, 0, -0.5, false},
      {8, L"45", 0, 0, 45.0, false},
      {8, L"45.5d", 0, 0, 45.5, false},
      {8, L"45.5dm", 0, 0, 45.0 + 50.0 / 60.0, false},
      {8, L"45.3015dms", 0, 0, v453015, false},
      {8, L"100g", 0, 0, 90.0, false},
      {8, L"1.5r", 0, 0, 85.94366926962329, false},
      {8, L"12.5_\u00B0", 0, 0, 12.5, false},
      {8, L"100_grad", 0, 0, 90.0, false},
      {8, L"0.5_r", 0, 0, 28.647889756541097, false},
      {8, L"180", 0, 11, 3.1415926535898, false},
      {7, L"45.305", 0, 0, 45.0 + 30.5 / 60.0, false},
      {7, L"45 30.5", 0, 0, 45.0 + 30.5 / 60.0, false},
      {6, L"45.3015", 0, 0, 45.3015, false},
      {6, L"45.3015", 8, 6, v453015, false},   // always typed as degrees-minutes-seconds
      {6, L"45.3015", 22, 6, v453015, false},  // packed input is opened up, not read as degrees
      // gon job: plain numbers are gons, "d" marks degrees
      {12, L"100", 0, 0, 90.0, false},
      {12, L"90d", 0, 0, 90.0, false},
      {12, L"100", 0, 12, 100.0, false},
      {11, L"1", 0, 0, 57.295779513082195, false},
  });
}

TEST(ParseAngle, ReadsQuadrantBearings) {
  RunAngleCases({
      {8, L"n45e", 0, 0, 45.0, false},
      {8, L"s45e", 0, 0, 135.0, false},
      {8, L"s45w", 0, 0, 225.0, false},
      {8, L"n45w", 0, 0, 315.0, false},
      {8, L"N 45 30 W", 0, 0, 314.5, false},
      {8, L"e45n", 0, 0, 45.0, false},  // letters the other way round give no quadrant
      {8, L"s50ge", 0, 12, 150.0, false},
  });
}

TEST(ParseAngle, LatitudesAndLongitudesTakeTheirHemisphereFromARealMarker) {
  RunAngleCases({
      {8, L"45 30 0 s", 9, 6, -45.5, false},
      {8, L"S45 30", 9, 6, -45.5, false},
      {8, L"45\u00B030'00\"S", 9, 6, -45.5, false},
      {8, L"45 30 south", 9, 6, -45.5, false},
      {8, L"45 30 N", 9, 6, 45.5, false},
      {8, L"45.3000", 9, 6, 45.5, false},
      // The "s" of the unit marker is no south: 45dms is 45 degrees north, read as DMS.
      {8, L"45dms", 9, 6, 45.0, false},
      {8, L"45.3015dms", 9, 6, 45.0 + 30.0 / 60.0 + 15.0 / 3600.0, false},
      {8, L"45.3015dms s", 9, 6, -(45.0 + 30.0 / 60.0 + 15.0 / 3600.0), false},
      {8, L"45d30m15s", 9, 6, 45.0 + 30.0 / 60.0 + 15.0 / 3600.0, false},  // seconds mark
      {8, L"45d30m15s S", 9, 6, -(45.0 + 30.0 / 60.0 + 15.0 / 3600.0), false},
      {8, L"120 15 w", 10, 6, -120.25, false},
      {8, L"W120 15", 10, 6, -120.25, false},
      {8, L"120 15 e", 10, 6, 120.25, false},
      {8, L"45 30 n s", 9, 6, kNull, true},  // both hemispheres
      {8, L"120 e w", 10, 6, kNull, true},
  });
}

TEST(ParseAngle, EmptyTextIsZeroAndUnreadableTextIsRefused) {
  RunAngleCases({
      {8, L"", 0, 0, 0.0, false},
      {8, L"   ", 0, 0, kNull, true},  // no pieces
      {12, L"   ", 0, 0, kNull, true},
      {8, L"12 30 15 20", 0, 0, kNull, true},  // more than three pieces
      {8, L"abc", 0, 0, kNull, true},
      {12, L"abc", 0, 0, kNull, true},  // in a gon job junk used to read as 0
      {8, L"2-5", 0, 0, kNull, true},
      {12, L"100-5", 0, 0, kNull, true},
      {8, L"g100", 0, 0, kNull, true},  // the number must come first
      {8, L"45 . 30", 0, 0, kNull, true},
  });
}

// ---------------------------------------------------------------------------------------------
// Recall of job values: "first..second"

struct RecallFixture : UnitsFixture {
  explicit RecallFixture(int lengthUnit = 1) : UnitsFixture(lengthUnit, 8) {
    AddPoint(L"101", 0.0, 0.0);
    AddPoint(L"102", 30.0, 40.0);  // 50 away, azimuth 53.13°
  }
};

TEST(Recall, DistanceAndDirectionBetweenTwoJobPoints) {
  // The program turns radians into degrees by the calculation library's factor
  // 0.01745329251994 (not the full double of pi/180): its azimuths are off the exact ones by
  // some 1e-11 degrees.
  const double azimuth = 53.13010235415598, close = 1e-10;
  {
    RecallFixture f;
    EXPECT_NEAR(f.units.ParseDistance(L"101..102"), 50.0, 1e-12);
    EXPECT_NEAR(f.units.ParseDistance(L"101...102"), 50.0, 1e-12);
    EXPECT_NEAR(f.units.ParseDistance(L"101..102", 0, 23), 50000.0, 1e-9);
    EXPECT_NEAR(f.units.ParseAngle(L"101..102"), azimuth, close);
    EXPECT_NEAR(f.units.ParseAngle(L"102..101"), azimuth + 180.0, close);
    EXPECT_NEAR(f.units.ParseAngle(L"101..102", 0, 12), azimuth / 0.9, close);
    EXPECT_TRUE(f.messages.empty());

    // The distance is the grid distance over the survey's scale factor.
    TSC_STAT* state = TestApp().GetState();
    const double scale = state->ScaleFactor;
    state->ScaleFactor = 0.5;
    EXPECT_NEAR(f.units.ParseDistance(L"101..102"), 100.0, 1e-12);
    state->ScaleFactor = scale;

    // A south-azimuth job recalls the direction as it shows it.
    f.units.SetDirectionFormat(1, 0);
    EXPECT_NEAR(f.units.ParseAngle(L"101..102"), azimuth + 180.0, close);
    EXPECT_NEAR(f.units.ParseAngle(L"102..101"), azimuth, close);
  }

  // Distances come in the job unit and go out in the unit asked for.
  RecallFixture feet(2);
  EXPECT_NEAR(feet.units.ParseDistance(L"101..102", 0, 1), 15.24, 1e-12);
}

TEST(Recall, AnUnknownPointGivesTheNullValueAndTheMessage) {
  const wchar_t* texts[] = {L"999..102", L"101..999", L"101..", L"..102", L"101 .. 999"};
  for (const wchar_t* text : texts) {
    {
      RecallFixture f;
      EXPECT_EQ(f.units.ParseDistance(text), kNull) << CString(text).ToUtf8();
      ExpectMessage(f, true, text);
    }
    RecallFixture g;
    EXPECT_EQ(g.units.ParseAngle(text), kNull) << CString(text).ToUtf8();
    ExpectMessage(g, true, text);
  }
  // Without the job's points nothing can be recalled.
  UnitsFixture empty;
  EXPECT_EQ(empty.units.ParseDistance(L"101..102"), kNull);
  ExpectMessage(empty, true, L"101..102");
}

// The surveyor sees the message itself, with its help page on the header's help key.
TEST(Recall, TheMessageOffersTheRecallHelpPage) {
  RecallFixture f;
  ShellSetMessageHook(nullptr);  // the message dialog, answered by its key
  tw::testing::PromptKeys keys;
  keys.Start();
  EXPECT_EQ(f.units.ParseDistance(L"999..102"), kNull);
  keys.Stop();
  ASSERT_EQ(keys.shown.size(), 1u);
  EXPECT_FALSE(keys.shown[0].question);
  EXPECT_FALSE(keys.shown[0].text.IsEmpty());
  EXPECT_EQ(keys.shown[0].helpPage, CString(L"recall.htm"));
}

TEST(Recall, NamesAroundTheDotsAreTrimmed) {
  RecallFixture f;
  EXPECT_NEAR(f.units.ParseDistance(L"101 .. 102"), 50.0, 1e-12);
}

// ---------------------------------------------------------------------------------------------
// Words

TEST(Words, PiecesAreSeparatedByRunsOfBlanks) {
  EXPECT_EQ(CSurveyUtility::CountWords(L"  5  6 7 "), 3);
  EXPECT_EQ(CSurveyUtility::CountWords(L""), 0);
  EXPECT_EQ(CSurveyUtility::CountWords(L"   "), 0);
  EXPECT_EQ(CSurveyUtility::GetWordValue(L"  5  6 7 ", 1), 6.0);
  EXPECT_EQ(CSurveyUtility::GetWordValue(L"12.5m 3", 0), 12.5);
  EXPECT_EQ(CSurveyUtility::GetWordValue(L"5 x", 1), 0.0);
  EXPECT_EQ(CSurveyUtility::GetWordValue(L"5 6", 2), 0.0);
  EXPECT_EQ(CSurveyUtility::GetWordValue(L"5 6", -1), 0.0);
}

}  // namespace
