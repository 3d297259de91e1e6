#pragma once
// DXF exchange: the job written out as a DXF drawing, and DXF drawings read in as background
// layers under the job.
//
// The reader takes a file (or bytes in memory) as group-code / value line pairs, skips the
// header (noting the drawing's version for the text encoding), turns the LAYER table into
// layers of its own and draws the ENTITIES section into them through the map model. Every
// layer gets a segment with a neutral name of the reader's making ("layer 12"); the file's
// layer name is kept beside it, so no text of a file ever reaches the graphics kit as a path.
// A failed or cancelled import removes the layers it made and nothing else.
//
// The writer produces a minimal DXF (header, layer table, entities) from what the job source
// answers, built whole in memory and replaced atomically over the target.
//
// Threads: user-interface thread; one import or export at a time per object.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/graphics/db/HC.h"

class NDCModel;

namespace tw::mapview {

// One layer a DXF import made: the file's name (UTF-8), the file, the segment and its state.
struct DxfLayer {
  std::string name;
  std::wstring path;
  HC_KEY segment = 0;
  int colour = 7;
  bool visible = true;
};

// What the export reads of the job. The default answers "none": an empty drawing.
struct DxfPoint {
  std::wstring name, code, note;
  double e = 0.0, n = 0.0, z = 0.0;
};
struct DxfFigureNode {
  double e = 0.0, n = 0.0, z = 0.0;
  // 0 straight, 1 arc about the next node as centre, 2 the same the long way, 3 arc through
  // the next node, 6 smoothed curve.
  int type = 0;
};
struct DxfFigure {
  std::wstring code;
  std::vector<DxfFigureNode> nodes;
};
struct DxfFeature {
  std::wstring layer;
  int pointColour = 0;
  int lineColour = 0;
};
class DxfJobSource {
 public:
  virtual ~DxfJobSource() = default;
  virtual std::vector<DxfPoint> Points() { return {}; }
  virtual std::vector<DxfFigure> Figures() { return {}; }
  // The feature of a code (case-insensitive; an empty code finds the first feature).
  virtual bool FindFeature(const std::wstring& code, DxfFeature* out) {
    (void)code, (void)out;
    return false;
  }
  // Layer names of the automap entries whose feature is in use, in the library's order.
  virtual std::vector<std::wstring> AutomapLayersInUse() { return {}; }
  // Contour polylines of the surfaces shown with contours, appended to the drawing; false
  // when the surface library cannot write them (the export then says so).
  virtual bool WriteContours(std::string* out) {
    (void)out;
    return false;
  }
  // Divisions of a smoothed curve span (the display's curve resolution).
  virtual int CurveResolution() { return 10; }
};
DxfJobSource& GetDxfJobSource();
void SetDxfJobSource(DxfJobSource* source);
// Whether a source other than the default is installed.
bool HasDxfJobSource();

// Counts of what an import read, by kind, in model space (paper space entities not counted).
struct DxfImportCounts {
  long lines = 0, points = 0, circles = 0, arcs = 0, texts = 0, polylines = 0, faces = 0, traces = 0;
  long vertices = 0, layers = 0;
  // The entities of kinds the reader does not draw, by their names (as the file spells them),
  // in the order the file first holds each.
  std::vector<std::pair<std::string, long>> skipped;
};

}  // namespace tw::mapview

class NDCDxf {
 public:
  NDCDxf();
  virtual ~NDCDxf();
  NDCDxf(const NDCDxf&) = delete;
  NDCDxf& operator=(const NDCDxf&) = delete;

  // Reads a DXF file (a controller path) into the model as background layers; 1 when it was
  // read to its end marker. On failure errorText (when given) says why; the layers this import
  // made are gone and everything else is as it was.
  int ImportDxf(NDCModel* model, std::wstring path, std::wstring* errorText = nullptr);
  // The same from bytes in memory; name stands for the file in the layer records.
  int ImportDxfBytes(NDCModel* model, std::string_view bytes, const std::wstring& name,
                     std::wstring* errorText = nullptr);

  // Progress of a long import or export: called with 0..99; answering false cancels (an import
  // then fails).
  void SetProgress(std::function<bool(int percent)> progress) { progress_ = std::move(progress); }

  // The layers of all imports, in the order they were made.
  const std::vector<tw::mapview::DxfLayer>& Layers() const { return layers_; }
  // Removes the layers of one file (their segments and records); false when it had none.
  bool UnloadFile(const std::wstring& path);
  void UnloadAll();
  // Shows or hides a layer (file name as read) of one file.
  bool SetLayerVisible(const std::wstring& path, const std::string& name, bool visible);
  const tw::mapview::DxfImportCounts& Counts() const { return counts_; }
  // What the last import did not draw, for the surveyor: each kind skipped and how many, and
  // that the drawing saved as R12 DXF keeps them; empty when it drew every kind it held.
  std::wstring SkippedReport() const;
  // The drawing's version as its header names it ("" when none).
  const std::string& Version() const { return version_; }

  // Writes the job to a DXF file (a controller path); 1 when the whole file was written.
  // An existing file is left as it was when writing fails.
  int ExportDxf(std::wstring path, int lines, int points, int nameLabel, std::wstring nameLayer, int elevLabel,
                std::wstring elevLayer, int descLabel, std::wstring descLayer, int noteLabel, std::wstring noteLayer,
                std::wstring textHeight, int contours);
  // The drawing the export writes, as bytes (Windows-1252 text).
  std::string ExportText(int lines, int points, int nameLabel, std::wstring nameLayer, int elevLabel,
                         std::wstring elevLayer, int descLabel, std::wstring descLayer, int noteLabel,
                         std::wstring noteLayer, std::wstring textHeight, int contours,
                         bool* contoursMissing = nullptr);

  // Feature look-ups of the export.
  std::wstring FeatureLayer(const std::wstring& code);
  int FeaturePointColour(const std::wstring& code);
  int FeatureLineColour(const std::wstring& code);

  // The display colour of a DXF colour number (monochrome, white background, background).
  static int DisplayColour(int colour);
  // Text control codes of a TEXT value replaced (UTF-8 in and out).
  static std::string ReplaceControlCodes(const std::string& text);

 private:
  class Reader;
  friend class Reader;
  HC_KEY LayerRoot();
  int Import(NDCModel* model, std::string_view bytes, const std::wstring& path, std::wstring* errorText);

  std::vector<tw::mapview::DxfLayer> layers_;
  HC_KEY ownRoot_ = 0;
  long nextSegment_ = 0;
  std::function<bool(int)> progress_;
  tw::mapview::DxfImportCounts counts_;
  std::string version_;
};
