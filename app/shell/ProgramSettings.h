#pragma once
// The program settings file "Tarnwell.ini" in the program folder: every value the program keeps
// between runs, read once at start-up and written whole whenever one of them changes.
//
// The values of objects that other parts of the program own (stake-out, measurement, GNSS,
// raw file, instrument) are kept here until their owners take them over, so that a run of this
// program never loses what an earlier run stored. Groups this program does not write itself
// (the instrument and receiver profiles) are carried over unchanged for the same reason.
//
// Not thread-safe: the settings-file interface has one cache for the whole program; call from
// the user-interface thread only.

#include <functional>
#include <utility>
#include <vector>

#include "app/shell/StakeoutServices.h"
#include "platform/framework/values/CString.h"

// Options of the DXF export, handed to the DXF export dialog.
struct DxfExportOptions {
  int exportPoints = 1;
  int exportLines = 1;
  int exportContours = 1;
  int exportId = 0;
  int exportDesc = 0;
  int exportNote = 0;
  int exportElev = 0;
  CString idLayer = L"PNT_ID";
  CString descLayer = L"PNT_DESC";
  CString noteLayer = L"PNT_NOTE";
  CString elevLayer = L"PNT_ELEV";
  double textHeight = 0.2;
};

// The drawing resolution of the map and the model: one default and one range everywhere.
constexpr int kViewResDefault = 96;
constexpr int kViewResMax = 96;

struct ProgramSettings {
  // SETTINGS
  CString dataPath;  // with a trailing backslash when not empty
  CString recentProject;
  CString language;
  int prefixCode = 0;
  int stationFormat = 1;
  int traceLog = 0;
  int bluetoothOff = 1;
  int defaultMeasureMode = 2;
  int quickMeasureMode = 0;
  int traverseReciprocate = 0;
  int gpsAutoStats = 0;
  int gpsAutoStore = 0;
  int epRecord = 0;
  double gpsRealTimeMaxAge = 5.0;
  int gpsOnPozTagging = 0;
  int coordinateOrder = 1;
  int alphaNumericIds = 0;
  int multisetInstructions = 1;
  int pointIdRangeMin = 1;
  int pointIdRangeMax = 999999;
  int promptNewDesc = 1;
  int timeStamp = 0;
  int startTips = 1;
  int viewDebug = 0;
  double t2TestSeconds = 0.0;
  // The administrator mode item, kept as found; the mode itself is on while no password is
  // set and starts off once one is. The password is only ever kept as a salted hash (see
  // AdminPassword.h).
  int adminMode = 0;
  CString adminPasswordHash;
  // Set when the file held the password in the clear; the caller saves at once so it goes.
  bool adminPasswordWasClear = false;
  // The key of the enciphered raw files, read by the raw-file cipher itself; kept as found.
  CString rawFileKey;

  // DXF
  DxfExportOptions dxf;

  // DISPLAY
  int displayTheme = 0;
  int mapColour = 2;
  int monoDisplay = 0;
  int viewRes = kViewResDefault;
  double coordinatesOriented = 0.0;
  int hudFontSize = 13;
  int mapSize = 1;
  int observationFontSize = 11;
  int largeFont = 0;
  int menuShortcuts = 0;
  int instControls = 1;
  int sipType = 1;
  int mapToolbar = 1;
  int extendedEditEnable = 3;
  int surfacePreserveTin = 1;
  int surfaceColours = 1;
  int labelId = 1;
  int labelDesc = 0;
  int labelElev = 0;
  int labelLod = 1;
  int resolutionTestH = 640;
  int resolutionTestV = 480;

  // DEFAULTS (units as the unit object codes them)
  int defaultLengthUnit = 1;
  int defaultLengthPrec = 3;
  int defaultAngleUnit = 8;
  int defaultAnglePrec = 0;
  int defaultDirection = 0;
  int defaultCorr = 0;
  double defaultScale = 1.0;
  CString ocId = L"1";
  CString ocDesc;
  double ocX = 100.0, ocY = 100.0, ocZ = 100.0;
  CString bsId;
  CString bsDesc;
  CString defaultAutomap;
  CString datumHorz, datumVert, geoCalcHorz1, geoCalcHorz2, geoCalcVert1, geoCalcVert2;

  // STAKING and the two intervals of SETTINGS: the stake-out manager's values (not owned).
  // The loader reads into them and the writer writes from them; while none is bound, a load
  // reads into a throw-away block and a save writes the initial values.
  StakeoutSettings* staking = nullptr;

  // SHORTCUTS belongs to the keyboard map, the profile groups to the instrument and receiver
  // configuration; both are kept as found: (group, [(item, value)]).
  using Items = std::vector<std::pair<CString, CString>>;
  std::vector<std::pair<CString, Items>> keptGroups;
};

// --- the settings table -------------------------------------------------------------------------
// Every item the program writes is one entry of one table, in file order; reading and writing
// both walk it, so an item cannot be written and then never read (or the other way round).

enum class SettingKind { Text, Int, Switch, Double };

// How a value found in the file is taken. A value the rule refuses leaves the member as it was.
enum class SettingRule {
  IfPresent,  // taken when the item is there and not empty; a number outside lo..hi is refused
  IfNonZero,  // numbers: taken when not 0 (a missing item reads as 0); outside lo..hi refused
  AtLeast,    // numbers: as IfNonZero, then raised to lo
  Capped,     // numbers: as IfNonZero; below lo refused, above hi lowered to hi
  Always,     // always taken; a missing item gives the entry's default
  Folder,     // a folder that ends in "\"; older files name it "DataDir"
  Colour,     // the map background: 1 black, 2 white; older files say "WhiteBackground"
  FileName,   // only the file name of a path is kept
  WithId,     // taken whole (cut to maxChars) only when the item `needs` of the group is not empty
  Password,   // the administrator password as a salted hash; a clear one is hashed on reading
  HostName,   // a folder's name: bytes that are not UTF-8 are kept in the item "<key>Bytes" too
};

struct SettingsEntry {
  const wchar_t* group;
  const wchar_t* key;
  SettingKind kind;
  // Exactly one of these reaches the member: text for Text, number for Int and Switch, real
  // for Double.
  CString& (*text)(ProgramSettings&) = nullptr;
  int& (*number)(ProgramSettings&) = nullptr;
  double& (*real)(ProgramSettings&) = nullptr;
  const wchar_t* def = L"";  // the default, as the file holds it
  SettingRule rule = SettingRule::IfPresent;
  int lo = -2147483647 - 1, hi = 2147483647;
  int maxChars = 0;                // texts: cut to this length on reading (0: no cut)
  const wchar_t* needs = nullptr;  // WithId: the item that must be set
  bool skipEmpty = false;          // texts: not written while empty
};

// The table, in the order the file is written.
const std::vector<SettingsEntry>& settings_table();

// Reads the file into s. A missing file is created with the values s holds (the defaults) and
// answers 1; a value that breaks its rule leaves its member as it was. 0 only when the file
// exists but cannot be read (s then unchanged).
int settings_load(const CString& path, ProgramSettings& s);
// Writes the whole file through a temporary file renamed over the old one. 0 when it could
// not be written; the old file is then unchanged. With putProfiles, the instrument groups
// (INSTRUMENT, TOTALSTATIONnn) are not written from the kept copies: putProfiles puts them into
// the settings cache instead, where the kept groups go (a deleted profile disappears).
int settings_save(const CString& path, const ProgramSettings& s, const std::function<void()>& putProfiles = {});

// A writer of settings groups the program's other parts own (instrument and receiver
// profiles). It claims its groups, which are then not written from the kept copies, and puts
// its groups into the settings cache after the program's own groups and the kept ones.
struct SettingsGroupWriter {
  std::function<bool(const CString& group)> claims;
  std::function<void()> put;
};
// INSTRUMENT and TOTALSTATIONnn, the groups of the total-station profiles.
bool settings_isTotalStationGroup(const CString& group);
// Writes the file as above, with the writers run in order before the write.
int settings_save(const CString& path, const ProgramSettings& s, const std::vector<SettingsGroupWriter>& writers);

// The "Language" item of the SETTINGS group alone (items of that name in other groups do not
// count). Empty when the file, the group or the item is missing.
CString settings_readLanguage(const CString& path);

// A double in its shortest form that reads back to the same value ("0.1", "100", "1e-07").
CString settings_formatDouble(double value);

// --- damaged settings files ---------------------------------------------------------------------
// A whole-number item that must hold a number within its range for the file to be sound: an
// item missing is no damage (an older file), one that is no number or out of range is.
struct SettingsCheck {
  const wchar_t* group;
  const wchar_t* key;
  int lo;
  int hi;
};
// What a settings file shows of damage: the kind (CONFIG_DAMAGE_*, kSettingsDamageValue for
// a checked item out of range, kSettingsDamageGroup for the damaged line of a group the file
// should hold, 0 when the file is sound or cannot be opened at all), the line (from 1; 0 for
// an item out of range) and the item or group.
constexpr int kSettingsDamageValue = 100;
constexpr int kSettingsDamageGroup = 101;
struct SettingsDamage {
  int kind = 0;
  int line = 0;
  CString key;
};
// The groups are those the file's writer always writes: a line one byte away from one of their
// group lines, while that group is missing, is the group's line damaged (its items would
// otherwise fall to another group or to none, and the group be reset without a word).
SettingsDamage settings_findDamage(const CString& path, const std::vector<SettingsCheck>& checks,
                                   const std::vector<const wchar_t*>& groups = {});
// The checked items of the program settings file (the units and modes the program relies on).
const std::vector<SettingsCheck>& settings_programChecks();
// The groups of the program settings file that every save writes.
const std::vector<const wchar_t*>& settings_programGroups();
// The program's own items (from the table) that the file does not hold, in table order, as
// "GROUP/Key": what a damaged file has reset to its defaults.
std::vector<CString> settings_missingItems(const CString& path);
// Keeps a copy of the file beside it as "<name>.damaged<N>" with the first number not taken,
// so that nothing writes over it; answers the copy's path, empty when it could not be made.
CString settings_keepDamaged(const CString& path);
