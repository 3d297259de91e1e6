#include "app/jobdata/JobData.h"

#include "app/shell/LindquayApp.h"

namespace tw::jobdata {

namespace {
CgPointsLQ* g_jobPoints = nullptr;
CSvPnts* g_pointAccess = nullptr;
int g_alphaNumeric = -1;
int g_prefixCode = -1;
}  // namespace

CgPointsLQ* theJobPoints() { return g_jobPoints; }
void SetTheJobPoints(CgPointsLQ* points) { g_jobPoints = points; }
CSvPnts* CurrentPointAccess() { return g_pointAccess; }
void SetCurrentPointAccess(CSvPnts* points) { g_pointAccess = points; }

void SetAlphaNumericSetting(int value) { g_alphaNumeric = value; }
void SetPrefixCodeSetting(int value) { g_prefixCode = value; }

int AlphaNumericSetting() {
  if (g_alphaNumeric >= 0) return g_alphaNumeric;
  CLindquayApp* app = GetLindquayApp();
  return app ? app->Settings().alphaNumericIds : 0;
}

int PrefixCodeSetting() {
  if (g_prefixCode >= 0) return g_prefixCode;
  CLindquayApp* app = GetLindquayApp();
  return app ? app->Settings().prefixCode : 0;
}

}  // namespace tw::jobdata
