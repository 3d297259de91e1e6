// Run: bench_landxml points N | surface P F   (one size per process, so the peak is its own;
// without arguments in the short mode, TW_BENCH_SHORT=1: 2,000 points, then a surface of 2,000
// points and 4,000 faces)
// A LandXML file is written to a temporary folder, then, best of 3:
//   bare     expat parsing the file in the reader's 8096-byte blocks with handlers that do
//            nothing (the floor any import stands on)
//   import   LandXML::Import of the file into a fresh document: N CgPoints into one point group
//            of the program's document (the program's factory), or one surface of P points and
//            F faces (the model classes through the default factory, which read a surface's
//            points at once)
//   export   (points) the program's document written back as LandXML by its own writer
//            (LXDocLQ::toXml into an FStream, Windows-1252)
//   handover (surface) the surface's end of element, which hands the surface to the surface
//            library, timed alone
// Peak memory is the process's maximum resident size at the end.

#include <expat.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/jobdata/CgPointsLQ.h"
#include "app/jobdata/LXDocLQ.h"
#include "app/jobdata/LandXML.h"
#include "app/jobdata/LandXMLFactory.h"
#include "app/jobdata/ModelCollectionsLQ.h"
#include "app/jobdata/ProgramLandXMLFactory.h"
#include "bench/BenchShort.h"
#include "tools/model/Definition.h"
#include "tools/model/FStream.h"
#include "tools/model/Surface.h"
#include "bench/jobdata/BareParse.h"
#include "bench/jobdata/Fixtures.h"

namespace {

using Clock = std::chrono::steady_clock;
double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

long PeakKb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

std::string WritePoints(const std::filesystem::path& dir, long n) {
  const std::string path = (dir / "points.xml").string();
  std::FILE* f = std::fopen(path.c_str(), "wb");
  std::fprintf(
      f,
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<LandXML xmlns=\"http://www.landxml.org/schema/LandXML-1.2\" "
      "date=\"2026-01-01\" time=\"00:00:00\" version=\"1.2\">\n<Units><Metric areaUnit=\"squareMeter\" "
      "linearUnit=\"meter\" volumeUnit=\"cubicMeter\" temperatureUnit=\"celsius\" pressureUnit=\"milliBars\" "
      "angularUnit=\"decimal degrees\" directionUnit=\"decimal degrees\"/></Units>\n<CgPoints name=\"Job\">\n");
  for (long i = 1; i <= n; ++i)
    std::fprintf(f, "<CgPoint name=\"%ld\" code=\"TREE%ld\" desc=\"oak\">%.4f %.4f %.4f</CgPoint>\n", i, i % 50,
                 5000000.0 + (i % 1000) * 1.25, 400000.0 + (i / 1000) * 1.5, 100.0 + (i % 97) * 0.01);
  std::fprintf(f, "</CgPoints>\n</LandXML>\n");
  std::fclose(f);
  return path;
}

std::string WriteSurface(const std::filesystem::path& dir, long points, long faces) {
  const std::string path = (dir / "surface.xml").string();
  jobdatabench::WriteSurfaceFile(path, points, faces);
  return path;
}

double BareParse(const std::string& path) {
  const auto t0 = Clock::now();
  if (!jobdatabench::ParseBare(path)) std::fprintf(stderr, "bare parse failed\n");
  return Ms(t0, Clock::now());
}

std::wstring Wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

}  // namespace

int Run(const std::string& kind, long n, long faces) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("tw_landxml_bench_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string path = kind == "points" ? WritePoints(dir, n) : WriteSurface(dir, n, faces);
  const double mb = static_cast<double>(std::filesystem::file_size(path)) / 1e6;

  double bare = 1e300, import = 1e300, out = 1e300, handover = 0;
  std::size_t built = 0;
  // An import of the file through the factory, timed into `import`; false after its message.
  auto timedImport = [&](tw::jobdata::LandXMLFactory& factory) {
    tw::jobdata::LandXML reader(factory);
    reader.SetShowMessages(false);
    const auto t0 = Clock::now();
    if (!reader.Import(Wide(path).c_str())) {
      std::fprintf(stderr, "import failed: %ls\n", reader.LastError().GetString());
      return false;
    }
    import = std::min(import, Ms(t0, Clock::now()));
    return true;
  };
  for (int run = 0; run < 3; ++run) {
    bare = std::min(bare, BareParse(path));
    if (kind == "points") {
      LXDocLQ doc;
      tw::jobdata::ProgramLandXMLFactory factory(&doc);
      if (!timedImport(factory)) return 1;
      CgPointsLQ* group = doc.cgPoints().Find(L"Job");
      built = group ? static_cast<std::size_t>(group->pointMap().GetCount()) : 0;
      doc.setInclude(LXDocLQ::kIncCgPoints, 1);
      const auto t1 = Clock::now();
      FStream file(Wide((dir / "saved.xml").string()).c_str());
      doc.toXml(file);
      file.Close();
      out = std::min(out, Ms(t1, Clock::now()));
      continue;
    }
    tw::jobdata::LandXMLModelFactory factory;
    if (!timedImport(factory)) return 1;
    auto* surface = static_cast<Surface*>(factory.Members(factory.Groups(eSurfaces).front()).front());
    built = static_cast<std::size_t>(surface->getDefinition()->getPnts()->P().GetCount());
    // The hand-over alone, on a surface of the same name made afresh.
    Surface again(nullptr);
    again.setName(L"Ground copy");
    const auto t1 = Clock::now();
    again.OnEndElement();
    handover = Ms(t1, Clock::now());
  }
  std::printf("%s %ld%s (%.1f MB): bare %.0f ms, import %.0f ms (%.1fx bare)", kind.c_str(), n,
              kind == "points" ? "" : (" P, " + std::to_string(faces) + " F").c_str(), mb, bare, import, import / bare);
  if (kind == "points") std::printf(", export %.0f ms", out);
  else std::printf(", hand-over %.3f ms", handover);
  std::printf(", built %zu, peak %ld MB\n", built, PeakKb() / 1024);
  std::filesystem::remove_all(dir);
  return 0;
}

int main(int argc, char** argv) {
  // The document's writer shows its progress window (offscreen here).
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  if (argc < 3 && tw::bench::Short()) {
    const int points = Run("points", 2000, 0);
    return Run("surface", 2000, 4000) != 0 ? 1 : points;
  }
  if (argc < 3) {
    std::fprintf(stderr, "usage: bench_landxml points N | surface P F\n");
    return 2;
  }
  const long n = std::atol(argv[2]);
  return Run(argv[1], n, argc > 3 ? std::atol(argv[3]) : 2 * n);
}
