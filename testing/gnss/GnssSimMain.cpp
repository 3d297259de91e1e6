// tw_gnsssim: an NMEA 0183 receiver on a pseudo-terminal it creates; it prints the slave's path
// on the first line of its output and streams a GGA sentence (a fix at the position given) every
// second at the line rate, until its standard input closes (or it is ended). For trying the
// program without a receiver: map a port to the printed path (TW_COM<n>) and connect a GNSS
// profile of the generic NMEA model on that port.
//
//   tw_gnsssim [--at LATITUDE,LONGITUDE,HEIGHT] [--quality Q] [--baud RATE]
//   LATITUDE, LONGITUDE in degrees (south and west negative), HEIGHT in metres above the geoid;
//   Q the NMEA fix quality (1 autonomous, 2 DGPS, 4 RTK fixed, 5 RTK float; 0 no fix), 4 unless
//   given; RATE the line rate (38400, as the sample rover profile has it).
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <unistd.h>

#include "testing/gnss/NmeaSimulator.h"
#include "testing/gnss/NmeaText.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: tw_gnsssim [--at LATITUDE,LONGITUDE,HEIGHT] [--quality Q] [--baud RATE]\n");
  return 2;
}

// Degrees as NMEA writes them (ddmm.mmmmmm, dddmm.mmmmmm) with the hemisphere letter.
std::string Angle(double degrees, int width, char positive, char negative) {
  const double a = std::fabs(degrees);
  const int d = static_cast<int>(a);
  char out[40];
  std::snprintf(out, sizeof out, "%0*d%09.6f,%c", width, d, (a - d) * 60.0, degrees < 0 ? negative : positive);
  return out;
}

// The fix at the current UTC time of day.
std::string Gga(double latitude, double longitude, double height, int quality) {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char body[200];
  std::snprintf(body, sizeof body, "GPGGA,%02d%02d%02d.00,%s,%s,%d,10,0.8,%.3f,M,0.000,M,%s,%s", utc.tm_hour,
                utc.tm_min, utc.tm_sec, Angle(latitude, 2, 'N', 'S').c_str(), Angle(longitude, 3, 'E', 'W').c_str(),
                quality, height, quality >= 2 ? "1.0" : "", quality >= 2 ? "0001" : "");
  return tw::testing::Nmea(body, true);
}

}  // namespace

int main(int argc, char** argv) {
  double latitude = 50.102057613, longitude = 8.687242798, height = 110.0;
  int quality = 4, baud = 38400;  // the line rate of the sample rover profile
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--at") && i + 1 < argc) {
      if (std::sscanf(argv[++i], "%lf,%lf,%lf", &latitude, &longitude, &height) != 3) return Usage();
    } else if (!std::strcmp(argv[i], "--quality") && i + 1 < argc) {
      quality = std::atoi(argv[++i]);
    } else if (!std::strcmp(argv[i], "--baud") && i + 1 < argc) {
      baud = std::atoi(argv[++i]);
    } else {
      return Usage();
    }
  }
  if (std::fabs(latitude) > 90 || std::fabs(longitude) > 180 || quality < 0 || quality > 9 || baud <= 0) return Usage();
  tw::testing::NmeaSimulator receiver(baud);
  if (!receiver.ok()) {
    std::fprintf(stderr, "tw_gnsssim: no pseudo-terminal\n");
    return 1;
  }
  std::printf("%s\n", receiver.slavePath().c_str());
  std::fflush(stdout);
  // One sentence a second, each with the time it is sent at: the script is renewed every second.
  char buffer[256];
  for (;;) {
    receiver.SetScriptOnce({Gga(latitude, longitude, height, quality)}, 1000);
    fd_set in;
    FD_ZERO(&in);
    FD_SET(STDIN_FILENO, &in);
    timeval second{1, 0};
    const int ready = select(STDIN_FILENO + 1, &in, nullptr, nullptr, &second);
    if (ready > 0 && read(STDIN_FILENO, buffer, sizeof buffer) <= 0) break;
    if (ready < 0) break;
  }
  return 0;
}
