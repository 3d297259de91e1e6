#pragma once
// The figures, the automap list and the ASCII coordinates in the program: the job services
// that open and close them with the job, the model's host that answers for them, and the job
// points' figure seam. Installed by the program's main file:
//
//   theApp.SetJobServices(std::make_unique<CFigureJobServices>());

#include <functional>
#include <memory>

#include "app/jobdata/AutomapLQ.h"
#include "app/jobdata/EditPointsSeam.h"
#include "app/jobdata/GeometryLQ.h"
#include "app/jobdata/JobDataSeams.h"
#include "app/jobdata/ModelSeams.h"
#include "app/mapview/FigureTools.h"
#include "app/rawdata/EdFcfDoc.h"
#include "app/rawdata/FeatureDB.h"
#include "app/rawdata/FigureMap.h"
#include "app/rawdata/Figures.h"
#include "app/rawdata/RawProgram.h"

class CDlgAutomapList;

namespace tw::rawdata {

// The model's questions: job points by name, and the figure model's nodes and features.
class FigureModelHost : public tw::jobdata::JobModelHost {
 public:
  using JobModelHost::JobModelHost;
  CString FeatureCodeText(const FEATURE_CONTROL* feature) override;
  FEATURE_CONTROL* fcf_findFeatNotDefault(const wchar_t* code) override;
  unsigned FeatureZoneNumber(const FEATURE_CONTROL* feature) override;
  segment_pnt* NewSegmentPnt(double easting, double northing, double elevation, int nodeType,
                             segment_pnt* next) override;
  void FreeSegmentChain(segment_pnt* first) override;
};

// The figures' messages, questions and memory warnings through the program's prompts, and
// their drawing on the map once the map's model is set. The current figure (with its last
// node) and the current node are passed on to whoever listens: the measure tool bar and the
// main frame, once they are made.
class ProgramFigureSeam : public MapFigureSeam {
 public:
  void ShowMessage(const CString& title, const CString& text) override;
  int AskYesNo(const CString& title, const CString& text) override;
  void CheckFreeMemory() override;
  // The line command ends: the application's line-work mode goes off.
  void EndLineCommand() override;
  void CurrentFigureChanged(segment_pnt* lastNode) override {
    if (onCurrentFigure) onCurrentFigure(lastNode);
  }
  void CurrentNodeChanged(segment_pnt* node) override {
    if (onCurrentNode) onCurrentNode(node);
  }

  std::function<void(segment_pnt* lastNode)> onCurrentFigure;
  std::function<void(segment_pnt* node)> onCurrentNode;
};

// The job model's automap list asks for feature records from the feature-code list and keeps
// one style per code in the map's style library ("featurecodes", under a neutral name per
// code). Without a map model no style is made.
class FeatureCodeStyles : public tw::jobdata::AutomapSeam {
 public:
  FeatureCodeStyles(CEdFcfDoc& doc, MapFigureSeam& map) : doc_(doc), map_(map) {}
  FEATURE_CONTROL* AddFeature(const CString& code) override { return doc_.AddFeature(code); }
  long CreateStyle(const CString& styleName) override;
  void ApplyStyle(long styleKey, const FEATURE_CONTROL& feature) override;
  void ShowNotice(const CString& title, const CString& text) override;
  // The colour a style is drawn with: the map's drawing colour on a monochrome map, for the
  // map's background colour, and for 7 on a white map.
  static int StyleColour(int index);

 private:
  CEdFcfDoc& doc_;
  MapFigureSeam& map_;
};

// The job's document asks the feature-code list for the default feature and each feature's
// display and surface switches.
class FeatureDocumentSeam : public tw::jobdata::DocumentSeam {
 public:
  explicit FeatureDocumentSeam(CEdFcfDoc& doc) : doc_(doc) {}
  FEATURE_CONTROL* DefaultFeature() override { return doc_.DefaultFeature(); }
  bool FeatureDisplayed(const FEATURE_CONTROL* feature) override;
  bool FeatureExcludedFromSurface(const FEATURE_CONTROL* feature) override;

 private:
  CEdFcfDoc& doc_;
};

// The job model writes the job's figures, in list order, into the source data of its figures
// surface. Stake-out and the road and surface editors, which add peers of their own (the
// stake-out alignment, the surface tree), derive from this one.
class FigureModelPeers : public tw::jobdata::ModelPeersSeam {
 public:
  explicit FigureModelPeers(CFigures& figures) : figures_(figures) {}
  void WriteFigures(FStream& stream) override;
  int FigureCount() override;
  // Straight and spline segments as straight spans, arcs in as many chords as the map display's
  // curve resolution (ViewRes) gives; a node without coordinates ends the line there.
  bool AddFigureBreakLines(const std::function<bool(int walked)>& step) override;

 private:
  CFigures& figures_;
};

// The job points tell the figures about renamed and deleted points and moved coordinates.
class PointsFiguresSeam : public tw::jobdata::FiguresSeam {
 public:
  explicit PointsFiguresSeam(CFigures& figures, CSvPnts& points) : figures_(figures), points_(points) {}
  void RenamePoint(const CString& oldName, const CString& newName) override;
  void RemovePoint(const CString& name) override;
  void DrawAll() override { figures_.DrawAll(); }

 private:
  CFigures& figures_;
  CSvPnts& points_;
};

// The store/edit point dialog's questions about codes and line work.
class FigureEditPointsSeam : public tw::jobdata::EditPointsSeam {
 public:
  FigureEditPointsSeam(CFigures& figures, CEdFcfDoc& doc, std::function<int(CString&)> select)
      : figures_(figures), doc_(doc), select_(std::move(select)) {}
  std::vector<CString> AutomapCodes() override;
  bool HasFeatureRecord(const CString& code) override;
  int FeatureZoneNumber(const CString& code) override;
  bool SelectAutomapEntry(CString& code) override { return select_(code) == 1; }
  bool AddAutomapCode(const CString& code) override;
  // Adds the point to the current figure (or a new one) and makes that figure current.
  int AddFigurePoint(const PNT& record, int lineCommand) override;
  bool LastNodeIsArc() override;
  void DrawAllFigures() override { figures_.DrawAll(); }

 private:
  CFigures& figures_;
  CEdFcfDoc& doc_;
  std::function<int(CString&)> select_;
};

// The figure line through the points a geometry group is stored as (a parcel's "store as
// points"): one new job figure, its nodes made by each point's line command, finished when the
// group is done.
class GeometryFigures : public tw::jobdata::GeometryFigureSeam {
 public:
  GeometryFigures(CFigures& figures, CSvPnts& points) : figures_(figures), points_(points) {}
  void AddPoint(const CString& name, int command) override;
  void CloseFigure() override;

 private:
  CFigures& figures_;
  CSvPnts& points_;
  figure_rec* figure_ = nullptr;  // the figure being built, between the first point and the close
};

}  // namespace tw::rawdata

class CFigureJobServices : public CRawJobServices {
 public:
  CFigureJobServices();
  ~CFigureJobServices() override;

  void OpenFigures(const CString& jobFolder, const CString& jobName) override;
  void OpenAutomapList(const CString& path) override;
  bool LoadFeatureAttributes(const CString& path) override;
  void CloseFigures() override;
  CFigures* Figures() override { return &m_figures; }
  CEdFcfDoc* FcfDoc() override { return &m_fcf; }
  int SelectAutomapEntry(CString& code) override;
  bool ImportCoordinates(const CString& folder) override;
  bool ExportCoordinates(const CString& folder) override;
  bool ExportLandXml(const CString& folder) override;

  CFeatureDB& FeatureDB() { return m_featureDB; }
  // The map the figures draw on (null: no drawing), and the figure part of the map's
  // neighbours, which the map forwards its figure questions to.
  void SetMapModel(NDCModel* model) { m_figureSeam.SetModel(model); }
  tw::mapview::MapNeighbours* FigureNeighbours() { return &m_mapNeighbours; }
  // Who hears of the current figure (with its last node) and of the current node; null
  // functions for nobody.
  void SetCurrentFigureListeners(std::function<void(segment_pnt*)> figure, std::function<void(segment_pnt*)> node) {
    m_figureSeam.onCurrentFigure = std::move(figure);
    m_figureSeam.onCurrentNode = std::move(node);
  }
  // Who hears of the current figure alone (the current node's listener stays).
  void SetCurrentFigureListener(std::function<void(segment_pnt*)> figure) {
    m_figureSeam.onCurrentFigure = std::move(figure);
  }
  // Who hears of the current node alone (the current figure's listener stays).
  void SetCurrentNodeListener(std::function<void(segment_pnt*)> node) { m_figureSeam.onCurrentNode = std::move(node); }
  // Puts the job's coordinate system in force before an import (the program's converter).
  void SetLoadJobSystem(std::function<void()> load) { m_loadJobSystem = std::move(load); }
  // How the import and export files are chosen (the file dialog when not set; tests answer).
  std::function<bool(const CString&folder, CString&path)> m_chooseImportFile, m_chooseExportFile;

 private:
  CFigures m_figures;
  CEdFcfDoc m_fcf;
  CFeatureDB m_featureDB;
  tw::rawdata::FigureModelHost m_figureHost{Points()};
  tw::rawdata::PointsFiguresSeam m_pointsSeam{m_figures, Points()};
  tw::rawdata::FigureEditPointsSeam m_editSeam;
  tw::rawdata::GeometryFigures m_geometryFigures{m_figures, Points()};
  tw::rawdata::ProgramFigureSeam m_figureSeam;
  tw::rawdata::FigureMapNeighbours m_mapNeighbours{m_figures};
  tw::rawdata::FeatureCodeStyles m_featureStyles{m_fcf, m_figureSeam};
  tw::rawdata::FeatureDocumentSeam m_documentSeam{m_fcf};
  tw::rawdata::FigureModelPeers m_modelPeers{m_figures};
  std::unique_ptr<CDlgAutomapList> m_automapList;
  std::function<void()> m_loadJobSystem;
  // The open job's import marker (tw::rawdata::ImportMarkerPath).
  CString m_importMarker;
};

namespace tw::rawdata {

// The map tools reach the job's figure model through this (nothing without an open model).
class ProgramFigureTools : public tw::mapview::FigureTools {
 public:
  explicit ProgramFigureTools(CFigureJobServices* services) : services_(services) {}
  int HasSpline(const figure_rec* fig) override { return CFigures::HasSpline(fig); }
  int ArcSweep(const PNT* s, const PNT* c, const PNT* e, int dir) override { return CFigures::ArcSweep(s, c, e, dir); }
  double SegmentLength(const segment_pnt* node) override { return CFigures::SegmentLength(node, 1); }
  double FigureLength(const figure_rec* fig) override { return CFigures::FigureLength(fig, 1); }
  figure_rec* NewFigureRecord() override;
  void DeleteFigure(figure_rec* fig, int fromTable) override;
  segment_pnt* ReverseFigure(figure_rec* fig, segment_pnt* node) override;
  int GetArcRadius(const segment_pnt* node, double* radius) override { return CFigures::GetArcRadius(node, radius); }
  int ArcDirection(const PNT* s, const PNT* c, const PNT* e, int longArc) override {
    return CFigures::ArcDirection(s, c, e, longArc);
  }
  int SegmentXY(const segment_pnt* node, double station, PNT* out) override {
    return CFigures::SegmentXY(node, station, 0.0, out);
  }
  figure_rec* AddPoint(PNT* record, int lineCommand, FEATURE_CONTROL* feature, figure_rec* fig, int longArc) override;
  segment_pnt* GetLastNode(figure_rec* fig) override;
  void DrawAll() override;
  void DrawFigure(figure_rec* fig, long segment, int arrow) override;
  void DrawSegment(segment_pnt* node, long segment, int arrows) override;
  void HighlightFigure(segment_pnt* node) override;
  CString ReportFigure(const segment_pnt* node) override;
  int DeleteFigurePrompt(figure_rec* fig) override;
  void DeleteNode(segment_pnt* node) override;
  int PickFigure(figure_rec** out) override;
  void SetFigureOpen(figure_rec* fig, int open) override;
  void CloseFigure(figure_rec* fig) override;
  void MakeSpline(figure_rec* fig) override;
  void MakeStraight(figure_rec* fig) override;
  figure_rec* CurrentFigure() override;
  // A figure continued from the map goes to whoever takes it with its code (the measure tool
  // bar), given its first node; with nobody it simply becomes the current figure.
  void SetCurrentFigure(figure_rec* fig) override;
  int FigureToPoints(figure_rec* fig) override;
  void SetContinueListener(std::function<void(segment_pnt*)> listener) { continue_ = std::move(listener); }

 private:
  CFigures* Figures() { return services_ ? services_->Figures() : nullptr; }
  CFigureJobServices* services_;
  std::function<void(segment_pnt*)> continue_;
};

}  // namespace tw::rawdata
