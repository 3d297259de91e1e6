#include "platform/framework/values/Collections.h"

#include <gtest/gtest.h>

TEST(Collections, ArrayInsertRemoveAndBounds) {
  CStringArray a;
  a.Add(L"b");
  a.InsertAt(0, L"a");
  a.Add(L"c");
  a.RemoveAt(1);
  ASSERT_EQ(a.GetSize(), 2);
  EXPECT_EQ(a[0], CString(L"a"));
  EXPECT_EQ(a[1], CString(L"c"));
  a.RemoveAt(5);  // out of range is ignored
  a.SetAtGrow(3, L"d");
  EXPECT_EQ(a.GetSize(), 4);
  EXPECT_EQ(a.GetUpperBound(), 3);
}

TEST(Collections, ListIterationBothWaysAndRemovalDuringWalk) {
  struct Item {
    int v;
  };
  Item i1{1}, i2{2}, i3{3};
  CTypedPtrList<CPtrList, Item*> list;
  list.AddTail(&i2);
  list.AddHead(&i1);
  list.AddTail(&i3);
  int sum = 0;
  for (POSITION p = list.GetHeadPosition(); p;) {
    POSITION here = p;
    Item* it = list.GetNext(p);
    sum = sum * 10 + it->v;
    if (it->v == 2) list.RemoveAt(here);
  }
  EXPECT_EQ(sum, 123);
  EXPECT_EQ(list.GetCount(), 2);
  EXPECT_EQ(list.GetTail()->v, 3);
  POSITION p = list.GetTailPosition();
  EXPECT_EQ(list.GetPrev(p)->v, 3);
  EXPECT_EQ(list.GetPrev(p)->v, 1);
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(list.Find(&i2), nullptr);
  EXPECT_NE(list.FindIndex(1), nullptr);
}

TEST(Collections, MapIteratesInInsertionOrder) {
  CMapStringToString m;
  m[L"zeta"] = L"1";
  m.SetAt(L"alpha", L"2");
  m[L"mid"] = L"3";
  m[L"zeta"] = L"4";  // update keeps the place
  EXPECT_TRUE(m.RemoveKey(L"mid"));
  EXPECT_FALSE(m.RemoveKey(L"mid"));
  CString k, v, seen;
  for (POSITION p = m.GetStartPosition(); p;) {
    m.GetNextAssoc(p, k, v);
    seen += k + L"=" + v + L";";
  }
  EXPECT_EQ(seen, CString(L"zeta=4;alpha=2;"));
  EXPECT_TRUE(m.Lookup(L"alpha", v));
  EXPECT_FALSE(m.Lookup(L"beta", v));
}

TEST(Collections, TypedPointerMap) {
  struct Obj : CObject {
    int n = 0;
  };
  Obj a;
  a.n = 5;
  CTypedPtrMap<CMapStringToOb, CString, Obj*> m;
  m.SetAt(L"a", &a);
  Obj* out = nullptr;
  ASSERT_TRUE(m.Lookup(L"a", out));
  EXPECT_EQ(out->n, 5);
  CString key;
  POSITION p = m.GetStartPosition();
  m.GetNextAssoc(p, key, out);
  EXPECT_EQ(key, CString(L"a"));
}
