#include "app/gnssui/GnssSeam.h"

#include <atomic>

namespace gnssui {
namespace {
GnssSeam defaultSeam;
std::atomic<GnssSeam*> installed{nullptr};
}  // namespace

GnssSeam& TheGnssSeam() {
  GnssSeam* seam = installed.load();
  return seam ? *seam : defaultSeam;
}

void SetGnssSeam(GnssSeam* seam) { installed.store(seam); }

}  // namespace gnssui
