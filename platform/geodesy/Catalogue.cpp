// The catalogue of coordinate systems, read from PROJ's database: every EPSG two-dimensional
// geographic and projected system that is not deprecated. Geographic systems in degrees form
// the group "LL"; every other system belongs to the country or region that leads the name of
// its area of use (the text before the first " - ").
#include <proj.h>
#include <sqlite3.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <set>

#include "platform/geodesy/Geodesy.h"
#include "platform/system/LibraryByName.h"

#ifndef TW_SQLITE_LIBRARY
#define TW_SQLITE_LIBRARY "libsqlite3.so"
#endif

namespace {
// SQLite, loaded when the catalogue is first built (PROJ, which reads the same database, brings
// it too).
TW_LIBRARY_BY_NAME(SqliteLibrary, TW_SQLITE_LIBRARY, "database (SQLite)")
}  // namespace

TW_FORWARD_TO_LIBRARY(SqliteLibrary(), int, sqlite3_open_v2,
                      (const char* filename, sqlite3** db, int flags, const char* vfs), (filename, db, flags, vfs))
TW_FORWARD_TO_LIBRARY(SqliteLibrary(), int, sqlite3_close, (sqlite3 * db), (db))
TW_FORWARD_TO_LIBRARY(SqliteLibrary(), int, sqlite3_prepare_v2,
                      (sqlite3 * db, const char* sql, int bytes, sqlite3_stmt** statement, const char** tail),
                      (db, sql, bytes, statement, tail))
TW_FORWARD_TO_LIBRARY(SqliteLibrary(), const char*, sqlite3_errmsg, (sqlite3 * db), (db))
TW_FORWARD_TO_LIBRARY(SqliteLibrary(), const unsigned char*, sqlite3_column_text,
                      (sqlite3_stmt * statement, int column), (statement, column))
TW_FORWARD_TO_LIBRARY(SqliteLibrary(), int, sqlite3_column_int, (sqlite3_stmt * statement, int column),
                      (statement, column))
TW_FORWARD_TO_LIBRARY(SqliteLibrary(), int, sqlite3_step, (sqlite3_stmt * statement), (statement))
TW_FORWARD_TO_LIBRARY(SqliteLibrary(), int, sqlite3_finalize, (sqlite3_stmt * statement), (statement))

namespace tw::geo {

namespace {

// Never destroyed: the converter, a static object of the program, lets go of the catalogue in its
// own destructor, after this file's statics would have gone.
std::mutex& CatalogueMutex() {
  static auto* m = new std::mutex;
  return *m;
}
std::shared_ptr<const Catalogue>& TheCatalogue() {
  static auto* c = new std::shared_ptr<const Catalogue>;
  return *c;
}

std::string UnitName(const std::string& name) {
  if (name == "metre") return "METER";
  if (name.rfind("degree", 0) == 0) return "DEGREE";  // also "degree (supplier to define representation)"
  if (name == "US survey foot") return "FOOT";
  if (name == "foot") return "IFOOT";
  std::string out;
  for (char c : name) {
    if (std::isalnum(static_cast<unsigned char>(c)))
      out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return out.substr(0, 15);
}

std::string Region(const std::string& area) {
  auto dash = area.find(" - ");
  std::string r = dash == std::string::npos ? area : area.substr(0, dash);
  return r.empty() ? std::string("World") : r;
}

// A short key of a region: its letters and digits in capitals, at most 23 characters, made
// unique with a number where two regions would meet.
std::string GroupName(const std::string& description, std::set<std::string>& taken) {
  std::string base;
  for (char c : description) {
    if (std::isalnum(static_cast<unsigned char>(c)))
      base += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  if (base.empty()) base = "GROUP";
  base = base.substr(0, 23);
  std::string name = base;
  for (int n = 2; taken.count(name) || name == "LL"; ++n) {
    std::string suffix = std::to_string(n);
    name = base.substr(0, 23 - suffix.size()) + suffix;
  }
  taken.insert(name);
  return name;
}

const char* const kQuery = R"sql(
WITH first_axis AS (
  SELECT a.coordinate_system_auth_name AS csa, a.coordinate_system_code AS csc, u.name AS unit
  FROM axis a JOIN unit_of_measure u ON u.auth_name = a.uom_auth_name AND u.code = a.uom_code
  WHERE a.coordinate_system_order = 1),
area AS (
  SELECT us.object_table_name AS t, us.object_code AS code, MIN(e.name) AS name
  FROM usage us JOIN extent e ON e.auth_name = us.extent_auth_name AND e.code = us.extent_code
  WHERE us.object_auth_name = 'EPSG' GROUP BY us.object_table_name, us.object_code)
SELECT CAST(g.code AS INTEGER), g.name, d.name, fa.unit, 0, ar.name, 1
FROM geodetic_crs g
JOIN geodetic_datum d ON d.auth_name = g.datum_auth_name AND d.code = g.datum_code
JOIN first_axis fa ON fa.csa = g.coordinate_system_auth_name AND fa.csc = g.coordinate_system_code
LEFT JOIN area ar ON ar.t = 'geodetic_crs' AND ar.code = g.code
WHERE g.auth_name = 'EPSG' AND g.type = 'geographic 2D' AND g.deprecated = 0
UNION ALL
SELECT CAST(p.code AS INTEGER), p.name, d.name, fa.unit, CAST(c.method_code AS INTEGER), ar.name, 0
FROM projected_crs p
JOIN coordinate_system cs ON cs.auth_name = p.coordinate_system_auth_name AND cs.code = p.coordinate_system_code
JOIN geodetic_crs g ON g.auth_name = p.geodetic_crs_auth_name AND g.code = p.geodetic_crs_code
JOIN geodetic_datum d ON d.auth_name = g.datum_auth_name AND d.code = g.datum_code
JOIN first_axis fa ON fa.csa = p.coordinate_system_auth_name AND fa.csc = p.coordinate_system_code
LEFT JOIN conversion_table c ON c.auth_name = p.conversion_auth_name AND c.code = p.conversion_code
LEFT JOIN area ar ON ar.t = 'projected_crs' AND ar.code = p.code
WHERE p.auth_name = 'EPSG' AND p.deprecated = 0 AND cs.dimension = 2
ORDER BY 1)sql";

std::shared_ptr<const Catalogue> Build(std::string* error) {
  if (!SqliteLibrary().Load(error)) return nullptr;
  PJ_CONTEXT* ctx = proj_context_create();
  const char* dbPath = proj_context_get_database_path(ctx);
  std::string path = dbPath ? dbPath : "";
  proj_context_destroy(ctx);
  sqlite3* db = nullptr;
  if (path.empty() || sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    if (error) *error = "The coordinate-system database (proj.db) could not be opened.";
    sqlite3_close(db);
    return nullptr;
  }
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, kQuery, -1, &st, nullptr) != SQLITE_OK) {
    if (error) *error = std::string("The coordinate-system database could not be read: ") + sqlite3_errmsg(db);
    sqlite3_close(db);
    return nullptr;
  }
  auto text = [&](int col) {
    const unsigned char* t = sqlite3_column_text(st, col);
    return t ? std::string(reinterpret_cast<const char*>(t)) : std::string();
  };
  CatalogueGroup ll{"LL", "Latitude/longitude (geographic)", {}};
  std::map<std::string, CatalogueGroup> regions;  // by description
  while (sqlite3_step(st) == SQLITE_ROW) {
    CatalogueSystem s;
    s.key = "EPSG:" + std::to_string(sqlite3_column_int(st, 0));
    s.description = text(1);
    s.refKind = "Datum";
    s.refName = text(2);
    s.unit = UnitName(text(3));
    s.southOriented = sqlite3_column_int(st, 4) == 9808;
    bool geographic = sqlite3_column_int(st, 6) != 0;
    if (geographic && s.unit == "DEGREE") {
      ll.systems.push_back(std::move(s));
    } else {
      std::string region = Region(text(5));
      auto& g = regions[region];
      g.description = region;
      g.systems.push_back(std::move(s));
    }
  }
  sqlite3_finalize(st);
  sqlite3_close(db);

  auto cat = std::make_shared<Catalogue>();
  cat->groups_.push_back(std::move(ll));
  std::set<std::string> taken;
  for (auto& [description, g] : regions) {
    g.name = GroupName(description, taken);
    cat->groups_.push_back(std::move(g));
  }
  std::stable_sort(cat->groups_.begin(), cat->groups_.end(),
                   [](const CatalogueGroup& a, const CatalogueGroup& b) { return a.description < b.description; });
  return cat;
}

}  // namespace

std::shared_ptr<const Catalogue> Catalogue::Get(std::string* error) {
  std::lock_guard<std::mutex> lock(CatalogueMutex());
  if (!TheCatalogue()) TheCatalogue() = Build(error);
  return TheCatalogue();
}

bool Catalogue::Find(std::string_view key, int& group, int& entry) const {
  std::string epsg;
  if (!ResolveKey(key, epsg, nullptr)) return false;
  for (size_t g = 0; g < groups_.size(); ++g) {
    const auto& systems = groups_[g].systems;
    for (size_t e = 0; e < systems.size(); ++e) {
      if (systems[e].key == epsg) {
        group = static_cast<int>(g);
        entry = static_cast<int>(e);
        return true;
      }
    }
  }
  return false;
}

void ReleaseAll() {
  std::lock_guard<std::mutex> lock(CatalogueMutex());
  TheCatalogue().reset();
}

}  // namespace tw::geo
