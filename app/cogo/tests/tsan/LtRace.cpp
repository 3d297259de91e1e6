// The parameter set of the local transformation under ThreadSanitizer: one thread publishes
// sets whose nine values carry one generation number (1000 and more a second) while two others
// transform in a loop; a mixed generation or a report of the sanitizer fails the run.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "app/cogo/LtParamSet.h"

int main() {
  CLtParamPublisher pub;
  std::atomic<bool> stop{false};
  std::atomic<long> mixed{0}, reads{0};
  pub.Publish(TSC_LTPARAMS{1, 1, 1, 1, 1, 1, 1, 1, 1});
  std::thread writer([&] {
    for (double g = 2; !stop.load(); g += 1) pub.Publish(TSC_LTPARAMS{g, g, g, g, g, g, g, g, g});
  });
  auto reader = [&] {
    long n = 0;
    while (!stop.load()) {
      const LtPublishedSet s = pub.Read();
      const double g = s.p.Scale;
      const TSC_LTPARAMS& p = s.p;
      if (p.OriginEasting != g || p.OriginNorthing != g || p.TargetEasting != g || p.TargetNorthing != g ||
          p.Rotation != g || p.VerticalShift != g || p.EastSlope != g || p.NorthSlope != g)
        ++mixed;
      double e = 1, nn = 2, z = 3;
      pub.Transform(&e, &nn, &z);
      ++n;
    }
    reads += n;
  };
  std::thread r1(reader), r2(reader);
  std::this_thread::sleep_for(std::chrono::seconds(2));
  stop = true;
  writer.join();
  r1.join();
  r2.join();
  std::printf("reads %ld, mixed %ld\n", reads.load(), mixed.load());
  return mixed.load() == 0 ? 0 : 1;
}
