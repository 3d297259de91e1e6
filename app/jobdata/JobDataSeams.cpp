#include "app/jobdata/JobDataSeams.h"

#include "tools/model/LXDoc.h"

namespace tw::jobdata {

DocumentSeam::~DocumentSeam() {
  if (doc_) {
    doc_->DeleteInternals();
    delete doc_;
  }
}

// Until the program's document exists the job's points hang under a plain document.
LXDoc* DocumentSeam::Document() {
  if (!doc_) doc_ = new LXDoc();
  return doc_;
}

namespace {

MapSeam g_map;
FiguresSeam g_figures;
RawFileSeam g_raw;
SurveySeam g_survey;
SurfaceSeam g_surface;
TransformSeam g_transform;
DocumentSeam g_document;
PromptSeam g_prompt;
Seams g_seams{&g_map, &g_figures, &g_raw, &g_survey, &g_surface, &g_transform, &g_document, &g_prompt};

}  // namespace

Seams& GetSeams() { return g_seams; }
void SetMapSeam(MapSeam* s) { g_seams.map = s ? s : &g_map; }
void SetFiguresSeam(FiguresSeam* s) { g_seams.figures = s ? s : &g_figures; }
void SetRawFileSeam(RawFileSeam* s) { g_seams.raw = s ? s : &g_raw; }
void SetSurveySeam(SurveySeam* s) { g_seams.survey = s ? s : &g_survey; }
void SetSurfaceSeam(SurfaceSeam* s) { g_seams.surface = s ? s : &g_surface; }
void SetTransformSeam(TransformSeam* s) { g_seams.transform = s ? s : &g_transform; }
void SetDocumentSeam(DocumentSeam* s) { g_seams.document = s ? s : &g_document; }
void SetPromptSeam(PromptSeam* s) { g_seams.prompt = s ? s : &g_prompt; }

}  // namespace tw::jobdata
