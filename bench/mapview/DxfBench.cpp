// DXF exchange and rasters at job size, printed as a table:
//  - import of an R12 drawing of 10^6 entities (lines, 50-vertex polylines, points, texts,
//    arcs, 3D faces; about 150 MB) written by the program's DXF writer: MB/s, entities/s, peak
//    memory, then unloading it; GDAL's reader (ogrinfo -ro -al -so) on the same file, timed the
//    same way;
//  - export of 50,000 points with four labels and 5,000 figures with arcs and smoothed runs;
//  - loading 4096^2 and 10000^2 TIFF and JPEG pictures beside libtiff's TIFFReadRGBAImage.
// Each measurement runs in a child process of its own so that its peak memory is its own.
// Targets: import no slower than GDAL, unloading under 1 s, export under 2 s, picture loads
// within 1.5 x of libtiff.
//   tw_dxf_bench [folder for the generated files]
// The short mode (TW_BENCH_SHORT=1): 10^4 entities, 2,000 points and 200 figures, 512^2 pictures.
// A measurement that fails makes the exit status 1.

#include <sys/resource.h>
#include <sys/wait.h>
#include <tiffio.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "app/mapview/DoublePrecision.h"
#include "app/mapview/DxfWriter.h"
#include "app/mapview/NDCDxf.h"
#include "app/mapview/NDCModel.h"
#include "bench/BenchShort.h"
#include "platform/image/RasterImage.h"
#include "platform/system/DevicePath.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double Seconds(Clock::time_point a) { return std::chrono::duration<double>(Clock::now() - a).count(); }

long PeakKb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

// Runs fn in a child; the child writes one line to a pipe, which comes back here.
std::string InChild(const std::function<std::string()>& fn) {
  int p[2];
  if (pipe(p) != 0) return "pipe failed";
  const pid_t pid = fork();
  if (pid == 0) {
    close(p[0]);
    const std::string line = fn();
    (void)!write(p[1], line.data(), line.size());
    close(p[1]);
    _exit(0);
  }
  close(p[1]);
  std::string out;
  char buf[512];
  ssize_t n;
  while ((n = read(p[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
  close(p[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return out;
}

// The drawing, written by the program's DXF writer.
long MakeDrawing(const std::string& path, long count) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> u(0.0, 2000.0);
  tw::mapview::DxfWriter w("0.2", 3);
  std::vector<std::wstring> layers;
  for (int l = 0; l < 20; ++l) {
    layers.push_back(L"L" + std::to_wstring(l));
    w.Layer(layers.back(), 1 + l);
  }
  long entities = 0;
  const double e0 = 512000.0, n0 = 6234000.0;
  for (long i = 0; entities < count; ++i) {
    const std::wstring& layer = layers[static_cast<std::size_t>(i % 20)];
    const double x = e0 + u(rng), y = n0 + u(rng);
    switch (i % 6) {
      case 0: w.Line(layer, {x, y, 10.0}, {x + 5, y + 3, 11.0}); break;
      case 1:
        if (i % 60 == 1) {  // one polyline of 50 vertices in ten turns
          std::vector<tw::mapview::DxfWriter::Xyz> vertices;
          for (int v = 0; v < 50; ++v) vertices.push_back({x + v, y + (v % 3), 10.0 + v * 0.1});
          w.Polyline3D(layer, 256, vertices);
        } else {
          w.Point(layer, {x, y, 12.5});
        }
        break;
      case 2: w.Point(layer, {x, y, 12.5}); break;
      case 3: w.Text(layer, L"P" + std::to_wstring(i), {x, y, 0.0}, "0.5"); break;
      case 4: w.Arc(layer, {x, y, 0.0}, 2.5, 10.0, 170.0); break;
      default: w.Face3D(layer, {{{x, y, 1}, {x + 1, y, 2}, {x + 1, y + 1, 3}, {x + 1, y + 1, 3}}});
    }
    ++entities;
  }
  std::ofstream(path, std::ios::binary) << w.Finish();
  return entities;
}

class BenchJob : public tw::mapview::DxfJobSource {
 public:
  BenchJob() {
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> u(0.0, 2000.0);
    for (int i = 0, n = tw::bench::Pick(50000, 2000); i < n; ++i)
      points.push_back({L"P" + std::to_wstring(i), L"TREE", L"note " + std::to_wstring(i), 512000 + u(rng),
                        6234000 + u(rng), 100 + u(rng) / 100});
    for (int i = 0, n = tw::bench::Pick(5000, 200); i < n; ++i) {
      tw::mapview::DxfFigure f{L"FENCE", {}};
      const double x = 512000 + u(rng), y = 6234000 + u(rng);
      f.nodes = {{x, y, 10, 0},          {x + 10, y, 10, 0}, {x + 10, y + 10, 10, 1}, {x + 20, y, 10, 0},
                 {x + 30, y + 5, 10, 6}, {x + 40, y, 10, 6}, {x + 50, y + 5, 10, 0}};
      figures.push_back(f);
    }
  }
  std::vector<tw::mapview::DxfPoint> Points() override { return points; }
  std::vector<tw::mapview::DxfFigure> Figures() override { return figures; }
  bool FindFeature(const std::wstring& code, tw::mapview::DxfFeature* out) override {
    *out = {code, 3, 4};
    return true;
  }
  int CurveResolution() override { return 10; }
  std::vector<tw::mapview::DxfPoint> points;
  std::vector<tw::mapview::DxfFigure> figures;
};

void MakePicture(const std::string& tif, const std::string& jpg, int size) {
  // A gradient written by GDAL from a small PGM stretched to size (deflate TIFF, JPEG).
  const std::string pgm = tif + ".pgm";
  {
    std::ofstream out(pgm, std::ios::binary);
    out << "P6\n256 256\n255\n";
    for (int r = 0; r < 256; ++r)
      for (int c = 0; c < 256; ++c) out << static_cast<char>(c) << static_cast<char>(r) << static_cast<char>(c ^ r);
  }
  const std::string sz = std::to_string(size);
  std::system(("gdal_translate -q -outsize " + sz + " " + sz + " -co TILED=YES -co COMPRESS=DEFLATE '" + pgm + "' '" +
               tif + "'")
                  .c_str());
  std::system(("gdal_translate -q -of JPEG -outsize " + sz + " " + sz + " '" + pgm + "' '" + jpg + "'").c_str());
  fs::remove(pgm);
}

// A measurement's lines printed; one that failed is noted for the exit status.
bool g_failed = false;
void Report(const std::string& lines) {
  std::printf("%s", lines.c_str());
  if (lines.empty() || lines.find("FAILED") != std::string::npos) g_failed = true;
}

}  // namespace

// Processor time of the whole process so far, threads included.
double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

int main(int argc, char** argv) {
  const fs::path dir =
      argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / tw::bench::Pick("tw_dxf_bench", "tw_dxf_bench_short");
  fs::create_directories(dir);
  tw::SetDeviceRoot(dir.string());
  const std::string drawing = (dir / "big.dxf").string();
  const long entities = tw::bench::Pick(1000000L, 10000L);
  if (!fs::exists(drawing)) MakeDrawing(drawing, entities);
  const double mb = static_cast<double>(fs::file_size(drawing)) / 1e6;
  std::printf("%-44s %10s %12s %12s\n", "measurement", "seconds", "rate", "peak MB");

  Report(InChild([&] {
    const long before = PeakKb();
    NDCModel model;
    NDCDxf dxf;
    std::wstring error;
    const auto t = Clock::now();
    const int ok = dxf.ImportDxf(&model, L"\\big.dxf", &error);
    const double s = Seconds(t);
    const long peak = PeakKb();
    // Unloading, in its two parts: the store forgetting the layers' doubles, then the
    // kit deleting their segments.
    auto u = Clock::now();
    const double cpu0 = CpuSeconds();
    for (const auto& l : dxf.Layers()) {
      HC_Open_Segment_By_Key(l.segment);
      dp_forget_segment_tree();
      HC_Close_Segment();
    }
    const double forget = Seconds(u);
    u = Clock::now();
    dxf.UnloadAll();
    const double us = Seconds(u) + forget;
    // The machine's other work stretches the wall clock; the unloading's own
    // processor time (its freeing thread included) is given beside it.
    const double cpu = CpuSeconds() - cpu0;
    std::fprintf(stderr, "(unloading: store %.3f s, kit %.3f s; processor time %.3f s)\n", forget, us - forget, cpu);
    char what[64];
    std::snprintf(what, sizeof what, "DXF import (%.0f MB, %ld entities)", mb, entities);
    char line[512];
    std::snprintf(line, sizeof line,
                  "%-44s %10.2f %9.1f MB/s %12.0f\n%-44s %10s %8.0f ent/s %12s\n%-44s %10.3f %12s %12s\n",
                  ok ? what : "DXF import FAILED", s, mb / s, (peak - before) / 1024.0, "", "", entities / s, "",
                  "unloading the drawing", us, "", "");
    return std::string(line);
  }));
  Report(InChild([&] {
    const auto t = Clock::now();
    const int rc = std::system(("ogrinfo -ro -al -so '" + drawing + "' > /dev/null 2>&1").c_str());
    const double s = Seconds(t);
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    char line[256];
    std::snprintf(line, sizeof line, "%-44s %10.2f %9.1f MB/s %12.0f\n",
                  rc == 0 ? "GDAL ogrinfo -ro -al -so (same file)" : "GDAL ogrinfo FAILED", s, mb / s,
                  u.ru_maxrss / 1024.0);
    return std::string(line);
  }));
  Report(InChild([&] {
    BenchJob job;
    tw::mapview::SetDxfJobSource(&job);
    NDCDxf dxf;
    const auto t = Clock::now();
    const int ok = dxf.ExportDxf(L"\\export.dxf", 1, 1, 1, L"", 1, L"", 1, L"", 1, L"", L"0.5", 0);
    const double s = Seconds(t);
    char line[256];
    std::snprintf(line, sizeof line, "%-44s %10.2f %9.1f MB/s %12.0f\n",
                  ok ? "DXF export (points x 4 labels, figures)" : "DXF export FAILED", s,
                  static_cast<double>(fs::file_size(dir / "export.dxf")) / 1e6 / s, PeakKb() / 1024.0);
    return std::string(line);
  }));
  for (int size : tw::bench::Pick<std::vector<int>>({4096, 10000}, {512})) {
    const std::string tif = (dir / ("pic" + std::to_string(size) + ".tif")).string();
    const std::string jpg = (dir / ("pic" + std::to_string(size) + ".jpg")).string();
    if (!fs::exists(tif) || !fs::exists(jpg)) MakePicture(tif, jpg, size);
    for (const std::string& file : {tif, jpg}) {
      Report(InChild([&] {
        tw::image::RgbImage img;
        std::string why;
        const auto t = Clock::now();
        const bool ok = tw::image::ReadRgb(file, &img, &why);
        const double s = Seconds(t);
        char line[256];
        std::snprintf(line, sizeof line, "%-44s %10.2f %12s %12.0f\n",
                      (std::string(ok ? "picture " : "FAILED ") + fs::path(file).filename().string()).c_str(), s, "",
                      PeakKb() / 1024.0);
        return std::string(line);
      }));
    }
    Report(InChild([&] {
      TIFF* t = TIFFOpen(tif.c_str(), "r");
      std::uint32_t w = 0, h = 0;
      TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w);
      TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h);
      auto* raster = static_cast<std::uint32_t*>(_TIFFmalloc(static_cast<tmsize_t>(w) * h * 4));
      const auto c = Clock::now();
      TIFFReadRGBAImage(t, w, h, raster, 0);
      const double s = Seconds(c);
      _TIFFfree(raster);
      TIFFClose(t);
      char line[256];
      std::snprintf(line, sizeof line, "%-44s %10.2f %12s %12.0f\n",
                    ("libtiff TIFFReadRGBAImage " + fs::path(tif).filename().string()).c_str(), s, "",
                    PeakKb() / 1024.0);
      return std::string(line);
    }));
  }
  return g_failed ? 1 : 0;
}
