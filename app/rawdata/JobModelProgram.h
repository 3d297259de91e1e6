#pragma once
// The job model's hand-offs that need the map view: the background map manager's LandXML
// layer reads its file into the job's document as the program's own elements (the program's
// import), so that what the file brings is drawn, edited and saved like the job's own data,
// and its surfaces are read again from that file when their points are needed.
//
// Installed by the program's main file after the map's job neighbours.

#include "app/mapview/JobNeighbours.h"

namespace tw::rawdata {

class ProgramLandXmlLayer : public tw::mapview::JobLandXmlLayer {
 public:
  // The program's import of the file (with its messages); false when the file was not read
  // whole. What was read stays in the job's document until the job closes.
  bool Load(const std::wstring& path) override;
};

// Installs the layer above for the program's lifetime.
void InstallProgramLandXmlLayer();

}  // namespace tw::rawdata
