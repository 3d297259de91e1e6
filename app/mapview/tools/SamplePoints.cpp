// Writes a generated site into a job's points table for the map screenshots: a grid of
// ground shots, a row of trees and a fence line, in a projected grid of hundreds of
// kilometres so the map's local frame is exercised. With a second table, figures on those
// points: the fence as a straight line, the trees as a spline, and on the ground shots a
// line with an arc about a centre and an arc through a point.
//   tw_map_sample_points <table.dbf> [<figures.dbf>]

#include <cmath>
#include <cstdio>
#include <cwchar>
#include <vector>

#include "app/jobdata/CgPointDBLQ.h"
#include "app/jobdata/CgPointLQ.h"
#include "tools/base/FigureDB.h"
#include "tools/base/SegmentPnt.h"

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: %s <table.dbf> [<figures.dbf>]\n", argv[0]);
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
  if (argc == 3) {
    CString figPath;
    for (const char* p = argv[2]; *p; ++p) figPath += static_cast<wchar_t>(*p);
    FigureDB figures(&code);
    if (!figures.DBCreate(figPath)) {
      std::fprintf(stderr, "cannot create %s\n", argv[2]);
      return 1;
    }
    // Per figure, (point, node type) per node: 0 straight, 1 centre, 3 through, 6 spline.
    struct Node {
      int point, type;
    };
    const std::vector<std::vector<Node>> list = {
        {{75, 0}, {78, 0}, {81, 0}, {86, 0}},
        {{65, 0}, {66, 6}, {67, 6}, {68, 6}, {69, 6}, {70, 6}, {71, 6}},
        {{57, 0}, {51, 3}, {61, 0}, {64, 0}, {40, 0}, {30, 1}, {15, 0}},
    };
    int rows = 0;
    for (std::size_t f = 0; f < list.size(); ++f) {
      figure_rec fig;
      fig.figNum = static_cast<short>(f + 1);
      segment_pnt node;
      node.owner = &fig;
      for (std::size_t k = 0; k < list[f].size(); ++k) {
        node.nodeNum = static_cast<short>(k + 1);
        node.type = static_cast<short>(list[f][k].type);
        std::swprintf(node.pnt.name, 33, L"%d", list[f][k].point);
        if (figures.AddSegment(&node)) ++rows;
      }
    }
    figures.DBFlush();
    figures.DBClose();
    std::printf("%zu figures of %d nodes in %s\n", list.size(), rows, argv[2]);
  }
  return 0;
}
