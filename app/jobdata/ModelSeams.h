#pragma once
// What the job model (the document, its collections and the geometry elements) asks of the
// parts of the program around it: the map model that draws the elements, the LandXML reader
// that re-reads what was dropped from memory, the background map manager that knows the
// job's LandXML file, the file browser and questions of a save, the stake-out manager's
// alignment and the surface manager's tree, and the program settings the drawings read.
//
// Each part installs its own implementation at start-up (the map view, the background map
// manager, rawdata, stake-out and roads); without one these defaults draw nothing, know no
// LandXML file and answer every question with "cancel". The LandXML reader's default is the
// program's import. The installed objects belong to whoever installs them and
// must outlive their use; passing null puts the default back. User-interface thread only.

#include <functional>

#include "platform/framework/values/CString.h"

struct PNT;
class Object;
class Alignment;
class LXDocLQ;
class FStream;

namespace tw::jobdata {

// The map model's drawing calls. Coordinates are model coordinates; the map shifts them into
// its local frame. Keys are the graphics kit's segment and geometry keys (0 = none).
class ModelDrawSeam {
 public:
  virtual ~ModelDrawSeam() = default;
  // Segments.
  virtual void OpenSegmentByKey(long key) { (void)key; }
  // Opens (creating it when missing) a named child of the open segment; its key.
  virtual long OpenSubSegment(const char* name) {
    (void)name;
    return 0;
  }
  virtual void CloseSegment() {}
  virtual void DeleteByKey(long key) { (void)key; }
  // Empties the named parts ("geometry", "everything", "geometry,segments") of the segment.
  virtual void FlushContents(long key, const char* what) { (void)key, (void)what; }
  virtual void SetColorByIndex(const char* what, int index) { (void)what, (void)index; }
  virtual void SetVisibility(const char* options) { (void)options; }
  virtual void SetSelectability(const char* options) { (void)options; }
  virtual void SetTextAlignment(const char* alignment) { (void)alignment; }
  // Geometry into the open segment.
  virtual void RestartInk() {}
  virtual void InkPnt(double x, double y, double z) { (void)x, (void)y, (void)z; }
  virtual int InsertLinePnts(const PNT& a, const PNT& b) {
    (void)a, (void)b;
    return 0;
  }
  // The arc from a through m to b.
  virtual int InsertArcPnts(const PNT& a, const PNT& m, const PNT& b) {
    (void)a, (void)m, (void)b;
    return 0;
  }
  // A quadrilateral or polygon of count points (x, y, z triples).
  virtual long InsertPolygon(int count, const double* points) {
    (void)count, (void)points;
    return 0;
  }
  virtual long InsertText(double x, double y, double z, const CString& text) {
    (void)x, (void)y, (void)z, (void)text;
    return 0;
  }
  virtual long InsertMarker(double x, double y, double z) {
    (void)x, (void)y, (void)z;
    return 0;
  }
  // A point of a cross-section drawing, in the section's own frame (offset, height), into the
  // segment the caller opened itself (a section view's, not the model's): the point continues
  // the section line begun by RestartInk and, with symbol set, carries the section symbol image.
  virtual void InsertSectionPoint(double offset, double height, int symbol) {
    (void)offset, (void)height, (void)symbol;
  }
  // A triangle mesh: vertices (x, y, z triples) and a face list (3, i, j, k per face).
  virtual long InsertShell(int vertexCount, const float* vertices, int faceListLength, const int* faceList) {
    (void)vertexCount, (void)vertices, (void)faceListLength, (void)faceList;
    return 0;
  }
  virtual void SetFaceColor(long shellKey, int face, int index) { (void)shellKey, (void)face, (void)index; }
  // The colour of the shell's edge between two of its vertices.
  virtual void SetEdgeColor(long shellKey, int vertex1, int vertex2, int index) {
    (void)shellKey, (void)vertex1, (void)vertex2, (void)index;
  }
  // Work-area markers (sets 7 and 8 hold an alignment's station ticks).
  virtual void ClearWorkareaMarkers(int set) { (void)set; }
  virtual void DrawWorkareaPoint(const PNT& at, int symbol, int set, const CString& label) {
    (void)at, (void)symbol, (void)set, (void)label;
  }
  // Centres the map's view on the point (the scale kept).
  virtual void CentreOn(const PNT& at) { (void)at; }
  // The map model's local origin (elevation used for drawings laid flat).
  virtual void LocalOrigin(double& x, double& y, double& z) { x = y = z = 0.0; }
  virtual void UpdateMap() {}
  // Fits the map's camera to the world box of the segment or item.
  virtual void ZoomToKey(long key) { (void)key; }
  // The map's foreground colour index (0 on a white map).
  virtual int ForegroundColour() { return 0; }
  virtual int BackgroundColour() { return 255; }
  // The map's colour scheme (2: white background).
  virtual int MapColourScheme() { return 0; }
};

// The LandXML reader: re-reads the surfaces of a file whose Definitions were dropped from
// memory. 1 when the file was read again, 0 when that is not possible (the file cannot be
// read). The default is the program's import (ProgramLandXMLFactory.h), which fills only the
// Definitions marked for loading and leaves the rest of the document as it is.
class LandXmlReaderSeam {
 public:
  virtual ~LandXmlReaderSeam() = default;
  virtual int Load(const CString& path, LXDocLQ& document);
};

// Saving the job's LandXML file: the background map manager's LandXML layer, the file
// browser and the questions the save asks.
class DocumentFileSeam {
 public:
  virtual ~DocumentFileSeam() = default;
  // The path of the job's LandXML layer; empty when there is none.
  virtual CString GetXmlLayerPath() { return CString(); }
  virtual void ReplaceXmlLayer(const CString& path) { (void)path; }
  // The file browser ("*.xml", starting in the folder); an empty result when cancelled.
  virtual CString BrowseForFile(const CString& title, const CString& folder) {
    (void)title, (void)folder;
    return CString();
  }
  // A question with two keys: 1 for the first, 2 for the second, 0 when closed.
  virtual int AskTwoKeys(const CString& title, const CString& text, const CString& first, const CString& second) {
    (void)title, (void)text, (void)first, (void)second;
    return 0;
  }
  virtual void ShowNotice(const CString& title, const CString& text) { (void)title, (void)text; }
  // The job folder and the data folder (ending in "\\"); the save writes only inside them.
  // The defaults are the open job's folders.
  virtual CString JobFolder();
  virtual CString DataFolder();
};

// The modules above the model that it informs: the figures, stake-out and the surface manager.
class ModelPeersSeam {
 public:
  virtual ~ModelPeersSeam() = default;
  // The stake-out manager's alignment.
  virtual Alignment* StakeoutAlignment() { return nullptr; }
  virtual void SetStakeoutAlignment(Alignment* alignment) { (void)alignment; }
  // The surface manager rebuilds its tree the next time it opens.
  virtual void InvalidateSurfaceTree() {}
  // The job's figures written into a surface's source data (each figure's own writer), and
  // the number of figures.
  virtual void WriteFigures(FStream& stream) { (void)stream; }
  virtual int FigureCount() { return 0; }
  // Feeds the figures into the surface library's open break-line list (kvAddBrkListPnt_multiple),
  // one line per figure, leaving out the figures whose feature keeps them out of surfaces.
  // step is called after each figure with the number walked so far and answers false to stop;
  // false when stopped.
  virtual bool AddFigureBreakLines(const std::function<bool(int walked)>& step) {
    (void)step;
    return true;
  }
};

// Program settings the model reads.
struct ModelSettings {
  int viewRes = 96;
  bool monoDisplay = false;
  bool surfacePreserveTIN = false;
  bool surfaceColours = true;
  int curveUpdateMode = 0;
  // Metres per job length unit (template ribbons step every 5 metres).
  double metresPerUnit = 1.0;
  // 1 metre, 2 foot, 4 US survey foot.
  int lengthUnitGroup = 1;
};

struct ModelSeams {
  ModelDrawSeam* draw;
  LandXmlReaderSeam* reader;
  DocumentFileSeam* file;
  ModelPeersSeam* peers;
};
ModelSeams& GetModelSeams();
void SetModelDrawSeam(ModelDrawSeam* s);
void SetLandXmlReaderSeam(LandXmlReaderSeam* s);
void SetDocumentFileSeam(DocumentFileSeam* s);
void SetModelPeersSeam(ModelPeersSeam* s);
ModelSettings& GetModelSettings();

}  // namespace tw::jobdata
