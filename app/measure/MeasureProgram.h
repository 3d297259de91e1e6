#pragma once
// Station setup and measuring in the program: the survey manager made with the application, the
// measure tool bar's state, and the seams that reach the real neighbours (the total-station
// object, the job's points and store dialog, the raw file, the figures and the map). Installed
// by the program's main file:
//
//   static CMeasureProgram measuring;
//   measuring.Install(theApp);
//
// The shell reaches it through CSurveyServices; the job data's and the raw file's questions
// about the next point ID and the current setup are answered here too.

#include <functional>
#include <memory>

#include "app/measure/MeasureSeams.h"

class CLindquayApp;
struct GnssFix;
class ObservationScreens;
class CGPSPosition;
class CTDSRaw;
class CTopoToolbar1;
class SurveyManager;

class CMeasureProgram {
 public:
  CMeasureProgram();
  ~CMeasureProgram();
  void Install(CLindquayApp& app);
  SurveyManager& Manager();
  CTopoToolbar1& TopoBar();
  // The receiver's fixes for the live read-out (user-interface thread; nothing before the
  // main frame made the read-out's bar), and the page the receiver asks for (3 positions).
  void ShowGnssPosition(const GnssFix& fix);
  void SetObservationPage(int page);
  // The read-out's screens (null before the main frame made its bar), and its stake-out page:
  // on shows the bar and turns its page to stake-out, off puts the page and the bar back.
  ObservationScreens* ObservationScreensOrNull();
  void SetStakeMode(int on);

 private:
  struct Parts;
  std::unique_ptr<Parts> m_parts;
};

// The raw-file seam on the raw observation file the getter gives (none: nothing is written).
class TDSRawSeam : public tw::measure::RawFileSeam {
 public:
  explicit TDSRawSeam(std::function<CTDSRaw*()> raw) : m_raw(std::move(raw)) {}
  void WriteNote(const CString& text) override;
  void WriteStationSetup(double hi, const PNT& occupied, const PNT* backsight, double backsightAzimuth,
                         const TSObservation& backsightObs) override;
  void WriteSideShot(const PNT& occupied, const PNT& pnt, const TSObservation& obs) override;
  void WriteTraverse(const PNT& occupied, const PNT& foresight, const TSObservation& obs) override;
  void WriteOffsetDetails(const TSC_STAT* state, int kind) override;
  void WriteStorePoint(const PNT& pnt) override;
  CString FormatAngle(double degrees) override;
  void WriteLineOfSight(double hi, double hr) override;
  void WriteResection(const CString& name, const TSObservation& obs) override;
  void WriteLineOfSightForced(double hi, double hr) override;
  void WriteOccupyBacksight(const PNT& occupied, const PNT* backsight, double backsightAzimuth,
                            const TSObservation& backsightObs, int flag) override;
  void WriteTraverseOnly(const PNT& occupied, const PNT& foresight, const TSObservation& obs) override;
  void WriteRemoteElevation(const PNT& occupied, const TSObservation& obs, double elevation) override;
  void WriteAdjustedPoint(const PNT& pnt) override;
  void WriteRoundBacksight(const PNT& occupied, const PNT* backsight, const TSObservation& obs) override;
  void WriteRoundForesight(const PNT& occupied, const PNT& foresight, const TSObservation& obs) override;
  int ProcessFile(int mode) override;

 private:
  std::function<CTDSRaw*()> m_raw;
};

// The GNSS seam on the shell's receiver services and the coordinate converter (WGS84 to the
// job's grid, any thread).
class ConverterGnssSeam : public tw::measure::GnssSeam {
 public:
  explicit ConverterGnssSeam(CGPSPosition& converter) : m_converter(converter) {}
  int IsConnected() override;
  void Disconnect() override;
  int LlhToGrid(double lat, double lon, double h, double& n, double& e, double& z) override;

 private:
  CGPSPosition& m_converter;
};
