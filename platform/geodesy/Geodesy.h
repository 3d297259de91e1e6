#pragma once
// The coordinate-system library of the program: the mapping folder, system keys, the conversion
// between WGS 84 longitude/latitude and a job system (datum shift included), the useful range
// and point scale of a system, WGS 84 geocentric coordinates, geoid models and the catalogue of
// systems by group. It is backed by PROJ; no PROJ type or header appears here.
//
// Keys are "EPSG:<code>" texts. A few legacy keys ("LL84", "LL83", "LL27", "UTM84-33N",
// "UTM83-10", "UTM27-10") resolve through a small alias table; any other legacy key is refused.
//
// Threads: a SystemTransform and a GeoidModel are used by one thread at a time (their owner
// locks); each transform has a PROJ context of its own, so two transforms may run on two
// threads. The catalogue is read-only once built and may be read from any thread. Points are
// passed in the library's order: longitude or easting first, then latitude or northing.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tw::geo {

// ---------------------------------------------------------------------------------------------
// The mapping folder

// Makes a host folder the first place searched for grid and geoid files (PROJ's own data folder
// comes after it; the network is never used). False with the reason when the folder is missing
// or PROJ's database cannot be opened; the previous folder then stays.
bool SetMappingFolder(const std::string& hostFolder, std::string* error);
std::string MappingFolder();

// The first run's mapping folder: when the host folder is missing, makes it and places there a
// copy of each geoid grid of PROJ's data folder that GeoidModel reads (the systems themselves
// and the datum-shift grids are read from PROJ's database and data folder, which every context
// searches after the mapping folder). A folder that is already there is left as it is, so a
// surveyor's own choice of files stays. False with the reason when the folder cannot be made;
// a grid that cannot be copied is left out (its reason in *error) and the folder still counts.
bool PrepareMappingFolder(const std::string& hostFolder, std::string* error);

// Releases everything the library keeps between calls (the catalogue).
void ReleaseAll();

// PROJ is loaded when it is first needed; this loads it now. False with the reason when it
// cannot be loaded (a broken installation: nothing of this library works then).
bool LoadProjLibrary(std::string* error);

// ---------------------------------------------------------------------------------------------
// Keys

// Resolves a key or a legacy alias to "EPSG:<code>"; false with the reason for an unknown one.
bool ResolveKey(std::string_view key, std::string& epsgKey, std::string* error);
// Whether the key names a two-dimensional geographic or projected system of the database.
bool IsValidKey(std::string_view key, std::string* error);

// ---------------------------------------------------------------------------------------------
// Conversion between WGS 84 longitude/latitude (degrees) and one system

// A system's area of use in WGS 84 degrees (the whole earth when it is not known). West may lie
// east of east: the area then crosses the antimeridian.
struct UsefulArea {
  double west = -180, south = -90, east = 180, north = 90;
  bool known = false;
  bool Contains(double lon, double lat) const {
    if (!known) return true;
    if (lat < south || lat > north) return false;
    while (lon > 180) lon -= 360;
    while (lon < -180) lon += 360;
    if (west <= east) return lon >= west && lon <= east;
    return lon >= west || lon <= east;  // crosses the antimeridian
  }
};

class SystemTransform {
 public:
  ~SystemTransform();
  SystemTransform(const SystemTransform&) = delete;
  SystemTransform& operator=(const SystemTransform&) = delete;

  // Builds the operation once: the most accurate one from WGS 84 that can be used here, never a
  // ballpark one. When the only way needs a grid file that is not installed, null with an error
  // text that names the grid.
  static std::unique_ptr<SystemTransform> Create(std::string_view key, std::string* error);

  const std::string& Key() const;
  // The name of the operation chosen (for reports and tests).
  std::string OperationName() const;
  // The operation as a PROJ pipeline text (longitude/easting first), for checks with PROJ's tools.
  std::string OperationDefinition() const;

  // pt: longitude, latitude, height in; easting (or first axis), northing, height out.
  bool ToSystem(double pt[3], std::string* error);
  // pt: easting, northing, height in; longitude, latitude, height out.
  bool FromSystem(double pt[3], std::string* error);
  // Many points in one call, in place: x holds the longitudes (or eastings), y the latitudes (or
  // northings) of count points. Each point comes out as ToSystem or FromSystem gives it, bit for
  // bit; ok[i] says whether point i was converted (a point that was not keeps its values).
  // Answers how many were converted; error (when given) is the reason for the last that was not.
  std::size_t ToSystemMany(double* x, double* y, std::size_t count, bool* ok, std::string* error);
  std::size_t FromSystemMany(double* x, double* y, std::size_t count, bool* ok, std::string* error);

  // Whether WGS 84 longitude/latitude lie in the system's area of use (areas that cross the
  // antimeridian included).
  bool InUsefulRange(double lon, double lat) const;
  // The area InUsefulRange tests (fixed for the transform's life, so a caller may keep a copy).
  const UsefulArea& Area() const;
  // Whether the system is a south-oriented transverse Mercator.
  bool SouthOriented() const;
  // The projection's point scale factor k at WGS 84 longitude/latitude (1 for a geographic
  // system).
  bool PointScale(double lon, double lat, double& k, std::string* error);

 private:
  struct Impl;
  explicit SystemTransform(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// ---------------------------------------------------------------------------------------------
// Geocentric coordinates

struct Ellipsoid {
  double a;  // semi-major axis, metres
  double f;  // flattening
};
constexpr Ellipsoid kWgs84{6378137.0, 1.0 / 298.257223563};
constexpr Ellipsoid kWgs72{6378135.0, 1.0 / 298.26};

// pt: longitude, latitude (degrees), height in; X, Y, Z out.
bool GeodeticToGeocentric(const Ellipsoid& e, double pt[3]);
// pt: X, Y, Z in; longitude, latitude (degrees), height out. False at the centre of the earth.
bool GeocentricToGeodetic(const Ellipsoid& e, double pt[3]);

// ---------------------------------------------------------------------------------------------
// Geoid models

// The file patterns of geoid files, in the order they are listed.
const std::vector<std::string>& GeoidPatterns();

class GeoidModel {
 public:
  virtual ~GeoidModel() = default;
  // Reads a geoid file by its extension: ".byn" (NRCan), ".bin" (NGS, either byte order) or
  // ".gtx". Null with the reason for anything else or a file that does not read.
  static std::unique_ptr<GeoidModel> Load(const std::string& hostPath, std::string* error);
  // The separation N at WGS 84 latitude/longitude, interpolated bilinearly between the four
  // surrounding nodes; false outside the grid or next to a node without data.
  virtual bool Height(double lat, double lon, double& n) const = 0;
};

// ---------------------------------------------------------------------------------------------
// The catalogue

struct CatalogueSystem {
  std::string key;          // "EPSG:32633"
  std::string description;  // the system's name
  std::string refKind;      // "Datum"
  std::string refName;      // the datum's (or datum ensemble's) name
  std::string unit;         // "METER", "DEGREE", "FOOT", "IFOOT", ...
  bool southOriented = false;
};

struct CatalogueGroup {
  std::string name;                      // short key, at most 23 characters
  std::string description;               // "LL" or the country or region of the area of use
  std::vector<CatalogueSystem> systems;  // in code order
};

class Catalogue {
 public:
  // The catalogue of PROJ's database, built once (thread-safe); null with the reason when the
  // database cannot be read.
  static std::shared_ptr<const Catalogue> Get(std::string* error);

  const std::vector<CatalogueGroup>& Groups() const { return groups_; }
  // The group and entry of a key; false when the catalogue does not hold it.
  bool Find(std::string_view key, int& group, int& entry) const;

  std::vector<CatalogueGroup> groups_;
};

}  // namespace tw::geo
