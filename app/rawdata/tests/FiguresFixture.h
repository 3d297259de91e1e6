/*
 * Gives the figure tests a model they can drive and inspect as text. The fixture installs a
 * recording seam and opens a figure model on the base fixture's points and codebase. Tests then
 * build figures through Add, which stores a point before handing it to AddPoint, while drawing
 * calls, messages and questions land in the seam's lists and counters. Snap turns the model into a
 * string, and Reopen yields the same string after a round trip through the table.
 */
#pragma once
// A job with a points table and a figures table in a temporary device root, the default
// feature only, and a figure seam that records what the figures draw, show and ask.

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/jobdata/tests/JobDataFixture.h"
#include "app/rawdata/EdFcfDoc.h"
#include "app/rawdata/Figures.h"
#include "tools/base/FeatureCodeFile.h"

namespace figures_test {

class RecordingSeam : public tw::rawdata::FigureSeam {
 public:
  long FigureSegment(figure_rec*) override { return ++next; }
  void EmptySegment(long) override { ++emptied; }
  long InsertLine(long, const PNT&, const PNT&) override { return Item("line"); }
  long InsertArc(long, const PNT&, const PNT&, const PNT&, int longArc) override {
    return Item(longArc ? "arc-long" : "arc");
  }
  long InsertArcPnt(long, const PNT&, const PNT&, const PNT&) override { return Item("arc3"); }
  long InsertSpline(long, const PNT*, const PNT&, const PNT&, const PNT*) override { return Item("spline"); }
  void InsertArrow(long, const char* callback, const PNT&, double) override { arrows.push_back(callback); }
  void DeleteItem(long) override { ++deletedItems; }
  long ActiveFigureSegment() override { return 999; }
  // End markers weigh ten and others one, so a single sum shows both: six nodes with one end give
  // 5 + 10 = 15.
  void InsertNodeMarker(long, const PNT&, int, int isEnd) override { markers += isEnd ? 10 : 1; }
  void ShowMessage(const CString& title, const CString& text) override { messages.push_back(title + L": " + text); }
  int AskYesNo(const CString&, const CString& text) override {
    questions.push_back(text);
    return yes;
  }
  void EndLineCommand() override { ++lineCommandsEnded; }
  void Trace(const CString& line) override { traces.push_back(line); }

  // Segments and items draw keys from the same counter, so the first key handed out is 101 and no
  // item shares a key with a segment from FigureSegment.
  long Item(const char* kind) {
    items.push_back(kind);
    return ++next;
  }
  long next = 100;
  int emptied = 0, deletedItems = 0, markers = 0, lineCommandsEnded = 0, yes = 1;
  std::vector<std::string> items, arrows;
  std::vector<CString> messages, questions, traces;
};

class FiguresTest : public jobdata_test::JobDataTest {
 protected:
  static constexpr const wchar_t* kTable = L"\\Job\\Job_figures.dbf";

  void SetUp() override {
    JobDataTest::SetUp();
    // The seam goes in before the table is opened, so messages and traces from opening are
    // recorded too.
    tw::rawdata::SetFigureSeam(&seam);
    fcf.OnOpenDocument(L"\\Job\\no_automap.csv");  // the default feature only
    figs = std::make_unique<CFigures>();
    figs->SetCodebase(&code);
    ASSERT_EQ(figs->OpenFigureDB(points.get(), kTable), 1);
  }
  void TearDown() override {
    // The figures go first, while the features they point to, the seam and the base's points table
    // still exist.
    figs.reset();
    fcf.Close();
    // The seam is a member of this fixture, so the global pointer must not outlive it.
    tw::rawdata::SetFigureSeam(nullptr);
    JobDataTest::TearDown();
  }

  // A job point (stored) and its record.
  PNT Point(const wchar_t* name, double e, double n, double z = kNullValue, const wchar_t* pcode = L"") {
    // Pnt takes north before east, the reverse of this helper's arguments.
    PNT p = Pnt(name, n, e, z, pcode);
    EXPECT_EQ(points->StorePoint(&p, 1, 1, 0, 0, 0, 0, 0, 0), 1);
    return p;
  }
  figure_rec* Add(figure_rec* fig, int cmd, const wchar_t* name, double e, double n, int longArc = 0,
                  double z = kNullValue) {
    // Storing must also succeed for a name already in the table, since tests close a figure by
    // adding its first point again.
    PNT p = Point(name, e, n, z);
    return figs->AddPoint(&p, cmd, nullptr, fig, 0, longArc);
  }

  // Every figure as one text: number, status, code, then name/type/number per node.
  static std::string Snap(const CFigures& f) {
    // Two straight nodes give "F1 s0 c: 1/0/1 2/0/2". Coordinates, features and the closed flag
    // are left out, so equal texts say nothing about them.
    std::ostringstream out;
    for (figure_rec* fig = f.GetFirstFigure(); fig; fig = fig->next) {
      std::wstring code = fig->code.str();
      out << "F" << fig->figNum << " s" << fig->status << " c" << std::string(code.begin(), code.end()) << ":";
      for (segment_pnt* n = fig->first; n; n = n->next) {
        std::wstring name = n->pnt.name;
        out << " " << std::string(name.begin(), name.end()) << "/" << n->type << "/" << n->nodeNum;
      }
      out << "\n";
    }
    return out.str();
  }
  static std::string Types(const figure_rec* fig) {
    std::string s;
    for (segment_pnt* n = fig ? fig->first : nullptr; n; n = n->next)
      s += (s.empty() ? "" : " ") + std::to_string(n->type);
    return s;
  }
  static std::string Names(const figure_rec* fig) {
    // A null figure gives an empty string, which lets a test expect "" once deletion has removed
    // the figure.
    std::string s;
    for (segment_pnt* n = fig ? fig->first : nullptr; n; n = n->next) {
      std::wstring w = n->pnt.name;
      s += (s.empty() ? "" : " ") + std::string(w.begin(), w.end());
    }
    return s;
  }
  // Closes the figures and opens them again from the table; the figures as read back.
  std::string Reopen() {
    // Figure and node pointers taken earlier are stale from here; callers look them up again.
    figs->FreeAll();
    figs->SetCodebase(&code);
    EXPECT_EQ(figs->OpenFigureDB(points.get(), kTable), 1);
    return Snap(*figs);
  }

  RecordingSeam seam;
  CEdFcfDoc fcf;
  std::unique_ptr<CFigures> figs;
};

}  // namespace figures_test
