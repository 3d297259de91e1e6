#pragma once
// What the map view's operators and overlays ask of the subsystems around the map that live
// elsewhere: the map window's camera history and last pick, the main frame's pick hand-over,
// the figure model's nodes, the DXF backgrounds' selections, and the instrument, station and
// stake-out state the live position needs. The program's map installs its answers and the
// survey derives from them (MeasureProgram.cpp); without them the defaults answer "none" (no
// pick mode, no requester, no figure node, no instrument, no station set up, no receiver
// connected) and hand-overs go nowhere.
//
// The installed object belongs to whoever installs it and must outlive the map; null puts the
// default back. Operators call it on the user-interface thread; the live-position questions
// (instrument type, prism search, occupied point, receiver state) also come from the
// instrument and receiver threads, so an implementation answers those from any thread.

struct PNT;
struct segment_pnt;
class Object;

namespace tw::mapview {

class MapNeighbours {
 public:
  virtual ~MapNeighbours() = default;

  // The map window: the camera history (1 saves, anything else restores), where the pen went
  // down last (screen coordinates) and the item picked last.
  virtual void SaveRestoreCamera(int save) { (void)save; }
  virtual void SetLastClickPoint(int x, int y) { (void)x, (void)y; }
  virtual void SetLastPick(Object* item) { (void)item; }

  // The main frame's pick hand-over.
  virtual int GetPickMode() { return 0; }
  virtual void SendPickToRequester(Object* item, long key) { (void)item, (void)key; }
  virtual void OnItemPicked(Object* item) { (void)item; }
  virtual void SetPickedFigure(segment_pnt* node) { (void)node; }
  virtual void SendPickedId(segment_pnt* node) { (void)node; }
  virtual void SetPickedAlignment(Object* alignment) { (void)alignment; }
  // Posts a command to the main frame window.
  virtual void PostFrameCommand(int command) { (void)command; }
  virtual void ActivateParcelTool(int on, Object* parcel) { (void)on, (void)parcel; }
  virtual void CancelPickRequest() {}

  // The figure model: the node whose graphics key is the key, and the current node.
  virtual segment_pnt* FindNodeByHandle(long key) {
    (void)key;
    return nullptr;
  }
  virtual void SetCurrentNode(segment_pnt* node) { (void)node; }
  // A node's neighbours in its chain, its point record and segment kind (0 straight, 1 and 2
  // centre of an arc, 3 point on an arc, 6 end of a spline segment), and of its figure the
  // closed flag and the first and last nodes. None without a figure model.
  virtual segment_pnt* NodeNext(segment_pnt* node) {
    (void)node;
    return nullptr;
  }
  virtual segment_pnt* NodePrevious(segment_pnt* node) {
    (void)node;
    return nullptr;
  }
  virtual bool NodePoint(segment_pnt* node, PNT* out) {
    (void)node, (void)out;
    return false;
  }
  virtual int NodeKind(segment_pnt* node) {
    (void)node;
    return 0;
  }
  virtual int FigureClosed(segment_pnt* node) {
    (void)node;
    return 0;
  }
  virtual segment_pnt* FigureFirstNode(segment_pnt* node) {
    (void)node;
    return nullptr;
  }
  virtual segment_pnt* FigureLastNode(segment_pnt* node) {
    (void)node;
    return nullptr;
  }

  // A DXF background's selection: 1 a marker, 2 a polyline or arc, 0 anything else; the
  // figure built from a selected polyline or arc (its first node), or none.
  virtual int DxfSelectionKind(Object* dxf, long key) {
    (void)dxf, (void)key;
    return 0;
  }
  virtual segment_pnt* DxfSelectionToFigure(Object* dxf, long key) {
    (void)dxf, (void)key;
    return nullptr;
  }

  // The live position: the current instrument type (2 total station, 3 manual, 4, 16, 32
  // receiver types; 0 none), whether the total station can search for the prism, the occupied
  // station point (false when no station is set up), the receiver's connected state and
  // whether the job's projection is south-oriented, and the stake-out bar's navigation.
  virtual int InstrumentType() { return 0; }
  virtual int CanSearch() { return 0; }
  virtual bool GetOccupiedPnt(PNT* out) {
    (void)out;
    return false;
  }
  virtual int ReceiverConnected() { return 0; }
  virtual int SouthOrientedProjection() { return 0; }
  virtual void UpdateNavigation(double northing, double easting, double elevation, double speed, double heading) {
    (void)northing, (void)easting, (void)elevation, (void)speed, (void)heading;
  }
};

MapNeighbours& GetMapNeighbours();
void SetMapNeighbours(MapNeighbours* neighbours);

}  // namespace tw::mapview
