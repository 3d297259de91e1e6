// The segment tree: keys, names, paths, the open stack, flushes, searches and user data.

#include <atomic>
#include <cstring>
#include <set>
#include <thread>

#include "platform/graphics/db/tests/GkFixture.h"

namespace {

using SegmentTree = GkTest;

TEST_F(SegmentTree, KeysAreNegativeThirtyTwoBitAndNeverReused) {
  // The set outlives the rounds, so all six keys, two from each round, must differ even though the
  // path is the same each time.
  std::set<HC_KEY> seen;
  for (int round = 0; round < 3; ++round) {
    const HC_KEY seg = HC_KOpen_Segment("/a");
    const HC_KEY marker = HC_KInsert_Marker(1, 2, 3);
    HC_Close_Segment();
    for (HC_KEY k : {seg, marker}) {
      EXPECT_LT(k, 0);
      EXPECT_TRUE(seen.insert(k).second) << "key " << k << " handed out twice";
    }
    HC_Delete_Segment("/a");
    gk::Database::Reset();  // not even a new database repeats a key
    HC_Define_Error_Handler(&Capture);
  }
  static_assert(sizeof(HC_KEY) == 4);
}

TEST_F(SegmentTree, NamesAreCaseInsensitiveAndAliasesExpand) {
  const HC_KEY a = HC_KOpen_Segment("?include library/block");
  HC_Close_Segment();
  // Opening an existing path under another spelling finds the same segment. It does not rename it:
  // PathOf below still returns the spelling used when the segment was created.
  EXPECT_EQ(HC_KOpen_Segment("?Include Library/Block"), a);
  HC_Close_Segment();
  EXPECT_EQ(HC_KOpen_Segment("/INCLUDE LIBRARY/block/"), a);
  HC_Close_Segment();
  EXPECT_EQ(PathOf(a), "/include library/block");
  const HC_KEY s = HC_KOpen_Segment("?style library/featurecodes/CgPoints Collection");
  HC_Close_Segment();
  EXPECT_EQ(PathOf(s), "/style library/featurecodes/CgPoints Collection");
  EXPECT_TRUE(Errors().empty());

  // The unknown alias reports one error and pushes nothing on the open stack, so there is no close
  // here. A close would add an error of its own.
  HC_Open_Segment("?nowhere/x");
  EXPECT_EQ(Errors().size(), 1u);
  EXPECT_TRUE(gk::Database::Get().Thread().openStack.empty());
}

TEST_F(SegmentTree, RelativePathsDotAndAnonymousChildren) {
  const HC_KEY model = HC_KOpen_Segment("/model");
  const HC_KEY w = HC_KOpen_Segment("workarea");
  HC_Close_Segment();
  EXPECT_EQ(PathOf(w), "/model/workarea");
  // Opening "." pushes the current segment a second time, so it needs its own close, or the later
  // closes would leave /model open.
  EXPECT_EQ(HC_KOpen_Segment("."), model);
  HC_Close_Segment();
  // An empty name makes a new child at each open, so it cannot be used to get back to an earlier
  // one. That takes the key or the path, as shown below.
  const HC_KEY anon1 = HC_KOpen_Segment("");
  HC_Close_Segment();
  const HC_KEY anon2 = HC_KOpen_Segment("");
  HC_Close_Segment();
  EXPECT_NE(anon1, anon2);
  EXPECT_EQ(HC_Show_Owner_Key(anon1), model);
  // An anonymous segment's path opens it again.
  const std::string path = PathOf(anon2);
  EXPECT_EQ(HC_KOpen_Segment(path.c_str()), anon2);
  HC_Close_Segment();
  HC_Close_Segment();
  EXPECT_TRUE(Errors().empty());
}

TEST_F(SegmentTree, MisuseReportsAndChangesNothing) {
  struct Case {
    const char* what;
    // A plain function pointer is enough because the lambdas capture nothing; they act only
    // through the database and the error handler.
    void (*call)();
  };
  const Case cases[] = {
      {"close without open", [] { HC_Close_Segment(); }},
      {"insert without open", [] { HC_Insert_Marker(0, 0, 0); }},
      {"attribute without open", [] { HC_Set_Visibility("off"); }},
      {"open a dead key", [] { HC_Open_Segment_By_Key(-999999); }},
      {"delete a dead key", [] { HC_Delete_By_Key(12345); }},
      {"unreadable visibility",
       [] {
         HC_Open_Segment("/x");
         HC_Set_Visibility("wobbly=on");
         HC_Close_Segment();
       }},
      {"unreadable colour",
       [] {
         HC_Open_Segment("/x");
         HC_Set_Color("lines=chartreuse-ish");
         HC_Close_Segment();
       }},
      {"polyline of one point",
       [] {
         HC_Open_Segment("/x");
         HPoint p{};
         HC_Insert_Polyline(1, &p);
         HC_Close_Segment();
       }},
      {"shell face naming a missing point",
       [] {
         HC_Open_Segment("/x");
         HPoint p[3]{};
         // The list is a corner count followed by that many point indices. Three points allow
         // indices 0 to 2, so 7 is out of range.
         const int faces[] = {3, 0, 1, 7};
         HC_KInsert_Shell(3, p, 4, faces);
         HC_Close_Segment();
       }},
  };
  for (const Case& c : cases) {
    Errors().clear();
    c.call();
    // Exactly one error is expected, so in the cases that open /x the open and the close around
    // the refused call must stay silent.
    EXPECT_EQ(Errors().size(), 1u) << c.what;
  }
  char type[32] = "unchanged";
  HC_Show_Key_Type(4242, type);
  EXPECT_STREQ(type, "unchanged");
  // Several cases above tried to put geometry or a visibility into /x. Finding neither shows that
  // a refused call leaves nothing half done.
  HC_Open_Segment("/x");
  EXPECT_EQ(HC_Show_Existence("geometry"), 0);
  EXPECT_EQ(HC_Show_Existence("visibility"), 0);
  HC_Close_Segment();
}

TEST_F(SegmentTree, KeyTypesOwnersAndDeletion) {
  const HC_KEY seg = HC_KOpen_Segment("/pts");
  const HC_KEY m = HC_KInsert_Marker(1, 2, 3);
  const HC_KEY ink = HC_KInsert_Ink(0, 0, 0);
  HC_Insert_Ink(1, 1, 0);
  const HPoint p[3] = {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}};
  const HC_KEY arc = HC_KInsert_Circular_Arc(&p[0], &p[1], &p[2]);
  const HC_KEY text = HC_KInsert_Text(0, 0, 0, "P1");
  // Nothing in this test creates /elsewhere beforehand, and the empty error list at the end shows
  // that including such a path is accepted.
  const HC_KEY inc = HC_Include_Segment("/elsewhere");
  HC_Close_Segment();
  EXPECT_EQ(KeyType(seg), "segment");
  EXPECT_EQ(KeyType(m), "marker");
  EXPECT_EQ(KeyType(ink), "polyline");
  EXPECT_EQ(KeyType(arc), "circular arc");
  EXPECT_EQ(KeyType(text), "text");
  EXPECT_EQ(KeyType(inc), "include");
  char owner[64];
  HC_Show_Owner_By_Key(m, owner);
  EXPECT_STREQ(owner, "/pts");

  HC_Delete_By_Key(m);
  char type[16] = "";
  HC_Show_Key_Status(m, type);
  EXPECT_STREQ(type, "invalid");
  // The marker is already gone, so the arc serves as the item that must die together with its
  // segment.
  HC_Delete_By_Key(seg);
  HC_Show_Key_Status(arc, type);
  EXPECT_STREQ(type, "invalid");  // deleting a segment kills its items' keys
  EXPECT_TRUE(Errors().empty());
}

TEST_F(SegmentTree, InkStreamsIntoOnePolylineUntilRestartedOrInterrupted) {
  HC_Open_Segment("/c");
  const HC_KEY a = HC_KInsert_Ink(0, 0, 0);
  EXPECT_EQ(HC_KInsert_Ink(1, 0, 0), a);
  EXPECT_EQ(HC_KInsert_Ink(1, 0, 0), a);  // duplicates are kept: callers filter them
  HC_Restart_Ink();
  const HC_KEY b = HC_KInsert_Ink(5, 5, 0);
  HC_Insert_Ink(6, 5, 0);
  HC_Insert_Marker(0, 0, 0);  // other geometry ends the ink line too
  const HC_KEY c = HC_KInsert_Ink(7, 5, 0);
  HC_Close_Segment();
  EXPECT_NE(a, b);
  EXPECT_NE(b, c);
  int n = 0;
  // Line a holds the three points inserted before the restart, the repeated one included. Line b
  // holds the two inserted before the marker ended it.
  HC_Show_Polyline_Count(a, &n);
  EXPECT_EQ(n, 3);
  HC_Show_Polyline_Count(b, &n);
  EXPECT_EQ(n, 2);
  // The quick form inks into a named segment without opening it, with its own ink line.
  const HC_KEY q1 = HC_QKInsert_Ink("/c/sub", 0, 0, 0);
  EXPECT_EQ(HC_QKInsert_Ink("/c/sub", 1, 1, 1), q1);
  // Room for exactly the two points inked above. HC_Show_Polyline is given no capacity, so the
  // array has to be large enough for the whole line.
  HPoint pts[2];
  HC_Show_Polyline(q1, &n, pts);
  EXPECT_EQ(n, 2);
  EXPECT_FLOAT_EQ(pts[1].z, 1.0f);
}

TEST_F(SegmentTree, FlushKindsRemoveWhatTheyName) {
  auto build = [] {
    HC_Open_Segment("/f");
    // /f survives from one case to the next, so it is emptied first. Otherwise markers and
    // subsegments would pile up and the expected counts would fail.
    HC_Flush_Contents(".", "everything");
    HC_Set_Color("lines=red");
    HC_Set_User_Index(0, std::intptr_t{7});
    HC_Insert_Marker(0, 0, 0);
    HC_Insert_Text(0, 0, 0, "t");
    HC_Open_Segment("sub");
    HC_Close_Segment();
    HC_Include_Segment("/lib");
    HC_Close_Segment();
  };
  struct Case {
    const char* kinds;
    int geometry, segments, includes, color;
  };
  // The numbers are what must remain. A flush of "text" takes one of the two geometry items and
  // leaves the marker, hence 1. The colour is an attribute and goes only with "everything".
  const Case cases[] = {
      {"geometry", 0, 1, 1, 1},          {"text,geometry", 0, 1, 1, 1}, {"text", 1, 1, 1, 1},
      {"geometry,segments", 0, 0, 1, 1}, {"everything", 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    build();
    HC_Flush_Contents("/f", c.kinds);
    HC_Open_Segment("/f");
    EXPECT_EQ(HC_Show_Existence("geometry"), c.geometry) << c.kinds;
    EXPECT_EQ(HC_Show_Existence("segments"), c.segments) << c.kinds;
    EXPECT_EQ(HC_Show_Existence("includes"), c.includes) << c.kinds;
    EXPECT_EQ(HC_Show_Existence("color"), c.color) << c.kinds;
    HC_Close_Segment();
  }
  EXPECT_TRUE(Errors().empty());
}

TEST_F(SegmentTree, RenameMovesASegmentAndKeepsItsKeys) {
  const HC_KEY cube = HC_KOpen_Segment("/scene/navcube");
  const HC_KEY m = HC_KInsert_Marker(0, 0, 0);
  HC_Close_Segment();
  EXPECT_EQ(HC_QShow_Existence("/scene/navcube", "self"), 1);
  // The segment moves to another parent, not just to another name. The key cube follows it, so
  // code that holds keys need not look them up again.
  HC_Rename_Segment("/scene/navcube", "/include library/navcube");
  EXPECT_EQ(HC_QShow_Existence("/scene/navcube", "self"), 0);
  EXPECT_EQ(PathOf(cube), "/include library/navcube");
  HC_Rename_Segment("/include library/navcube", "/scene/navcube");
  EXPECT_EQ(PathOf(cube), "/scene/navcube");
  EXPECT_EQ(KeyType(m), "marker");
  // Moving /scene below its own child would cut the branch off from the root in a loop. The single
  // error also shows that the two renames before it were accepted.
  HC_Rename_Segment("/scene", "/scene/navcube/inner");  // under itself: refused
  EXPECT_EQ(Errors().size(), 1u);
}

TEST_F(SegmentTree, SearchesNestAndListFullPaths) {
  HC_Create_Segment("/t/a/x");
  HC_Create_Segment("/t/a/y");
  HC_Create_Segment("/t/b");
  HC_Open_Segment("/t");
  std::vector<std::string> found;
  HC_Begin_Segment_Search("*");
  char seg[256];
  while (HC_Find_Segment(seg)) {
    found.push_back(seg);
    HC_Open_Segment(seg);
    // This search starts while the outer one is still running. Each End must close the innermost
    // search, so that the next HC_Find_Segment(seg) carries on in the outer list.
    HC_Begin_Segment_Search("*");
    char inner[256];
    while (HC_Find_Segment(inner)) found.push_back(inner);
    HC_End_Segment_Search();
    HC_Begin_Contents_Search(".", "everything");
    char type[32];
    HC_KEY key;
    while (HC_Find_Contents(type, &key)) found.push_back(std::string("c:") + type);
    HC_End_Contents_Search();
    HC_Close_Segment();
  }
  HC_End_Segment_Search();
  HC_Begin_Segment_Search("/t/b");  // a full path tests existence
  EXPECT_TRUE(HC_Find_Segment(seg));
  EXPECT_FALSE(HC_Find_Segment(seg));
  HC_End_Segment_Search();
  HC_Close_Segment();
  // For /t/a come its two children by path, then the same two again as contents. /t/b is empty and
  // adds only itself.
  const std::vector<std::string> expected = {"/t/a", "/t/a/x", "/t/a/y", "c:segment", "c:segment", "/t/b"};
  EXPECT_EQ(found, expected);
  EXPECT_TRUE(Errors().empty());
}

TEST_F(SegmentTree, UserIndexHoldsAPointerAndNetLookupWalksOwners) {
  int object = 0;
  HC_Open_Segment("/model/points");
  HC_Set_User_Index(0, &object);
  HC_Open_Segment("");
  HC_Style_Segment("?style library/featurecodes/TREE");
  // The marker sits in the anonymous child, one level below the segment that carries the user
  // index, so finding the object takes a walk up from the marker's owner.
  const HC_KEY m = HC_KInsert_Marker(0, 0, 0);
  HC_Close_Segment();
  HC_Close_Segment();

  char owner[256];
  HC_Show_Owner_By_Key(m, owner);
  HC_Open_Segment(owner);
  void* found = nullptr;
  EXPECT_TRUE(HC_Show_One_Net_User_Index(0, &found));
  EXPECT_EQ(found, &object);
  std::intptr_t local = 0;
  EXPECT_FALSE(HC_Show_One_User_Index(0, &local));
  HC_Close_Segment();
  HC_Open_Segment("/model");
  // /model lies above the segment that holds the index. The net lookup goes towards the root only
  // and does not look into children.
  EXPECT_FALSE(HC_Show_One_Net_User_Index(0, &found));
  HC_Close_Segment();
}

TEST_F(SegmentTree, EachThreadHasItsOwnOpenSegment) {
  const HC_KEY ui = HC_KOpen_Segment("/ui");
  // Written by the worker and read after the join, when the final key is certain to be there.
  std::atomic<HC_KEY> workerKey{0};
  std::thread worker([&] {
    for (int i = 0; i < 1000; ++i) {
      HC_Open_Segment("/worker/target");
      HC_Insert_Marker(i, 0, 0);
      HC_Close_Segment();
    }
    // The segment exists by now, so this returns its key without opening it.
    workerKey = HC_KCreate_Segment("/worker/target");
  });
  // The main thread inks into /ui without opening it again while the worker opens and closes its
  // own segment. With a shared open stack, ink and markers could land in each other's segments.
  for (int i = 0; i < 1000; ++i) HC_Insert_Ink(i, i, 0);
  worker.join();
  EXPECT_EQ(gk::Database::Get().Thread().openStack.back(), ui);
  // A thousand ink points form a single polyline, so the geometry count is 1. A stray marker from
  // the worker would raise it or split the line.
  EXPECT_EQ(HC_Show_Existence("geometry"), 1);
  HC_Close_Segment();
  HC_Open_Segment_By_Key(workerKey);
  EXPECT_EQ(HC_Show_Existence("markers"), 1000);
  HC_Close_Segment();
  EXPECT_TRUE(Errors().empty());
}

TEST_F(SegmentTree, TextOutputsAreTruncatedNotOverrun) {
  const HC_KEY k = HC_KCreate_Segment("/a rather long segment name/and another one below it");
  char small[8];
  // Filling the buffer with x leaves no terminator in it, so the comparison holds only if the call
  // writes one. Eight bytes leave room for seven characters and the terminator.
  std::memset(small, 'x', sizeof small);
  HC_Show_Segment(k, small);
  EXPECT_STREQ(small, "/a rath");
}

}  // namespace
