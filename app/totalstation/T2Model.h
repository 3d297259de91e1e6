#pragma once
// The instrument model table: one constant row per supported total-station model with its
// reference serial settings, reply framing, reply waits, the text of every command it takes
// (one fixed slot per operation) and up to ten EDM modes. The total-station object copies a row
// at model selection and at every connect; the reply parsers then edit that copy for the
// instrument attached (a length set to 0 switches a capability off), so edits last for one
// connection.
//
// A command slot: length 0 = not available; above 0 = send that many bytes of the text (a
// length of 1 over an empty text sends one zero byte); -1 = available, but built at run time
// into the slot or only waited for.
//
// The table is constant and safe to read from any thread.

#include <cstdint>
#include <string>

struct T2Command {
  char text[152];
  int32_t length;
};

struct T2WakeCommand {
  T2Command command;
  int32_t preDelay;      // seconds before anything is sent
  int32_t tries;         // 0 means 1
  int32_t breakSeconds;  // break held on the line before sending, then 500 ms of rest; 0 none
};

struct T2EdmMode {
  wchar_t longName[150];
  wchar_t shortName[150];  // for the tool bar
  T2Command command;
  int32_t reflectorless;  // 1: the reflectorless target height and prism constant apply
};

struct T2Model {
  uint32_t code;
  int32_t baud, dataBits, stopBits, parity;  // reference serial settings; parity 0 none, 1 odd, 2 even
  wchar_t name[150];
  int32_t distanceMeter;  // 1: hand-held laser distance meter
  int32_t framingMode;    // the port's read mode
  double writePause;      // seconds after every write
  char separator;         // splits a slot into single commands; 0 = never split
  char terminators[7];    // bytes at which the port cuts replies
  int32_t replyWait;      // one-second waits for a reply
  int32_t retries;        // send attempts under the send mutex; 0 means 1
  char pauseMarker;       // a single command beginning with it is a pause of pauseMs
  int32_t pauseMs;
  T2WakeCommand init, initPort2;
  T2Command connect, connectPort2;
  T2Command levelMode;
  int32_t levelModeWait;
  T2Command readTilt, levelOn, levelOff;
  T2Command readAngles;
  int32_t readAnglesWait;
  T2Command measureStart;
  T2Command measureDistance;
  int32_t measureDistanceWait;
  int32_t measureDistanceResend;  // 1: write again after every unanswered second
  double measureDistancePreDelay;
  T2Command afterMeasure;
  T2Command measureAll;
  int32_t measureAllWait;
  T2Command laserOff, laserOn, guideLightOff, guideLight1, guideLight2, guideLight3;
  T2Command searchBuffer, search;
  int32_t searchWait;
  int32_t searchResend;  // 1: write again on the first, third, fifth ... unanswered second
  T2Command stopSearch, searchPort2, stopSearchPort2;
  int32_t searchModes;  // one bit per offered search mode
  T2Command lockOff, lockOn;
  int32_t lockOnWait;
  T2Command lockStatus, atrOff, atrOn, atrQuery, fineAdjust;
  T2Command turnTo;
  int32_t turnToWait;
  int32_t turnToResend;
  T2Command setHz;
  T2Command trackingOff, trackingOn, trackRead, liveRead;
  T2EdmMode edmModes[10];
  T2Command targetPrism, targetReflectorless;
  T2Command prismConstant;
  double prismConstantPause;
  int32_t prismConstantForcedOnly;
  int32_t instrumentPrismConstant;  // 1: the instrument takes a prism constant through prismConstant
  int32_t joystick;
  T2Command identify;
  int32_t identifyWait;
  T2Command disconnect, disconnectPort2;
};

namespace t2models {

constexpr uint32_t kManual = 0x1;
constexpr uint32_t kNoModel = 0xFFFFFFFFu;

int Count();
// Row i in table order (0 is Manual); null outside the table.
const T2Model* At(int index);
// The row index of a code, -1 when no row has it.
int IndexOf(uint32_t code);
// The smallest row code with the same high 16 bits that is greater (unsigned), else kNoModel.
uint32_t NextModelCode(uint32_t code);
// The row's name; empty when no row has the code.
std::wstring ModelName(uint32_t code);
// The resource text id of a make's name, 0 for a value that is no make bit.
int MakeNameId(uint32_t makeBit);
// The profile's search-mode default of a model.
int DefaultSearchMode(uint32_t code);

// Capability tests on a row (or the object's edited copy of one).
bool CanSearch(const T2Model& m);
bool HasAtr(const T2Model& m);
bool HasGuideLight(const T2Model& m);
bool HasLaserPointer(const T2Model& m);
bool CanTurn(const T2Model& m);
bool CanSetHorizontalAngle(const T2Model& m);
bool HasTracking(const T2Model& m);
bool HasLevelMode(const T2Model& m);
bool HasTiltReading(const T2Model& m);
bool HasJoystick(const T2Model& m);
bool IsSearchModeSupported(const T2Model& m, int mode);
bool IsReflectorlessMode(const T2Model& m, int index);
// EDM entry names when index is below 10 and the entry's command length is not 0, else empty.
std::wstring EdmModeName(const T2Model& m, int index);
std::wstring EdmModeShortName(const T2Model& m, int index);
// The measureAll wait when that slot exists, else the measureDistance wait (seconds).
int DefaultEdmTimeout(const T2Model& m);

}  // namespace t2models
