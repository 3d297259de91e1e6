#include "tools/model/SegmentKit.h"

#include "platform/system/SeamInstalls.h"

namespace tw::model {

void SegmentKit::OpenSegmentByKey(long) {}
long SegmentKit::KOpenSegment(const wchar_t*) { return 0; }
void SegmentKit::SetUserIndex(long, void*) {}
void SegmentKit::CloseSegment() {}
void SegmentKit::SetVisibility(const char*) {}
void SegmentKit::UnSetVisibility() {}
void SegmentKit::SetUserOptions(const char*) {}
void SegmentKit::RestartInk() {}

namespace {
SegmentKit g_nullKit;
SegmentKit* g_kit = &g_nullKit;
const bool segmentKitDeclared = tw::DeclareSeams({"model::SegmentKit"});
}  // namespace

SegmentKit& GetSegmentKit() { return *g_kit; }
void SetSegmentKit(SegmentKit* kit) { g_kit = tw::MarkSeam("model::SegmentKit", kit) ? kit : &g_nullKit; }

}  // namespace tw::model
