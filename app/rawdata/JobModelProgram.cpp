/*
 * Routes the map view's LandXML loading to the job import, where only an answer of 1 counts as
 * loaded.
 */
#include "app/rawdata/JobModelProgram.h"

#include "app/jobdata/ProgramLandXMLFactory.h"

namespace tw::rawdata {

bool ProgramLandXmlLayer::Load(const std::wstring& path) {
  return tw::jobdata::ImportLandXmlFile(CString(path.c_str())) == 1;
}

void InstallProgramLandXmlLayer() {
  static ProgramLandXmlLayer layer;
  tw::mapview::SetLandXmlLayerSeam(&layer);
}

}  // namespace tw::rawdata
