/*
 * Holds the one GnssSeam the program uses: an atomic pointer to the installed object, with a
 * default object answering while that pointer is null.
 */
#include "app/gnssui/GnssSeam.h"

#include <atomic>

#include "platform/system/SeamInstalls.h"

namespace gnssui {
namespace {
GnssSeam defaultSeam;
std::atomic<GnssSeam*> installed{nullptr};
const bool gnssSeamDeclared = tw::DeclareSeams({"gnssui::GnssSeam"});
}  // namespace

GnssSeam& TheGnssSeam() {
  GnssSeam* seam = installed.load();
  return seam ? *seam : defaultSeam;
}

void SetGnssSeam(GnssSeam* seam) {
  installed.store(seam);
  tw::MarkSeam("gnssui::GnssSeam", seam);
}

}  // namespace gnssui
