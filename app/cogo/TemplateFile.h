#pragma once
// Point and figure templates: a group of points and figures saved from one place of a job into
// a ".tpl" file and laid down again elsewhere onto a reference point, turned by an angle. The
// save bar fills a template with the job's own points and figures (not owned); the open bar
// reads a file into owned copies, places them and creates them in the job.
//
// The file: "Points_Start", "  Point,name,N,E,Z,code" lines, "Points_End", an empty line,
// "Figures_Start", blocks of "  Figure_Start", "    Node,name,kind" and "  Figure_End",
// "Figures_End" and an empty line; 8-bit text written with CR LF, read with either line end.
// Names and codes that could not be read back (a comma, a control character, a leading "{"
// with a trailing "}") are refused when writing.

#include <unordered_set>
#include <vector>

#include "platform/framework/values/CString.h"
#include "tools/base/SegmentPnt.h"

class CgPoint;

struct TemplateSelect {
  int itemKind = 0;  // 0 point, 1 figure
  CgPoint* templatePoint = nullptr;
  CgPoint* placedPoint = nullptr;
  figure_rec* figureRecord = nullptr;
  long markerKey = 0;
  int isBase = 0;
};

class CTemplateFile {
 public:
  explicit CTemplateFile(int ownsItems);
  virtual ~CTemplateFile();
  CTemplateFile(const CTemplateFile&) = delete;
  CTemplateFile& operator=(const CTemplateFile&) = delete;

  void Clear();
  void AddPoint(CgPoint* point, CgPoint* placed, int isBase);
  void AddFigure(figure_rec* figure);
  bool ContainsPoint(const CgPoint* point) const;
  bool ContainsFigure(const figure_rec* figure) const;
  void SetBasePoint(long key);
  bool GetBasePoint(double* n, double* e, double* z) const;
  CgPoint* FindPlaced(const CString& name) const;
  bool GetPlacedPnt(PNT* record) const;
  // Draws the placed points as markers and the figures dashed into an open sketch segment.
  void Draw(long segment);
  // Lays the placed copies down: the base point onto the reference point, the others turned
  // clockwise by the angle (degrees) about it.
  void Place(CgPoint* reference, double angle);
  // Stores the placed points (not the base point) under the next point names and makes the
  // figures through them; the number of points stored.
  int CreateInJob(CgPoint* reference);
  // False when the file cannot be written or a name or code cannot be kept (BadName says
  // which point); nothing is written then.
  bool Write(const CString& path);
  bool Read(const CString& path);
  static bool GetField(const CString& line, int n, CString& out);
  // False for a field that is missing, empty, or a number that is no plain decimal ("nan",
  // "inf", hexadecimal); other text reads as 0.0.
  static bool GetFieldDouble(const CString& line, int n, double* out);
  // Whether a name or code can be written so that it reads back unchanged.
  static bool IsWritableText(const CString& text);

  const std::vector<TemplateSelect*>& Items() const { return m_items; }
  int OwnsItems() const { return m_bOwnsItems; }
  CString BadName() const { return m_strBadName; }

 private:
  std::vector<TemplateSelect*> m_items;
  // The points and figures among the items, so a window of thousands is taken in one pass.
  std::unordered_set<const void*> m_itemSet;
  int m_bOwnsItems;
  CString m_strBadName;
};
