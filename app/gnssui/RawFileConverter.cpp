#include "app/gnssui/RawFileConverter.h"

#include "app/gnssui/GeoSelectDlg.h"
#include "app/shell/LindquayApp.h"

void CRawFileConverter::SetCoordSystem(const CString& group, const CString& zone) {
  (void)group;
  if (!zone.IsEmpty()) SetJobCoordSystem(zone);
}

void CRawFileConverter::SetGeoidName(const CString& name) {
  if (!name.IsEmpty()) SetJobGeoidName(name);
}

bool CRawFileConverter::LoadJobSystem(CString& reason) {
  m_loaded = false;
  // A job without a coordinate system has nothing to load (and no mapping folder to ask for).
  if (GetJobCoordSystem().IsEmpty()) {
    reason = L"none set";
    return false;
  }
  CGPSPosition& converter = Converter();
  CString caption;
  caption.LoadString(kCaption);
  if (!converter.SetMappingDirectory(caption)) {
    reason = L"no mapping folder";
    return false;
  }
  if (converter.LoadJobSystem(0) == 1) return m_loaded = true;
  reason = converter.GetLastError();
  return false;
}

bool CRawFileConverter::GeodeticToGrid(double lat, double lon, double height, double& n, double& e, double& z) {
  // The converter keeps the system it had when the job's cannot be put in force: that grid is
  // not the job's, so nothing is converted then.
  if (!m_loaded) return false;
  double north = 0, east = 0, elevation = 0;
  const int result = Converter().LlhToGrid(lat, lon, height, &north, &east, &elevation);
  if (result != 1 && result != 2) return false;
  // The systems offered are in metres; the job keeps its coordinates in its own length unit.
  if (CLindquayApp* app = GetLindquayApp()) {
    const CSurveyUtility& units = app->GetSurveyUtility();
    north = units.ConvertLength(north, 1, 0);
    east = units.ConvertLength(east, 1, 0);
    elevation = units.ConvertLength(elevation, 1, 0);
  }
  n = north, e = east, z = elevation;
  return true;
}
