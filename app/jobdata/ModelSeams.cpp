#include "app/jobdata/ModelSeams.h"

#include "app/shell/LindquayApp.h"

namespace tw::jobdata {

CString DocumentFileSeam::JobFolder() {
  CLindquayApp* app = GetLindquayApp();
  return app ? app->GetJobFolder() : CString();
}

CString DocumentFileSeam::DataFolder() {
  CLindquayApp* app = GetLindquayApp();
  return app ? app->GetDataPath() : CString();
}

namespace {
ModelDrawSeam defaultDraw;
LandXmlReaderSeam defaultReader;
DocumentFileSeam defaultFile;
ModelPeersSeam defaultPeers;
ModelSeams seams{&defaultDraw, &defaultReader, &defaultFile, &defaultPeers};
ModelSettings settings;
}  // namespace

ModelSeams& GetModelSeams() { return seams; }
void SetModelDrawSeam(ModelDrawSeam* s) { seams.draw = s ? s : &defaultDraw; }
void SetLandXmlReaderSeam(LandXmlReaderSeam* s) { seams.reader = s ? s : &defaultReader; }
void SetDocumentFileSeam(DocumentFileSeam* s) { seams.file = s ? s : &defaultFile; }
void SetModelPeersSeam(ModelPeersSeam* s) { seams.peers = s ? s : &defaultPeers; }
ModelSettings& GetModelSettings() { return settings; }

}  // namespace tw::jobdata
