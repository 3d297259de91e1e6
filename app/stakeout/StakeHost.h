#pragma once
// What stake-out asks of the landed parts of the program around it: the application's settings
// dialog and current code, the text viewer, the files, the main frame's stake-out mode, the map
// and its sketch, the job's points, stake list and surface (the main window and its layout, the
// unit object, the texts, the instrument type, the sounds, the wait cursor, the prompts,
// the store point dialog and the raw observation file are called directly, HostCalls.h). The
// program installs StakeProgramHost (StakeProgram.h); tests install a recording double. The
// default does nothing and answers "none". User-interface thread only.

#include <string>
#include <vector>

#include "platform/framework/values/CString.h"
#include "tools/calc/Crds.h"
#include "tools/calc/SurveyState.h"

class CgPointLQ;
class CWnd;

class StakeHost {
 public:
  virtual ~StakeHost() = default;

  // --- the application ---
  // The text viewer: keys 0 only the right key, 1 the report's keys (left 24717, right, and
  // the middle key 2624); answers the command that ended it (1, 2 or 2624).
  virtual int ShowText(const CString& title, const CString& text, int keys) {
    return (void)title, (void)text, (void)keys, 2;
  }
  // The program settings dialog on the stake-out group (its close comes back through the
  // stake-out services' OnSettingsChanged).
  virtual void ShowSettings(int group) { (void)group; }
  virtual void SaveSettings() {}
  // The main frame's stake-out mode (UI mode 7) on or off, showing or hiding the bar.
  virtual void SetStakeMode(int on) { (void)on; }
  virtual void ReturnToMenu() {}
  // The measure bar's current code.
  virtual CString CurrentCode() { return CString(); }

  // --- the map ---
  virtual void SetMapUpdates(int on) { (void)on; }
  virtual void UpdateMap() {}
  virtual void SetMapMessage(const CString& text) { (void)text; }
  virtual void SetMapRotation(double azimuth, const CString& label) { (void)azimuth, (void)label; }
  virtual void CenterOn(const PNT& p) { (void)p; }
  virtual void ZoomTo(const PNT& a, const PNT& b) { (void)a, (void)b; }
  virtual void SaveCamera() {}
  virtual void RedrawArrow() {}
  virtual void SetModelDisplayMode(int mode) { (void)mode; }
  virtual void FlushNavTool() {}
  // The "staking" sketch: begun afresh, then markers, lines and the tolerance circle. Colours
  // are the map's colour indices.
  virtual void BeginSketch() {}
  virtual void ClearSketch() {}
  virtual void SketchMarker(const PNT& p, int colour, const char* symbol, double size, double contrast,
                            int contrastColour) {
    (void)p, (void)colour, (void)symbol, (void)size, (void)contrast, (void)contrastColour;
  }
  virtual void SketchLine(const PNT& a, const PNT& b, int colour, const char* pattern, double weight, int arrow) {
    (void)a, (void)b, (void)colour, (void)pattern, (void)weight, (void)arrow;
  }
  virtual void SketchCircle(const PNT& centre, double radius, int colour, const char* pattern, double weight,
                            int filled, int fillColour) {
    (void)centre, (void)radius, (void)colour, (void)pattern, (void)weight, (void)filled, (void)fillColour;
  }

  // The map's work area: marker sets of work-area symbols and groups of construction lines.
  virtual void ClearWorkareaMarkers(int set) { (void)set; }
  virtual void DrawWorkareaPoint(const PNT& p, int symbol, int set) { (void)p, (void)symbol, (void)set; }
  virtual void ClearConstructionLines(int group) { (void)group; }
  virtual void DrawConstructionLine(const PNT& a, const PNT& b, int group) { (void)a, (void)b, (void)group; }
  // A symbol's bitmap as red, green, blue bytes; false when it cannot be loaded.
  virtual bool LoadSymbolImage(int symbol, std::vector<unsigned char>* pixels, int* width, int* height) {
    return (void)symbol, (void)pixels, (void)width, (void)height, false;
  }
  // The main frame's map with a return bar; returning shows the caller again.
  virtual void ShowMapFor(CWnd* caller) { (void)caller; }
  // The main frame's section view bar shown or hidden (UI mode 22 and back to 7): the key of its
  // drawing segment when shown, else 0. FitSectionView fits its camera to the box and redraws.
  virtual long ShowSectionView(int on) { return (void)on, 0; }
  virtual void FitSectionView(double minX, double maxX, double minY, double maxY) {
    (void)minX, (void)maxX, (void)minY, (void)maxY;
  }
  // The application's current surface (the engine's name), empty when none.
  virtual std::string CurrentSurfaceName() { return std::string(); }

  // The map's pick-line tool for a requester (its end comes back through the stake-out manager's
  // line stake-out with the picked figure); the line stake-out's map graphics removed.
  virtual void PickLine(CWnd* requester) { (void)requester; }
  virtual void ClearStakeLineGraphics() {}
  // --- the job ---
  virtual bool ResolvePnt(const CString& name, PNT* out) { return (void)name, (void)out, false; }
  virtual bool PointExists(const CString& name) { return (void)name, false; }
  // Name order; with an empty name NextPoint gives the first point. 1 when stepped.
  virtual int NextPoint(PNT* inOut) { return (void)inOut, 0; }
  virtual int PrevPoint(PNT* inOut) { return (void)inOut, 0; }
  virtual int NearestPoint(double northing, double easting, PNT* out) {
    return (void)northing, (void)easting, (void)out, 0;
  }
  // A job point picked through the coordinate database; 0 when cancelled.
  virtual int BrowseSelect(PNT* out) { return (void)out, 0; }
  // The job's stake list.
  virtual int ListOrder() { return 0; }
  virtual void SetListOrder(int on) { (void)on; }
  virtual void ResetStakeOrder() {}
  virtual int NextToStake(PNT* out) { return (void)out, 0; }
  virtual int PrevToStake(PNT* out) { return (void)out, 0; }
  virtual void MarkStaked(const PNT& design) { (void)design; }
  // The map's pick-a-point tool with its prompt; its end calls back with the command (2382 a
  // confirmed point) and the point; 0 when the tool could not start. EndPointPick closes it.
  virtual int PickPoint(const CString& prompt, void (*callback)(int, CgPointLQ*)) {
    return (void)prompt, (void)callback, 0;
  }
  virtual void EndPointPick() {}
  // The job point of that name, when it is to be staked out (role 2), becomes staked out (3).
  virtual void MarkPointStaked(const CString& name) { (void)name; }
  // The current surface's elevation (the surface engine's, on CurrentSurfaceName); false without
  // a surface or off it.
  virtual bool SurfaceZ(double easting, double northing, double* z);

  // --- files ---
  virtual CString JobFolder() { return CString(); }
  // The file browser in the folder with its mode flags (0x02 an existing file, 0x04 a name may be
  // typed, 0x10 an existing file is replaced only after a question); 1 and the path when confirmed.
  virtual int BrowseFile(const CString& title, const CString& folder, int mode, CString* path) {
    return (void)title, (void)folder, (void)mode, (void)path, 0;
  }
  // The report viewer on a comma-separated file (one header row, cells as stored), modally.
  virtual void ShowReport(const CString& path) { (void)path; }
};
