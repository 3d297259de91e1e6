// Writes a generated site into a job's points table for the map screenshots: a grid of
// ground shots, a row of trees and a fence line, in a projected grid of hundreds of
// kilometres so the map's local frame is exercised.
//   tw_map_sample_points <table.dbf>

#include <cmath>
#include <cstdio>

#include "app/jobdata/CgPointDBLQ.h"
#include "app/jobdata/CgPointLQ.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <table.dbf>\n", argv[0]);
    return 2;
  }
  Code4 code;
  CCgPointDBLQ db;
  db.SetCodebase(&code);
  CString path;
  for (const char* p = argv[1]; *p; ++p) path += static_cast<wchar_t>(*p);
  if (db.DBCreate(path) != 1) {
    std::fprintf(stderr, "cannot create %s\n", argv[1]);
    return 1;
  }
  int n = 0;
  auto add = [&](double e, double north, double z, const wchar_t* c) {
    CgPointLQ p;
    CString name;
    name.Format(L"%d", ++n);
    p.setName(name);
    p.setCode(c);
    p.setEasting(e);
    p.setNorthing(north);
    p.setElevation(z);
    db.RecAdd(&p);
  };
  const double e0 = 512300.0, n0 = 6234500.0;
  for (int j = 0; j < 8; ++j)
    for (int i = 0; i < 8; ++i) add(e0 + i * 12.5, n0 + j * 12.5, 40 + 0.3 * i - 0.2 * j, L"GS");
  for (int i = 0; i < 10; ++i) add(e0 - 15 + 10 * std::cos(i * 0.6), n0 + 50 + 10 * std::sin(i * 0.6), 41, L"TREE");
  for (int i = 0; i < 12; ++i) add(e0 + i * 9.0, n0 - 12, 39.5, L"FENCE");
  db.DBFlush();
  db.DBClose();
  std::printf("%d points in %s\n", n, argv[1]);
  return 0;
}
