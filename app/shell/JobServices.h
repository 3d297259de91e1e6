#pragma once
// What opening and closing a job asks of the parts of the program that hold the job's data
// (the point collection, the figures, the raw file, the background maps, the feature
// attributes, the automap list and the map). The program installs one object of a subclass
// (CLindquayApp::SetJobServices) that forwards each member to the part that owns it; without
// it these defaults keep a job usable: no points, nothing else done.

#include <memory>
#include <utility>
#include <vector>

#include "platform/framework/values/CString.h"

class CgPoint;
class CEdFcfDoc;
class CFigures;
class Code4;
class CSvPnts_LQBase;

class CJobServices {
 public:
  CJobServices();
  virtual ~CJobServices();

  // Opening a job, first of all: the job's model document makes its map segments afresh.
  virtual void InitJobModel() {}
  // Opening a job, after its points and figures: the model's project record is the job's.
  virtual void AddProjectRecord(const CString& /*jobName*/) {}
  // A point by name as the model resolves point references (the job's points first); by
  // default the job point of that name.
  virtual CgPoint* ResolvePntRef(const CString& name) { return FindPoint(name); }
  // Opening a job, before any of its files: the job's point collection is made for the
  // document and handed to the point access, whose undo list is emptied.
  virtual void MakeJobPoints(const CString& /*jobName*/) {}
  // The points table (job name + ".dbf"), created when missing, and its points loaded; false
  // when it cannot be opened.
  virtual bool OpenPointsTable(const CString& /*path*/) { return true; }
  virtual void ClosePointsTable() {}
  // The database engine the job's tables are opened with.
  virtual Code4* Codebase();
  // The job point of that name (names compared exactly); null when none.
  virtual CgPoint* FindPoint(const CString& /*name*/) { return nullptr; }
  // The job's point-access object (the application's GetPointsBase); null without one.
  virtual CSvPnts_LQBase* PointsBase() { return nullptr; }
  // Points entered by hand: the store/edit point dialog again and again until it is cancelled
  // (the number stored); one point for an edit field's store item (1 with its name); undoing
  // the last stored point. Without the job's points nothing happens.
  virtual int EnterPoints() { return 0; }
  virtual int StoreEnteredPoint(CString* /*name*/) { return 0; }
  virtual void UndoLastPoint() {}
  // The figures table and the feature-code document of the job's automap list.
  virtual void OpenFigures(const CString& /*jobFolder*/, const CString& /*jobName*/) {}
  virtual void OpenAutomapList(const CString& /*path*/) {}
  // The feature attribute library; false when it does not load.
  virtual bool LoadFeatureAttributes(const CString& /*path*/) { return false; }
  // Closing a job: the figures are let go and the feature attributes forget their current
  // record (before the job model is reset).
  virtual void CloseFigures() {}
  // The open job's figure model and automap list document; null until a job's data is there.
  virtual CFigures* Figures() { return nullptr; }
  virtual CEdFcfDoc* FcfDoc() { return nullptr; }
  // The automap list dialog started on the code; 1 with the chosen code in code, else 0.
  virtual int SelectAutomapEntry(CString& /*code*/) { return 0; }
  // The ASCII coordinate import (starting in the given folder) and export; false when the
  // program has none.
  virtual bool ImportCoordinates(const CString& /*folder*/) { return false; }
  virtual bool ExportCoordinates(const CString& /*folder*/) { return false; }
  // The job as a LandXML file the user names, the file browser starting in the folder.
  virtual bool ExportLandXml(const CString& /*folder*/) { return false; }
  // The raw observation file: opened and processed once.
  virtual void OpenRawFile(const CString& /*path*/, int /*encrypt*/) {}
  // Background map layers (path, configuration) in the order the map manager holds them.
  // Reads the job's LandXML file into the job's model (its roads, parcels, surfaces); false
  // when it could not be read (the reader said why).
  virtual bool OpenJobDocument(const CString& /*path*/) { return false; }
  virtual void LoadBackgroundLayer(const CString& /*path*/, const CString& /*conf*/) {}
  virtual std::vector<std::pair<CString, CString>> BackgroundLayers() { return {}; }
  virtual void RemoveAllBackgroundLayers() {}
  // Everything of the job that lives outside the document is let go.
  virtual void ResetJobModel() {}

 private:
  std::unique_ptr<Code4> code_;
};
