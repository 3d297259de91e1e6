/*
 * Keeps the job-wide state that job-data code reads through free functions: the current point
 * collection and point access, a change counter, two setting overrides and two cached placeholder
 * texts. All of it sits in plain globals without locking. The pointers are only stored here, so
 * whoever sets them must reset them before the objects go.
 */
#include "app/jobdata/JobData.h"

#include "app/jobdata/AutomapLQ.h"
#include "app/jobdata/LXDocLQ.h"
#include "app/shell/LindquayApp.h"
#include "tools/base/FeatureCodeFile.h"
#include "tools/base/LoadStr.h"

namespace tw::jobdata {

namespace {
unsigned long pointsGeneration = 1;
}
unsigned long PointsGeneration() { return pointsGeneration; }
void BumpPointsGeneration() { ++pointsGeneration; }

namespace {
CgPointsLQ* g_jobPoints = nullptr;
CSvPnts* g_pointAccess = nullptr;
int g_alphaNumeric = -1;
int g_prefixCode = -1;
}  // namespace

CgPointsLQ* theJobPoints() { return g_jobPoints; }

// A null feature or an empty code answers before the document is touched, so such points share the
// group "none".
CString FeatureMarkerGroup(const FEATURE_CONTROL* feature) {
  if (!feature || !feature->code[0]) return L"none";
  return theLXDoc().automap().StyleNameOf(feature->code);
}
void SetTheJobPoints(CgPointsLQ* points) { g_jobPoints = points; }
CSvPnts* CurrentPointAccess() { return g_pointAccess; }
void SetCurrentPointAccess(CSvPnts* points) { g_pointAccess = points; }

void SetAlphaNumericSetting(int value) { g_alphaNumeric = value; }
void SetPrefixCodeSetting(int value) { g_prefixCode = value; }

// A value of 0 or more set here wins over the application, so 0 forces the setting off; a negative
// value hands the question back. Without an application the answer is 0.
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

namespace {
struct CachedText {
  HINSTANCE module = nullptr;
  bool read = false;
  CString text;
};
// The reference returned is to the cache itself, so its text changes when a later call reads under
// another resource module.
const CString& Cached(CachedText& cache, UINT id) {
  HINSTANCE module = AfxGetResourceHandle();
  if (!cache.read || cache.module != module) {
    cache.text = CLoadStr(id);
    cache.module = module;
    // A text not to be had yet (no application or library so far) is asked for again.
    cache.read = cache.text != CLoadStr::kMissing;
  }
  return cache.text;
}
CachedText g_desc, g_code;
}  // namespace

const CString& PlaceholderDesc() { return Cached(g_desc, 22087); }
const CString& PlaceholderCode() { return Cached(g_code, 22088); }

}  // namespace tw::jobdata
