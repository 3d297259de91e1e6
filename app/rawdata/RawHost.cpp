/*
 * Passes coordinate-system work on to the converter when one is set; without one the setters do
 * nothing and GeodeticToGrid answers false, leaving its outputs untouched.
 */
#include "app/rawdata/RawHost.h"

#include "app/gnssui/RawFileConverter.h"
#include "platform/system/SeamInstalls.h"

namespace tw::rawdata {

namespace {
// Declared during static initialisation; the name must stay the same as the one SetLocalTransform
// marks.
const bool transformDeclared = tw::DeclareSeams({"rawdata::RawLocalTransform"});
}  // namespace

void RawHost::SetLocalTransform(RawLocalTransform* transform) {
  m_transform = transform;
  tw::MarkSeam("rawdata::RawLocalTransform", transform);
}

void RawHost::SetCoordSystem(const CString& group, const CString& zone) {
  if (m_converter) m_converter->SetCoordSystem(group, zone);
}

void RawHost::SetGeoidName(const CString& name) {
  if (m_converter) m_converter->SetGeoidName(name);
}

void RawHost::LoadJobSystem() {
  CString reason;
  // A failed load is only traced, so the caller carries on without being told.
  if (m_converter && !m_converter->LoadJobSystem(reason)) {
    Trace(L"Raw file: the job's coordinate system is not in force: " + reason);
  }
}

bool RawHost::GeodeticToGrid(double lat, double lon, double height, double& n, double& e, double& z) {
  return m_converter && m_converter->GeodeticToGrid(lat, lon, height, n, e, z);
}

}  // namespace tw::rawdata
