#pragma once
// What the job data benchmarks share: a points table of n points written directly with the
// table engine, a map that only counts the markers it is given, and a LandXML surface file of
// P points and F faces.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "app/jobdata/CgPointsLQ.h"
#include "app/jobdata/JobDataSeams.h"
#include "platform/tables/Tables.h"
#include "tools/base/CgPointDB.h"

namespace jobdatabench {

// A map that hands out a new key for every marker and draws nothing.
class CountingMap : public tw::jobdata::MapSeam {
 public:
  long InsertMarker(CgPointsLQ*, const CString&, double, double, double) override { return ++key; }
  long key = 0;
};

inline const char* const kCodes[] = {"TREE", "EP", "FENCE", "KERB", "CL", "MH", "SPOT", "BLD"};

// A points table of n points written directly with the engine: names 1..n in a shuffled order
// (so name order is not record order), surveyed coordinates over a 2 km square, codes and time
// stamps.
inline void WritePointsTable(const std::string& path, long n) {
  Code4 code;
  Data4 data;
  if (data.create(code, path.c_str(), CCgPointDB::CreateFields(), CCgPointDB::CreateTags()) != 0) std::abort();
  std::vector<long> order(static_cast<std::size_t>(n));
  for (long i = 0; i < n; ++i) order[static_cast<std::size_t>(i)] = i + 1;
  std::mt19937 rng(42);
  std::shuffle(order.begin(), order.end(), rng);
  std::uniform_real_distribution<double> place(0, 2000);
  Field4 name(data, "NAME"), north(data, "NORTH"), east(data, "EAST"), elev(data, "ELEVATION"), code4(data, "CODE"),
      desc(data, "DESC"), stamp(data, "TIMESTAMP"), role(data, "ROLE"), geo(data, "PNTGEO");
  for (long i : order) {
    data.appendStart();
    data.blank();
    std::string s = std::to_string(i);
    name.assign((std::string(32 - s.size(), ' ') + s).c_str());
    north.assignDouble(5000000.0 + place(rng));
    east.assignDouble(400000.0 + place(rng));
    elev.assignDouble(100.0 + (i % 97) * 0.25);
    code4.assign(kCodes[i % 8]);
    if (i % 5 == 0) desc.assign("surveyed edge");
    stamp.assign("2024-05-01T10:11:12");
    role.assignLong(1 + i % 6);
    geo.assignLong(1);
    if (data.append() != 0) std::abort();
  }
  if (data.flush() != 0 || data.close() != 0) std::abort();
}

// A LandXML TIN surface "Ground" of `points` points on a 2 m grid 1000 points wide and `faces`
// faces between them.
inline void WriteSurfaceFile(const std::string& path, long points, long faces) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  std::fprintf(f,
               "<?xml version=\"1.0\"?>\n<LandXML date=\"2026-01-01\" time=\"00:00:00\" version=\"1.2\">\n<Surfaces>"
               "<Surface name=\"Ground\"><Definition surfType=\"TIN\"><Pnts>\n");
  const long side = 1000;
  for (long i = 1; i <= points; ++i)
    std::fprintf(f, "<P id=\"%ld\">%.3f %.3f %.3f</P>\n", i, 5000000.0 + (i % side) * 2.0, 400000.0 + (i / side) * 2.0,
                 100.0 + (i % 131) * 0.01);
  std::fprintf(f, "</Pnts><Faces>\n");
  for (long i = 0; i < faces; ++i) {
    const long a = 1 + (i / 2) % (points - side - 1);
    if (i % 2 == 0) std::fprintf(f, "<F>%ld %ld %ld</F>\n", a, a + 1, a + side);
    else std::fprintf(f, "<F>%ld %ld %ld</F>\n", a + 1, a + side + 1, a + side);
  }
  std::fprintf(f, "</Faces></Definition></Surface></Surfaces>\n</LandXML>\n");
  std::fclose(f);
}

}  // namespace jobdatabench
