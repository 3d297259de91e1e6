#pragma once
// A job with an open points table in a temporary device root, the texts of the default
// resource library, and the job data's messages and questions shown for real, answered by their
// keys (yes unless the test says otherwise).

#include <gtest/gtest.h>

#include <cwchar>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/jobdata/CgPointLQ.h"
#include "app/jobdata/CgPointsLQ.h"
#include "app/jobdata/JobData.h"
#include "app/jobdata/JobDataSeams.h"
#include "app/jobdata/SvPnts.h"
#include "app/shell/tests/PromptKeys.h"
#include "platform/framework/Afx.h"
#include "platform/resources/ResourceLibrary.h"
#include "platform/system/Files.h"
#include "platform/tables/Tables.h"
#include "testing/TempDeviceRoot.h"
#include "tools/calc/Crds.h"
#include "testing/FrameworkSession.h"
#include "testing/JobPoints.h"

namespace jobdata_test {

class JobDataTest : public tw::testing::TempDeviceRoot {
 protected:
  static void SetUpTestSuite() {
    std::string error;
    ASSERT_TRUE(tw::testing::StartFramework(&error)) << error;
  }

  void SetUp() override {
    TempDeviceRoot::SetUp();
    prompts.otherwise = 1;
    prompts.Start();
    tw::jobdata::SetAlphaNumericSetting(0);
    tw::jobdata::SetPrefixCodeSetting(0);
    CSvPnts::ForgetSamePlaceAnswer();
    tw::CreateFolders(L"\\Job");
    points = std::make_unique<CSvPnts>();
    tw::jobdata::SetCurrentPointAccess(points.get());
    Open();
  }

  void TearDown() override {
    points.reset();
    code.closeAll();
    prompts.Stop();
    tw::jobdata::SetAlphaNumericSetting(-1);
    tw::jobdata::SetPrefixCodeSetting(-1);
    TempDeviceRoot::TearDown();
  }

  // Opens (or reopens) the job's table as opening a job does.
  void Open(const wchar_t* table = L"\\Job\\Job.dbf") {
    ASSERT_EQ(tw::testing::OpenJobPoints(*points, code, table), 1);
    ASSERT_EQ(Collection().LoadPoints(), 1);
  }

  CgPointsLQ& Collection() { return *points->GetPoints(); }

 public:
  static PNT Pnt(const wchar_t* name, double n, double e, double z = kNullValue, const wchar_t* code = L"",
                 const wchar_t* note = L"") {
    PNT p;
    crds_initPnt(&p);
    crds_copyText(p.name, name, 33);
    crds_copyText(p.code, code, 66);
    crds_copyText(p.note, note, 33);
    p.N = n;
    p.E = e;
    p.Z = z;
    return p;
  }

 protected:
  int Store(const wchar_t* name, double n, double e, double z = kNullValue, const wchar_t* code = L"",
            int overwrite = 1, int role = 0, int lineCommand = 0) {
    PNT p = Pnt(name, n, e, z, code);
    return points->StorePoint(&p, overwrite, 1, role, 0, 0, 0, lineCommand, 1);
  }

  Code4 code;
  tw::testing::PromptKeys prompts;
  std::unique_ptr<CSvPnts> points;
};

}  // namespace jobdata_test
