#pragma once
// What the GNSS benchmarks share: a millisecond clock, a dialog that ends at its first paint and
// notes when that was, and the median and 95th percentile of a set of times.
#include <algorithm>
#include <chrono>
#include <vector>

namespace gnssbench {

inline double NowMs() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A dialog that ends at its first paint and notes when that was.
template <class D>
class FirstPaint : public D {
 public:
  using D::D;
  double paintedAt = 0;
  void OnPaint() override {
    D::OnPaint();
    if (paintedAt == 0) {
      paintedAt = NowMs();
      this->EndDialog(IDCANCEL);
    }
  }
};

struct Stats {
  double median, p95;
};
inline Stats Summarise(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return {v[v.size() / 2], v[std::min(v.size() - 1, v.size() * 95 / 100)]};
}

}  // namespace gnssbench
