// The figure model: building figures node by node with the line commands, editing them, the
// figures table staying equal to memory across closing and reopening the job, and damaged
// tables read without loss.

#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <map>
#include <thread>

#include "app/rawdata/tests/FiguresFixture.h"
#include "platform/framework/Wnd.h"
#include "tools/base/FigureDB.h"

namespace figures_test {
namespace {

using namespace tw::rawdata;

struct Step {
  int cmd;
  const wchar_t* name;
  double e, n;
  int longArc;
};

struct AddCase {
  const char* what;
  std::vector<Step> steps;
  const char* types;
};

TEST_F(FiguresTest, AddPointAppliesEachLineCommandWithItsSkipRules) {
  const std::vector<AddCase> cases = {
      {"straight skips the same point", {{2332, L"A", 0, 0, 0}, {2332, L"B", 10, 0, 0}, {2332, L"B", 10, 0, 0}}, "0 0"},
      {"spline first node, 1e-5 skip",
       {{2333, L"A", 0, 0, 0}, {2333, L"B", 10, 0, 0}, {2333, L"C", 10.000005, 0, 0}, {2333, L"D", 20, 0, 0}},
       "6 6 6"},
      {"short and long centres",
       {{2332, L"A", 0, 0, 0},
        {2336, L"C", 10, 0, 0},
        {2332, L"E", 20, 0, 0},
        {2336, L"C2", 30, 0, 1},
        {2332, L"E2", 40, 0, 0}},
       "0 1 0 2 0"},
      {"through point", {{2332, L"A", 0, 0, 0}, {2334, L"M", 5, 5, 0}, {2332, L"E", 10, 0, 0}}, "0 3 0"},
      {"no arc node right after a centre",
       {{2332, L"A", 0, 0, 0}, {2336, L"C", 10, 0, 0}, {2334, L"M", 15, 5, 0}, {2336, L"C3", 20, 0, 0}},
       "0 1"},
      {"no arc node right after a through node",
       {{2332, L"A", 0, 0, 0}, {2334, L"M", 5, 5, 0}, {2336, L"C", 8, 0, 0}},
       "0 3"},
      {"arc nodes within 0.001 skipped",
       {{2332, L"A", 0, 0, 0}, {2334, L"M", 0.0005, 0, 0}, {2336, L"C", 0, 0.0009, 0}, {2336, L"C2", 0.002, 0, 0}},
       "0 1"},
      {"any other command is straight", {{2333, L"A", 0, 0, 0}, {1234, L"B", 3, 4, 0}}, "6 0"},
  };
  for (const AddCase& c : cases) {
    figure_rec* fig = nullptr;
    for (const Step& s : c.steps) {
      figure_rec* got = Add(fig, s.cmd, s.name, s.e, s.n, s.longArc);
      if (!fig) fig = got;
      ASSERT_EQ(got, fig) << c.what;
    }
    EXPECT_EQ(Types(fig), c.types) << c.what;
    EXPECT_EQ(fig->nodeCount, CFigures::CountNodes(fig)) << c.what;
  }
  EXPECT_EQ(figs->GetFigureCount(), static_cast<int>(cases.size()));
  // Every case's figure reads back the same from the table.
  const std::string before = Snap(*figs);
  EXPECT_EQ(Reopen(), before);
}

TEST_F(FiguresTest, AppendingBackToTheFirstPointClosesTheFigureAndTheNextPointOpensIt) {
  struct Case {
    const wchar_t* name;
    double e;
    int closed;
  };
  const Case steps[] = {{L"1", 0, 0}, {L"2", 10, 0}, {L"3", 20, 0}, {L"1", 0, 1}, {L"4", 30, 0}, {L"1", 0, 1}};
  figure_rec* f = nullptr;
  for (const Case& c : steps) {
    figure_rec* got = Add(f, 2332, c.name, c.e, 5);
    if (!f) f = got;
    ASSERT_EQ(got, f);
    EXPECT_EQ(f->closed, c.closed) << Names(f);
    EXPECT_EQ(CFigures::IsClosed(f), c.closed);
  }
  EXPECT_EQ(Reopen(), Snap(*figs));
}

TEST_F(FiguresTest, ANewFigureTakesTheNextNumberAndTheGivenOrDefaultFeature) {
  PNT a = Point(L"1", 0, 0);
  EXPECT_EQ(figs->AddPoint(&a, 0, nullptr, nullptr, 0, 0), nullptr);  // command 0: nothing
  EXPECT_EQ(figs->GetFigureCount(), 0);
  FEATURE_CONTROL* ep = fcf.AddFeature(L"EP");
  figure_rec* f1 = figs->AddPoint(&a, 2332, nullptr, nullptr, 0, 0);
  figure_rec* f2 = figs->AddPoint(&a, 2332, ep, nullptr, 0, 0);
  ASSERT_TRUE(f1 && f2);
  EXPECT_EQ(f1->figNum, 1);
  EXPECT_EQ(f2->figNum, 2);
  EXPECT_EQ(f1->feature, fcf.DefaultFeature());
  EXPECT_EQ(f2->feature, ep);
  EXPECT_EQ(figs->GetCurrentFigure(), nullptr);  // AddPoint does not make it current
  figs->SetCurrentFigure(2);
  EXPECT_EQ(figs->GetCurrentFigureNumber(), 2);
  figs->SetCurrentFigure(7);
  EXPECT_EQ(figs->GetCurrentFigureNumber(), 0);
  // Past 32767 the lowest free number; with none free the figure is refused.
  f2->figNum = 32767;
  figure_rec* f3 = figs->AddPoint(&a, 2332, nullptr, nullptr, 0, 0);
  ASSERT_NE(f3, nullptr);
  EXPECT_EQ(f3->figNum, 2);
  CFigures full;  // no table: memory only
  std::vector<figure_rec*> made;
  for (int i = 1; i <= 32767; ++i) made.push_back(full.AddPoint(&a, 2332, nullptr, nullptr, 0, 0));
  EXPECT_EQ(made.back()->figNum, 32767);
  seam.messages.clear();
  EXPECT_EQ(full.AddPoint(&a, 2332, nullptr, nullptr, 0, 0), nullptr);
  EXPECT_EQ(seam.messages.size(), 1u);
}

TEST_F(FiguresTest, DeleteNodeRemovesTheSegmentStartingThereAndSplitsInside) {
  auto build = [&]() {
    figure_rec* f = Add(nullptr, 2332, L"A", 0, 0);
    Add(f, 2332, L"B", 10, 0);
    Add(f, 2336, L"C", 15, 0);
    Add(f, 2332, L"D", 20, 0);
    Add(f, 2332, L"E", 30, 0);
    Add(f, 2332, L"F", 40, 0);
    return f;
  };
  // Start: the node itself.
  figure_rec* f = build();
  figs->DeleteNode(f->first);
  EXPECT_EQ(Names(f), "B C D E F");
  // End: the following node.
  figs->DeleteNode(f->first->next->next->next);  // E starts the last segment
  EXPECT_EQ(Names(f), "B C D E");
  // End over an arc: the end node with its centre.
  figs->DeleteNode(f->first->next->next);  // D: last segment D-E
  EXPECT_EQ(Names(f), "B C D");
  const int gone = f->figNum;
  figs->DeleteNode(f->first);                  // B starts the arc: B and its centre go
  EXPECT_EQ(figs->FindFigure(gone), nullptr);  // one node left: the figure is gone
  EXPECT_EQ(figs->GetFigureCount(), 0);
  // Inside: split into two figures, numbered 1.. again.
  f = build();
  const int number = f->figNum;
  figs->DeleteNode(f->first->next->next->next);  // D: segment D-E removed
  ASSERT_EQ(figs->GetFigureCount(), 2);
  figure_rec* first = figs->FindFigure(number);
  figure_rec* second = first->next;
  EXPECT_EQ(Names(first), "A B C D");
  EXPECT_EQ(Names(second), "E F");
  EXPECT_EQ(second->figNum, number + 1);
  EXPECT_EQ(second->first->nodeNum, 1);
  EXPECT_EQ(second->first->next->nodeNum, 2);
  // The arc in the middle of a figure: B-C-D removed as one segment.
  figs->DeleteNode(first->first->next);
  EXPECT_EQ(Names(figs->FindFigure(number)), "A B");
  const std::string before = Snap(*figs);
  EXPECT_EQ(Reopen(), before);
}

// What the figures draw as the map holds it: a segment's items are those inserted and not yet
// deleted, emptied or dropped with their segment. Items name the points they are drawn through.
class PictureSeam : public FigureSeam {
 public:
  long FigureSegment(figure_rec*) override { return ++next; }
  void EmptySegment(long seg) override { Drop(seg); }
  void DeleteSegment(long seg) override { Drop(seg); }
  long InsertLine(long seg, const PNT& a, const PNT& b) override { return Put(seg, "line" + At(&a) + At(&b)); }
  long InsertArc(long seg, const PNT& s, const PNT& c, const PNT& e, int longArc) override {
    return Put(seg, (longArc ? "arc-long" : "arc") + At(&s) + At(&c) + At(&e));
  }
  long InsertArcPnt(long seg, const PNT& s, const PNT& m, const PNT& e) override {
    return Put(seg, "arc3" + At(&s) + At(&m) + At(&e));
  }
  long InsertSpline(long seg, const PNT* before, const PNT& s, const PNT& e, const PNT* after) override {
    return Put(seg, "spline" + At(before) + At(&s) + At(&e) + At(after));
  }
  void DeleteItem(long key) override { EXPECT_EQ(items.erase(key), 1u) << "no item " << key; }

  // The segment's items, sorted, each with whether a node of the figure answers picks for it.
  std::vector<std::string> Picture(const figure_rec* fig) const {
    std::vector<std::string> out;
    for (const auto& [key, item] : items) {
      if (item.first != fig->segKey) continue;
      bool picked = false;
      for (const segment_pnt* n = fig->first; n; n = n->next) picked = picked || n->key == key;
      out.push_back(item.second + (picked ? "" : " (no node)"));
    }
    std::sort(out.begin(), out.end());
    return out;
  }

  std::map<long, std::pair<long, std::string>> items;
  long next = 100;

 private:
  static std::string At(const PNT* p) {
    if (!p) return " -";
    const std::wstring w = p->name;
    return " " + std::string(w.begin(), w.end());
  }
  long Put(long seg, const std::string& text) {
    items[++next] = {seg, text};
    return next;
  }
  void Drop(long seg) {
    for (auto i = items.begin(); i != items.end();) i = i->second.first == seg ? items.erase(i) : std::next(i);
  }
};

// A figures table read as bytes: the field descriptors, the live records in key order and the
// number of records the file holds, deleted ones included.
struct TableBytes {
  std::string descriptors;
  std::vector<std::string> rows;
  uint32_t records = 0;
};
TableBytes ReadTable(const std::string& bytes) {
  TableBytes t;
  if (bytes.size() < 32) return t;
  auto u16 = [&](std::size_t at) { return static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8; };
  t.records = static_cast<uint32_t>(u16(4) | u16(6) << 16);
  const std::size_t header = u16(8), length = u16(10);
  t.descriptors = bytes.substr(32, header - 32);
  for (std::size_t r = 0; r < t.records && header + (r + 1) * length <= bytes.size(); ++r) {
    const std::string row = bytes.substr(header + r * length, length);
    if (row[0] == ' ') t.rows.push_back(row);
  }
  std::sort(t.rows.begin(), t.rows.end());  // a row begins with its figure and node numbers
  return t;
}

// Deleting a node writes only the rows that change and erases only the drawn segments that go;
// afterwards the table holds, byte for byte, the rows a rewrite of every figure gives, and the map
// what a redraw of the figure draws.
TEST_F(FiguresTest, DeleteNodeLeavesTableAndPictureAsAWholeRewriteWould) {
  PictureSeam picture;
  SetFigureSeam(&picture);
  // Every job figure written afresh into a table of its own: the rows the whole rewrite gave.
  auto wholeRewrite = [&]() {
    const std::string name = "Job/Whole_figures";
    for (const char* ext : {".dbf", ".cdx", ".mdx", ".ndx"}) std::filesystem::remove(Host(name + ext));
    Code4 other;
    FigureDB db(&other);
    EXPECT_EQ(db.DBCreate(L"\\Job\\Whole_figures.dbf"), 1);
    for (figure_rec* f = figs->GetFirstFigure(); f; f = f->next)
      for (segment_pnt* n = f->first; n; n = n->next) EXPECT_EQ(db.AddSegment(n), 1);
    EXPECT_EQ(db.DBFlush(), 1);
    db.DBClose();
    return ReadTable(Read(name + ".dbf"));
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;
    bool reopen;
    std::vector<int> deletes;        // node positions, -1 the last node; one after the other
    std::vector<uint32_t> appended;  // rows each delete adds to the file
    const char* names;               // of the figure afterwards and of a split-off one
  };
  const std::vector<Step> lines = {{2332, L"A", 0, 0, 0},
                                   {2332, L"B", 10, 0, 0},
                                   {2332, L"C", 20, 5, 0},
                                   {2332, L"D", 30, 0, 0},
                                   {2332, L"E", 40, 5, 0}};
  const std::vector<Step> splines = {{2333, L"A", 0, 0, 0},
                                     {2333, L"B", 10, 0, 0},
                                     {2333, L"C", 20, 5, 0},
                                     {2333, L"D", 30, 0, 0},
                                     {2333, L"E", 40, 5, 0}};
  const std::vector<Step> arcs = {{2332, L"A", 0, 0, 0},  {2333, L"B", 10, 0, 0}, {2333, L"C", 20, 5, 0},
                                  {2336, L"O", 25, 0, 0}, {2332, L"D", 30, 5, 0}, {2334, L"M", 35, 8, 0},
                                  {2333, L"E", 40, 5, 0}};
  const std::vector<Case> cases = {
      {"last node, again and again until the figure goes", lines, false, {-1, -1, -1, -1}, {0, 0, 0, 0}, ""},
      {"the only node", {{2332, L"Z", 0, 0, 0}}, false, {-1}, {0}, ""},
      {"the closing node of a closed figure",
       {{2332, L"A", 0, 0, 0}, {2332, L"B", 10, 0, 0}, {2332, L"C", 10, 10, 0}, {2332, L"A", 0, 0, 0}},
       false,
       {-1},
       {0},
       "A B C"},
      {"last node after reopening", lines, true, {-1}, {0}, "A B C D"},
      {"middle: split", lines, false, {2}, {2}, "A B C | D E"},
      {"middle after reopening", lines, true, {1}, {3}, "A B | C D E"},
      {"first node", lines, false, {0}, {4}, "B C D E"},
      {"spline end: the span before takes its new shape", splines, false, {-1, 2}, {0, 0}, "A B C"},
      {"spline middle and start", splines, false, {2, 0}, {2, 2}, "B C | D E"},
      {"arc end over its through node, then over its centre", arcs, false, {-1, -1}, {0, 0}, "A B C"},
      {"the segment an arc's centre stands for", arcs, true, {3}, {3}, "A B C | D M E"},
  };
  for (const Case& c : cases) {
    figure_rec* fig = nullptr;
    for (const Step& s : c.steps) fig = Add(fig, s.cmd, s.name, s.e, s.n, s.longArc);
    ASSERT_NE(fig, nullptr) << c.what;
    const int number = fig->figNum;
    if (c.reopen) {
      Reopen();
      figs->DrawAll();
      fig = figs->FindFigure(number);
    }
    int last = 0;
    for (figure_rec* f = figs->GetFirstFigure(); f; f = f->next) last = std::max<int>(last, f->figNum);
    for (std::size_t i = 0; i < c.deletes.size(); ++i) {
      fig = figs->FindFigure(number);
      ASSERT_NE(fig, nullptr) << c.what;
      std::vector<segment_pnt*> nodes;
      for (segment_pnt* n = fig->first; n; n = n->next) nodes.push_back(n);
      const uint32_t before = ReadTable(Read("Job/Job_figures.dbf")).records;
      figs->DeleteNode(c.deletes[i] < 0 ? nodes.back() : nodes[c.deletes[i]]);
      const TableBytes now = ReadTable(Read("Job/Job_figures.dbf"));
      const TableBytes whole = wholeRewrite();
      EXPECT_EQ(now.records - before, c.appended[i]) << c.what << ", delete " << i;
      EXPECT_EQ(now.descriptors, whole.descriptors) << c.what;
      EXPECT_EQ(now.rows, whole.rows) << c.what << ", delete " << i;
      for (figure_rec* f = figs->GetFirstFigure(); f; f = f->next) {
        EXPECT_EQ(f->nodeCount, CFigures::CountNodes(f)) << c.what << ", delete " << i;
        EXPECT_EQ(f->closed, CFigures::IsClosed(f)) << c.what << ", delete " << i;
        const std::vector<std::string> drawn = picture.Picture(f);
        figs->DrawFigure(f, 0, 0);
        EXPECT_EQ(drawn, picture.Picture(f)) << c.what << ", delete " << i << ", figure " << f->figNum;
      }
    }
    fig = figs->FindFigure(number);
    figure_rec* split = figs->FindFigure(last + 1);
    EXPECT_EQ(Names(fig) + (split ? " | " + Names(split) : ""), c.names) << c.what;
    const std::string kept = Snap(*figs);
    EXPECT_EQ(Reopen(), kept) << c.what;
    figs->DrawAll();
  }
  SetFigureSeam(&seam);
}

TEST_F(FiguresTest, ReverseMovesSegmentTypesToTheOtherEndAndTwiceGivesTheFigureBack) {
  figure_rec* f = Add(nullptr, 2333, L"A", 0, 0);
  Add(f, 2333, L"B", 10, 0);
  Add(f, 2332, L"C", 20, 5);
  Add(f, 2336, L"O", 25, 5, 1);
  Add(f, 2332, L"D", 30, 5);
  Add(f, 2334, L"M", 35, 8);
  Add(f, 2333, L"E", 40, 5, 0, 3.0);
  EXPECT_EQ(Types(f), "6 6 0 2 0 3 6");
  const double plan = CFigures::FigureLength(f, 1);
  const std::string before = Snap(*figs);
  // The segment B-C (straight) starts at C once reversed.
  segment_pnt* b = f->first->next;
  segment_pnt* from = figs->ReverseFigure(f, b);
  EXPECT_EQ(Names(f), "E M D O C B A");
  ASSERT_NE(from, nullptr);
  EXPECT_EQ(CString(from->pnt.name), L"C");
  // Straight and spline types arrive at the other end (A-B spline now arrives at A, B-C
  // straight at B, D-E spline at D); arc nodes keep theirs; E takes A's start flag.
  EXPECT_EQ(Types(f), "6 3 6 2 0 0 6");
  EXPECT_EQ(CFigures::GetNextSegmentType(from), 0);  // C -> B is the straight segment
  EXPECT_NEAR(CFigures::FigureLength(f, 1), plan, 1e-9);
  EXPECT_EQ(Reopen(), Snap(*figs));
  f = figs->GetFirstFigure();
  figs->ReverseFigure(f, nullptr);
  EXPECT_EQ(Snap(*figs), before);
  EXPECT_EQ(Reopen(), before);
}

TEST_F(FiguresTest, EditingOperationsKeepTableAndMemoryEqual) {
  figure_rec* f = Add(nullptr, 2332, L"1", 0, 0);
  Add(f, 2332, L"2", 10, 0);
  Add(f, 2332, L"3", 10, 10);
  // Close: the first point again as a straight node; too short a figure only gets a message.
  figs->CloseFigure(f);
  EXPECT_EQ(Names(f), "1 2 3 1");
  EXPECT_EQ(CFigures::IsClosed(f), 1);
  EXPECT_EQ(f->closed, 1);
  figure_rec* g = Add(nullptr, 2332, L"9", 50, 50);
  figs->CloseFigure(g);
  EXPECT_EQ(CFigures::CountNodes(g), 1);
  EXPECT_EQ(seam.messages.size(), 1u);
  // Spline and straight.
  figs->MakeSpline(f);
  EXPECT_EQ(Types(f), "6 6 6 6");
  EXPECT_EQ(CFigures::HasSpline(f), 1);
  EXPECT_EQ(Reopen(), Snap(*figs));
  f = figs->GetFirstFigure();
  figs->MakeStraight(f);
  EXPECT_EQ(Types(f), "0 0 0 0");
  // Finished flag.
  figs->SetFigureOpen(f, 0);
  EXPECT_EQ(f->status, 1);
  // Rename: every node naming the point, with the point's coordinates.
  PNT moved = Point(L"1b", 1, 2, 3);
  figs->RenamePoint(L"1", L"1b", &moved);
  EXPECT_EQ(Names(f), "1b 2 3 1b");
  EXPECT_EQ(f->first->pnt.E, 1);
  std::string now = Snap(*figs);
  EXPECT_EQ(Reopen(), now);
  // Remove: every node of the point; a figure left empty goes.
  figs->RemovePoint(L"1b");
  f = figs->GetFirstFigure();
  EXPECT_EQ(Names(f), "2 3");
  figs->RemovePoint(L"9");
  EXPECT_EQ(figs->GetFigureCount(), 1);
  now = Snap(*figs);
  EXPECT_EQ(Reopen(), now);
}

TEST_F(FiguresTest, DeleteFigureTakesRowsOnlyFromTheTableWhenAskedAndThePromptAsks) {
  figure_rec* a = Add(nullptr, 2332, L"1", 0, 0);
  Add(a, 2332, L"2", 10, 0);
  figure_rec* b = Add(nullptr, 2332, L"3", 0, 5);
  Add(b, 2332, L"4", 10, 5);
  figs->SetCurrentFigure(a->figNum);
  figs->DeleteFigure(a, 0);  // memory only: the rows stay
  EXPECT_EQ(figs->GetCurrentFigure(), nullptr);
  EXPECT_EQ(figs->GetFigureCount(), 1);
  EXPECT_EQ(Reopen(), "F1 s0 c: 1/0/1 2/0/2\nF2 s0 c: 3/0/1 4/0/2\n");
  // The prompt: no keeps it, yes deletes it from the table and ends the line command.
  b = figs->FindFigure(2);
  figs->SetCurrentFigure(2);
  seam.yes = 0;
  EXPECT_EQ(figs->DeleteFigurePrompt(b), 0);
  ASSERT_EQ(seam.questions.size(), 1u);
  EXPECT_NE(seam.questions[0].str().find(L"3 to 4 (1 segments)"), std::wstring::npos) << seam.questions[0].str();
  seam.yes = 1;
  EXPECT_EQ(figs->DeleteFigurePrompt(b), 1);
  EXPECT_EQ(seam.lineCommandsEnded, 1);
  EXPECT_EQ(Reopen(), "F1 s0 c: 1/0/1 2/0/2\n");
  // A figure outside the job list (a temporary one) never touches the table.
  figure_rec* temp = figs->NewFigureRecord();
  temp->figNum = 1;
  PNT p = Point(L"t", 1, 1);
  figs->AddPoint(&p, 2332, nullptr, temp, 0, 0);
  figs->DeleteFigure(temp, 1);
  EXPECT_EQ(Reopen(), "F1 s0 c: 1/0/1 2/0/2\n");
}

TEST_F(FiguresTest, DamagedRowsAndMissingPointsAreCountedAndNeverLost) {
  figure_rec* f = Add(nullptr, 2332, L"1", 0, 0);
  Add(f, 2332, L"2", 10, 0);
  Add(f, 2332, L"3", 10, 10);
  figs->FreeAll();
  {
    // Rows another program wrote: an unknown node type, numbers out of range, no node id.
    FigureDB db(&code);
    ASSERT_EQ(db.DBOpen(kTable), 1);
    figure_rec other;
    segment_pnt node;
    node.owner = &other;
    auto row = [&](int fig, int num, int type, const wchar_t* id) {
      other.figNum = static_cast<short>(fig);
      node.nodeNum = static_cast<short>(num);
      node.type = static_cast<short>(type);
      wcscpy(node.pnt.name, id);
      ASSERT_EQ(db.AddSegment(&node), 1);
    };
    row(5, 1, 5, L"1");
    row(0, 1, 0, L"1");
    row(6, -3, 0, L"1");
    row(7, 1, 0, L"");
    ASSERT_EQ(db.DBFlush(), 1);
    db.DBClose();
  }
  points->DeletePoint(points->NameLookup(L"2"));  // a node's point is gone
  figs->SetCodebase(&code);
  ASSERT_EQ(figs->OpenFigureDB(points.get(), kTable), 1);
  EXPECT_EQ(figs->SkippedRows(), 4);
  EXPECT_EQ(figs->MissingPoints(), 1);
  EXPECT_FALSE(seam.traces.empty());
  f = figs->GetFirstFigure();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(Names(f), "1 2 3");  // the node keeps its name, without coordinates
  EXPECT_FALSE(IsDefinedValue(f->first->next->pnt.E));
  EXPECT_EQ(CFigures::SegmentLength(f->first, 1), 0.0);
  // Editing the figure rewrites its rows; the damaged rows of other numbers stay.
  figs->MakeSpline(f);
  figs->FreeAll();
  FigureDB db(&code);
  ASSERT_EQ(db.DBOpen(kTable), 1);
  int rows = 0;
  for (int ok = db.RecFirst(); ok; ok = db.RecNext()) ++rows;
  EXPECT_EQ(rows, 3 + 4);
  db.DBClose();
}

TEST_F(FiguresTest, ANodeTheTableRefusesIsReportedAndNotKept) {
  figure_rec* f = Add(nullptr, 2332, L"1", 0, 0);
  Add(f, 2332, L"2", 10, 0);
  PNT third = Point(L"3", 20, 0);
  PNT other = Point(L"4", 30, 0);
  // The table's files may not grow: the next row cannot be written.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  rlimit limit = old;
  limit.rlim_cur = static_cast<rlim_t>(std::filesystem::file_size(Host("Job/Job_figures.dbf")));
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  figure_rec* same = figs->AddPoint(&third, 2332, nullptr, f, 0, 0);
  figure_rec* none = figs->AddPoint(&other, 2332, nullptr, nullptr, 0, 0);
  setrlimit(RLIMIT_FSIZE, &old);
  EXPECT_EQ(same, f);
  EXPECT_EQ(Names(f), "1 2");           // not kept in memory
  EXPECT_EQ(none, nullptr);             // a new figure whose first row fails is not made
  EXPECT_EQ(seam.messages.size(), 2u);  // each reported
  EXPECT_EQ(figs->GetFigureCount(), 1);
  // The job goes on: the next add is written, and the table holds what memory holds.
  figs->AddPoint(&third, 2332, nullptr, f, 0, 0);
  const std::string now = Snap(*figs);
  EXPECT_EQ(now, "F1 s0 c: 1/0/1 2/0/2 3/0/3\n");
  EXPECT_EQ(Reopen(), now);
}

TEST_F(FiguresTest, ATableThatCannotBeOpenedIsToldAndKept) {
  figs->FreeAll();
  Write("Job/Bad_figures.dbf", "not a table at all");
  figs->SetCodebase(&code);
  EXPECT_EQ(figs->OpenFigureDB(points.get(), L"\\Job\\Bad_figures.dbf"), 0);
  ASSERT_EQ(seam.messages.size(), 1u);
  EXPECT_EQ(Read("Job/Bad_figures.dbf"), "not a table at all");  // never replaced
}

TEST_F(FiguresTest, AddingTheTenThousandthNodeWritesOneRow) {
  figure_rec* f = Add(nullptr, 2332, L"0", 0, 0);
  for (int i = 1; i < 300; ++i) {
    PNT p = Pnt(std::to_wstring(i).c_str(), 0, i);
    figs->AddPoint(&p, 2332, nullptr, f, 0, 0);
  }
  // Each add drew only its own segment.
  EXPECT_EQ(seam.items.size(), 299u);
  EXPECT_EQ(seam.emptied, 0);
  figs->FreeAll();
  FigureDB db(&code);
  ASSERT_EQ(db.DBOpen(kTable), 1);
  int rows = 0;
  for (int ok = db.RecFirst(); ok; ok = db.RecNext()) ++rows;
  EXPECT_EQ(rows, 300);  // one row per node, none rewritten or deleted
  EXPECT_EQ(db.GetData().recCount(), 300);
  db.DBClose();
}

TEST_F(FiguresTest, AWorkerThreadsAddPointLandsOnTheUserInterfaceThread) {
  figure_rec* f = Add(nullptr, 2332, L"1", 0, 0);
  PNT records[3] = {Point(L"2", 5, 0), Point(L"3", 10, 0), Point(L"4", 10, 5)};
  std::thread worker([&] {
    for (PNT& p : records) figs->AddPoint(&p, 2332, nullptr, f, 0, 0);
    // A new figure started from the worker answers null until it is made.
    EXPECT_EQ(figs->AddPoint(&records[0], 2333, nullptr, nullptr, 0, 0), nullptr);
  });
  worker.join();
  EXPECT_EQ(CFigures::CountNodes(f), 1);  // nothing changed off the user-interface thread
  EXPECT_TRUE(
      tw::PumpUntil([](void* arg) { return static_cast<CFigures*>(arg)->GetFigureCount() == 2; }, figs.get(), 5000));
  EXPECT_EQ(Names(f), "1 2 3 4");
  EXPECT_EQ(Types(figs->FindFigure(2)), "6");
  EXPECT_EQ(Reopen(), "F1 s0 c: 1/0/1 2/0/2 3/0/3 4/0/4\nF2 s0 c: 2/6/1\n");
}

TEST_F(FiguresTest, DrawingAndHighlightingUseTheSegmentKinds) {
  figure_rec* f = Add(nullptr, 2332, L"A", 0, 0);
  Add(f, 2336, L"C", 10, 0);
  Add(f, 2332, L"E", 20, 0);
  Add(f, 2334, L"M", 25, 5);
  Add(f, 2332, L"F", 30, 0);
  Add(f, 2333, L"G", 40, 0);
  seam.items.clear();
  figs->DrawFigure(f, 0, 1);
  EXPECT_EQ(seam.items, (std::vector<std::string>{"arc", "arc3", "spline"}));
  EXPECT_EQ(seam.arrows, (std::vector<std::string>{"arrow_line"}));
  // The drawn item answers picks.
  segment_pnt* byKey = figs->FindNodeByHandle(f->first->key);
  EXPECT_EQ(byKey, f->first);
  seam.items.clear();
  figs->HighlightFigure(f->first->next);
  EXPECT_EQ(seam.items.size(), 3u);
  EXPECT_EQ(seam.markers, 5 + 10);
  EXPECT_EQ(figs->FindNodeByHandle(f->first->key), f->first);
  // A point that moved is drawn where it is now.
  Point(L"F", 31, 1);
  figs->DrawAll();
  EXPECT_EQ(figs->GetLastNode(f)->prev->pnt.E, 31);
}

TEST_F(FiguresTest, TheReportListsSegmentsWithLengthsRadiiBearingsAndGrades) {
  PNT a = Point(L"A", 0, 0, 100);
  figure_rec* f = figs->AddPoint(&a, 2332, nullptr, nullptr, 0, 0);
  Add(f, 2332, L"B", 30, 40, 0, 105);
  Add(f, 2336, L"C", 30, 30, 0);
  Add(f, 2332, L"D", 40, 30, 0, 105);
  const std::wstring report = figs->ReportFigure(f->first->next).str();
  EXPECT_NE(report.find(L"Figure 1"), std::wstring::npos) << report;
  EXPECT_NE(report.find(L"Segment 1: A to B"), std::wstring::npos) << report;
  EXPECT_NE(report.find(L"Line: length 50.000, bearing 36.8699"), std::wstring::npos) << report;
  EXPECT_NE(report.find(L"Grade: 10.00%"), std::wstring::npos) << report;
  EXPECT_NE(report.find(L"Segment 2: B to D"), std::wstring::npos) << report;
  EXPECT_NE(report.find(L"Arc: length 15.708, radius 10.000"), std::wstring::npos) << report;
  EXPECT_NE(report.find(L"Open figure"), std::wstring::npos) << report;
  EXPECT_EQ(figs->ReportFigure(nullptr), L"");
}

TEST_F(FiguresTest, AQueuedPointForAFigureDeletedMeanwhileIsDropped) {
  figure_rec* f = Add(nullptr, 2332, L"1", 0, 0);
  PNT p = Point(L"2", 5, 0);
  std::thread worker([&] { figs->AddPoint(&p, 2332, nullptr, f, 0, 0); });
  worker.join();
  figs->DeleteFigure(f, 1);
  figs->RunQueued();
  EXPECT_EQ(figs->GetFigureCount(), 0);
  EXPECT_FALSE(seam.traces.empty());
}

}  // namespace
}  // namespace figures_test
