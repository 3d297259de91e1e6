#pragma once
// The application's one unit object: every screen turns distances, coordinates, elevations,
// angles, directions, areas and volumes into text and back through it, in the units, decimals
// and direction style of the open job. It also carries the coordinate order with its labels
// and the small helpers that screens share (point look-ups by name, 8-bit texts, folder and
// file tests, leading numbers, rounding, line and circle constructions). Its texts, its
// messages and the job's points come from the application (SurveyUtilityCalls.h).
//
// Unit codes: length 1 metre, 2 international foot, 3 international feet and inches,
// 4 US survey foot, 5 US survey feet and inches, 23 millimetre; angle 6 decimal degrees,
// 7 degrees and decimal minutes, 8 degrees-minutes-seconds, 9 latitude, 10 longitude,
// 11 radians, 12 gons, 22 packed DDD.MMSS; area 13 m², 14 ha, 15 ft², 16 acre, 17 US ft²,
// 18 US acre; volume 19 m³, 20 ft³, 21 US ft³. A unit argument of 0 means the job's unit of
// that kind; decimals below 0 mean the job's decimals.
//
// Every formatter gives the empty text for -99999999.0 and for a value that is not finite.
// The parsers give 0.0 for an empty text and -99999999.0, after the input-error message, for
// text they cannot read.
//
// Threads: the unit fields are written by the user-interface thread only. The parsers, the
// point look-ups and the folder and file tests run on that thread (they may show a message or
// write the found paths); the static helpers keep no state and may be called from any thread.

#include "platform/framework/values/CString.h"
#include "tools/calc/Crds.h"

class CgPoint;

class CSurveyUtility {
 public:
  CSurveyUtility();
  virtual ~CSurveyUtility();
  CSurveyUtility(const CSurveyUtility&) = delete;
  CSurveyUtility& operator=(const CSurveyUtility&) = delete;

  // Unit setup. The length unit and direction format setters also update the calculation
  // library, so they are always set through these.
  void SetLengthUnit(int unit, int forDefaults);
  void SetDirectionFormat(int format, int forDefaults);
  void SetLengthPrecision(int decimals, int forDefaults);
  void SetAnglePrecision(int decimals, int forDefaults);
  int GetDefaultLengthPrecision(int unit) const;
  int GetDefaultAnglePrecision(int unit) const;
  static int GetLengthUnitGroup(int unit);
  static int GetAngleUnitGroup(int unit);
  int GetDefaultAreaUnit() const;

  // Conversions.
  double ConvertLength(double value, int from, int to) const;
  double ConvertAngle(double value, int from, int to) const;
  double ConvertArea(double value, int from, int to) const;
  double ConvertVolume(double value, int from, int to) const;
  double NormalizeAngle(double value, int unit) const;
  double NormalizeAngleSigned(double value, int unit) const;
  double ToDisplayAzimuth(double degrees) const;

  // Formatters.
  CString FormatDistance(double value, int from = 0, int to = 0, int decimals = -1) const;
  CString FormatAngle(double value, int asDirection = 0, int from = 0, int to = 0, int decimals = -1) const;
  CString FormatArea(double value, int from = 0, int to = 0) const;
  CString FormatVolume(double value, int from = 0, int to = 0) const;
  static void SplitDMS(double value, int decimals, double* sign, double* degrees, double* minutes,
                       double* seconds = nullptr);
  static void SplitFeetInches(double value, int* sign, int* feet, int* inches, int* numerator, int* denominator);
  static bool IsFiniteNumber(double value);

  // Coordinate order: the point last handed over is the one FormatCoordinate shows.
  void SetCoordinates(double northing, double easting, double elevation);
  void SetCoordinatesFromPoint(const CgPoint* point);
  void SetCoordinatesFromPnt(const PNT* record);
  CString FormatCoordinate(int position, int from = 0, int to = 0, int decimals = -1) const;
  CString GetCoordinateLabel(int position, int style = 0, int colon = 0, int width = -1) const;
  void PutFirstCoordinate(double value, PNT* record, double* northing = nullptr, double* easting = nullptr) const;
  void PutSecondCoordinate(double value, PNT* record, double* northing = nullptr, double* easting = nullptr) const;
  void PutElevation(double value, PNT* record, double* elevation = nullptr) const;

  // Parsers.
  double ParseDistance(const CString& text, int inUnit = 0, int outUnit = 0);
  // As ParseDistance, without the input-error message: for callers that refuse the value
  // with a message of their own.
  double ReadDistance(const CString& text, int inUnit = 0, int outUnit = 0);
  double ParseAngle(const CString& text, int inUnit = 0, int outUnit = 0);
  static int CountWords(const CString& text);
  static double GetWordValue(const CString& text, int index);
  void ShowRecallError();

  // Point look-ups in the open job; names compared exactly. With warn 1 an unknown, non-empty
  // name shows the point-not-found message.
  bool PointExists(const CString& name, int warn);
  bool ResolvePoint(const CString& name, CgPoint** point, int warn);
  bool ResolvePnt(const CString& name, PNT* record, int warn);

  // 8-bit texts: each character's low byte, and each byte as the character of that code.
  // The writer takes the capacity of the caller's buffer (terminating zero included) and never
  // writes past it; it returns the number of bytes written before the zero.
  static int WideToAnsi(const CString& text, char* out, int outSize);
  template <int N>
  static int WideToAnsi(const CString& text, char (&out)[N]) {
    return WideToAnsi(text, out, N);
  }
  static void AnsiToWide(const char* bytes, CString& text);
  static CString AnsiToCString(const char* bytes);

  // Folder and file tests on controller paths; the last part may hold wildcards. The found
  // path (the entry's name as stored) is emptied first and set only on success.
  bool FolderExists(const CString& path);
  bool FileExists(const CString& path);
  CString GetFoundFolder() const { return m_strFoundFolder; }
  CString GetFoundFile() const { return m_strFoundFile; }

  // Numbers.
  static double ParseNumber(const CString& text);
  static double RoundTo(double value, int decimals);

  // Plane constructions; 1 on success, 0 for collinear points, parallel lines or a line that
  // misses the circle (outputs untouched).
  static int CircleCentre3Points(double x1, double y1, double x2, double y2, double x3, double y3, double* cx = nullptr,
                                 double* cy = nullptr);
  static int IntersectLines(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4,
                            double* x, double* y);
  static int IntersectLineCircle(double x1, double y1, double x2, double y2, double cx, double cy, double r, double* xa,
                                 double* ya, double* xb, double* yb);

  // Plain data: settings readers and dialogs write the angle units, the coordinate order and
  // the station format directly; many callers read the units directly.
  int m_nLengthUnit = 5;
  int m_nDefaultLengthUnit = 5;
  int m_nAngleUnit = 8;
  int m_nDefaultAngleUnit = 8;
  int m_nAreaUnit = 13;
  int m_nVolumeUnit = 19;
  int m_nDirectionFormat = 0;  // 0 north azimuth, 1 south azimuth, 2 quadrant bearing
  int m_nDefaultDirectionFormat = 0;
  int m_nStationFormat = 1;
  int m_nLengthPrecision = 3;
  int m_nDefaultLengthPrecision = 3;
  int m_nAnglePrecision = 0;  // of seconds for code 8, of minutes for code 7
  int m_nDefaultAnglePrecision = 0;
  int m_nCoordinateOrder = 1;  // 1 north-east, 2 east-north, 3 X-Y-Z
  double m_dNorthing = kNullValue;
  double m_dEasting = kNullValue;
  double m_dElevation = kNullValue;
  CString m_strFoundFolder;
  CString m_strFoundFile;
  // Controller model code read by the instrument screens (1, 5 to 8 choose model-specific
  // behaviour); 0 until the controller glue sets it.
  int m_nModelCode = 0;

 private:
  double RecallValue(const CString& text, bool direction, int outUnit);
  double ReadDistanceText(const CString& text, int inUnit, int outUnit) const;
  double ReadAngleText(const CString& text, int inUnit, int outUnit) const;
};
