#pragma once
// Instruments whose requests are short text lines (or single control bytes) on a
// pseudo-terminal: MZQ, KZR Advanced, KZR Basic, RTS/OTS, GSI Online, GSI-8 and the register
// instruments (the trigger and servo series, the 5600), and the instruments whose requests end in
// a checksum and ETX (Non-Robotic, 300R, NTS, Robotic), the framed "CT" commands of the New and
// Old Series, the Elta R Series' labelled records, All Models' one-letter requests and the two
// laser meters that push their readings (PushReading). One table per
// family maps a request to its replies; the aimed target of the shared scene gives the angles
// and the distance in the family's own number forms (packed D.MMSS, DDDMMSS integers, GSI
// words). Faults can be injected: silence, garbage, NAK, an error reply, over-long lines, a
// scripted reply, the master closing.
// It tells the test clock in place (PortTestClock::ReportLine) what it took from the line and
// put on it, and whether it sends nothing more until the program writes again: every request
// answered, no delayed reply kept back, nothing being sent on its own. Then the program's waits
// on the line that only a time-out can end pass at once on that clock.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "testing/instruments/PseudoTerminal.h"

namespace tw::testing {

class LineInstrumentSimulator {
 public:
  enum class Family {
    Mzq,
    KzrAdvanced,
    KzrBasic,
    Rts,
    GsiOnline,
    Gsi8,
    TriggerSeries,
    Register5600,
    NonRobotic,
    Etx300R,
    Nts,
    Robotic,
    NewSeries,
    OldSeries,
    Disto,
    Impulse,
    Elta,
    AllModels
  };
  enum class Fault { None, Silent, Garbage, Nak, Error, LongLine };

  LineInstrumentSimulator(PseudoTerminal& pty, Family family);
  ~LineInstrumentSimulator();

  // The aimed target as seen from the station: degrees and metres; tilt in degrees.
  void Aim(double hzDeg, double zenithDeg, double slopeDistance);
  void SetTilt(double xDeg, double yDeg);
  // GSI instruments: the unit code their angle words carry (the instrument's angle unit): '2'
  // gon, '3' decimal degrees, '4' sexagesimal degrees (the default), '5' mil; any other code is
  // written with decimal-degree digits, as an instrument of a unit no reader knows.
  void SetAngleUnit(char unit);
  // The scene: targets as seen from the station on face 1. Once the telescope is turned to one
  // of them (either face, within 0.01 degree) the distance measured is that target's.
  void PlaceTarget(double hzDeg, double zenithDeg, double slopeDistance);
  // The telescope sighted by hand on a placed target (face 1), in the order placed.
  void AimAtTarget(size_t index);
  // The instrument carried to another station: no target placed any more.
  void ClearScene();
  // The Robotic's servo lands this far off where it was told to turn (degrees), so that only a
  // prism search brings the telescope onto the target. Its search ("ZC4" window, half-widths in
  // degrees) points the telescope at the nearest target of the scene inside the window and locks
  // onto it; with none there the search status answers "not found". A lock-on request locks only
  // when the telescope already points at a target.
  void SetTurnError(double hzDeg, double zenithDeg);
  bool Locked() const;
  int Searches() const;
  // Where the telescope points (degrees): turn, relative-turn and set-circle requests move it, so
  // a following angle read returns it.
  struct Pointing {
    double hz, zenith;
  };
  Pointing Pointed() const;
  void SetFault(Fault fault);
  // Requests (exactly as received, line end removed) that get no answer at all, as an
  // instrument that does not know them.
  void Refuse(const std::string& request);
  // Requests answered with the family's error reply (as Fault::Error) and not carried out, as an
  // instrument that knows them but cannot do them now.
  void RefuseWithError(const std::string& request);
  // A refused request is answered again (either kind of refusal).
  void AnswerAgain(const std::string& request);
  // The bytes sent in answer to the next request instead of the table's.
  void SetNextReply(const std::string& bytes);
  // A slow line (a real instrument at 1200 baud): the lines of each answer to a request that
  // ends in CR LF reach the program one by one, ms apart, instead of in one write.
  void SetLineGap(int ms);
  // The instrument goes away at the next request: it takes the request (Requests lists it),
  // answers nothing and closes its side of the line (PseudoTerminal::CloseMaster).
  void GoAwayAtNextRequest();
  // Sends bytes on its own (stream records, the remote measure key). The MZQ streams its
  // records ("*ST,...") only outside its command mode: of those sent between the program's "*ST0"
  // and its "*ST1"/"*ST3", the last is held and goes out after the instrument has answered that
  // request (an instrument streams its current reading, not a backlog).
  void SendSpontaneous(const std::string& bytes);
  // Laser meters: the reading of the aimed target as the meter pushes it when its key is
  // pressed (the Disto's distance in mm; the Impulse's horizontal distance in metres). A Disto
  // direction code (its word 50) follows when given.
  void PushReading(int distoDirection = -1);
  std::vector<std::string> Requests() const;
  // ETX instruments: the acknowledgements received after records.
  int Acknowledgements() const;
  void ClearRequests();

  // Number forms of the families.
  static std::string PackedDms(double degrees);  // "45.3000"
  static std::string GsiAngleWord(int index, double degrees, bool wide, char unit = '4');
  static std::string GsiDistanceWord(double metres, bool wide);

 private:
  void Run();
  // Writes bytes to the line, counted and told to the test clock.
  void Put(const std::string& bytes);
  // Writes the answer to a request (if any), then what waited for it.
  void PutAnswer(const std::string& reply);
  // Tells the test clock where the line stands (lineLock_ held).
  void ReportLocked();
  std::string Answer(const std::string& request);
  std::string Table(const std::string& request);
  std::string RoboticTable(const std::string& request);
  std::string SeriesTable(const std::string& request);
  std::string EltaTable(const std::string& request);
  void Move(const std::string& request);           // turns and circle settings (lock_ held)
  void FollowScene();                              // the distance of the target pointed at (lock_ held)
  void RoboticSearch(double halfV, double halfH);  // (lock_ held)

  PseudoTerminal& pty_;
  const Family family_;
  std::atomic<int> lineGapMs_{0};
  mutable std::mutex lock_;  // guards everything below but the thread and the stop flag
  double hz_ = 0, zenith_ = 90, distance_ = 10, tiltX_ = 0, tiltY_ = 0;
  char angleUnit_ = '4';  // GSI instruments' angle unit code
  Fault fault_ = Fault::None;
  bool lockState_ = false;     // the Robotic's lock digit
  bool searchFailed_ = false;  // the Robotic's last search found no target
  int searches_ = 0;
  double turnErrorHz_ = 0, turnErrorZenith_ = 0;
  double pendingHz_ = 0, pendingZenith_ = 90;  // register instruments: set, then turned to
  std::vector<std::string> refused_;
  std::vector<std::string> erred_;  // answered with the error reply
  std::string ErrorReply() const;
  struct Target {
    double hz, zenith, distance;
  };
  std::vector<Target> scene_;
  const Target* PointedTarget() const;  // the target the telescope points at, or none (lock_ held)
  std::vector<std::string> requests_;
  std::vector<std::string> nextReplies_;
  bool distanceMode_ = false;  // ETX instruments: "C067" answers with a distance record
  bool commandMode_ = false;   // MZQ: between "*ST0" and the answer to "*ST1"/"*ST3"
  bool resuming_ = false;      // MZQ: a "*ST1"/"*ST3" is being answered
  std::string heldRecords_;    // MZQ: the last record sent in command mode
  std::string delayed_;        // sent on its own once delayedAt_ has passed
  std::chrono::steady_clock::time_point delayedAt_{};
  std::vector<std::string> acks_;    // ETX instruments: acknowledgements the program wrote back
  bool readingUnconfirmed_ = false;  // Disto: a pushed reading "cfm" confirms
  std::atomic<bool> goAway_{false};
  std::atomic<bool> stop_{false};
  // What the line has carried, for the test clock.
  std::mutex lineLock_;  // guards the four below; taken before lock_, never inside it
  uint64_t taken_ = 0, put_ = 0;
  int sending_ = 0;         // writes in progress
  bool answering_ = false;  // requests taken and not yet all answered
  // Once the line is closed the thread waits here for its end instead of looking at the line.
  std::mutex stopLock_;
  std::condition_variable stopped_;
  std::thread thread_;
};

}  // namespace tw::testing
