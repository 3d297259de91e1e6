#pragma once
// The figures, the automap list and the ASCII coordinates in the program: the job services
// that open and close them with the job, the model's host that answers for them, and the job
// points' figure seam. Installed by the program's main file:
//
//   theApp.SetJobServices(std::make_unique<CFigureJobServices>());

#include <functional>
#include <memory>

#include "app/jobdata/EditPointsSeam.h"
#include "app/jobdata/JobDataSeams.h"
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
// their drawing on the map once the map's model is set.
class ProgramFigureSeam : public MapFigureSeam {
 public:
  void ShowMessage(const CString& title, const CString& text) override;
  int AskYesNo(const CString& title, const CString& text) override;
  void CheckFreeMemory() override;
  // The line command ends: the application's line-work mode goes off.
  void EndLineCommand() override;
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
  int AddFigurePoint(const PNT& record, int lineCommand) override;
  bool LastNodeIsArc() override;
  void DrawAllFigures() override { figures_.DrawAll(); }

 private:
  CFigures& figures_;
  CEdFcfDoc& doc_;
  std::function<int(CString&)> select_;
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

  CFeatureDB& FeatureDB() { return m_featureDB; }
  // The map the figures draw on (null: no drawing), and the figure part of the map's
  // neighbours, which the map forwards its figure questions to.
  void SetMapModel(NDCModel* model) { m_figureSeam.SetModel(model); }
  tw::mapview::MapNeighbours* FigureNeighbours() { return &m_mapNeighbours; }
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
  tw::rawdata::ProgramFigureSeam m_figureSeam;
  tw::rawdata::FigureMapNeighbours m_mapNeighbours{m_figures};
  std::unique_ptr<CDlgAutomapList> m_automapList;
  std::function<void()> m_loadJobSystem;
};
