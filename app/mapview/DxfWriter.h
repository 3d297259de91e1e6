#pragma once
// The program's DXF writer: the groups of a minimal R12 drawing (a header with the point
// display, one layer table, the entities, the end marker), built in memory. Texts are written
// as Windows-1252 on one line each (line breaks become blanks, characters the code page lacks
// "?"), numbers in the C locale's form whatever the process's locale. The job's export writes
// through it, and so does every test and benchmark that needs a drawing of these kinds.
//
// Threads: any; one writer per drawing.

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace tw::mapview {

class DxfWriter {
 public:
  using Xyz = std::array<double, 3>;

  // The header: point display mode 3 and the point size as given (a number's text); numbers
  // are written with the decimals given.
  explicit DxfWriter(const std::string& pointSize = "0.2", int decimals = 6);

  // The layer table, between the header and the entities: each name once, case aside.
  void Layer(const std::wstring& name, int colour = 7);
  // Ends the layer table and starts the entities.
  void BeginEntities();

  // Entities. A colour of 256 (by layer) writes no colour group.
  void Point(const std::wstring& layer, const Xyz& at, int colour = 256);
  // A text of the height as given (a number's text), left-aligned at its point.
  void Text(const std::wstring& layer, const std::wstring& text, const Xyz& at, const std::string& height);
  // A 3D polyline through the vertices, each vertex on the layer in the colour.
  void Polyline3D(const std::wstring& layer, int colour, const std::vector<Xyz>& vertices);
  void Line(const std::wstring& layer, const Xyz& from, const Xyz& to);
  // An arc about the centre, counter-clockwise from the start to the end angle (degrees).
  void Arc(const std::wstring& layer, const Xyz& centre, double radius, double start, double end);
  void Face3D(const std::wstring& layer, const std::array<Xyz, 4>& corners);
  // Groups written elsewhere (the surface library's contours), taken as they stand.
  void Append(const std::string& groups) { out_ += groups; }

  // Ends the entities and the drawing; the whole text.
  std::string Finish();

  // A text as the writer puts it in a group (Windows-1252, one line).
  static std::string Cp1252(const std::wstring& text);

 private:
  void Group(const char* code, std::string_view value);
  void Number(const char* code, double value);
  void Whole(const char* code, long value);
  void Xyz3(const Xyz& p, int first);

  std::string out_;
  std::vector<std::wstring> layers_;  // lower case
  int decimals_ = 6;
  bool entities_ = false;
};

}  // namespace tw::mapview
