#pragma once
// The raw observation file in the program: the object made at start-up, the answers the
// program gives it (RawHost), the shell's records through CRawFileServices, the job opening
// through the job services and the job points' records through their seam. Installed by the
// program's main file:
//
//   theApp.SetJobServices(std::make_unique<CRawJobServices>());
//   auto raw = std::make_unique<CRawFileProgramServices>();
//   raw->SetConverter(&converter);  // CRawFileConverter of the GNSS screens
//   theApp.SetRawFileServices(std::move(raw));

#include <memory>

#include "app/jobdata/JobDataSeams.h"
#include "app/jobdata/JobDataServices.h"
#include "app/rawdata/RawHost.h"
#include "app/rawdata/TDSRaw.h"
#include "app/shell/RawFileServices.h"

class CRawToolbar;

// The program's answers: settings and units of the running application, the open job's points
// and survey state.
class CRawProgramHost : public tw::rawdata::RawHost {
 public:
  int TimeStampOn() override;
  int EpRecordOn() override;
  int AngleUnit() override;
  CString JobName() override;
  CString ProgramNameAndVersion() override;
  tw::rawdata::RawTime Now() override;
  bool IsPlaceholderCode(const CString& code) override;
  // The PPM the job's information page records for the instrument (0 when it holds none) and
  // the prism constant of the instrument's current measurement, in the job's length unit.
  double InstrumentPpm() override;
  double PrismConstant() override;
  void Trace(const CString& line) override;
  TSC_STAT* State() override;
  bool GetPoint(const CString& name, PNT& out) override;
  bool StorePoint(const PNT& pnt) override;
  bool DeletePoint(const CString& name) override;
  int AlphaNumericIds() override;
  int PointIdRangeMin() override;
  void SetNextPointId(const CString& name) override;
  void CheckFreeMemory() override;
  // The map's sketch "Raw File".
  void ClearSightLines() override;
  void DrawSightLine(const PNT& from, const PNT& to) override;

 private:
  long m_sightLayer = 0;  // the map's key of the sketch while a drawing pass runs
};

// The job points' records (delete, note, adjusted point) and their error box.
class CRawDataSeam : public tw::jobdata::RawFileSeam {
 public:
  explicit CRawDataSeam(CTDSRaw& raw) : raw_(raw) {}
  void WriteDeletePoint(const PNT& pnt) override;
  void WriteNote(const CString& text) override;
  void WriteAdjustedPoint(const PNT& pnt) override;
  void WriteStorePoint(const PNT& pnt) override;
  void ShowPendingError(const CString& message, const CString& detail, const CString& third) override;

 private:
  CTDSRaw& raw_;
};

class CRawFileProgramServices : public CRawFileServices {
 public:
  CRawFileProgramServices();
  ~CRawFileProgramServices() override;
  CTDSRaw* RawFile() override { return &raw_; }
  // The application's coordinate converter, for the GNSS points of a recompute (the program
  // installs it; it outlives these services).
  void SetConverter(CRawFileConverter* converter) { host_.SetConverter(converter); }
  void WriteJobHeader(int withProgramNote) override;
  void WriteMode(int dirFmt, int lenUnit, int angUnit, double scale, int curvature) override;
  void WriteNote(const CString& text) override;
  void ShowRawFileEditor() override;
  void AddComment() override;
  // The viewer, made on first use and kept.
  CRawToolbar& Editor();

 private:
  CRawProgramHost host_;
  CTDSRaw raw_{&host_};
  CRawDataSeam seam_{raw_};
  std::unique_ptr<CRawToolbar> editor_;
};

// The job services with the raw file: opening a job opens and replays its raw file.
class CRawJobServices : public CJobDataServices {
 public:
  void OpenRawFile(const CString& path, int encrypt) override;
};
