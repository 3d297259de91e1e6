#pragma once
// The program's job services: the shell's job open and close, point look-ups and the
// point-access hook, answered by the job's point collection and point access. One object,
// installed by the program's main file (CLindquayApp::SetJobServices); it also installs the
// model's host (point references resolve to job points) and the program's messages.

#include "app/jobdata/SvPnts.h"
#include "app/shell/JobServices.h"
#include "tools/model/ModelHost.h"

class CgPointsLQ;

namespace tw::jobdata {

// The model's questions answered from the open job.
class JobModelHost : public tw::model::ModelHost {
 public:
  explicit JobModelHost(CSvPnts& points) : points_(points) {}
  PointType* LxDoc_ResolvePntRefBase(const wchar_t* name) override;

 private:
  CSvPnts& points_;
};

}  // namespace tw::jobdata

class CJobDataServices : public CJobServices {
 public:
  CJobDataServices();
  ~CJobDataServices() override;

  void InitJobModel() override;
  bool OpenJobDocument(const CString& path) override;
  void AddProjectRecord(const CString& jobName) override;
  CgPoint* ResolvePntRef(const CString& name) override;
  void ResetJobModel() override;
  void MakeJobPoints(const CString& jobName) override;
  bool OpenPointsTable(const CString& path) override;
  void ClosePointsTable() override;
  CgPoint* FindPoint(const CString& name) override;
  CSvPnts_LQBase* PointsBase() override { return &m_points; }
  int EnterPoints() override;
  int StoreEnteredPoint(CString* name) override;
  void UndoLastPoint() override;

  CSvPnts& Points() { return m_points; }

 private:
  CSvPnts m_points;
  tw::jobdata::JobModelHost m_host{m_points};
};
