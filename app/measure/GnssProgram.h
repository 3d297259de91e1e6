#pragma once
// GNSS points in the program: one store route for the points a receiver measures (the
// measurement dialog's direct store and continuous recording) with their raw records, and the
// GNSS manager's services on the open job, the coordinate converter, the map and the
// user-interface thread. The program's main file derives its manager services from
// GnssProgramServices and adds the dialogs and tool bars.

#include "app/gnss/G2Services.h"
#include "app/gnssui/ConverterG2Services.h"
#include "app/gnssui/GPSDlgMeas.h"
#include "tools/calc/Crds.h"

class CGPSPosition;

// Storing a measured GNSS point in the open job (user-interface thread).
class GnssPointStore {
 public:
  // The survey's next point name and the measure bar's current code; 0 without either a survey
  // manager or an open job.
  static int NextPointName(CString& name, CString& code);
  // The numeric name range (the settings); 0 when names are alphanumeric.
  static int PointNameRange(double& minimum, double& maximum);
  // 2 when the current code's feature has its surface flag at 1, else 12.
  static int CurrentDtmAttribute();
  // Stores the point (overwriting allowed, role measured, with undo); 1 stored.
  static int Store(PNT& point, int dtmAttribute, int lineworkMode);
  // Adds the stored point to the current figure, which the figure that took it becomes; 1 taken.
  static int AddToFigure(const CString& name, int lineworkMode);
  // Moves the survey's next point name past the name.
  static void Advance(const CString& name);
  // The direct store: the point with the attribute and linework mode in force, the figure
  // (mode 2334 returns to 2332) and the next point name; 1 stored.
  static int StoreDirect(PNT& point);

  // The GNSS rover records of a stored point, lengths converted to the job's unit: its mean (or
  // one fix), the antenna heights (metres; measured and to the L1 phase centre), the receiver's
  // baseline and covariance when it gave them; 1 written.
  struct Rover {
    gnssui::MeasureNeighbours::RoverRecords records;
    double measuredHeight = 0.0, l1Height = 0.0;
    const G2DataPosition* fix = nullptr;  // baseline and covariance
  };
  static int WriteRover(gnssui::CGPSConfig& config, const Rover& rover);
  // One fix as the records of a point stored under the name (one epoch, the fix's precision).
  static gnssui::MeasureNeighbours::RoverRecords FixRecords(const CString& name, const G2Data& fix);
};

class GnssProgramServices : public gnssui::ConverterG2Services {
 public:
  // The configuration and the converter are asked for at each use (the program makes them on
  // first use, after this object).
  GnssProgramServices(std::function<gnssui::CGPSConfig&()> config, std::function<CGPSPosition&()> converter);
  int SetMappingDirectory(const CString& caption) override;
  int LoadJobSystem(int ask) override;
  int CheckAutoRecord(const G2Data& data, double* northing, double* easting, double* elevation) override;
  double MetresToDisplay(double metres) override;
  double DisplayToMetres(double length) override;
  void CenterOnPoint(double northing, double easting, double elevation) override;
  void UpdateMap() override;
  void ClearOverlay() override;

  CString GetNextPointId() override;
  void SetNextPointId(const CString& id) override;
  CString GetCurrentCode() override;
  int CurrentFeatureIsSurface() override;
  int GetLineworkMode() override;
  void SetLineworkMode(int mode) override;
  int StorePoint(const CString& name, const CString& code, double easting, double northing, double elevation,
                 int dtmAttribute, int lineworkMode) override;
  void WriteGnssRover(const CString& name, const G2Data& data, double l1Height, double measuredHeight) override;
  int AddToFigure(const CString& name, int lineworkMode) override;
  void PlaySound(int kind) override;

  int AskYesNo(const CString& title, const CString& question) override;
  void ShowNotice(const CString& title, const CString& text) override;
  void RunInstrumentProfileDialog() override;

  // On the user-interface thread, in order with the messages posted before it.
  void PostToUi(std::function<void()> job) override;

 protected:
  gnssui::CGPSConfig& Config() { return m_config(); }
  std::function<gnssui::CGPSConfig&()> m_config;
};
