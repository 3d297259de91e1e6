/*
 * Holds the one current ModelHost and the default answers used until a program installs its own:
 * null, an empty text or 0.
 */
#include "tools/model/ModelHost.h"

#include "platform/system/SeamInstalls.h"

namespace tw::model {

PointType* ModelHost::LxDoc_ResolvePntRefBase(const wchar_t*) { return nullptr; }
CString ModelHost::FeatureCodeText(const FEATURE_CONTROL*) { return CString(); }
FEATURE_CONTROL* ModelHost::fcf_findFeatNotDefault(const wchar_t*) { return nullptr; }
unsigned ModelHost::FeatureZoneNumber(const FEATURE_CONTROL*) { return 0; }
segment_pnt* ModelHost::NewSegmentPnt(double, double, double, int, segment_pnt*) { return nullptr; }
void ModelHost::FreeSegmentChain(segment_pnt*) {}

namespace {
ModelHost g_nullHost;
ModelHost* g_host = &g_nullHost;
const bool modelHostDeclared = tw::DeclareSeams({"model::ModelHost"});
}  // namespace

ModelHost& GetModelHost() { return *g_host; }
// Only the pointer is kept, so the host must stay alive until another is set. When MarkSeam
// answers false, the null host goes in.
void SetModelHost(ModelHost* host) { g_host = tw::MarkSeam("model::ModelHost", host) ? host : &g_nullHost; }

}  // namespace tw::model
