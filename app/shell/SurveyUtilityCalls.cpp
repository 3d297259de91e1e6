#include "app/shell/SurveyUtilityCalls.h"

#include "app/shell/LindquayApp.h"

namespace tw::shell::units {

CString Text(UINT id) {
  if (CLindquayApp* app = GetLindquayApp()) return app->LoadText(id);
  CString text;
  if (!text.LoadString(id)) text = L"???";
  return text;
}

void ShowMessage(UINT titleId, UINT textId, const wchar_t* helpPage) {
  if (CLindquayApp* app = GetLindquayApp()) app->ShowMessage(titleId, textId, helpPage);
}

CgPoint* FindPoint(const CString& name) {
  CLindquayApp* app = GetLindquayApp();
  return app ? app->NameLookup(name) : nullptr;
}

CString PointName(const CgPoint* point) {
  CLindquayApp* app = GetLindquayApp();
  return app ? app->PointName(point) : CString();
}

void PointCoordinates(const CgPoint* point, double& northing, double& easting, double& elevation) {
  if (CLindquayApp* app = GetLindquayApp()) return app->PointCoordinates(point, northing, easting, elevation);
  northing = easting = elevation = kNullValue;
}

double PointDistance(const CgPoint* from, const CgPoint* to) {
  CLindquayApp* app = GetLindquayApp();
  return app ? app->PointDistance(from, to) : kNullValue;
}

double PointDirection(const CgPoint* from, const CgPoint* to) {
  CLindquayApp* app = GetLindquayApp();
  return app ? app->PointDirection(from, to) : kNullValue;
}

void GetPnt(CgPoint* point, PNT* record) {
  if (CLindquayApp* app = GetLindquayApp()) app->GetPnt(point, record);
}

}  // namespace tw::shell::units
