#pragma once
// Steps that many flows share: the start screens, a new job, the coordinate database, keying in
// a point, the way back to the main menu and the exit.

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "testing/acceptance/Driver.h"

namespace tw::acceptance {

// The store point dialog's fields.
constexpr int kPointName = 1282, kPointCode = 1286, kNorth = 2923, kEast = 2924, kElevation = 2925;
// The coordinate database's grid.
constexpr int kPointGrid = 1150;
// The right soft key where it shows only an icon (back).
constexpr int kBackKey = 2;
// The road settings' name (on the new road dialog) and start fields.
constexpr int kRoadName = 2978, kStartStation = 2906, kStartNorth = 2900, kStartEast = 2901;
// The coordinate system choice's lists: the group, the system and the geoid.
constexpr int kGroupList = 2788, kSystemList = 2787, kGeoidList = 1278;
// The instrument screen's key that opens the chosen instrument's configuration ("...").
constexpr int kConfigure = 1184;

// From the start to the job menu: the tip of the day closed.
void StartScreens(Driver& d);
// A new job in metres from the job menu's "Open or new job"; ends on its main menu.
void NewMetricJob(Driver& d, const std::wstring& name);
// From the start: the sample job (the project manager's first row) opened; ends on its main
// menu.
void OpenSampleJob(Driver& d);
// From the road list: New, the road named and its start station, north and east entered; ends
// on the road's settings.
void NewRoad(Driver& d, const std::wstring& name, const std::wstring& startStation, const std::wstring& startNorth,
             const std::wstring& startEast);
// From the job's main menu: Survey, and No to storing a first point; ends on the survey screen
// with its keys (Pattern among them).
void OpenSurveyWithoutFirstPoint(Driver& d);
// Main menu → Survey (a job without points: no first point) → Stake → Roads: the job's road
// list.
void OpenRoadList(Driver& d);
// The road editors' grid (the alignment's elements, an element's values, the profile's PVIs).
constexpr int kRoadEditorGrid = 1150;
// The road editors' grid (id 1150): waits until it has the number of rows under its fixed
// rows; types into its focus cell (the first key starts the cell's edit field, which takes the
// other keys, Enter ends it); types a value into the value cell (column 1) of a row.
void WaitGridRows(Driver& d, int id, size_t rows);
void TypeIntoCell(Driver& d, const std::wstring& text);
void EditValue(Driver& d, int row, const std::wstring& value);
// Adds a PVI at the end of the open profile editor (its row) and types its station and
// elevation.
void AddPvi(Driver& d, int row, const std::wstring& station, const std::wstring& elevation);
// From the road settings: Profile → New vertical profile with the name, and its PVIs
// (station, elevation) added in order; ends on the profile editor.
void NewProfile(Driver& d, const std::wstring& name, const std::vector<std::pair<std::wstring, std::wstring>>& pvis);
// From the road settings: Geometry → Edit horizontal alignment; ends on the road's alignment
// editor.
void OpenAlignmentEditor(Driver& d, const std::wstring& road);
// On the road's alignment editor: Add → Line with its direction (left as it is when empty) and
// length, and Add → Curve by its radius and length, each after the selected element and with
// OK; each ends on the alignment editor.
void AddAlignmentLine(Driver& d, const std::wstring& road, const std::wstring& direction, const std::wstring& length);
void AddAlignmentCurve(Driver& d, const std::wstring& road, const std::wstring& radius, const std::wstring& length);
// From the job's main menu: Data → Background maps, Add with the file of the data folder, and
// the manager closed; ends on the main menu.
void AddBackgroundMap(Driver& d, const std::wstring& job, const std::wstring& file);
// From the start: the job opened from the project manager; ends on its main menu.
void OpenJob(Driver& d, const std::wstring& job);
// From the job's main menu: Job → Import / export → Import coordinates, the file tapped in the
// file browser and Open.
void StartImport(Driver& d, const std::wstring& file);
// Taps the item of the open file browser's list that shows the file's name (as a person's finger
// does); fails the flow when the list has no such file.
void TapFileInList(Driver& d, const std::wstring& name);
// From the job's main menu: a road of one straight line built in the road editors (its start
// at station 0, the line's azimuth and length as typed) and confirmed; ends on the road list.
void NewStraightRoad(Driver& d, const std::wstring& name, const std::wstring& startNorth, const std::wstring& startEast,
                     const std::wstring& azimuth, const std::wstring& length);
// Whether a visible control with the id is on the active screen now.
bool Shows(Driver& d, int id);
// A tap in the middle of the map, posted (what it opens may hold the user-interface thread in
// a menu of its own).
void ClickMapCentre(Driver& d);
// The main menu's Map, then a tap in the middle of the map.
void TapMapCentre(Driver& d);
// The figure-line command bar's delete-node key (a key only that bar has).
constexpr int kLineDeleteNode = 1627;
// From the start: a new metric job with one edge of pavement line (points 1 and 2, code EP)
// through the middle of its extent, and the line tapped on the map; ends with the line's command
// bar.
void JobWithALineTapped(Driver& d, const std::wstring& job);
// Main menu → Data → Points.
void OpenCoordinateDatabase(Driver& d);
// Fills the open store point dialog and taps Store.
void KeyInPoint(Driver& d, const std::wstring& name, const std::wstring& code, const std::wstring& north,
                const std::wstring& east, const std::wstring& elevation);
// A point keyed in: name, code, north, east, elevation.
struct KeyedPoint {
  std::wstring name, code, north, east, elevation;
};
// From the job's main menu: the coordinate database's Add with each point keyed in, then back
// to the main menu.
void KeyInPoints(Driver& d, const std::wstring& job, const std::vector<KeyedPoint>& points);
// The question an action asks, answered No and then, the action done again, Yes: `act` does
// what asks it; after each answer the screen titled `back` is there again, and `afterNo` checks
// what No left.
void AnswerNoThenYes(Driver& d, const std::function<void()>& act, const std::wstring& question,
                     const std::wstring& back, const std::function<void()>& afterNo);
// One NMEA rover profile on COM9 (TW_COM9: the NMEA simulator's terminal), the program's
// instrument a GNSS rover, as the GNSS screens leave Programs/Tarnwell.ini.
extern const char* const kRoverSettings;
// From the job's main menu: Instrument, and the instrument screen's Connect.
void StartConnect(Driver& d);
// The UTM zone 32N system as the coordinate system choice's list shows it.
inline const wchar_t* const kUtm32N = L"EPSG:32632 - WGS 84 / UTM zone 32N";
// A coordinate system chosen from the catalogue: the group, the system's entry and the geoid.
struct SystemChoice {
  std::wstring group = L"World", system = kUtm32N, geoid = L"No geoid";
};
// After a GNSS connect on a job without a coordinate system: the notice answered; ends on the
// choice of system with its lists.
void AnswerSystemNotice(Driver& d);
// After a GNSS connect on a job without a coordinate system: the notice answered, then the
// group, the system and the geoid chosen and OK; the flow fails when the lists do not show the
// system and the geoid chosen.
void ChooseSystemOnConnect(Driver& d, const SystemChoice& choice = {});
// From the job's main menu with the NMEA rover of kRoverSettings: Instrument (the screen shows
// the rover's profile, else the flow fails), Connect and the system chosen; ends on the job's
// main menu with the receiver connected (its GNSS Measurement shown).
void ConnectNmeaRover(Driver& d, const std::wstring& job, const SystemChoice& choice = {});
// From the job's main menu: GNSS Measurement, waited for until the position is complete.
void OpenGnssMeasurement(Driver& d);
// From the main menu: GNSS Measurement until the position is complete, then Store and the store
// point dialog's Store; ends on the job's main menu.
void StoreGnssPoint(Driver& d, const std::wstring& job);
// Taps the cell (row under the fixed rows, column) of the grid with the id on the active screen.
void TapGridCell(Driver& d, int id, int row, int col);
// Waits for the progress window whose text holds the given text and taps its Cancel key (with
// tap false only waits for it). The window stands over the screen without taking the activation
// from it, so the driver's taps, which go to the active screen, do not reach it.
void TapProgressCancel(Driver& d, const std::wstring& textPart, bool tap = true);
// The text line of the progress window on the screen with a Cancel key ("" when none is shown).
std::wstring ProgressText(Driver& d);
// Back keys until the job's main menu is there.
void BackToMainMenu(Driver& d, const std::wstring& job);
// The main menu's Exit and Yes to the question; the program ends.
void ExitProgram(Driver& d);
// The active window's picture, with an open menu drawn over it, saved as TW_SHOT_DIR/<name>.png
// when TW_SHOT_DIR is set (pictures of screens for a person to look at, not a check).
void SavePicture(Driver& d, const std::string& name);

// The points table as an independent dBASE reader (dbfread) sees it: one line a point that is
// not deleted, "NAME NORTH EAST ELEVATION CODE".
std::string PointsTable(const std::filesystem::path& table);
// The same points read into numbers.
struct TablePoint {
  std::string name, code;
  double north = 0, east = 0, elevation = 0;
};
std::vector<TablePoint> ReadPointsTable(const std::filesystem::path& table);

// The figures table (<job>_figures.dbf) as dbfread sees it: one line a node that is not
// deleted, "FIG_NUM NODE_NUM NODE_TYPE NODE_ID CODE", in the table's order.
std::string FiguresTable(const std::filesystem::path& table);

}  // namespace tw::acceptance
