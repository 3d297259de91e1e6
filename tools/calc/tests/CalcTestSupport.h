/*
 * CalcTest gives every test the same starting modes and installs its own RecordingHooks, so
 * library calls that reach the application land in lists and counters the test can read.
 * GoogleTest builds a new fixture for each test, so those recordings start empty.
 */
#pragma once
// Shared set-up of the calculation tests: the library's module state back to its load
// values, a recording stand-in for the application's hooks, and point builders.

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "tools/calc/CalcLib.h"

class RecordingHooks : public CalcAppHooks {
 public:
  bool PointIdName(long id, CString& name) override {
    const auto it = points.find(id);
    if (it == points.end()) return false;
    name = it->second;
    return true;
  }
  int NameIsInList(const wchar_t* name, const wchar_t* first, const wchar_t* last) override {
    // Joined as name|first|last, so asking for 5 in 1 to 9 records 5|1|9; the answer is whatever
    // the test put in rangeAnswer.
    rangeCalls.push_back(CString(name) + L"|" + first + L"|" + last);
    return rangeAnswer;
  }
  void ErrorBox(const CString& text) override { boxes.push_back(text); }
  void ErrorBeep() override { ++beeps; }

  std::map<long, CString> points;
  std::vector<CString> rangeCalls;
  int rangeAnswer = 0;
  std::vector<CString> boxes;
  int beeps = 0;
};

class CalcTest : public ::testing::Test {
 protected:
  void SetUp() override {
    crds_setUnits(0);
    double one = 1.0;
    cogoCalc_setScaleFactor(&one);
    dcalc_applyScaleFactor(0);
    calc_setAppHooks(&hooks);
  }
  void TearDown() override {
    // Unhooked before the fixture dies, since the library holds a pointer to its member.
    calc_setAppHooks(nullptr);
    crds_setUnits(0);
    dcalc_applyScaleFactor(0);
    double one = 1.0;
    cogoCalc_setScaleFactor(&one);
  }
  // Both calls are needed, because SetUp leaves the factor switched off.
  void UseScaleFactor(double f) {
    cogoCalc_setScaleFactor(&f);
    dcalc_applyScaleFactor(1);
  }

  RecordingHooks hooks;
};

// Without z the elevation is undefined, and calc_pt from such a point yields an undefined Z.
inline PNT Pnt(double e, double n, double z = kNullValue) {
  PNT p;
  crds_initPnt(&p);
  p.E = e;
  p.N = n;
  p.Z = z;
  return p;
}

inline TSObservation Obs(double hz, double zenith, double slope, double target = 0.0) {
  return TSObservation{hz, zenith, slope, target};
}

// Degrees, minutes, seconds to decimal degrees.
inline double Dms(double d, double m, double s) { return d + m / 60.0 + s / 3600.0; }
