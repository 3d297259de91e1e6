#pragma once
// What the shell asks of the GNSS receiver: whether one is connected, its disconnection at
// shut-down, and the four GNSS program settings, which the GNSS manager holds while the program
// runs. The program installs one object (CLindquayApp::SetGnssServices) that forwards to its
// GNSS manager; without it no receiver exists and the settings stay with the shell.

struct ProgramSettings;

class CGnssServices {
 public:
  virtual ~CGnssServices() = default;
  virtual int IsConnected() { return 0; }
  // Ends the link to the receiver; powerOff 1 also switches it off. Always 1.
  virtual int DisconnectReceiver(int powerOff) { return (void)powerOff, 1; }
  // The settings just read from the file, and the manager's values before they are written.
  virtual void TakeSettings(const ProgramSettings& settings) { (void)settings; }
  virtual void GiveSettings(ProgramSettings& settings) { (void)settings; }
  // The receiver's task menu, a point measured, and the sky plot (the GNSS buttons); 0 when
  // nothing was shown.
  virtual int ShowTaskMenu() { return 0; }
  virtual int Measure() { return 0; }
  virtual int ShowSkyPlot() { return 0; }
};
