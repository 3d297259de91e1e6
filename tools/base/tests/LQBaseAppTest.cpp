// The application hooks' inert defaults, the seams they feed (calculation library, point
// names) and texts by number.

#include "tools/base/DataHooks.h"
#include "tools/base/LoadStr.h"
#include "tools/base/tests/UiFixture.h"
#include "tools/calc/CalcHooks.h"
#include "tools/model/CgPoint.h"

namespace {

class CNamedPoints : public CSvPnts_LQBase {
 public:
  CgPoint point;
  CgPoint* IdLookup(long id) override { return id == 5 ? &point : nullptr; }
};

class CPointsApp : public CTestLQApp {
 public:
  CNamedPoints points;
  CSvPnts_LQBase* GetPointsBase() override { return &points; }
  int GetAlphaNumericID() override { return 1; }
};

}  // namespace

TEST_F(UiTest, BaseHooksAnswerNothingUntilTheProgramOverridesThem) {
  app.reset();
  CLQBaseApp base;
  EXPECT_TRUE(base.Calculator(L"12", 1).IsEmpty());
  EXPECT_TRUE(base.GetBuildProd().IsEmpty());
  EXPECT_TRUE(base.GetBuildVer().IsEmpty());
  EXPECT_EQ(base.GetXGDialogPosition(), CPoint(0, 0));
  const int ints[] = {base.GetFontLarge(),
                      base.IsDesktop(),
                      base.GetScreenWidth(),
                      base.GetScreenHeight(),
                      static_cast<int>(base.GetSIPType()),
                      base.IsLandscape(),
                      static_cast<int>(base.GetExtendedEditEnable()),
                      static_cast<int>(base.GetInstType()),
                      base.GetMonochrome(),
                      base.GetStartTips(),
                      base.GetLayoutMode(),
                      base.IsLanguageEnglish(),
                      base.GetFullScreen(),
                      base.GetAlphaNumericID(),
                      base.crds_IsPntInUse(L"1", nullptr),
                      base.crds_readPnt(nullptr),
                      base.CEditEx_IsValidDisto(),
                      base.CEditEx_GetDistoDist(nullptr),
                      base.CEditEx_CreateMenu(0x1ff, nullptr)};
  for (int v : ints) EXPECT_EQ(v, 0);
  EXPECT_EQ(base.GetAppColoursPtr(), nullptr);
  EXPECT_EQ(base.GetPointsBase(), nullptr);
  EXPECT_EQ(base.GetCodebase(), nullptr);
  EXPECT_EQ(base.LoadBitmapTW(1), nullptr);
  // Before the program has made its main window there is no frame to ask.
  EXPECT_EQ(base.GetMainFrame(), nullptr);
  EXPECT_EQ(LQBaseMainFrame(), nullptr);
  EXPECT_EQ(LQBaseApp(), &base);
}

TEST_F(UiTest, LibraryFindsTheRunningApplicationAndFrameAtEveryCall) {
  EXPECT_EQ(LQBaseApp(), app.get());
  CTestLQFrame* f = MakeFrame();
  EXPECT_EQ(LQBaseMainFrame(), f);
  app.reset();
  EXPECT_EQ(LQBaseApp(), nullptr);
  EXPECT_EQ(LQBaseMainFrame(), nullptr);
  EXPECT_EQ(LQBase_GetAlphaNumericID(), 0);
  EXPECT_EQ(LQBase_GetCodebase(), nullptr);
}

TEST_F(UiTest, CalculationLibraryResolvesPointIdsThroughTheApplication) {
  app.reset();
  CString name;
  {
    CPointsApp points;
    points.points.point.setName(L"CP104");
    ASSERT_TRUE(calc_appHooks().PointIdName(5, name));
    EXPECT_EQ(name, L"CP104");
    EXPECT_FALSE(calc_appHooks().PointIdName(6, name));
    EXPECT_EQ(LQBase_GetAlphaNumericID(), 1);
    // The window-free layer (point names, figures table) asks the same application.
    EXPECT_EQ(base_alphaNumericId(), 1);
  }
  EXPECT_EQ(base_alphaNumericId(), 0);
  // Once the application is gone the library knows no points again.
  EXPECT_FALSE(calc_appHooks().PointIdName(5, name));
}

TEST_F(UiTest, TextByNumberIsTheLibraryTextOrQuestionMarks) {
  EXPECT_EQ(CLoadStr(21842), L"Calculator");
  EXPECT_EQ(CLoadStr(4000000), L"???");
  CLoadStr copy(21842);
  copy = CLoadStr(23946);
  EXPECT_EQ(copy, L"Cancel");
  app.reset();
  // No application object (as during static initialisation): nothing to ask.
  EXPECT_EQ(CLoadStr(21842), L"???");
  EXPECT_EQ(CLoadStr(21842, L"Calc"), CLoadStr::kNoLibrary);
}

TEST_F(UiTest, TextWithBuiltInWordingFollowsTheLanguageOfTheLibrary) {
  struct Case {
    int english;
    UINT id;
    const wchar_t* compare;
    const wchar_t* expected;
  } cases[] = {
      {1, 21842, L"Calculator", L"Calculator"},
      {1, 21842, L"Calc", L"Calc"},            // the English library is held to the built-in wording
      {0, 21842, L"Calc", L"Calculator"},      // a translation stands as loaded
      {1, 4000000, L"Built in", L"Built in"},  // missing text: the built-in wording
      {0, 4000000, L"", L"???"},               // missing with no built-in wording
  };
  for (const Case& c : cases) {
    app->english = c.english;
    EXPECT_EQ(CLoadStr(c.id, c.compare), c.expected) << c.id << " " << c.english;
  }
}

TEST_F(UiTest, TextWithoutAResourceLibraryIsQuestionMarksOrTheInstallationMessage) {
  const HINSTANCE current = AfxGetResourceHandle();
  AfxSetResourceHandle(nullptr);
  const CString plain = CLoadStr(21842);
  const CString compared = CLoadStr(21842, L"Calculator");
  AfxSetResourceHandle(current);
  EXPECT_EQ(plain, L"???");
  EXPECT_EQ(compared, L"Corrupt Installation, missing twresources.dll");
}
