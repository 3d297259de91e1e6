#pragma once
// The coordinate converter for the raw observation file: the coordinate-system and vertical-
// adjustment records of a replay set the job's key and geoid, and the geodetic position of a
// stored GNSS point is converted again to the job's grid. The raw file's host calls it
// (RawHost::SetConverter: the program gives it the main raw file); it works on the
// application's converter unless given another.

#include "app/gnssui/GPSPosition.h"

class CRawFileConverter {
 public:
  CRawFileConverter() = default;
  explicit CRawFileConverter(CGPSPosition& converter) : m_converter(&converter) {}

  // The zone (the system's key) becomes the job's coordinate system; the group only lists it.
  void SetCoordSystem(const CString& group, const CString& zone);
  void SetGeoidName(const CString& name);
  // The mapping folder, then the job's system and geoid, without asking: a replay never opens
  // the coordinate-system choice. False at once when the job names no system.
  bool LoadJobSystem(CString& reason);
  // Done (1) or done outside the system's useful range (2); the grid is the system's own.
  // False until the job's system has been put in force by LoadJobSystem.
  bool GeodeticToGrid(double lat, double lon, double height, double& n, double& e, double& z);

 private:
  static constexpr UINT kCaption = 29350;  // "Raw file", the caption of a mapping-folder message
  CGPSPosition& Converter() { return m_converter ? *m_converter : TheConverter(); }
  CGPSPosition* m_converter = nullptr;
  bool m_loaded = false;  // the last LoadJobSystem put the job's system in force
};
