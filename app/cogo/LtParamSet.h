#pragma once
// The parameter set of the local transformation as every reader sees it. Readers (the
// user-interface thread and the GNSS manager's thread) take one whole set at a time: the set
// is published under a sequence number (odd while a writer is at it) and a reader retries
// until it has read all fields between two equal, even numbers. Readers never wait on a lock;
// writers are serialised among themselves. A set with a value that is not finite, or with a
// scale that is not positive, is never published.

#include <atomic>
#include <cstdint>
#include <mutex>

#include "tools/calc/SurveyState.h"

// One published set: the nine values and the rotation's sine and cosine.
struct LtPublishedSet {
  TSC_LTPARAMS p;
  double sinR;
  double cosR;
};

class CLtParamPublisher {
 public:
  CLtParamPublisher();

  // The reset state: every value 0 but the scale, which is 1.
  static TSC_LTPARAMS Identity();
  // Whether a set may be published: every value finite, the scale above 0.
  static bool IsUsable(const TSC_LTPARAMS& p);

  // Publishes a whole set; false (and nothing changes) when it is not usable.
  bool Publish(const TSC_LTPARAMS& p);

  // The set in force, all of it from one publication.
  LtPublishedSet Read() const {
    LtPublishedSet s;
    double v[kFields];
    for (;;) {
      const std::uint64_t before = m_seq.load(std::memory_order_acquire);
      if (before & 1u) continue;
      // Acquire loads keep the second look at the number after the values.
      for (int i = 0; i < kFields; ++i) v[i] = m_v[i].load(std::memory_order_acquire);
      if (m_seq.load(std::memory_order_relaxed) == before) break;
    }
    s.p = TSC_LTPARAMS{v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]};
    s.sinR = v[9];
    s.cosR = v[10];
    return s;
  }

  // Transforms one position with the set in force: plane similarity about the origin, the
  // rotation clockwise, then the vertical shift and inclined plane on the measured differences.
  // An undefined elevation (-99999999.0) stays undefined. Results go to the three outputs
  // when all are given, else they replace the inputs.
  void Transform(double* easting, double* northing, double* elevation, double* outEasting = nullptr,
                 double* outNorthing = nullptr, double* outElevation = nullptr) const;

  // 1 when the set in force differs from the reset state in any value.
  int IsActive() const;

 private:
  static constexpr int kFields = 11;
  std::atomic<std::uint64_t> m_seq{0};
  std::atomic<double> m_v[kFields];
  std::mutex m_write;
};
