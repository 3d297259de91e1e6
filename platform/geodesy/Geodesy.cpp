#include "platform/geodesy/Geodesy.h"

#include <proj.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <map>
#include <mutex>

namespace tw::geo {

namespace {

std::mutex g_folderMutex;
std::string g_mappingFolder;  // host folder, may be empty

// PROJ's own data folder: where its database lies.
std::string ProjDataFolder() {
  static const std::string folder = [] {
    PJ_CONTEXT* ctx = proj_context_create();
    const char* db = proj_context_get_database_path(ctx);
    std::string f = db ? std::filesystem::path(db).parent_path().string() : std::string();
    proj_context_destroy(ctx);
    return f;
  }();
  return folder;
}

// A context that searches the mapping folder first, then PROJ's data folder, with the network
// off. Null when the database cannot be opened.
PJ_CONTEXT* NewContext(const std::string& mapping, std::string* error) {
  PJ_CONTEXT* ctx = proj_context_create();
  if (!ctx) {
    if (error) *error = "The coordinate-system library could not start.";
    return nullptr;
  }
  proj_log_level(ctx, PJ_LOG_NONE);
  proj_context_set_enable_network(ctx, 0);
  std::string data = ProjDataFolder();
  std::vector<const char*> paths;
  if (!mapping.empty()) paths.push_back(mapping.c_str());
  if (!data.empty()) paths.push_back(data.c_str());
  proj_context_set_search_paths(ctx, static_cast<int>(paths.size()), paths.data());
  if (!proj_context_get_database_path(ctx)) {
    if (error) *error = "The coordinate-system database (proj.db) could not be opened.";
    proj_context_destroy(ctx);
    return nullptr;
  }
  return ctx;
}

std::string ContextError(PJ_CONTEXT* ctx) {
  int err = proj_context_errno(ctx);
  const char* text = err ? proj_context_errno_string(ctx, err) : nullptr;
  return text ? std::string(text) : std::string("coordinate conversion failed");
}

std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

bool ParseInt(std::string_view s, int& v) {
  if (s.empty() || s.size() > 6) return false;
  v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  return true;
}

// Legacy UTM keys: "UTM84-<zone><N|S>" (WGS 84, 32601-32660 / 32701-32760), "UTM83-<zone>[N]"
// (NAD83, 26901-26923), "UTM27-<zone>[N]" (NAD27, 26701-26722).
int LegacyUtm(const std::string& k) {
  if (k.size() < 7 || k.compare(0, 3, "UTM") != 0 || k[5] != '-') return 0;
  std::string datum = k.substr(3, 2);
  std::string rest = k.substr(6);
  char hemi = 'N';
  if (!rest.empty() && (rest.back() == 'N' || rest.back() == 'S')) {
    hemi = rest.back();
    rest.pop_back();
  }
  int zone = 0;
  if (!ParseInt(rest, zone) || zone < 1) return 0;
  if (datum == "84" && zone <= 60) return (hemi == 'N' ? 32600 : 32700) + zone;
  if (datum == "83" && zone <= 23 && hemi == 'N') return 26900 + zone;
  if (datum == "27" && zone <= 22 && hemi == 'N') return 26700 + zone;
  return 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The mapping folder

bool SetMappingFolder(const std::string& hostFolder, std::string* error) {
  std::error_code ec;
  if (hostFolder.empty() || !std::filesystem::is_directory(hostFolder, ec)) {
    if (error) *error = "The mapping folder " + hostFolder + " does not exist.";
    return false;
  }
  PJ_CONTEXT* ctx = NewContext(hostFolder, error);
  if (!ctx) return false;
  proj_context_destroy(ctx);
  std::lock_guard<std::mutex> lock(g_folderMutex);
  g_mappingFolder = hostFolder;
  return true;
}

std::string MappingFolder() {
  std::lock_guard<std::mutex> lock(g_folderMutex);
  return g_mappingFolder;
}

bool PrepareMappingFolder(const std::string& hostFolder, std::string* error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (hostFolder.empty()) {
    if (error) *error = "No mapping folder is named.";
    return false;
  }
  if (fs::is_directory(hostFolder, ec)) return true;
  if (fs::exists(hostFolder, ec)) {
    if (error) *error = "The mapping folder " + hostFolder + " is a file.";
    return false;
  }
  // Made under a name of its own and renamed when complete, so that a run ended half way (or a
  // second copy at the same moment) never leaves a folder that counts as set up.
  const fs::path target(hostFolder);
  const fs::path work = target.parent_path() / (target.filename().string() + ".new");
  fs::remove_all(work, ec);
  if (!fs::create_directories(work, ec) && !fs::is_directory(work)) {
    if (error) *error = "The mapping folder " + hostFolder + " cannot be made: " + ec.message() + ".";
    return false;
  }
  std::string skipped;
  const std::string data = ProjDataFolder();
  if (!data.empty()) {
    std::vector<fs::path> grids;
    for (const auto& entry : fs::directory_iterator(data, ec)) {
      if (!entry.is_regular_file(ec)) continue;
      std::string ext = entry.path().extension().string();
      for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (ext == ".gtx" || ext == ".bin" || ext == ".byn") grids.push_back(entry.path());
    }
    std::sort(grids.begin(), grids.end());
    for (const fs::path& grid : grids) {
      // Only what the geoid list can use: a file of that extension that is no geoid stays out.
      std::string why;
      if (!GeoidModel::Load(grid.string(), &why)) {
        skipped += (skipped.empty() ? "" : " ") + why;
        continue;
      }
      std::error_code copyError;
      if (!fs::copy_file(grid, work / grid.filename(), fs::copy_options::skip_existing, copyError) && copyError) {
        skipped += (skipped.empty() ? "" : " ") + std::string("The geoid file ") + grid.string() +
                   " cannot be copied: " + copyError.message() + ".";
        fs::remove(work / grid.filename(), ec);
      }
    }
  }
  fs::rename(work, target, ec);
  if (ec) {
    const bool madeElsewhere = fs::is_directory(target);  // a second copy was quicker
    fs::remove_all(work, ec);
    if (madeElsewhere) return true;
    if (error) *error = "The mapping folder " + hostFolder + " cannot be made.";
    return false;
  }
  if (error) *error = skipped;
  return true;
}

// ---------------------------------------------------------------------------------------------
// Keys

bool ResolveKey(std::string_view key, std::string& epsgKey, std::string* error) {
  std::string k = Upper(key);
  while (!k.empty() && k.back() == ' ') k.pop_back();
  if (k.rfind("EPSG:", 0) == 0) {
    int code = 0;
    if (ParseInt(std::string_view(k).substr(5), code) && code > 0) {
      epsgKey = "EPSG:" + std::to_string(code);
      return true;
    }
    if (error) *error = "The coordinate-system key \"" + std::string(key) + "\" is not a valid EPSG key.";
    return false;
  }
  static const std::map<std::string, int> aliases = {{"LL84", 4326}, {"LL83", 4269}, {"LL27", 4267}};
  int code = 0;
  if (auto it = aliases.find(k); it != aliases.end()) code = it->second;
  if (!code) code = LegacyUtm(k);
  if (!code) {
    if (error) *error = "The coordinate-system key \"" + std::string(key) + "\" is not known.";
    return false;
  }
  epsgKey = "EPSG:" + std::to_string(code);
  return true;
}

bool IsValidKey(std::string_view key, std::string* error) {
  std::string epsg;
  if (!ResolveKey(key, epsg, error)) return false;
  PJ_CONTEXT* ctx = NewContext(MappingFolder(), error);
  if (!ctx) return false;
  PJ* crs = proj_create(ctx, epsg.c_str());
  bool ok = false;
  if (crs) {
    PJ_TYPE t = proj_get_type(crs);
    ok = t == PJ_TYPE_GEOGRAPHIC_2D_CRS || t == PJ_TYPE_PROJECTED_CRS;
    if (ok) {
      PJ* cs = proj_crs_get_coordinate_system(ctx, crs);
      ok = cs && proj_cs_get_axis_count(ctx, cs) == 2;
      proj_destroy(cs);
    }
    proj_destroy(crs);
  }
  if (!ok && error) *error = "\"" + epsg + "\" is not a two-dimensional geographic or projected system.";
  proj_context_destroy(ctx);
  return ok;
}

// ---------------------------------------------------------------------------------------------
// SystemTransform

struct SystemTransform::Impl {
  PJ_CONTEXT* ctx = nullptr;
  PJ* op = nullptr;   // WGS 84 lon/lat to the system, axes normalised (easting first)
  PJ* crs = nullptr;  // the system
  std::string key;
  UsefulArea area;
  bool south = false;
  bool geographic = false;
  std::string operationName;
  ~Impl() {
    proj_destroy(op);
    proj_destroy(crs);
    if (ctx) proj_context_destroy(ctx);
  }
};

SystemTransform::SystemTransform(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
SystemTransform::~SystemTransform() = default;

std::unique_ptr<SystemTransform> SystemTransform::Create(std::string_view key, std::string* error) {
  std::string epsg;
  if (!IsValidKey(key, error) || !ResolveKey(key, epsg, error)) return nullptr;
  auto impl = std::make_unique<Impl>();
  impl->key = epsg;
  impl->ctx = NewContext(MappingFolder(), error);
  if (!impl->ctx) return nullptr;
  PJ_CONTEXT* ctx = impl->ctx;
  impl->crs = proj_create(ctx, epsg.c_str());
  PJ* src = proj_create(ctx, "EPSG:4326");
  if (!impl->crs || !src) {
    if (error) *error = ContextError(ctx);
    proj_destroy(src);
    return nullptr;
  }
  impl->geographic = proj_get_type(impl->crs) == PJ_TYPE_GEOGRAPHIC_2D_CRS;

  double w, s, e, n;
  const char* areaName = nullptr;
  if (proj_get_area_of_use(ctx, impl->crs, &w, &s, &e, &n, &areaName) && w > -1000) {
    impl->area = UsefulArea{w, s, e, n, true};
  }
  if (!impl->geographic) {
    PJ* conv = proj_crs_get_coordoperation(ctx, impl->crs);
    const char* method = nullptr;
    const char* methodCode = nullptr;
    if (conv && proj_coordoperation_get_method_info(ctx, conv, &method, nullptr, &methodCode)) {
      impl->south = methodCode && std::string(methodCode) == "9808";
    }
    proj_destroy(conv);
  }

  // Every candidate operation; the most accurate one that can be instantiated, never ballpark.
  PJ_OPERATION_FACTORY_CONTEXT* fc = proj_create_operation_factory_context(ctx, nullptr);
  proj_operation_factory_context_set_spatial_criterion(ctx, fc, PROJ_SPATIAL_CRITERION_PARTIAL_INTERSECTION);
  proj_operation_factory_context_set_grid_availability_use(ctx, fc, PROJ_GRID_AVAILABILITY_USED_FOR_SORTING);
  PJ_OBJ_LIST* ops = proj_create_operations(ctx, src, impl->crs, fc);
  proj_operation_factory_context_destroy(fc);
  proj_destroy(src);
  int count = ops ? proj_list_get_count(ops) : 0;
  int best = -1;
  double bestAccuracy = std::numeric_limits<double>::infinity();
  std::string missingGrid;
  for (int i = 0; i < count; ++i) {
    PJ* op = proj_list_get(ctx, ops, i);
    if (!op) continue;
    bool ballpark = proj_coordoperation_has_ballpark_transformation(ctx, op);
    if (!ballpark) {
      if (proj_coordoperation_is_instantiable(ctx, op)) {
        double acc = proj_coordoperation_get_accuracy(ctx, op);
        if (acc < 0) acc = 1e9;  // unknown accuracy ranks after every known one
        if (best < 0 || acc < bestAccuracy) {
          best = i;
          bestAccuracy = acc;
        }
      } else if (missingGrid.empty()) {
        int grids = proj_coordoperation_get_grid_used_count(ctx, op);
        for (int g = 0; g < grids; ++g) {
          const char* shortName = nullptr;
          int available = 0;
          if (proj_coordoperation_get_grid_used(ctx, op, g, &shortName, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                &available) &&
              !available && shortName) {
            missingGrid = shortName;
            break;
          }
        }
      }
    }
    proj_destroy(op);
  }
  if (best < 0) {
    if (error) {
      if (!missingGrid.empty())
        *error = "The conversion to " + epsg + " needs the grid file \"" + missingGrid +
                 "\", which is not in the mapping folder.";
      else *error = "No conversion from WGS 84 to " + epsg + " is known.";
    }
    proj_list_destroy(ops);
    return nullptr;
  }
  PJ* chosen = proj_list_get(ctx, ops, best);
  proj_list_destroy(ops);
  if (const char* name = proj_get_name(chosen)) impl->operationName = name;
  impl->op = proj_normalize_for_visualization(ctx, chosen);
  proj_destroy(chosen);
  if (!impl->op) {
    if (error) *error = ContextError(ctx);
    return nullptr;
  }
  return std::unique_ptr<SystemTransform>(new SystemTransform(std::move(impl)));
}

const std::string& SystemTransform::Key() const { return impl_->key; }

std::string SystemTransform::OperationName() const { return impl_->operationName; }

std::string SystemTransform::OperationDefinition() const {
  const char* text = proj_as_proj_string(impl_->ctx, impl_->op, PJ_PROJ_5, nullptr);
  return text ? text : "";
}

static bool Converted(const PJ_COORD& r) {
  return std::isfinite(r.xy.x) && std::isfinite(r.xy.y) && r.xy.x != HUGE_VAL;
}

// The context's error state is cleared only for a point that fails: the point goes again from a
// cleared state, so that the reason is its own (a conversion that succeeds leaves the state
// alone).
// x and y (pt's first two) come as values: the coordinate is made from them in registers, not
// copied from pt, which its caller has just written (a copy that overlaps stores still in
// flight stalls).
// The failing point again, from a cleared error state, for its reason.
[[gnu::noinline]] static bool TransFailed(PJ_CONTEXT* ctx, PJ* op, PJ_DIRECTION dir, const PJ_COORD& c,
                                          std::string* error) {
  proj_errno_reset(op);
  proj_trans(op, dir, c);
  if (error) {
    int err = proj_errno(op);
    const char* text = err ? proj_context_errno_string(ctx, err) : nullptr;
    *error = text ? text : "the point cannot be converted";
  }
  return false;
}

[[gnu::always_inline]] static inline bool Trans(PJ_CONTEXT* ctx, PJ* op, PJ_DIRECTION dir, double x, double y,
                                                double pt[3], std::string* error) {
  PJ_COORD c;
  c.v[0] = x;
  c.v[1] = y;
  c.v[2] = 0;
  c.v[3] = 0;
  PJ_COORD r = proj_trans(op, dir, c);
  if (!Converted(r)) return TransFailed(ctx, op, dir, c, error);
  pt[0] = r.xy.x;
  pt[1] = r.xy.y;
  return true;
}

// The points go to PROJ a piece at a time, each point as Trans hands it over (z and t 0); a
// point that fails, or a piece where PROJ reports a failure, goes again alone through Trans,
// which gives it its reason and leaves the points after it as one conversion would.
static std::size_t TransMany(PJ_CONTEXT* ctx, PJ* op, PJ_DIRECTION dir, double* x, double* y, std::size_t count,
                             bool* ok, std::string* error) {
  constexpr std::size_t kPiece = 1024;
  PJ_COORD c[kPiece];
  std::size_t converted = 0;
  for (std::size_t at = 0; at < count; at += kPiece) {
    const std::size_t n = std::min(kPiece, count - at);
    for (std::size_t i = 0; i < n; ++i) c[i] = proj_coord(x[at + i], y[at + i], 0, 0);
    proj_errno_reset(op);
    const bool whole = proj_trans_array(op, dir, n, c) == 0;
    for (std::size_t i = 0; i < n; ++i) {
      bool good = whole && Converted(c[i]);
      if (good) {
        x[at + i] = c[i].xy.x;
        y[at + i] = c[i].xy.y;
      } else {
        double pt[3] = {x[at + i], y[at + i], 0};
        good = Trans(ctx, op, dir, pt[0], pt[1], pt, error);
        if (good) {
          x[at + i] = pt[0];
          y[at + i] = pt[1];
        }
      }
      if (ok) ok[at + i] = good;
      converted += good ? 1 : 0;
    }
  }
  return converted;
}

std::size_t SystemTransform::ToSystemMany(double* x, double* y, std::size_t count, bool* ok, std::string* error) {
  return TransMany(impl_->ctx, impl_->op, PJ_FWD, x, y, count, ok, error);
}

std::size_t SystemTransform::FromSystemMany(double* x, double* y, std::size_t count, bool* ok, std::string* error) {
  return TransMany(impl_->ctx, impl_->op, PJ_INV, x, y, count, ok, error);
}

bool SystemTransform::ToSystem(double pt[3], std::string* error) {
  return Trans(impl_->ctx, impl_->op, PJ_FWD, pt[0], pt[1], pt, error);
}

bool SystemTransform::FromSystem(double pt[3], std::string* error) {
  return Trans(impl_->ctx, impl_->op, PJ_INV, pt[0], pt[1], pt, error);
}

bool SystemTransform::InUsefulRange(double lon, double lat) const { return impl_->area.Contains(lon, lat); }

const UsefulArea& SystemTransform::Area() const { return impl_->area; }

bool SystemTransform::SouthOriented() const { return impl_->south; }

bool SystemTransform::PointScale(double lon, double lat, double& k, std::string* error) {
  if (impl_->geographic) {
    k = 1.0;
    return true;
  }
  // proj_factors takes the projected system's own geographic coordinates: bring WGS 84 there.
  // Its failure shows in the context's error state, which an earlier failed point may have left.
  proj_errno_reset(impl_->op);
  double pt[3] = {lon, lat, 0};
  if (!ToSystem(pt, error)) return false;
  PJ* inv = proj_crs_get_geodetic_crs(impl_->ctx, impl_->crs);
  PJ* toGeo = inv ? proj_create_crs_to_crs_from_pj(impl_->ctx, impl_->crs, inv, nullptr, nullptr) : nullptr;
  proj_destroy(inv);
  if (!toGeo) {
    if (error) *error = ContextError(impl_->ctx);
    return false;
  }
  PJ* norm = proj_normalize_for_visualization(impl_->ctx, toGeo);
  proj_destroy(toGeo);
  // pt holds the system's first and second normalised axes (easting first).
  PJ_COORD g = proj_trans(norm, PJ_FWD, proj_coord(pt[0], pt[1], 0, 0));
  proj_destroy(norm);
  PJ_FACTORS f = proj_factors(impl_->crs, proj_coord(proj_torad(g.lp.lam), proj_torad(g.lp.phi), 0, 0));
  if (proj_errno(impl_->crs) || !std::isfinite(f.parallel_scale) || f.parallel_scale <= 0) {
    proj_errno_reset(impl_->crs);
    if (error) *error = "the scale factor cannot be computed at this point";
    return false;
  }
  k = f.parallel_scale;
  return true;
}

// ---------------------------------------------------------------------------------------------
// Geocentric coordinates

bool GeodeticToGeocentric(const Ellipsoid& el, double pt[3]) {
  // The standard closed form (e.g. EPSG Guidance Note 7-2, section 4.1.1, method 9602):
  //   X = (nu + h) cos(phi) cos(lambda), Y = (nu + h) cos(phi) sin(lambda),
  //   Z = ((1 - e^2) nu + h) sin(phi), with nu = a / sqrt(1 - e^2 sin^2(phi)).
  const double e2 = el.f * (2.0 - el.f);
  const double lam = pt[0] * M_PI / 180.0, phi = pt[1] * M_PI / 180.0, h = pt[2];
  const double sphi = std::sin(phi), cphi = std::cos(phi);
  const double nu = el.a / std::sqrt(1.0 - e2 * sphi * sphi);
  pt[0] = (nu + h) * cphi * std::cos(lam);
  pt[1] = (nu + h) * cphi * std::sin(lam);
  pt[2] = ((1.0 - e2) * nu + h) * sphi;
  return std::isfinite(pt[0]) && std::isfinite(pt[1]) && std::isfinite(pt[2]);
}

bool GeocentricToGeodetic(const Ellipsoid& el, double pt[3]) {
  // The exact closed form of H. Vermeille, "Direct transformation from geocentric coordinates
  // to geodetic coordinates", Journal of Geodesy 76 (2002) 451-454, valid for points outside
  // the evolute of the ellipsoid (every point more than some 40 km from the earth's centre).
  const double X = pt[0], Y = pt[1], Z = pt[2];
  const double a = el.a, e2 = el.f * (2.0 - el.f), e4 = e2 * e2;
  const double rho2 = X * X + Y * Y, rho = std::sqrt(rho2);
  if (!std::isfinite(rho) || !std::isfinite(Z) || rho2 + Z * Z < 1e10) return false;
  const double p = rho2 / (a * a);
  const double q = (1.0 - e2) / (a * a) * Z * Z;
  const double r = (p + q - e4) / 6.0;
  const double s = e4 * p * q / (4.0 * r * r * r);
  const double t = std::cbrt(1.0 + s + std::sqrt(s * (2.0 + s)));
  const double u = r * (1.0 + t + 1.0 / t);
  const double v = std::sqrt(u * u + e4 * q);
  const double w = e2 * (u + v - q) / (2.0 * v);
  const double k = std::sqrt(u + v + w * w) - w;
  const double D = k * rho / (k + e2);
  const double dz = std::sqrt(D * D + Z * Z);
  const double lat = 2.0 * std::atan2(Z, D + dz);
  const double h = (k + e2 - 1.0) / k * dz;
  const double lon = rho > 0 ? std::atan2(Y, X) : 0.0;
  pt[0] = lon * 180.0 / M_PI;
  pt[1] = lat * 180.0 / M_PI;
  pt[2] = h;
  return std::isfinite(pt[0]) && std::isfinite(pt[1]) && std::isfinite(pt[2]);
}

}  // namespace tw::geo
