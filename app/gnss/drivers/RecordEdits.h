#pragma once
// Changes a sending thread makes to a driver's working record: the working record belongs to the
// monitor thread, so the sender posts the change and the parser applies it before the next
// message it reads (and publishes it). Safe from any thread.

#include <functional>
#include <mutex>
#include <utility>
#include <vector>

class G2Data;

namespace gnss {

class RecordEdits {
 public:
  void Post(std::function<void(G2Data&)> edit) {
    std::lock_guard<std::mutex> g(m_lock);
    m_edits.push_back(std::move(edit));
  }
  // Applies the posted changes in order; true when there were any.
  bool Apply(G2Data& record) {
    std::vector<std::function<void(G2Data&)>> edits;
    {
      std::lock_guard<std::mutex> g(m_lock);
      edits.swap(m_edits);
    }
    for (auto& e : edits) e(record);
    return !edits.empty();
  }

 private:
  std::mutex m_lock;
  std::vector<std::function<void(G2Data&)>> m_edits;
};

}  // namespace gnss
