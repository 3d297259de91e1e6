/*
 * Holds the seams and settings the job model shares program-wide. The table starts out pointing at
 * static defaults and each setter swaps one entry, so its pointers are never null.
 */
#include "app/jobdata/ModelSeams.h"

#include "app/shell/LindquayApp.h"
#include "platform/system/SeamInstalls.h"

namespace tw::jobdata {

// Without an application object the folder is empty.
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
// The constant exists so that its initializer declares the names at start-up.
const bool modelSeamsDeclared =
    tw::DeclareSeams({"jobdata::ModelDrawSeam", "jobdata::DocumentFileSeam", "jobdata::ModelPeersSeam"});
ModelSettings settings;
}  // namespace

ModelSeams& GetModelSeams() { return seams; }
void SetModelDrawSeam(ModelDrawSeam* s) { seams.draw = tw::MarkSeam("jobdata::ModelDrawSeam", s) ? s : &defaultDraw; }
// The reader is not among the declared names, so null is tested here without MarkSeam.
void SetLandXmlReaderSeam(LandXmlReaderSeam* s) { seams.reader = s ? s : &defaultReader; }
void SetDocumentFileSeam(DocumentFileSeam* s) {
  seams.file = tw::MarkSeam("jobdata::DocumentFileSeam", s) ? s : &defaultFile;
}
void SetModelPeersSeam(ModelPeersSeam* s) {
  seams.peers = tw::MarkSeam("jobdata::ModelPeersSeam", s) ? s : &defaultPeers;
}
ModelSettings& GetModelSettings() { return settings; }

}  // namespace tw::jobdata
