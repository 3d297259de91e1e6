#pragma once
// The open job: the framework's single document. Empty (no job folder) until a job is opened
// or created; closing the job writes its settings file and empties it again.
//
// A job is a folder in the data folder holding the job settings file (job name + ".ini"), the
// points table (".dbf"), the figures table ("_figures.dbf"), the raw file (".raw"), the
// automap list ("_automap.csv") and the COGO log ("CogoCalcs.txt").

#include "platform/framework/Afx.h"

class CLindquayDoc : public CDocument {
  DECLARE_DYNCREATE(CLindquayDoc)
 public:
  CLindquayDoc();
  ~CLindquayDoc() override;

  BOOL OnNewDocument() override;
  BOOL OnOpenDocument(LPCTSTR path) override;
  BOOL OnSaveDocument(LPCTSTR) override { return TRUE; }
  void DeleteContents() override;

  BOOL CreateJob(const CString& path);
  BOOL OpenJob();
  BOOL ReadJobIni(int layersOnly);
  BOOL WriteJobIni();
  void SetupRawFile();
  BOOL MakeJobFilePath(CString& out, const CString& extension) const;
  static CString GetParentFolder(const CString& path);
  static CString GetJobNameFromPath(const CString& path);
  CString GetJobFolder() const { return m_strJobFolder; }
  CString GetJobName() const { return m_strJobName; }
  CString GetRawFilePath() const { return m_strRawFile; }
  CString GetFeatureList() const { return m_strFeatureList; }
  CString GetAutomapSource() const { return m_strAutomapSource; }
  int GetRawEncrypt() const { return m_nRawEncrypt; }
  // The job's LandXML file: the one the job settings name (FILES "LXML"), else the job's own
  // "<job>.xml". It holds the job's roads, parcels and surfaces; LandXML files added as
  // background maps are layers beside it. Setting another one (a save under a new name) writes
  // the job settings file.
  CString GetLandXmlPath() const;
  void SetLandXmlPath(const CString& path);
  CView* GetFirstView() const;

  // The header line of a new automap list.
  static const char* AutomapHeader();

 private:
  // A path from the job settings file, confined to the job or data folder; a refused path is
  // reported and answers empty.
  CString ConfinedPath(const CString& value);

  CString m_strParentFolder;
  CString m_strJobFolder;
  CString m_strJobName;
  CString m_strRawFile;
  CString m_strLandXml;  // empty: the job's own file
  int m_nRawEncrypt = 1;
  CString m_strFeatureList;
  CString m_strAutomapSource;
  CString m_strNewJobAutomapSource;
  int m_bFeatureDB = 0;
};
