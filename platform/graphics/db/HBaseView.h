#pragma once
// The view layer over the segment database: the database object, a model, a view with its
// window, scene, window-space and construction segments, the pointer operators and the
// selection set. The map view and the dialog previews are built on these.
//
// Threads: these objects are made and driven on the user-interface thread; the calls they
// make into the database take its lock like any other caller.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/db/HC.h"

class HBaseView;

// The process's graphics database: made at start-up, deleted after the model at exit.
class HDB {
 public:
  HDB();
  ~HDB();
  void Init();
  HDB(const HDB&) = delete;
  HDB& operator=(const HDB&) = delete;
};

class HBaseModel {
 public:
  HBaseModel();
  virtual ~HBaseModel();
  HC_KEY GetModelKey() const { return model_; }
  // Empties the model: geometry, sub-segments, includes and styles (its own settings stay).
  virtual void Flush();

 private:
  HC_KEY model_ = 0;
};

class HEventListener {
 public:
  virtual ~HEventListener() = default;
};
class HUpdateListener : public HEventListener {};
class HMouseListener : public HEventListener {};
class HObjectManipulationListener : public HEventListener {};

// Event bits of a pointer event.
enum : unsigned {
  MVO_LBUTTON = 0x10,
  MVO_MBUTTON = 0x20,
  MVO_RBUTTON = 0x40,
  MVO_SHIFT = 0x04,
  MVO_CONTROL = 0x02,
};

enum class HEventType { LButtonDown, LButtonUp, LButtonDblClk, MouseMove };

// One pointer event with its position in the view's coordinate systems.
class HEventInfo {
 public:
  HEventInfo() = default;
  HEventInfo(HBaseView* view, HEventType type, int pixelX, int pixelY, unsigned flags);
  HEventType GetType() const { return type_; }
  unsigned GetFlags() const { return flags_; }
  HPoint GetMousePixelPos() const { return pixel_; }
  HPoint GetMouseWindowPos() const { return window_; }  // -1..1, y up
  HPoint GetMouseWorldPos() const { return world_; }    // on the scene
  HBaseView* GetView() const { return view_; }

 private:
  HBaseView* view_ = nullptr;
  HEventType type_ = HEventType::MouseMove;
  unsigned flags_ = 0;
  HPoint pixel_, window_, world_;
};

// Operator results.
enum { HOP_OK = 0, HOP_NOT_HANDLED = 2, HOP_READY = 3 };

class HBaseOperator {
 public:
  explicit HBaseOperator(HBaseView* view) : m_pView(view) {}
  virtual ~HBaseOperator() = default;
  virtual int OnLButtonDown(HEventInfo& event);
  virtual int OnLButtonUp(HEventInfo& event);
  virtual int OnLButtonDblClk(HEventInfo& event);
  virtual int OnLButtonDownAndMove(HEventInfo& event);
  virtual HBaseOperator* Clone();
  virtual const char* GetName();
  HBaseView* GetView() const { return m_pView; }
  // Whether the window should keep the pointer while a drag runs.
  bool WantsMouseCapture() const { return m_bOpStarted; }

  bool m_bOpStarted = false;
  HPoint m_ptFirst;
  HPoint m_ptNew;

 protected:
  HBaseView* m_pView;
};

// Picks under the pointer, with the window's proximity and related-selection limit, into the
// view's selection set.
class HOpSelectAperture : public HBaseOperator {
 public:
  using HBaseOperator::HBaseOperator;
  int OnLButtonDown(HEventInfo& event) override;
  int OnLButtonDown_Hoops7(HEventInfo& event);
  HBaseOperator* Clone() override;
  const char* GetName() override;
};

// A rubber-band rectangle in window coordinates, drawn in the view's window-space segment.
class HOpConstructRectangle : public HBaseOperator {
 public:
  using HBaseOperator::HBaseOperator;
  int OnLButtonDown(HEventInfo& event) override;
  int OnLButtonDownAndMove(HEventInfo& event) override;
  int OnLButtonUp(HEventInfo& event) override;
  HBaseOperator* Clone() override;
  const char* GetName() override;
  bool m_bRectangleExists = false;
};

// Keys the user picked, drawn highlighted while they stay selected.
class HSelectionSet {
 public:
  explicit HSelectionSet(HBaseView* view) : view_(view) {}
  ~HSelectionSet();
  void Init();
  void Select(HC_KEY key);
  void DeSelect(HC_KEY key);
  void DeSelectAll();
  bool IsSelected(HC_KEY key) const;
  int GetSize() const { return static_cast<int>(keys_.size()); }
  HC_KEY GetAt(int index) const;
  void SetSelectionFaceColor(float r, float g, float b);
  void SetSelectionEdgeColor(float r, float g, float b) { SetSelectionFaceColor(r, g, b); }
  void SetSelectionMarkerColor(float r, float g, float b) { SetSelectionFaceColor(r, g, b); }
  void SetSelectionEdgeWeight(float weight) { edgeWeight_ = weight; }
  void SetSelectionMarkerSize(float scale);

 private:
  HBaseView* view_;
  std::vector<HC_KEY> keys_;
  float edgeWeight_ = 2.0f;
};

class HBaseView : public HUpdateListener, public HMouseListener, public HObjectManipulationListener {
 public:
  // window: the surface the driver draws into (its id), or null for none yet.
  HBaseView(HBaseModel* model, const char* alias, const char* driverType, const char* instanceName, void* window,
            void* colorMap = nullptr);
  ~HBaseView() override;
  virtual void Init();
  virtual void FitWorld();

  HBaseModel* GetModel() const { return model_; }
  HC_KEY GetViewKey() const { return driver_; }  // the window (driver) segment
  HC_KEY GetSceneKey() const { return scene_; }
  HC_KEY GetWindowspaceKey() const { return windowspace_; }
  HC_KEY GetConstructionKey() const { return construction_; }
  HC_KEY GetDefaultLightKey() const { return light_; }
  HBaseOperator* GetOperator() const { return operator_; }
  void SetOperator(HBaseOperator* op) { operator_ = op; }  // the caller owns operators
  HSelectionSet* GetSelection() const { return selection_; }
  void SetSelection(HSelectionSet* set) { selection_ = set; }
  int GetHandedness() const;  // 1 right-handed, 0 left-handed
  void SetAxisMode(int mode) { axisMode_ = mode; }
  int GetAxisMode() const { return axisMode_; }
  void SetViewMode(int mode, bool redraw = true);
  int GetViewMode() const { return viewMode_; }
  int GetProjMode() const;  // 1 perspective, 2 orthographic
  void SetProjMode(int mode);
  virtual void CameraPositionChanged(bool emitMessage = true, bool smoothTransition = false);
  int CameraChanges() const { return cameraChanges_; }
  void Update();
  void EmitDeSelectAllMessage();

  // Pointer events go to the current operator.
  int OnLButtonDown(HEventInfo& e) { return operator_ ? operator_->OnLButtonDown(e) : HOP_OK; }
  int OnLButtonUp(HEventInfo& e) { return operator_ ? operator_->OnLButtonUp(e) : HOP_OK; }
  int OnLButtonDblClk(HEventInfo& e) { return operator_ ? operator_->OnLButtonDblClk(e) : HOP_OK; }
  int OnLButtonDownAndMove(HEventInfo& e) { return operator_ ? operator_->OnLButtonDownAndMove(e) : HOP_OK; }

 private:
  HBaseModel* model_;
  HC_KEY driver_ = 0, scene_ = 0, windowspace_ = 0, construction_ = 0, light_ = 0;
  HBaseOperator* operator_ = nullptr;
  HSelectionSet* selection_ = nullptr;
  int axisMode_ = 1;
  int viewMode_ = 0;
  int cameraChanges_ = 0;
};

// The registry of draw callbacks.
class HImManager {
 public:
  static HImManager* GetCurrentHImManager();
  void RegisterOneCallback(const char* name, HIC_Marker_Callback callback);
  void RegisterOneCallback(const char* name, HIC_Polyline_Callback callback);
};

class HUtility {
 public:
  // Swaps coordinates so that a holds the minimum and b the maximum of each axis.
  static void Order(HPoint* a, HPoint* b);
  // A wire box of 12 lines in the open segment.
  static void InsertBox(const HPoint* min, const HPoint* max);
  // A closed rectangle in the named segment (window coordinates for the window-space segment).
  static void InsertRectangle(const char* segment, float x0, float y0, float x1, float y1, float z = 0.0f,
                              bool fill = false);
};

class HUtilityGeometryCreation {
 public:
  // The point at `angle` radians on a circle of `radius` about `center` in the x-y plane.
  static void GeneratePointOnCircle(HPoint* point, const HPoint& center, float radius, int axis, float angle);
};
