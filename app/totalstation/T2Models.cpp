/*
 * Builds the table of instrument models in memory and answers questions about it: rows by position
 * or code, names, the next model of a make, and what a row can do. The first lookup builds the
 * table once; after that it is read and not changed. Each row starts as zeros and its block fills
 * in what the model has, so a slot left out has length 0 and counts as missing. The capability
 * tests take a row by reference and keep no state, so they work as well on a caller's edited copy.
 */
#include <cstring>
#include <cwchar>
#include <memory>
#include <vector>

#include "app/totalstation/T2Model.h"

namespace {

// Takes the literal as an array, so its size is known at compile time and zero bytes inside it
// would count. The default length leaves out the closing zero: "*ST0\r\n" is an array of 7 and
// gets length 6. An explicit length overrides this: 1 over an empty text is one zero byte, -1
// marks a slot that is available without fixed text, and 0 keeps the text but switches the slot
// off.
template <size_t N>
T2Command C(const char (&text)[N], int length = static_cast<int>(N) - 1) {
  // The closing zero is copied too, so a text may have at most 151 bytes. A longer one stops the
  // build instead of running over the slot.
  static_assert(N <= sizeof(T2Command::text), "command text too long for its slot");
  T2Command c{};
  std::memcpy(c.text, text, N);
  c.length = length;
  return c;
}

// The three numbers are, in order, seconds of delay, tries and seconds of break, all plain
// integers that the compiler cannot tell apart. The row with 0, 8, 1 starts at once, tries eight
// times and holds a one-second break.
T2WakeCommand Wake(const T2Command& c, int preDelay, int tries, int breakSeconds) {
  return T2WakeCommand{c, preDelay, tries, breakSeconds};
}

// Copies at most size - 1 characters over a cleared field, so the result ends in a zero. For the
// seven terminator bytes that leaves room for six. A zero byte cannot be given as a terminator,
// since the copy stops there.
void SetText(char* to, const char* from, size_t size) {
  std::memset(to, 0, size);
  std::strncpy(to, from, size - 1);
}

// The sizes are written out, so the target must be an array of 150 wide characters, as the row
// name and both EDM names are. A longer name is cut to 149.
void SetWide(wchar_t* to, const wchar_t* from) {
  std::wmemset(to, 0, 150);
  std::wcsncpy(to, from, 149);
}

// Entries no row fills stay zeroed: length 0 makes the name functions return empty text and
// SetEdmMode refuse the index.
void Edm(T2EdmMode& e, const wchar_t* longName, const wchar_t* shortName, const T2Command& c, int reflectorless) {
  SetWide(e.longName, longName);
  SetWide(e.shortName, shortName);
  e.command = c;
  e.reflectorless = reflectorless;
}

// Appends a zeroed row and returns a reference into the vector. The reference holds until the
// vector reallocates, so each block below finishes its row before the next one is added.
T2Model& Add(std::vector<T2Model>& t, uint32_t code, const wchar_t* name, int baud, int dataBits, int stopBits,
             int parity, int framing) {
  t.push_back(T2Model{});
  T2Model& m = t.back();
  m.code = code;
  SetWide(m.name, name);
  m.baud = baud;
  m.dataBits = dataBits;
  m.stopBits = stopBits;
  m.parity = parity;
  m.framingMode = framing;
  return m;
}

// The order of the blocks is the table index that At and IndexOf work with. Manual has to stay
// first, since index 0 is promised to it; a new row in the middle shifts the index of those after
// it, while the codes stay.
std::vector<T2Model> Build() {
  std::vector<T2Model> t;
  // One place for each of the 27 rows, so the large rows are not moved while the table grows.
  // Raise it when a row is added; a wrong number costs copies, not correctness.
  t.reserve(27);
  {  // Manual
    // Has no command slot at all, so each slot test on this row answers no. Measure does not look
    // at this code to choose manual entry; it asks the host for the instrument type.
    T2Model& m = Add(t, 0x1u, L"Manual", 1200, 8, 1, 0, 1);
    m.separator = 0;
    SetText(m.terminators, "\r", sizeof m.terminators);
    m.replyWait = 1;
  }
  {  // MZQ
    T2Model& m = Add(t, 0x40001u, L"MZQ", 9600, 8, 1, 0, 2);
    m.separator = '\n';
    // Replies are cut at a carriage return and also at the bytes 0x06 and 0x15, ACK and NAK in
    // ASCII, so a bare acknowledgement ends a reply without a line end.
    SetText(m.terminators,
            "\r\x06"
            "\x15",
            sizeof m.terminators);
    m.replyWait = 2;
    m.instrumentPrismConstant = 1;
    m.joystick = 1;
    m.searchModes = 0x820;
    m.init = Wake(C("*ST0\r\n"), 0, 4, 0);
    m.connect = C("B\r\n");
    m.readTilt = C("Ee\r\n");
    m.levelOn = C("*ST0\r\n");
    m.levelOff = C("*ST1\r\n");
    // Split at the newline this is three commands, and the first and last are the texts of levelOn
    // and levelOff: the tilt setting is changed around the reading and put back in the same slot.
    m.readAngles = C("*ST0\r\nEe\r\n*ST1\r\n");
    m.readAnglesWait = 6;
    m.afterMeasure =
        C("\x12"
          "*ST1\r\n");
    m.measureAll = C("Ea\r\n");
    m.measureAllWait = 10;
    m.guideLightOff = C("*ST0\r\n*GLOFF\r\n*ST1\r\n");
    m.guideLight3 = C("*ST0\r\n*GLON\r\n*ST1\r\n");
    // The empty text with length -1 still counts as present, so CanSearch is true for this row.
    // Length 0 here would take the search away.
    m.search = C("", -1);
    m.searchWait = 60;
    m.stopSearch = C("*R\r\n*ST1\r\n");
    m.lockOff = C("*ST0\r\n*TBSP\r\n*R\r\n*ST1\r\n");
    m.lockOn = C("*ST0\r\n*TBON\r\n*ST1\r\n");
    m.lockOnWait = 5;
    m.lockStatus = C("", -1);
    m.atrOff = C("*ST0\r\n*/PA 0,0,1.3000,1.3000\r\n*ST1\r\n");
    m.atrOn = C("*ST0\r\n*/PA 1,0,1.3000,1.3000\r\n*ST1\r\n");
    m.turnTo = C("", -1);
    m.turnToWait = 30;
    m.setHz = C("", -1);
    m.trackingOff = C("*ST0\r\nXa\r\n*ST1\r\n");
    m.trackingOn = C("*ST0\r\nXd\r\n*ST3\r\n");
    m.trackRead = C("", -1);
    m.liveRead = C("", -1);
    m.targetPrism = C("*ST0\r\n/C 0\r\n*ST1\r\n");
    m.targetReflectorless = C("*ST0\r\n/C 2\r\n*ST1\r\n");
    m.prismConstant = C("", 0);
    m.prismConstantForcedOnly = 1;
    m.identify = C("*ST0\r\nA\r\n*ST1\r\n");
    m.identifyWait = 3;
    Edm(m.edmModes[0], L"IR Fine", L"IR Fine", C("*ST0\r\nXa\r\n"), 0);
    Edm(m.edmModes[1], L"IR Rapid", L"IR Rpd", C("*ST0\r\nXc\r\n"), 0);
    Edm(m.edmModes[2], L"IR Tracking", L"IR Trk", C("", -1), 0);
    // Sends the same text as entry 0; the difference is the reflectorless flag. On a change
    // between the two, SetEdmMode sees the flag differ and sends targetReflectorless or
    // targetPrism, which is what tells the instrument.
    Edm(m.edmModes[3], L"RL Fine", L"RL Fine", C("*ST0\r\nXa\r\n"), 1);
    Edm(m.edmModes[4], L"RL Rapid", L"RL Rpd", C("*ST0\r\nXc\r\n"), 1);
  }
  {  // KZR Advanced
    T2Model& m = Add(t, 0x40002u, L"KZR Advanced", 9600, 8, 1, 0, 2);
    m.separator = '\n';
    SetText(m.terminators,
            "\r\x06"
            "\x15",
            sizeof m.terminators);
    m.replyWait = 2;
    m.instrumentPrismConstant = 1;
    // A single zero byte serves as the wake command, and 0 tries means one. The explicit 1 is
    // needed, because the default length of an empty literal is 0 and would leave nothing to send.
    m.init = Wake(C("", 1), 0, 0, 0);
    m.connect = C("C\r\nB\r\n/C 0\r\n");
    m.readAngles = C("", 1);
    m.readAnglesWait = 6;
    m.afterMeasure = C("\x12");
    // There is no measureDistance slot, so for a distance Measure skips ReadAngles and takes both
    // angles and the distance from this one reply.
    m.measureAll = C("Ea\r\n");
    m.measureAllWait = 10;
    m.guideLightOff = C("*GLOFF\r\n");
    m.guideLight3 = C("*GLON\r\n");
    m.setHz = C("", -1);
    m.prismConstant = C("", 0);
    m.prismConstantForcedOnly = 1;
    m.identify = C("A\r\n");
    m.identifyWait = 3;
    Edm(m.edmModes[0], L"IR Fine", L"IR Fine", C("Xa\r\n"), 0);
    Edm(m.edmModes[1], L"IR Rapid", L"IR Rpd", C("Xc\r\n"), 0);
    // Length 0 keeps the ten bytes of text but switches the entry off: it has no name for a list
    // and SetEdmMode refuses it. Giving a copy of the row the length 10 would make it usable. The
    // three entries below are held back in the same way.
    Edm(m.edmModes[2], L"RL Fine", L"RL Fine", C("/C 2\r\nXa\r\n", 0), 1);
    Edm(m.edmModes[3], L"RL Rapid", L"RL Rpd", C("/C 2\r\nXc\r\n", 0), 1);
    Edm(m.edmModes[4], L"Sheet Fine", L"Sht Fine", C("/C 1\r\nXa\r\n", 0), 0);
    Edm(m.edmModes[5], L"Sheet Rapid", L"Sht Rpd", C("/C 1\r\nXc\r\n", 0), 0);
  }
  {  // KZR Basic
    T2Model& m = Add(t, 0x40004u, L"KZR Basic", 1200, 8, 1, 0, 1);
    // With no separator a slot goes out whole, which fits the one-byte commands of this row.
    m.separator = 0;
    SetText(m.terminators, "\r", sizeof m.terminators);
    m.replyWait = 1;
    m.init = Wake(C("", 1), 0, 0, 0);
    m.readAngles = C("", 1);
    m.readAnglesWait = 6;
    m.afterMeasure = C("\x12");
    m.measureAll = C("\x11");
    m.measureAllWait = 10;
  }
  {  // TPS Robot (GeoCOM)
    T2Model& m = Add(t, 0x10001u, L"TPS Robot (GeoCOM)", 19200, 8, 1, 0, 1);
    m.separator = '\n';
    SetText(m.terminators, "\r", sizeof m.terminators);
    m.replyWait = 7;
    m.instrumentPrismConstant = 1;
    m.joystick = 1;
    // 0x1E0 is the four bits 0x100, 0x80, 0x40 and 0x20. The default from DefaultSearchMode, 0x40,
    // has to be among them.
    m.searchModes = 0x1E0;
    // Waits 3 seconds, then makes up to six tries. The text holds three requests, split at the
    // newline.
    m.init = Wake(C("%R1Q,111,111:1\r\n%R1Q,0,0:\r\n%R1Q,2024,2024:0\r\n"), 3, 6, 0);
    m.connect = C("%R1Q,109,109:0\r\n%R1Q,5004,5004:\r\n%R1Q,5035,5035:\r\n");
    m.readTilt = C("%R1Q,2003,2003:1\r\n");
    m.readAngles = C("%R1Q,2107,2107:1\r\n");
    m.readAnglesWait = 6;
    m.measureStart = C("%R1Q,2008,2008:1,1\r\n");
    m.measureAll = C("%R1Q,2108,2108:30000,1\r\n");
    m.measureAllWait = 10;
    m.laserOff = C("%R1Q,1004,1004:0\r\n");
    m.laserOn = C("%R1Q,1004,1004:1\r\n");
    m.guideLightOff = C("%R1Q,1059,1059:0\r\n");
    m.guideLight1 = C("%R1Q,1059,1059:1\r\n");
    m.guideLight2 = C("%R1Q,1059,1059:2\r\n");
    m.guideLight3 = C("%R1Q,1059,1059:3\r\n");
    m.search = C("", -1);
    m.searchWait = 180;
    m.stopSearch = C("c\r\n");
    m.lockOff = C("%R1Q,18007,18007:0\r\n");
    m.lockOn = C("%R1Q,18007,18007:1\r\n%R1Q,9037,9037:0.00,0.00,0\r\n%R1Q,9013,9013:\r\n");
    m.lockOnWait = 5;
    m.lockStatus = C("%R1Q,6021,6021:\r\n");
    m.atrOff = C("%R1Q,18005,18005:0\r\n");
    m.atrOn = C("%R1Q,18005,18005:1\r\n");
    m.atrQuery = C("%R1Q,18006,18006:\r\n");
    m.fineAdjust = C("%R1Q,9037,9037:0.07,0.07,0\r\n");
    m.turnTo = C("", -1);
    m.turnToWait = 30;
    m.setHz = C("", -1);
    // This row has trackingOff but no trackingOn. HasTracking accepts either, and so does the test
    // in SetEdmMode, which therefore switches lock, tracking and ATR off before a change to or
    // from a reflectorless mode.
    m.trackingOff = C("%R1Q,2008,2008:0,1\r\n");
    m.trackRead = C("%R1Q,2117,2117:\r\n");
    // A positive length, so each live update sends these two requests first, and a failed send
    // skips the update. A slot of -1 would pass on the stream without asking.
    m.liveRead = C("%R1Q,2008,2008:0,1\r\n%R1Q,2107,2107:1\r\n");
    m.prismConstant = C("%R1Q,2024,2024:0\r\n%R1Q,17008,17008:0\r\n");
    m.identify = C("%R1Q,5004,5004:\r\n%R1Q,5003,5003:\r\n%R1Q,110,110:\r\n%R1Q,5034,5034:\r\n%R1Q,5039,5039:\r\n");
    m.identifyWait = 2;
    Edm(m.edmModes[0], L"IR Standard", L"IR Std", C("%R1Q,2020,2020:2\r\n"), 0);
    Edm(m.edmModes[1], L"IR Standard Long", L"IR StdL", C("%R1Q,2020,2020:4\r\n"), 0);
    Edm(m.edmModes[2], L"IR Fast", L"IR Fast", C("%R1Q,2020,2020:3\r\n"), 0);
    Edm(m.edmModes[3], L"IR Tape", L"IR Tape", C("%R1Q,2020,2020:1\r\n"), 0);
    // Length -1 marks the tracking entry: choosing it starts tracking on a connected, ready
    // station, and Measure then takes distances from the stream instead of sending a distance
    // command.
    Edm(m.edmModes[4], L"IR Tracking", L"IR Trk", C("", -1), 0);
    // The first of the two commands is the text of lockOff, so the prism lock is dropped before
    // the reflectorless program is set. The order within the slot matters.
    Edm(m.edmModes[5], L"RL Standard", L"RL Std", C("%R1Q,18007,18007:0\r\n%R1Q,2020,2020:5\r\n"), 1);
    Edm(m.edmModes[6], L"RL Tracking", L"RL Trk", C("%R1Q,18007,18007:0\r\n%R1Q,2020,2020:8\r\n"), 1);
  }
  {  // FlexLine (GeoCOM)
    T2Model& m = Add(t, 0x10010u, L"FlexLine (GeoCOM)", 115200, 8, 1, 0, 1);
    m.separator = '\n';
    SetText(m.terminators, "\r", sizeof m.terminators);
    m.replyWait = 1;
    m.instrumentPrismConstant = 1;
    m.init = Wake(C("%R1Q,111,111:1\r\n%R1Q,0,0:\r\n%R1Q,2024,2024:0\r\n"), 3, 6, 0);
    m.connect = C("%R1Q,109,109:0\r\n%R1Q,5004,5004:\r\n");
    m.readTilt = C("%R1Q,2003,2003:1\r\n");
    m.readAngles = C("%R1Q,2107,2107:1\r\n");
    m.readAnglesWait = 6;
    m.measureStart = C("%R1Q,2008,2008:1,1\r\n");
    // The same request that the robot row keeps in measureAll. In this slot it makes Measure read
    // the angles with their own command as well, and store just the distance from this reply.
    m.measureDistance = C("%R1Q,2108,2108:30000,1\r\n");
    m.measureDistanceWait = 10;
    m.laserOff = C("%R1Q,1004,1004:0\r\n");
    m.laserOn = C("%R1Q,1004,1004:1\r\n");
    m.guideLightOff = C("%R1Q,1059,1059:0\r\n");
    m.guideLight1 = C("%R1Q,1059,1059:1\r\n");
    m.guideLight2 = C("%R1Q,1059,1059:2\r\n");
    m.guideLight3 = C("%R1Q,1059,1059:3\r\n");
    m.setHz = C("", -1);
    m.prismConstant = C("%R1Q,2024,2024:0\r\n%R1Q,17008,17008:0\r\n");
    m.identify = C("%R1Q,5004,5004:\r\n%R1Q,5003,5003:\r\n%R1Q,110,110:\r\n%R1Q,5034,5034:\r\n%R1Q,5039,5039:\r\n");
    m.identifyWait = 2;
    Edm(m.edmModes[0], L"IR Standard", L"IR Std", C("%R1Q,2020,2020:2\r\n"), 0);
    Edm(m.edmModes[1], L"IR Standard Long", L"IR StdL", C("%R1Q,2020,2020:4\r\n"), 0);
    Edm(m.edmModes[2], L"IR Fast", L"IR Fast", C("%R1Q,2020,2020:3\r\n"), 0);
    Edm(m.edmModes[3], L"IR Tape", L"IR Tape", C("%R1Q,2020,2020:1\r\n"), 0);
    Edm(m.edmModes[4], L"RL Standard", L"RL Std", C("%R1Q,18007,18007:0\r\n%R1Q,2020,2020:5\r\n"), 1);
  }
  {  // TPS Series (GSI)
    T2Model& m = Add(t, 0x10002u, L"TPS Series (GSI)", 9600, 8, 1, 0, 1);
    m.separator = '\n';
    SetText(m.terminators, "\r", sizeof m.terminators);
    m.replyWait = 4;
    m.instrumentPrismConstant = 1;
    m.joystick = 1;
    m.searchModes = 0x20;
    m.init = Wake(C("a\r\n"), 0, 10, 0);
    m.connect = C("QUINDARO\r\nGSI/EXTEND\r\nCONF/151\r\nGET/I/WI13\r\nGET/I/WI61\r\n");
    m.readTilt = C("GET/I/WI61\r\nGET/I/WI62\r\n");
    m.levelOn = C("SET/102/1\r\n");
    m.levelOff = C("SET/102/0\r\n");
    // Three commands in one slot, after which both angles must be there; ReadAngles fails if one
    // is still unset.
    m.readAngles = C("SET/160/0\r\nGET/M/WI21\r\nGET/M/WI22\r\n");
    m.readAnglesWait = 2;
    m.measureDistance = C("SET/160/0\r\nGET/M/WI31\r\n");
    m.measureDistanceWait = 10;
    m.laserOff = C("SET/36/0\r\n");
    m.laserOn = C("SET/36/1\r\n");
    m.guideLightOff = C("SET/80/0\r\nSET/35/0\r\n");
    m.guideLight1 = C("SET/80/1\r\nSET/81/0\r\nSET/35/1\r\n");
    m.guideLight2 = C("SET/80/1\r\nSET/81/1\r\nSET/35/2\r\n");
    m.guideLight3 = C("SET/80/1\r\nSET/81/2\r\nSET/35/3\r\n");
    m.search = C("", -1);
    m.searchWait = 30;
    m.atrOff = C("SET/158/0\r\n");
    // ATR can be switched here, but the row has neither lock nor tracking slots. SetEdmMode
    // therefore changes the target type without first switching ATR off.
    m.atrOn = C("SET/158/1\r\n");
    m.turnTo = C("", -1);
    m.turnToWait = 30;
    m.setHz = C("", -1);
    m.prismConstant = C("PUT/58...8+00000000 \r\n");
    // In seconds like the other pauses of the row, but with a fraction: 0.4 is 400 ms.
    m.prismConstantPause = 0.4;
    m.identify = C("CONF/90\r\nGET/I/WI13\r\nGET/I/WI12\r\n");
    m.identifyWait = 3;
    Edm(m.edmModes[0], L"IR Standard", L"IR Std", C("SET/161/0\r\n"), 0);
    Edm(m.edmModes[1], L"IR Fast", L"IR Fast", C("SET/161/1\r\n"), 0);
    Edm(m.edmModes[2], L"RL Long", L"RL Long", C("SET/161/6\r\n"), 1);
    Edm(m.edmModes[3], L"RL Standard", L"RL Std", C("SET/161/7\r\n"), 1);
    Edm(m.edmModes[4], L"Manual Setting", L"Manual", C("SET/160/0\r\n"), 0);
  }
  {  // Wild Series (GSI-8)
    T2Model& m = Add(t, 0x10004u, L"Wild Series (GSI-8)", 2400, 7, 1, 2, 1);
    // A slot is sent as it stands; each text here is a single command, so there is nothing to
    // split.
    m.separator = 0;
    SetText(m.terminators, "\r", sizeof m.terminators);
    m.replyWait = 1;
    m.init = Wake(C("p\r\n"), 0, 0, 0);
    m.readAngles = C("p\r\n");
    m.readAnglesWait = 6;
    m.measureDistance = C("u\r\n");
    m.measureDistanceWait = 10;
  }
  {  // Disto A6
    T2Model& m = Add(t, 0x10008u, L"Disto A6", 9600, 8, 1, 0, 1);
    m.separator = 0;
    SetText(m.terminators, "\r", sizeof m.terminators);
    m.replyWait = 1;
    m.distanceMeter = 1;
    m.init = Wake(C("cfm\r\n"), 2, 5, 0);
    // Length 0 makes ReadAngles return 1 without sending. An angles-only measurement on this row
    // still fails, because Measure finds both angles unset at the end.
    m.readAngles = C("", 0);
    m.readAnglesWait = 6;
    m.measureDistance = C("", 0);
    m.measureDistanceWait = 10;
  }
  {  // Auto Trigger v1
    T2Model& m = Add(t, 0x200001u, L"Auto Trigger v1", 1200, 7, 1, 2, 2);
    m.separator = '\n';
    SetText(m.terminators,
            "\x04"
            ">",
            sizeof m.terminators);
    m.replyWait = 3;
    m.init = Wake(C("RG\r\n"), 0, 0, 0);
    m.readAngles = C("RG\r\n");
    m.readAnglesWait = 6;
    // The same text as readAngles. For a distance it is sent twice, once by ReadAngles and once by
    // MeasureDistance, and each call checks the values it needs.
    m.measureDistance = C("RG\r\n");
    m.measureDistanceWait = 10;
    // The request is written again after every unanswered second of the ten-second wait.
    // MeasureDistance cuts the attempts to one for such a model, so that the two kinds of repeat
    // do not multiply.
    m.measureDistanceResend = 1;
    m.setHz = C("", -1);
    Edm(m.edmModes[0], L"Long Range", L"Long Range", C("TG>\r\n"), 0);
    Edm(m.edmModes[1], L"Short Range", L"Short Range", C("TG\r\n"), 0);
  }
  {  // Auto Trigger v2
    T2Model& m = Add(t, 0x200002u, L"Auto Trigger v2", 1200, 7, 1, 2, 2);
    m.separator = '\n';
    SetText(m.terminators,
            "\x04"
            ">",
            sizeof m.terminators);
    m.replyWait = 3;
    m.init = Wake(C("RG,7\r\n"), 0, 0, 0);
    // The angles need two requests here, split at the newline, where the v1 row gets both with
    // one.
    m.readAngles = C("RG,7\r\nRG,8\r\n");
    m.readAnglesWait = 6;
    m.measureDistance = C("RG\r\n");
    m.measureDistanceWait = 10;
    m.measureDistanceResend = 1;
    m.setHz = C("", -1);
    Edm(m.edmModes[0], L"Long Range", L"Long Range", C("TG>\r\n"), 0);
    Edm(m.edmModes[1], L"Short Range", L"Short Range", C("TG\r\n"), 0);
  }
  {  // Manual Trigger
    T2Model& m = Add(t, 0x200004u, L"Manual Trigger", 1200, 7, 1, 2, 2);
    m.separator = '\n';
    SetText(m.terminators,
            "\x04"
            "\r",
            sizeof m.terminators);
    m.replyWait = 3;
    m.init = Wake(C("RG\r\n"), 0, 0, 0);
    m.readAngles = C("RG\r\n");
    m.readAnglesWait = 6;
    m.measureDistance = C("RG\r\n");
    // With no measureAll slot, DefaultEdmTimeout gives this 6 when the profile has no timeout of
    // its own. The row has no EDM entries, so SetEdmMode refuses each index.
    m.measureDistanceWait = 6;
  }
  {  // With Servo
    T2Model& m = Add(t, 0x200008u, L"With Servo", 1200, 7, 1, 2, 2);
    m.separator = '\n';
    SetText(m.terminators, "\x04", sizeof m.terminators);
    m.replyWait = 3;
    m.init = Wake(C("RG,7\r\n"), 0, 0, 0);
    m.readAngles = C("RG,7\r\nRG,8\r\n");
    m.readAnglesWait = 6;
    m.measureDistance = C("RG\r\n");
    m.measureDistanceWait = 10;
    m.measureDistanceResend = 1;
    // The text is empty, yet -1 makes CanTurn true. This slot is what sets the row apart from the
    // trigger rows above.
    m.turnTo = C("", -1);
    m.turnToWait = 30;
    m.setHz = C("", -1);
    Edm(m.edmModes[0], L"Long Range", L"Long Range", C("TG>\r\n"), 0);
    Edm(m.edmModes[1], L"Short Range", L"Short Range", C("TG\r\n"), 0);
  }
  {  // 5600 Robot
    T2Model& m = Add(t, 0x80001u, L"5600 Robot", 9600, 8, 1, 0, 1);
    // The byte 0x04 both separates the commands in a slot and ends a reply, so each command in
    // this row's slots must close with it.
    m.separator = '\x04';
    SetText(m.terminators, "\x04", sizeof m.terminators);
    m.replyWait = 1;
    m.joystick = 1;
    m.searchModes = 0x30;
    // Up to eight tries, with the line held in break for one second before sending and then left
    // to rest for 500 ms.
    m.init = Wake(C("?\r\n"), 0, 8, 1);
    m.connect =
        C("PV,17=1\x04"
          "PV,4=5#2#1000\x04");
    // The one row of the table with this slot, so HasLevelMode is true for this model alone. Its
    // wait is given just below.
    m.levelMode = C("PV,20=0\x04");
    m.levelModeWait = 30;
    m.readTilt = C("WA,157=3\x04");
    m.levelOn = C("WA,157=3\x04");
    m.levelOff = C("WA,157=1\x04");
    m.readAngles =
        C("RG,7\x04"
          "RG,8\x04");
    m.readAnglesWait = 6;
    m.measureStart = C("PV,4=1\x04");
    m.measureDistance = C("RG\x04");
    m.measureDistanceWait = 10;
    m.measureDistanceResend = 1;
    m.afterMeasure = C("PV,4=0\x04");
    m.laserOff = C("PV,8=10\x04");
    m.laserOn = C("PV,8=9\x04");
    m.guideLightOff = C("PV,8=0\x04");
    m.guideLight1 = C("PV,8=1\x04");
    // There is no guideLight2. HasGuideLight is satisfied by one slot, so code that offers the
    // steps has to test each slot by itself.
    m.guideLight3 = C("PV,8=2\x04");
    m.search = C("", -1);
    m.searchWait = 180;
    m.stopSearch = C("PV,0\x04");
    m.lockOff = C("PV,15=0\x04");
    m.lockOn =
        C("PV,15=1\x04"
          "PV,15=5\x04");
    m.lockOnWait = 2;
    m.lockStatus = C("RG,32\x04");
    m.turnTo = C("", -1);
    m.turnToWait = 30;
    m.setHz = C("", -1);
    m.trackingOff = C("PV,3=0\x04");
    m.trackingOn = C("PV,3=1\x04");
    // Three requests make one tracked reading. TrackingStep sends them while the prism is locked,
    // and a point is calculated once angles and distance are all set.
    m.trackRead =
        C("RG,7\x04"
          "RG,8\x04"
          "RG,9\x04");
    m.identify =
        C("RG,13\x04"
          "RG,55\x04"
          "RG,157\x04"
          "RG,201\x04");
    m.identifyWait = 2;
    Edm(m.edmModes[0], L"IR Standard", L"IR Std",
        C("PV,4=2\x04"
          "PV,3=0\x04"),
        0);
    Edm(m.edmModes[1], L"IR Fast", L"IR Fast",
        C("PV,4=2\x04"
          "PV,3=3\x04"),
        0);
    Edm(m.edmModes[2], L"IR Tracking", L"IR Trk", C("", -1), 0);
    // This entry and the next carry the reflectorless flag, so the reflectorless target height
    // applies. The table gives this row no target commands; the entry's own three commands do the
    // switching.
    Edm(m.edmModes[3], L"DR Weak Signal", L"DR Weak",
        C("PV,4=3\x04"
          "PV,8=11\x04"
          "PV,3=0\x04"),
        1);
    Edm(m.edmModes[4], L"DR Strong Signal", L"DR Strg",
        C("PV,4=3\x04"
          "PV,8=12\x04"
          "PV,3=0\x04"),
        1);
  }
  {  // 5600
    T2Model& m = Add(t, 0x80002u, L"5600", 9600, 8, 1, 0, 1);
    m.separator = '\n';
    SetText(m.terminators, "\r>", sizeof m.terminators);
    m.replyWait = 1;
    m.init = Wake(C("RG,7\r\n"), 0, 0, 0);
    m.readAngles = C("RG,7\r\nRG,8\r\n");
    m.readAnglesWait = 6;
    m.measureDistance = C("RG\r\n");
    m.measureDistanceWait = 10;
    m.measureDistanceResend = 1;
    // MeasureDistance turns this into a pause of 3500 ms before it sends. If the pause is broken
    // off, nothing is sent and the distance fails.
    m.measureDistancePreDelay = 3.5;
    m.turnTo = C("", -1);
    m.turnToWait = 30;
    m.setHz = C("", -1);
    Edm(m.edmModes[0], L"Long Range", L"Long Range", C("TG>\r\n"), 0);
    Edm(m.edmModes[1], L"Short Range", L"Short Range", C("TG\r\n"), 0);
  }
  {  // All Models
    T2Model& m = Add(t, 0x100001u, L"All Models", 1200, 8, 1, 0, 1);
    // No separator is needed: each command of this row is a single letter without a line end.
    m.separator = 0;
    SetText(m.terminators, "\r", sizeof m.terminators);
    m.replyWait = 1;
    m.init = Wake(C("e"), 0, 0, 0);
    m.readAngles = C("e");
    m.readAnglesWait = 4;
    m.measureDistance = C("a");
    m.measureDistanceWait = 10;
  }
  {  // Robotic
    T2Model& m = Add(t, 0x20001u, L"Robotic", 9600, 8, 1, 0, 1);
    m.separator = '\x03';
    SetText(m.terminators, "\x03", sizeof m.terminators);
    m.replyWait = 4;
    m.instrumentPrismConstant = 1;
    m.joystick = 1;
    // 0x1420 is the bits 0x1000, 0x400 and 0x20. The default search mode of this model, 0x1000, is
    // one of them.
    m.searchModes = 0x1420;
    m.init = Wake(C("C51071\x03"), 0, 0, 0);
    // The second port has its own set of slots, and their texts open with the byte 0x02, which
    // those for the first port lack. The two sets cannot stand in for each other.
    m.initPort2 = Wake(C("\x02"
                         "Y91\x03"),
                       0, 0, 0);
    m.connect =
        C("ZB52031\x03"
          "ZD33600040\x03"
          "ZB21027\x03"
          "ZBA1104\x03"
          "ZBA2107\x03"
          "ZBA0105\x03"
          "C56064\x03"
          "ZH00018\x03");
    m.connectPort2 =
        C("\x02"
          "I0172\x03");
    m.readTilt = C("C32066\x03");
    m.readAngles = C("C32066\x03");
    m.readAnglesWait = 4;
    m.measureDistance = C("C10066\x03");
    m.measureDistanceWait = 10;
    m.measureDistanceResend = 1;
    m.afterMeasure = C("ZB21027\x03");
    m.guideLightOff = C("ZD50027\x03");
    m.guideLight3 = C("ZD51026\x03");
    m.search = C("", -1);
    m.searchWait = 90;
    // Writes the search again on the first, third, fifth and so on unanswered second, so about
    // half as often as the distance and turn resends of this row.
    m.searchResend = 1;
    m.stopSearch = C("T1C+000+000038\x03");
    m.searchPort2 =
        C("\x02"
          "Kt93\x03");
    m.stopSearchPort2 =
        C("\x02"
          "Kn87\x03");
    m.lockOff = C("T30087\x03");
    m.lockStatus = C("C12064\x03");
    m.fineAdjust = C("T40080\x03");
    m.turnTo = C("", -1);
    m.turnToWait = 30;
    m.turnToResend = 1;
    m.setHz = C("", -1);
    m.trackingOff = C("", -1);
    // Empty but available: HasTracking, TrackingStep and LiveUpdateStep test the length of these
    // slots, not their text.
    m.trackingOn = C("", -1);
    m.trackRead = C("", -1);
    m.liveRead = C("", -1);
    m.prismConstant = C("ZP1+00016\x03");
    m.identify = C("C51071\x03");
    m.identifyWait = 4;
    Edm(m.edmModes[0], L"IR Fine 0.2mm", L"IR F0.2", C("ZB23025\x03"), 0);
    Edm(m.edmModes[1], L"IR Fine 1mm", L"IR F1", C("ZB24030\x03"), 0);
    Edm(m.edmModes[2], L"IR Coarse 1mm", L"IR C1", C("ZB21027\x03"), 0);
    Edm(m.edmModes[3], L"IR Coarse 10mm", L"IR C10", C("ZB22024\x03"), 0);
    Edm(m.edmModes[4], L"IR Tracking", L"IR Trk", C("", -1), 0);
    // The 0 belongs to C, not to Edm: it switches the entry off and keeps its 16 bytes of text.
    // Entries 5 to 8 are all held back so; the 1 after it still marks them reflectorless.
    Edm(m.edmModes[5], L"RL Fine", L"RL Fine",
        C("ZBA1104\x03"
          "ZB23025\x03",
          0),
        1);
    Edm(m.edmModes[6], L"RL Coarse", L"RL Crs",
        C("ZBA1104\x03"
          "ZB22024\x03",
          0),
        1);
    Edm(m.edmModes[7], L"RL Long Fine", L"RLL Fine",
        C("ZBA2107\x03"
          "ZB23025\x03",
          0),
        1);
    Edm(m.edmModes[8], L"RL Long Coarse", L"RLL Crs",
        C("ZBA2107\x03"
          "ZB22024\x03",
          0),
        1);
  }
  {  // Non-Robotic
    T2Model& m = Add(t, 0x20002u, L"Non-Robotic", 1200, 7, 1, 2, 1);
    m.separator = '\x03';
    SetText(m.terminators, "\x03", sizeof m.terminators);
    m.replyWait = 1;
    m.init = Wake(C("<060\x03"), 0, 0, 0);
    m.connect =
        C("ZB1041\x03"
          "ZB0040\x03"
          "Z34093\x03"
          "Z32091\x03"
          "ZA1042\x03"
          "TMP073\x03");
    // The literals are split on purpose. A hex escape takes in each hex digit that follows, so
    // "\x03" written together with "C067" would be read as one oversized number instead of the
    // byte 3 and the letter C.
    m.readAngles =
        C("<060\x03"
          "C067\x03");
    m.readAnglesWait = 4;
    m.measureDistance = C("C067\x03");
    m.measureDistanceWait = 10;
    m.afterMeasure = C("Z12089\x03");
    // Text kept, length 0: with both guide-light slots of this row off, HasGuideLight is false.
    m.guideLightOff = C("ZA0043\x03", 0);
    m.guideLight3 = C("ZA1042\x03", 0);
    m.setHz = C("", -1);
    Edm(m.edmModes[0], L"IR Fine", L"IR Fine", C("(040\x03"), 0);
    Edm(m.edmModes[1], L"IR Coarse", L"IR Crs", C("?063\x03"), 0);
    Edm(m.edmModes[2], L"RL Fine", L"RL Fine",
        C("ZB1041\x03"
          "Z34093\x03",
          0),
        1);
    Edm(m.edmModes[3], L"RL Coarse", L"RL Crs",
        C("ZB1041\x03"
          "Z32091\x03",
          0),
        1);
  }
  {  // NTS
    T2Model& m = Add(t, 0x2000001u, L"NTS", 4800, 7, 1, 2, 1);
    m.separator = '\n';
    SetText(m.terminators, "\n", sizeof m.terminators);
    m.replyWait = 1;
    // Both commands end in 0x03 and a line end, and the slot is split at the newline. The break in
    // the literal before "\r\n" is not needed by the escape, but the one habit keeps the texts
    // alike.
    m.init = Wake(C("Z10091\x03"
                    "\r\nC067\x03"
                    "\r\n"),
                  0, 0, 0);
    m.readAngles =
        C("Z10091\x03"
          "\r\nC067\x03"
          "\r\n");
    m.readAnglesWait = 4;
    m.measureStart =
        C("Z34093\x03"
          "\r\n");
    m.afterMeasure =
        C("Z10091\x03"
          "\r\n");
    // Replaces a separate distance command, so Measure does not send readAngles for a distance;
    // angles and distance must all be in this reply.
    m.measureAll =
        C("C067\x03"
          "\r\n");
    m.measureAllWait = 10;
  }
  {  // New Series
    T2Model& m = Add(t, 0x400001u, L"New Series", 4800, 8, 1, 0, 1);
    m.separator = '\n';
    SetText(m.terminators, "\n", sizeof m.terminators);
    m.replyWait = 2;
    m.init = Wake(C("\x01"
                    "CT\x02"
                    "?BAT\x03"
                    "R\x04"
                    "\r\n"),
                  0, 0, 0);
    // Three commands, each from 0x01 to its line end. The split after "\x01" is needed, since the
    // C of "CT" is a hex digit and would join the escape.
    m.connect =
        C("\x01"
          "CT\x02"
          "?CND\x03"
          "P\x04"
          "\r\n\x01"
          "CT\x02"
          "!TGTR\x03"
          "^\x04"
          "\r\n\x01"
          "CT\x02"
          "!TGTN\x03"
          "Z\x04"
          "\r\n");
    m.readAngles =
        C("\x01"
          "CT\x02"
          "?HAN\x03"
          "R\x04"
          "\r\n\x01"
          "CT\x02"
          "?VAN\x03"
          " \x04"
          "\r\n");
    m.readAnglesWait = 6;
    // A text together with -1: MeasureDistance takes the length from the text, 8, and passes write
    // flag 0. The slot counts as present, so Measure uses the separate angle and distance steps.
    m.measureDistance = C("DISTANCE", -1);
    m.measureDistanceWait = 10;
    m.afterMeasure =
        C("\x01"
          "CT\x02"
          "$DOF\x03"
          "9\x04"
          "\r\n");
    m.setHz = C("", -1);
    m.identify =
        C("\x01"
          "CT\x02"
          "?BAT\x03"
          "R\x04"
          "\r\n\x01"
          "CT\x02"
          "?SER\x03"
          "%\x04"
          "\r\n");
    m.identifyWait = 2;
    Edm(m.edmModes[0], L"IR Fine", L"IR Fine",
        C("\x01"
          "CT\x02"
          "$DNX\x03"
          "J\x04"
          "\r\n\x01"
          "CT\x02"
          "$MSR\x03"
          "R\x04"
          "\r\n"),
        0);
    Edm(m.edmModes[1], L"IR Coarse", L"IR Crs",
        C("\x01"
          "CT\x02"
          "$DNX\x03"
          "J\x04"
          "\r\n\x01"
          "CT\x02"
          "$TRK\x03"
          "Q\x04"
          "\r\n"),
        0);
    // Length 0 hides this entry and the next from the name functions and SetEdmMode.
    // IsReflectorlessMode looks at the flag alone and still answers true for them.
    Edm(m.edmModes[2], L"RL Fine", L"RL Fine", C("", 0), 1);
    Edm(m.edmModes[3], L"RL Coarse", L"RL Crs", C("", 0), 1);
  }
  {  // Old Series
    T2Model& m = Add(t, 0x400002u, L"Old Series", 4800, 8, 1, 0, 1);
    m.separator = '\n';
    SetText(m.terminators, "\n", sizeof m.terminators);
    m.replyWait = 1;
    m.init = Wake(C("\x01"
                    "CT\x02"
                    "\x06"
                    "\x03"
                    "B\x04"
                    "\r\n"),
                  0, 0, 0);
    m.connect =
        C("\x01"
          "CT\x02"
          "?CND\x03"
          "P\x04"
          "\r\n\x01"
          "CT\x02"
          "\x06"
          "\x03"
          "B\x04"
          "\r\n");
    // Four commands after the split: each angle request is followed by a short frame around 0x06,
    // the ASCII acknowledge byte. Take one of a pair out and the sequence no longer alternates.
    m.readAngles =
        C("\x01"
          "CT\x02"
          "?HAN\x03"
          "R\x04"
          "\r\n\x01"
          "CT\x02"
          "\x06"
          "\x03"
          "B\x04"
          "\r\n\x01"
          "CT\x02"
          "?VAN\x03"
          " \x04"
          "\r\n\x01"
          "CT\x02"
          "\x06"
          "\x03"
          "B\x04"
          "\r\n");
    m.readAnglesWait = 6;
    m.measureDistance = C("DISTANCE", -1);
    m.measureDistanceWait = 10;
    m.afterMeasure =
        C("\x01"
          "CT\x02"
          "$DOF\x03"
          "9\x04"
          "\r\n");
    // The request is again paired with its acknowledging frame, unlike the same request in the row
    // above.
    m.identify =
        C("\x01"
          "CT\x02"
          "?BAT\x03"
          "R\x04"
          "\r\n\x01"
          "CT\x02"
          "\x06"
          "\x03"
          "B\x04"
          "\r\n");
    m.identifyWait = 2;
    Edm(m.edmModes[0], L"IR Fine", L"IR Fine",
        C("\x01"
          "CT\x02"
          "$DNX\x03"
          "J\x04"
          "\r\n\x01"
          "CT\x02"
          "$MSR\x03"
          "R\x04"
          "\r\n"),
        0);
    Edm(m.edmModes[1], L"IR Coarse", L"IR Crs",
        C("\x01"
          "CT\x02"
          "$DNX\x03"
          "J\x04"
          "\r\n\x01"
          "CT\x02"
          "$TRK\x03"
          "Q\x04"
          "\r\n"),
        0);
  }
  {  // Elta R Series
    T2Model& m = Add(t, 0x800001u, L"Elta R Series", 1200, 7, 2, 1, 1);
    m.separator = '\n';
    SetText(m.terminators, "\n", sizeof m.terminators);
    m.replyWait = 4;
    m.instrumentPrismConstant = 1;
    m.init = Wake(C("FMW\r\n"), 0, 0, 0);
    m.readAngles = C("FMW\r\n");
    // The longest angle wait in the table, 20 seconds, while the whole measurement of this row
    // gets 10.
    m.readAnglesWait = 20;
    m.measureAll = C("FMS\r\n");
    m.measureAllWait = 10;
    m.setHz = C("", -1);
    m.prismConstant = C("!KA    |           0.035 m   \r\n");
    m.identify = C("?K00a\r\n?K00A\r\n");
  }
  {  // ELTA (Old Style)
    // The code has its top bit set, so it must be kept and compared unsigned; as a signed 32-bit
    // number it would be negative. MakeNameId has no entry for this bit and gives 0. No wake
    // command is set, so that slot has length 0.
    T2Model& m = Add(t, 0x80000000u, L"ELTA (Old Style)", 1200, 7, 2, 1, 1);
    m.separator = '\n';
    SetText(m.terminators, "\n", sizeof m.terminators);
    m.replyWait = 1;
    m.readAngles = C("S14\r\nB\r\nQ\r\n");
    m.readAnglesWait = 6;
    // The first two of the three commands in readAngles; the third, Q, is the distance command
    // below.
    m.measureStart = C("S14\r\nB\r\n");
    m.measureDistance = C("Q\r\n");
    m.measureDistanceWait = 10;
  }
  {  // Angle Encoder (KZR)
    T2Model& m = Add(t, 0x1000001u, L"Angle Encoder (KZR)", 1200, 8, 1, 0, 1);
    m.separator = 0;
    SetText(m.terminators, "\r", sizeof m.terminators);
    m.replyWait = 2;
    m.init = Wake(C("", 1), 0, 0, 0);
    m.readAngles = C("", 1);
    m.readAnglesWait = 6;
    m.measureDistance = C("\x11");
    m.measureDistanceWait = 10;
    m.afterMeasure = C("\x12");
  }
  {  // Impulse (CR400)
    T2Model& m = Add(t, 0x1000002u, L"Impulse (CR400)", 4800, 8, 1, 0, 1);
    m.separator = 0;
    SetText(m.terminators, "\r", sizeof m.terminators);
    m.replyWait = 2;
    m.distanceMeter = 1;
    // The wake command is the one text this row has. ReadAngles therefore returns 1 without
    // sending, and DefaultEdmTimeout gives 0.
    m.init = Wake(C("$PLTIT,RQ,HV\r\n"), 0, 0, 0);
  }
  {  // RTS/OTS
    T2Model& m = Add(t, 0x4000001u, L"RTS/OTS", 38400, 8, 1, 0, 2);
    m.separator = '\n';
    SetText(m.terminators,
            "\r\x06"
            "\x15",
            sizeof m.terminators);
    m.replyWait = 2;
    m.instrumentPrismConstant = 1;
    m.init = Wake(C("", 1), 0, 0, 0);
    m.connect = C("Dq\r\n/Do 2,1\r\n");
    m.readTilt = C("Ee\r\n");
    m.levelOn = C("/Dn 1,1\r\n");
    m.levelOff = C("/Dn 1,0\r\n");
    m.readAngles = C("", 1);
    m.readAnglesWait = 6;
    m.measureStart = C("Ee\r\n");
    m.afterMeasure = C("\x12");
    m.measureAll = C("Ea\r\n");
    m.measureAllWait = 10;
    m.guideLightOff = C("/Dn 2,0\r\n");
    m.guideLight1 = C("/Dn 2,1\r\n");
    m.guideLight2 = C("/Dn 2,2\r\n");
    m.guideLight3 = C("/Dn 2,3\r\n");
    m.setHz = C("", -1);
    // One zero byte, the same as readAngles. Being above 0, it is sent at each live update.
    m.liveRead = C("", 1);
    m.prismConstant = C("/Do 1,0\r\n");
    m.prismConstantForcedOnly = 1;
    m.identify = C("A\r\n/Dp 8\r\n/Dp 9\r\n");
    m.identifyWait = 3;
    Edm(m.edmModes[0], L"Prism - Fine", L"P Fine", C("/Do 0,0\r\nXa\r\n"), 0);
    Edm(m.edmModes[1], L"Prism - Average", L"P Avg", C("/Do 0,0\r\nXb\r\n"), 0);
    Edm(m.edmModes[2], L"Prism - Coarse", L"P Crs", C("/Do 0,0\r\nXc\r\n"), 0);
    // Each entry sends two commands, one for the target and one for the distance program. The
    // Reflector entries carry the same flag as the No Prism ones, so both use the reflectorless
    // target height.
    Edm(m.edmModes[3], L"Reflector - Fine", L"R Fine", C("/Do 0,2\r\nXa\r\n"), 1);
    Edm(m.edmModes[4], L"Reflector - Average", L"R Avg", C("/Do 0,2\r\nXb\r\n"), 1);
    Edm(m.edmModes[5], L"Reflector - Coarse", L"R Crs", C("/Do 0,2\r\nXc\r\n"), 1);
    Edm(m.edmModes[6], L"No Prism - Fine", L"NP Fine", C("/Do 0,1\r\nXa\r\n"), 1);
    Edm(m.edmModes[7], L"No Prism - Average", L"NP Avg", C("/Do 0,1\r\nXb\r\n"), 1);
    Edm(m.edmModes[8], L"No Prism - Coarse", L"NP Crs", C("/Do 0,1\r\nXc\r\n"), 1);
  }
  {  // 300R
    T2Model& m = Add(t, 0x8000001u, L"300R", 4800, 8, 1, 0, 1);
    m.separator = '\x03';
    SetText(m.terminators, "\x03", sizeof m.terminators);
    m.replyWait = 1;
    m.init = Wake(C("Z10091\x03"), 0, 0, 0);
    m.connect =
        C("Z34093\x03"
          "Z32091\x03");
    m.readAngles =
        C("Z10091\x03"
          "C067\x03");
    m.readAnglesWait = 4;
    // Also the second command of readAngles. Here it goes alone, and its reply has to bring the
    // angles as well as the distance.
    m.measureAll = C("C067\x03");
    m.measureAllWait = 10;
    m.guideLightOff = C("ZA0043\x03", 0);
    m.guideLight3 = C("ZA1042\x03", 0);
    m.setHz = C("", -1);
    Edm(m.edmModes[0], L"IR Fine", L"IR Fine", C("Z34093\x03"), 0);
    Edm(m.edmModes[1], L"IR Coarse", L"IR Crs", C("Z32091\x03"), 0);
  }
  return t;
}

// Built at the first call, which the language makes safe even when several threads arrive
// together. The table is not changed afterwards, so pointers from At stay good for as long as the
// program runs.
const std::vector<T2Model>& Table() {
  static const std::vector<T2Model> table = Build();
  return table;
}

// Tests for not 0 rather than above 0, so that slots marked -1 count as present.
bool Has(const T2Command& c) { return c.length != 0; }

}  // namespace

namespace t2models {

int Count() { return static_cast<int>(Table().size()); }

// The range check also takes the -1 that IndexOf returns for an unknown code, which is how
// ModelName gets by without a test of its own.
const T2Model* At(int index) {
  if (index < 0 || index >= Count()) return nullptr;
  return &Table()[static_cast<size_t>(index)];
}

int IndexOf(uint32_t code) {
  for (int i = 0; i < Count(); ++i)
    if (Table()[static_cast<size_t>(i)].code == code) return i;
  return -1;
}

// Finds the smallest greater code in a full pass, so the row order does not matter. From 0x10001
// it gives 0x10002, 0x10004, 0x10008, 0x10010 and then kNoModel. The code passed in need not
// exist: the bare make bit 0x10000 gives the first model, 0x10001. The start value works because
// each code in the table is below it.
uint32_t NextModelCode(uint32_t code) {
  uint32_t best = kNoModel;
  for (const T2Model& m : Table())
    if ((m.code >> 16) == (code >> 16) && m.code > code && m.code < best) best = m.code;
  return best;
}

std::wstring ModelName(uint32_t code) {
  const T2Model* m = At(IndexOf(code));
  return m ? std::wstring(m->name) : std::wstring();
}

// Wants the make bit alone, the upper half of a model code: 0x10000 gives 25525, but the full code
// 0x10001 gives 0.
int MakeNameId(uint32_t makeBit) {
  switch (makeBit) {
    case 0x10000: return 25525;
    case 0x20000: return 25530;
    case 0x40000: return 25528;
    case 0x80000: return 25531;
    case 0x100000: return 25527;
    case 0x200000: return 25524;
    case 0x400000: return 25526;
    case 0x800000: return 25532;
    case 0x1000000: return 25540;
    case 0x2000000: return 25529;
    case 0x4000000: return 25545;
    case 0x8000000: return 25546;
    default: return 0;
  }
}

// Each value listed is a single bit that is also in searchModes of its row; keep the two in step
// when a row changes. The other models give 0.
int DefaultSearchMode(uint32_t code) {
  switch (code) {
    case 0x10001: return 0x40;
    case 0x10002:
    case 0x80001: return 0x20;
    case 0x20001: return 0x1000;
    case 0x40001: return 0x800;
    default: return 0;
  }
}

bool CanSearch(const T2Model& m) { return Has(m.search); }
bool HasAtr(const T2Model& m) { return Has(m.atrOn) || Has(m.atrOff) || Has(m.fineAdjust); }
bool HasGuideLight(const T2Model& m) {
  return Has(m.guideLight1) || Has(m.guideLight2) || Has(m.guideLight3) || Has(m.guideLightOff);
}
bool HasLaserPointer(const T2Model& m) { return Has(m.laserOn) || Has(m.laserOff); }
bool CanTurn(const T2Model& m) { return Has(m.turnTo); }
bool CanSetHorizontalAngle(const T2Model& m) { return Has(m.setHz); }
// One of the two slots is enough, as in the tests above, so a true answer does not promise that
// tracking can be switched on by command.
bool HasTracking(const T2Model& m) { return Has(m.trackingOn) || Has(m.trackingOff); }
bool HasLevelMode(const T2Model& m) { return Has(m.levelMode); }
bool HasTiltReading(const T2Model& m) { return Has(m.readTilt); }
bool HasJoystick(const T2Model& m) { return m.joystick != 0; }
// All bits asked for must be offered. Against 0x1E0 the mode 0x60 passes; against 0x20 it fails,
// since one bit is missing. Mode 0 passes for any model.
bool IsSearchModeSupported(const T2Model& m, int mode) { return (mode & m.searchModes) == mode; }

bool IsReflectorlessMode(const T2Model& m, int index) {
  // Only the ten entries exist; any other index is no reflectorless mode.
  if (index < 0 || index >= 10) return false;
  return m.edmModes[index].reflectorless == 1;
}

// An entry that has a name but length 0 gives empty text, so a list built from this leaves out
// modes that SetEdmMode would refuse.
std::wstring EdmModeName(const T2Model& m, int index) {
  if (index < 0 || index >= 10 || m.edmModes[index].command.length == 0) return {};
  return m.edmModes[index].longName;
}

std::wstring EdmModeShortName(const T2Model& m, int index) {
  if (index < 0 || index >= 10 || m.edmModes[index].command.length == 0) return {};
  return m.edmModes[index].shortName;
}

// Looks at whether the measureAll slot exists, not at its wait. A row with neither slot still
// gives its measureDistanceWait, which is 10 for Disto A6.
int DefaultEdmTimeout(const T2Model& m) { return Has(m.measureAll) ? m.measureAllWait : m.measureDistanceWait; }

}  // namespace t2models
