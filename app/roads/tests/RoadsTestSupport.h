/*
 * Runs road screens with no user present: prompts go to a recorder that logs them and answers from
 * queues filled by the test. The fixture installs that recorder after the job model is up and
 * removes it before the model goes down. Its helpers build the smallest road data a screen needs,
 * in order: alignment, template naming that alignment, then zones added to one of the template's
 * sides.
 */
#pragma once
// The road screens over the job model's fixture: the questions and messages answered by the
// test, and a small road with a template.

#include <gtest/gtest.h>

#include <vector>

#include "app/jobdata/GradeModelLQ.h"
#include "app/jobdata/ZonesLQ.h"
#include "app/jobdata/tests/JobModelFixture.h"
#include "app/roads/RoadsSeams.h"
#include "tools/model/Zones.h"

namespace roads_test {

class RecordingUi : public tw::roads::RoadsUi {
 public:
  void Message(const CString& title, const CString& text) override { messages.push_back(title + L"|" + text); }
  bool Confirm(const CString&, const CString& text) override {
    questions.push_back(text);
    return confirm;
  }
  bool AskText(const CString& title, const CString& label, CString& text) override {
    // Logged before the answer replaces it, so the entry ends with the text the screen proposed.
    asked.push_back(title + L"|" + label + L"|" + text);
    // With no answer queued the prompt counts as cancelled and the caller's text stays untouched.
    if (answers.empty()) return false;
    text = answers.front();
    answers.erase(answers.begin());
    return true;
  }
  CString BrowseFile(const CString&, int flags, const CString&, const CString&) override {
    browseFlags.push_back(flags);
    // An empty path stands for a cancelled browse; queued files are handed out first in, first
    // out.
    if (files.empty()) return CString();
    CString f = files.front();
    files.erase(files.begin());
    return f;
  }
  void ReportFileSaved(const CString& path) override { saved.push_back(path); }
  void ShowReport(const CString& title, const CString& text, const CString&) override {
    reports.push_back(text);
    (void)title;
  }
  void LogCogo(const CString& text) override { logs.push_back(text); }
  std::vector<CString> messages, questions, asked, answers, files, saved, reports, logs;
  std::vector<int> browseFlags;
  bool confirm = true;
};

class RoadsTest : public jobdata_test::JobModelTest {
 protected:
  void SetUp() override {
    JobModelTest::SetUp();
    tw::roads::SetRoadsUi(&ui);
  }
  void TearDown() override {
    // The recorder is a member of this fixture, so the global pointer must be cleared before the
    // fixture is destroyed.
    tw::roads::SetRoadsUi(nullptr);
    JobModelTest::TearDown();
  }

  // A straight road 100 long, due north from the origin, stations from staStart.
  AlignmentLQ* Road(double staStart = 1000.0) {
    AlignmentLQ* a = Lines({P(0, 0), P(0, 100)}, staStart);
    return a;
  }
  // A template for the alignment with a left and a right side.
  GradeSurfaceLQ* Template(const wchar_t* alignmentName, const wchar_t* name = L"T") {
    auto* model = new GradeModelLQ(&doc().gradeModels());
    model->setName(L"M");
    doc().gradeModels().AddTail(model);
    auto* t = new GradeSurfaceLQ(model);
    t->setName(name);
    t->setAlignmentRef(alignmentName);
    model->surfaces().SetAt(name, t);
    for (int side : {2, 1}) {
      auto* z = new ZonesLQ(t);
      z->setSide(side);
      t->zones().AddTail(z);
    }
    return t;
  }
  // Returns null when no zone list has that side number; AddZone dereferences its side, so pass it
  // only a found one.
  static Zones* Side(GradeSurfaceLQ* t, int side) {
    for (POSITION pos = t->zones().GetHeadPosition(); pos;) {
      ZonesLQ* z = t->zones().GetNext(pos);
      if (z && z->getSide() == side) return z;
    }
    return nullptr;
  }
  // Width and vertical value are the same at both ends, so the zone is uniform. The default
  // stations 1000 to 1100 span the default Road(), which starts at 1000 and is 100 long; pass
  // others for another start.
  static Zone* AddZone(Zones* side, const wchar_t* name, int priority, double width, int type, double value,
                       double sta0 = 1000.0, double sta1 = 1100.0) {
    auto* z = new Zone(side);
    z->setName(name);
    z->setPriority(priority);
    z->setStaStart(sta0);
    z->setStaEnd(sta1);
    z->setStartWidth(width);
    z->setEndWidth(width);
    z->setStartVertType(type);
    z->setEndVertType(type);
    z->setStartVertValue(value);
    z->setEndVertValue(value);
    side->zone().AddTail(z);
    return z;
  }

  RecordingUi ui;
};

}  // namespace roads_test
