// The SBF and sentence-reply drivers on a user's workload:
//  1. SBF: PVTGeodetic/PosCovGeodetic/PosCart/EndOfPVT blocks framed by the port's framer (read
//     mode 32), CRC-checked, decoded and published, beside RTKLIB's convbin -r sbf on the same
//     file (convbin frames and CRC-checks every block too);
//  2. the NMEA sentences of the Ashtech corpora (ac12.log, rst39.log, repeated) through the
//     Ashtech parser beside gpsd's gpsdecode on the same bytes.
//   bench_gnss_sbf_text [blocks]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "app/gnss/drivers/G2Altus.h"
#include "app/gnss/drivers/G2Thales.h"
#include "bench/BenchShort.h"
#include "platform/deviceport/PortFramer.h"
#include "testing/gnss/AltusScript.h"
#include "testing/gnss/FakeG2Host.h"

namespace {
// Times the two receiver drivers on data held in memory and sets each beside an outside program
// that reads the same bytes from a file. Each half builds its input, writes it to /tmp, passes it
// through a framer into a driver's ParseData, then runs the other tool and prints the ratio. The
// tools' times include their process start and file reading, which the loops here do not pay.
double Seconds(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}
// Wall time of the whole shell command, since std::system waits for it to end. The exit status is
// dropped, so the tool must be installed for the figure to mean anything.
double Run(const std::string& command) {
  const auto t0 = std::chrono::steady_clock::now();
  (void)std::system(command.c_str());  // convbin may end abnormally on a stream without observations
  return Seconds(t0);
}
}  // namespace

int main(int argc, char** argv) {
  namespace t = tw::testing;
  const size_t blocks = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : tw::bench::Pick<size_t>(400000, 4000);
  t::FakeG2Host host;
  CGPSConfig config;

  // 1. SBF.
  std::string stream;
  std::string cov(16, '\0'), cart(86, '\0');
  // One epoch is four blocks, so the count is rounded down to a multiple of four: 10 gives 2
  // epochs and 8 blocks.
  for (size_t i = 0; i < blocks / 4; ++i) {
    // Epochs are 50 ms apart. With 400,000 blocks the last of 100,000 epochs is at 393,799,950 ms,
    // inside the 604,800,000 ms of a week, so the week number can stay fixed.
    const uint32_t ms = 388800000u + 50u * static_cast<uint32_t>(i);
    stream += t::SbfBlock(4007, ms, 2321, t::PvtGeodeticBody(4, 47.25 + i * 1e-9, 8.5, 512.5, 150));
    stream += t::SbfBlock(5906, ms, 2321, cov);
    stream += t::SbfBlock(4044, ms, 2321, cart);
    stream += t::SbfBlock(5921, ms, 2321, std::string(4, '\0'));
  }
  const std::string path = "/tmp/bench_gnss_sbf.sbf";
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before convbin opens it.
  std::ofstream(path, std::ios::binary) << stream;
  G2Altus altus(&config, nullptr);
  CPortFramer framer;
  framer.SetReadMode(32);
  auto t0 = std::chrono::steady_clock::now();
  size_t framed = 0;
  const auto* bytes = reinterpret_cast<const uint8_t*>(stream.data());
  for (size_t i = 0; i < stream.size(); ++i) {
    if (!framer.Feed(bytes[i], 0)) continue;
    const std::string_view m = framer.Message();
    altus.ParseData(m.data(), static_cast<int>(m.size()));
    ++framed;
  }
  const double ours = Seconds(t0);
  const double convbin = Run("cd /tmp && convbin -r sbf -o /tmp/bench_gnss_sbf.obs " + path + " >/dev/null 2>&1");
  std::printf("SBF blocks            %zu (%.1f MB), %zu framed, %d CRC failures\n", blocks, stream.size() / 1e6, framed,
              altus.m_ChecksumFailures.load());
  // The ratio is the tool's time over ours, so above 1 the driver here is the faster.
  std::printf("  ours %.3f s (%.0f blocks/s), convbin %.3f s (%.0f blocks/s), ratio %.2f\n", ours, framed / ours,
              convbin, framed / convbin, convbin / ours);

  // 2. Ashtech sentences.
  std::string text;
  for (const char* name : {"ac12.log", "rst39.log"}) {
    std::ifstream in(std::string(TW_SHARED_DATA_DIR) + "/gnss/nmea-and-receiver-logs/" + name, std::ios::binary);
    std::stringstream b;
    b << in.rdbuf();
    text += b.str();
  }
  std::string corpus;
  while (corpus.size() < 20000000) corpus += text;
  const std::string textPath = "/tmp/bench_gnss_ashtech.nmea";
  std::ofstream(textPath, std::ios::binary) << corpus;
  G2Thales thales(&config, nullptr);
  CPortFramer lines;
  lines.SetReadMode(1);
  lines.SetTerminators("\r\n");
  t0 = std::chrono::steady_clock::now();
  size_t sentences = 0;
  const auto* cb = reinterpret_cast<const uint8_t*>(corpus.data());
  for (size_t i = 0; i < corpus.size();) {
    bool done = false;
    // FeedSome returns how many bytes it took, so i moves by that much and whatever follows a
    // finished line is offered again on the next turn.
    i += lines.FeedSome(cb + i, corpus.size() - i, 0, &done);
    if (!done) continue;
    const std::string_view m = lines.Message();
    thales.ParseData(m.data(), static_cast<int>(m.size()));
    ++sentences;
  }
  const double oursText = Seconds(t0);
  const double gpsd = Run("gpsdecode < " + textPath + " > /dev/null 2>&1");
  std::printf("Ashtech sentences     %zu (%.1f MB)\n", sentences, corpus.size() / 1e6);
  std::printf("  ours %.3f s (%.0f lines/s), gpsdecode %.3f s, ratio %.2f\n", oursText, sentences / oursText, gpsd,
              gpsd / oursText);
  return 0;
}
