/*
 * Drives the program through the sequences that several acceptance flows have in common, and reads
 * back the tables it leaves. A helper taps or fills controls and then typically waits for the
 * title or text of what comes next, so it has to be called on the screen it starts from, and the
 * helpers chain: a straight road is built from the road list, the road screen and the alignment
 * editor in turn. The ones that pass the start-up screens come first in a session and only once.
 * Where the driver has no tap of its own, a job on the user-interface thread finds the real widget
 * and posts mouse events to it. The table readers use no driver and run Python's dbfread on a
 * file.
 */
#include "testing/acceptance/Flows.h"

#include <QtCore/qnamespace.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QWidget>
#include <cstdlib>
#include <sstream>
#include <string>

#include "app/mapview/NDCView.h"
#include "app/shell/LindquayApp.h"
#include "app/shell/LindquayView.h"
#include "app/shell/MainFrm.h"
#include "platform/framework/TreeList.h"
#include "platform/framework/internal/Bridge.h"
#include "platform/framework/Wnd.h"
#include "platform/grid/GridCtrl.h"
#include "tools/base/ProgressWnd.h"

namespace tw::acceptance {

// Taps the item of the file list (the file browser's) that shows `name`: a press and a release
// on the list's viewport, where a person's finger lands.
void TapFileInList(Driver& d, const std::wstring& name) {
  constexpr int kFileList = 2825;
  void* hwnd = nullptr;
  for (const Control& c : d.Controls())
    if (c.id == kFileList) hwnd = c.hwnd;
  bool tapped = false;
  d.OnUi([&] {
    auto* list = dynamic_cast<CListCtrl*>(CWnd::FromHandle(static_cast<HWND>(hwnd)));
    QWidget* w = list ? tw::detail::WidgetOf(list) : nullptr;
    auto* view = qobject_cast<QAbstractItemView*>(w);
    // The control's widget may be the item view itself or a frame around one, so its children are
    // searched only when the cast fails. With no list or no view the loop below is not entered and
    // the step fails.
    if (!view && w) view = w->findChild<QAbstractItemView*>();
    for (int i = 0; view && i < list->GetItemCount(); ++i) {
      if (std::wstring(list->GetItemText(i, 0).GetString()) != name) continue;
      // visualRect gives viewport coordinates, which is why the events go to the viewport and not
      // to the view. The list's item number serves as the model's row.
      const QPointF at = QRectF(view->visualRect(view->model()->index(i, 0))).center();
      // The events are posted, not sent: the job returns before the click is handled, so a screen
      // opened by the click cannot hold up OnUi. Qt owns and deletes posted events. The release
      // reports no button as still down, as a real one does.
      for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
        QCoreApplication::postEvent(
            view->viewport(),
            new QMouseEvent(type, at, view->viewport()->mapToGlobal(at), Qt::LeftButton,
                            type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier));
      tapped = true;
      break;
    }
  });
  if (!tapped) d.Fail("no file " + std::string(name.begin(), name.end()) + " in the list");
}

// The tip comes up before anything else can be tapped, so a flow goes through here before its
// first step on the main menu.
void StartScreens(Driver& d) {
  d.WaitScreen(L"Tip of the day");
  d.Tap(L"OK");
  d.WaitScreen(L"Varnel Layout");
}

// Opens whatever job is in the first row under the header; the wait for Demo at the end fails the
// flow if that is another one.
void OpenSampleJob(Driver& d) {
  StartScreens(d);
  d.Tap(L"Open or new job");
  d.WaitScreen(L"Project manager");
  d.TapGridRow(kPointGrid, 0);
  d.Tap(L"Open");
  d.WaitScreen(L"Demo");
}

// Starts on the road list and stays on the new road's screen, so that the caller can go on to its
// geometry.
void NewRoad(Driver& d, const std::wstring& name, const std::wstring& startStation, const std::wstring& startNorth,
             const std::wstring& startEast) {
  d.Tap(L"New");
  d.WaitScreen(L"New road");
  d.Fill(kRoadName, name);
  d.Tap(L"OK");
  d.WaitScreen(L"Road: " + name);
  d.Fill(kStartStation, startStation);
  d.Fill(kStartNorth, startNorth);
  d.Fill(kStartEast, startEast);
  // Moves the focus off the east field, which ends the typing there before the caller goes on.
  d.TapId(kStartStation);
}

// Main menu → Survey (no first point) → Stake → Roads: the job's road list.
void OpenRoadList(Driver& d) {
  d.Tap(L"Survey");
  d.WaitText(L"Store a first point");
  d.Tap(L"No");
  d.WaitText(L"Stake");
  d.Tap(L"Stake");
  d.WaitScreen(L"Stake out");
  d.Tap(L"Roads");
  d.WaitScreen(L"Roads");
}

namespace {
// The profile editor's add key.
constexpr int kAddPviKey = 1190;
}  // namespace

// The count leaves out the header rows and must match exactly; more rows than asked for also run
// into the time limit.
void WaitGridRows(Driver& d, int id, size_t rows) {
  d.WaitFor([&] { return d.GridRows(id).size() == rows; }, "the grid to have " + std::to_string(rows) + " rows");
}

// Typed in two calls so that the second looks for the focused control again: "1250" sends "1" to
// the grid and "250" to what has the focus after that key. The text must not be empty, as
// substr(1) would throw.
void TypeIntoCell(Driver& d, const std::wstring& text) {
  d.Type(text.substr(0, 1));
  d.Type(text.substr(1));
  d.Key(Qt::Key_Return);
}

// The row counts from 0 and must equal the number of rows already there: adding at row 2 waits for
// three rows before any cell is tapped. Column 1 takes the station and column 2 the elevation.
void AddPvi(Driver& d, int row, const std::wstring& station, const std::wstring& elevation) {
  d.TapId(kAddPviKey);
  d.ChoosePopup(L"PVI");
  WaitGridRows(d, kRoadEditorGrid, row + 1);
  TapGridCell(d, kRoadEditorGrid, row, 1);
  TypeIntoCell(d, station);
  TapGridCell(d, kRoadEditorGrid, row, 2);
  TypeIntoCell(d, elevation);
}

// Leaves the profile's screen open. The index of each pair is its grid row, so the pairs are
// entered in the order given, into a profile that starts with no rows.
void NewProfile(Driver& d, const std::wstring& name, const std::vector<std::pair<std::wstring, std::wstring>>& pvis) {
  constexpr int kProfileMenu = 2796;
  d.TapId(kProfileMenu);
  d.ChoosePopup(L"New vertical profile...");
  d.WaitScreen(L"New vertical profile");
  d.Fill(kRoadName, name);
  d.Tap(L"OK");
  d.WaitScreen(L"Profile: " + name);
  for (std::size_t i = 0; i < pvis.size(); ++i) AddPvi(d, static_cast<int>(i), pvis[i].first, pvis[i].second);
}

void OpenAlignmentEditor(Driver& d, const std::wstring& road) {
  d.Tap(L"Geometry");
  d.ChoosePopup(L"Edit horizontal alignment");
  d.WaitScreen(L"Alignment: " + road);
}

// Starts and ends in the alignment editor. An empty direction leaves row 4 as the program filled
// it in; the length in row 5 is always typed.
void AddAlignmentLine(Driver& d, const std::wstring& road, const std::wstring& direction, const std::wstring& length) {
  constexpr int kAddElement = 1718;
  d.TapId(kAddElement);
  d.ChoosePopup(L"Line");
  d.WaitScreen(L"Line");
  if (!direction.empty()) EditValue(d, 4, direction);
  EditValue(d, 5, length);
  d.Tap(L"OK");
  d.WaitScreen(L"Alignment: " + road);
}

void AddAlignmentCurve(Driver& d, const std::wstring& road, const std::wstring& radius, const std::wstring& length) {
  constexpr int kAddElement = 1718;
  d.TapId(kAddElement);
  d.ChoosePopup(L"Curve");
  d.WaitScreen(L"Curve");
  // The curve may open with a message that it cannot be computed from its first values. That is
  // answered before the grid is touched, and the wait makes sure the entry screen is back.
  if (d.ShowsText(L"cannot be computed")) {
    d.Tap(L"OK");
    d.WaitText(L"Radius and length");
  }
  EditValue(d, 2, radius);
  EditValue(d, 1, length);
  d.Tap(L"OK");
  d.WaitScreen(L"Alignment: " + road);
}

// Starts from the job's main menu and returns there; the file must already be in the folder that
// the file list opens on.
void AddBackgroundMap(Driver& d, const std::wstring& job, const std::wstring& file) {
  d.Tap(L"Data");
  d.WaitText(L"Background maps");
  d.Tap(L"Background maps");
  d.WaitScreen(L"Background maps");
  d.Tap(L"Add");
  d.WaitScreen(L"Add background map");
  TapFileInList(d, file);
  d.Tap(L"Open");
  d.WaitScreen(L"Background maps");
  d.Tap(L"Close");
  d.WaitScreen(job);
}

// Works on whichever open screen has the grid with this id, so the line and curve screens share
// it. Column 1 holds the values, and Return ends the edit.
void EditValue(Driver& d, int row, const std::wstring& value) {
  TapGridCell(d, kRoadEditorGrid, row, 1);
  d.Type(value);
  d.Key(Qt::Key_Return);
}

// Starts from the main menu but ends on the road list. The first OK closes the alignment editor,
// the second the road's screen.
void NewStraightRoad(Driver& d, const std::wstring& name, const std::wstring& startNorth, const std::wstring& startEast,
                     const std::wstring& azimuth, const std::wstring& length) {
  OpenRoadList(d);
  NewRoad(d, name, L"0", startNorth, startEast);
  OpenAlignmentEditor(d, name);
  AddAlignmentLine(d, name, azimuth, length);
  d.Tap(L"OK");
  d.WaitScreen(L"Road: " + name);
  d.Tap(L"OK");
  d.WaitScreen(L"Roads");
}

// Looks once and does not wait, so call it when the screen is known to be up. A disabled control
// counts as shown.
bool Shows(Driver& d, int id) {
  for (const Control& c : d.Controls())
    if (c.id == id) return true;
  return false;
}

// Posts the click straight to the map's widget, with the point given in the widget's, its window's
// and the screen's coordinates. Without a map widget nothing is posted and no failure is raised.
void ClickMapCentre(Driver& d) {
  d.OnUi([] {
    QWidget* map = tw::detail::WidgetOf(GetLindquayApp()->GetMainFrame()->GetMapView());
    if (!map) return;
    const QPointF local = QRectF(map->rect()).center();
    const QPointF window = map->mapTo(map->window(), local), global = map->mapToGlobal(local);
    QCoreApplication::postEvent(map, new QMouseEvent(QEvent::MouseButtonPress, local, window, global, Qt::LeftButton,
                                                     Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(map, new QMouseEvent(QEvent::MouseButtonRelease, local, window, global, Qt::LeftButton,
                                                     Qt::NoButton, Qt::NoModifier));
  });
}

void TapMapCentre(Driver& d) {
  d.Tap(L"Map");
  d.WaitText(L"Menu");
  ClickMapCentre(d);
}

// Taps no row: it opens the job that the project manager has selected when it comes up, and the
// last wait fails the flow if that is not the one named.
void OpenJob(Driver& d, const std::wstring& job) {
  StartScreens(d);
  d.Tap(L"Open or new job");
  d.WaitScreen(L"Project manager");
  d.Tap(L"Open");
  d.WaitScreen(job);
}

// Ends with a line break, so a further section can be appended directly.
const char* const kRoverSettings =
    "[INSTRUMENT]\nType=4\nGNSSProfileRov=1\n[GNSS01]\nGNSSProfile=NMEA rover\nGNSSMode=4\nGNSSModel=4194305\n"
    "Port=9\nBaud=9600\n";

// Returns right after the last OK without waiting for a screen; the caller waits for what the
// connect shows next.
void ChooseSystemOnConnect(Driver& d, const std::wstring& group, const std::wstring& system,
                           const std::wstring& geoid) {
  d.WaitText(L"The job's coordinate system could not be loaded");
  d.Tap(L"OK");
  d.WaitText(L"Geoid");
  d.Choose(kGroupList, group);
  d.Choose(kSystemList, system);
  d.Choose(kGeoidList, geoid);
  d.Tap(L"OK");
}

// The row counts from 0 under the header, while the column is the grid's own number with any fixed
// columns included.
void TapGridCell(Driver& d, int id, int row, int col) {
  int x = -1, y = -1;
  void* hwnd = nullptr;
  for (const Control& c : d.Controls())
    if (c.id == id) hwnd = c.hwnd;
  d.OnUi([&] {
    auto* grid = dynamic_cast<CGridCtrl*>(CWnd::FromHandle(static_cast<HWND>(hwnd)));
    if (!grid) return;
    // With one header row, row 0 becomes the grid's row 1.
    const int r = grid->GetFixedRowCount() + row;
    // Scrolled into view before the rectangle is read, since scrolling moves the cell and a cell
    // outside the view cannot be tapped.
    grid->EnsureVisible(r, col);
    RECT rect;
    if (!grid->GetCellRect(r, col, &rect)) return;
    x = (rect.left + rect.right) / 2;
    y = (rect.top + rect.bottom) / 2;
  });
  // x is still -1 when the control is no grid or the cell has no rectangle.
  if (x < 0) d.Fail("no cell " + std::to_string(row) + "," + std::to_string(col) + " in the grid");
  d.TapAt(id, x, y);
}

// Storing waits for the measurement to report Complete; the point keeps the name and code that the
// store screen offers.
void StoreGnssPoint(Driver& d, const std::wstring& job) {
  d.Tap(L"GNSS Measurement");
  d.WaitScreen(L"GNSS Measurement");
  d.WaitText(L"Complete");
  d.Tap(L"Store");
  d.WaitScreen(L"Store point");
  d.Tap(L"Store");
  d.WaitScreen(job);
}

void NewMetricJob(Driver& d, const std::wstring& name) {
  StartScreens(d);
  d.Tap(L"Open or new job");
  d.WaitScreen(L"Project manager");
  d.Tap(L"New");
  d.WaitScreen(L"New job");
  // Typed without tapping a field first, so it relies on the name field having the focus when the
  // screen opens.
  d.Type(name);
  d.Tap(L"OK");
  d.WaitScreen(L"Units");
  d.Choose(897, L"Metres");
  d.Tap(L"OK");
  d.WaitScreen(name);
}

void OpenCoordinateDatabase(Driver& d) {
  d.Tap(L"Data");
  d.WaitScreen(L"Data management");
  d.Tap(L"Points");
  d.WaitScreen(L"Coordinate database");
}

// Does not wait after Store, so the caller checks what follows.
void KeyInPoint(Driver& d, const std::wstring& name, const std::wstring& code, const std::wstring& north,
                const std::wstring& east, const std::wstring& elevation) {
  d.WaitText(L"Point ID");
  d.Fill(kPointName, name);
  d.Fill(kPointCode, code);
  d.Fill(kNorth, north);
  d.Fill(kEast, east);
  d.Fill(kElevation, elevation);
  d.Tap(L"Store");
}

void KeyInPoints(Driver& d, const std::wstring& job, const std::vector<KeyedPoint>& points) {
  OpenCoordinateDatabase(d);
  d.Tap(L"Add");
  for (const KeyedPoint& p : points) KeyInPoint(d, p.name, p.code, p.north, p.east, p.elevation);
  // The form comes up again after each stored point, so Cancel is tapped once more at the end to
  // leave it.
  d.WaitText(L"Point ID");
  d.Tap(L"Cancel");
  d.WaitScreen(L"Coordinate database");
  BackToMainMenu(d, job);
}

// Does the action twice, answering No and then Yes. Both answers must lead to the same screen, and
// the action must be possible again from there. What afterNo checks runs between the rounds, when
// the refusal should have changed nothing; it may be left empty.
void AnswerNoThenYes(Driver& d, const std::function<void()>& act, const std::wstring& question,
                     const std::wstring& back, const std::function<void()>& afterNo) {
  for (const wchar_t* answer : {L"No", L"Yes"}) {
    act();
    d.WaitText(question);
    d.Tap(answer);
    d.WaitScreen(back);
    if (answer[0] == L'N' && afterNo) afterNo();
  }
}

// Goes back one screen at a time, six at most, and waits for each title to go before the next tap,
// so that one screen is not tapped twice. The title must equal the job's name exactly to stop the
// loop. If six steps are not enough, the last wait fails the flow.
void BackToMainMenu(Driver& d, const std::wstring& job) {
  for (int i = 0; i < 6 && d.Title() != job; ++i) {
    const std::wstring before = d.Title();
    d.TapId(kBackKey);
    d.WaitGone(before);
  }
  d.WaitScreen(job);
}

namespace {
// The shown progress window with a Cancel key (on the user-interface thread): its text line and
// its Cancel key's widget; false when none is shown.
bool ShownProgress(std::wstring& text, QWidget*& cancelKey) {
  for (HWND h = GetTopWindow(nullptr); h; h = GetWindow(h, GW_HWNDNEXT)) {
    CWnd* top = CWnd::FromHandle(h);
    if (!top || !top->IsWindowVisible()) continue;
    // A window is taken for the progress window when it has both the text line and a visible
    // Cancel key; other top-level windows are passed over.
    CWnd* line = top->GetDlgItem(CProgressWnd::kTextId);
    CWnd* cancel = top->GetDlgItem(CProgressWnd::kCancelId);
    if (!line || !cancel || !cancel->IsWindowVisible()) continue;
    QWidget* w = tw::detail::WidgetOf(cancel);
    if (!w || !w->isVisible()) continue;
    CString shown;
    line->GetWindowText(shown);
    text = shown.GetString();
    cancelKey = w;
    return true;
  }
  return false;
}
}  // namespace

// With tap false it only waits for the window to show the text. The tap goes through PostTap
// because the driver's own taps reach only the active screen.
void TapProgressCancel(Driver& d, const std::wstring& textPart, bool tap) {
  d.WaitFor(
      [&] {
        bool found = false;
        // Finding the key and posting the tap happen in one job on the user-interface thread, so
        // the window cannot go away between the two. The search is made afresh on each try, and
        // the first match ends the wait, so one tap is posted at most.
        d.OnUi([&] {
          std::wstring text;
          QWidget* cancel = nullptr;
          if (!ShownProgress(text, cancel) || text.find(textPart) == std::wstring::npos) return;
          found = true;
          if (tap) PostTap(cancel);
        });
        return found;
      },
      "the progress window's Cancel key");
}

// A single look without waiting; the text is empty when no progress window is shown.
std::wstring ProgressText(Driver& d) {
  std::wstring text;
  d.OnUi([&] {
    QWidget* cancel = nullptr;
    if (!ShownProgress(text, cancel)) text.clear();
  });
  return text;
}

void ExitProgram(Driver& d) {
  d.Tap(L"Exit");
  d.WaitText(L"Leave Varnel Layout?");
  d.Tap(L"Yes");
}

// Gives one line per record, such as "5 1100.0 1000.0 100.0 EP". When the command fails, its
// output comes back behind a prefix, so a test that compares the text shows the reason.
std::string PointsTable(const std::filesystem::path& table) {
  int status = 0;
  const std::string rows = RunCommand(
      "/usr/bin/python3 -c \"import dbfread,sys; [print(r['NAME'].strip(), r['NORTH'], r['EAST'], r['ELEVATION'], "
      "r['CODE']) for r in dbfread.DBF(sys.argv[1])]\" '" +
          table.string() + "'",
      &status);
  return status == 0 ? rows : "dbfread failed: " + rows;
}

std::vector<TablePoint> ReadPointsTable(const std::filesystem::path& table) {
  std::vector<TablePoint> out;
  std::istringstream in(PointsTable(table));
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    TablePoint p;
    // A line without a name and three numbers is dropped, which includes the "dbfread failed:"
    // line: tests should therefore check the number of points. Fields are split at blanks, so
    // names must not contain any.
    if (!(fields >> p.name >> p.north >> p.east >> p.elevation)) continue;
    // Read apart from the others because a point may have no code; the code then stays empty and
    // the point is kept.
    fields >> p.code;
    out.push_back(p);
  }
  return out;
}

// One line per node of a figure, in the file's order: "1 2 0 5 EP" is figure 1, node 2, node type
// 0, node id 5 and code EP.
std::string FiguresTable(const std::filesystem::path& table) {
  int status = 0;
  const std::string rows = RunCommand(
      "/usr/bin/python3 -c \"import dbfread,sys; [print(r['FIG_NUM'], r['NODE_NUM'], r['NODE_TYPE'], "
      "str(r['NODE_ID']).strip(), str(r['CODE']).strip()) for r in dbfread.DBF(sys.argv[1])]\" '" +
          table.string() + "'",
      &status);
  return status == 0 ? rows : "dbfread failed: " + rows;
}

namespace {
// The window a picture shows: the active one, else the main window.
QWidget* PictureWindow() {
  if (QWidget* top = QApplication::activeWindow()) return top;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w->isActiveWindow()) return w;
  CLindquayApp* app = GetLindquayApp();
  CMainFrame* frame = app ? app->GetMainFrame() : nullptr;
  QWidget* main = frame ? tw::detail::WidgetOf(frame) : nullptr;
  return main && main->isVisible() ? main : nullptr;
}
}  // namespace

// Does nothing unless TW_SHOT_DIR is set, so flows can keep their calls in ordinary runs.
void SavePicture(Driver& d, const std::string& name) {
  const char* dir = std::getenv("TW_SHOT_DIR");
  if (!dir) return;
  const QString file = QString::fromStdString(std::string(dir) + "/" + name + ".png");
  // A map on the screen draws nothing until a moment after start-up: the picture waits for its
  // first drawing, what the surveyor then sees (unless a menu or screen holds the map still).
  d.WaitFor(
      [&] {
        bool drawing = false;
        d.OnUi([&] {
          CLindquayApp* app = GetLindquayApp();
          CMainFrame* frame = app ? app->GetMainFrame() : nullptr;
          QWidget* map = frame ? tw::detail::WidgetOf(frame->GetMapView()) : nullptr;
          const NDCView* view = app ? app->GetNDCView() : nullptr;
          // True at once when there is no drawing to wait for: no map, a hidden one, one in
          // another window than the pictured one, or updates held. Otherwise updates must be
          // enabled and at least one drawn.
          drawing = !map || !map->isVisible() || map->window() != PictureWindow() || !view ||
                    app->AreMapUpdatesHeld() || (app->IsMapUpdateEnabled() && view->DrawnUpdates() > 0);
        });
        return drawing;
      },
      "the map's first drawing");
  // Several rounds, since handling one event can post others such as layouts and repaints.
  for (int i = 0; i < 5; ++i) d.OnUi([] { QApplication::processEvents(); });
  d.OnUi([&] {
    QWidget* top = PictureWindow();
    if (!top) return;
    // grab renders this window and its children only; an open pop-up is a window of its own and is
    // painted on below.
    QPixmap all = top->grab();
    if (QWidget* popup = QApplication::activePopupWidget()) {
      // The menu over the window, as the surveyor sees it.
      QPainter p(&all);
      // The difference of the two screen positions places the pop-up: one at 300,200 over a window
      // at 100,50 is drawn at 200,150.
      p.drawPixmap(popup->mapToGlobal(QPoint()) - top->mapToGlobal(QPoint()), popup->grab());
    }
    all.save(file);
  });
}

}  // namespace tw::acceptance
