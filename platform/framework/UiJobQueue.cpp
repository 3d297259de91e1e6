#include "platform/framework/UiJobQueue.h"

#include <QCoreApplication>

#include <deque>
#include <mutex>
#include <utility>

#include "platform/framework/Wnd.h"

namespace tw {

struct UiJobQueue::State {
  std::mutex lock;
  std::deque<std::function<void()>> jobs;
  HWND hwnd = nullptr;  // null while the queue is closed
  bool posted = false;  // a message is on its way for the queued jobs

  static UINT Message() {
    static const UINT id = RegisterWindowMessage(L"UiJobQueue_Message");
    return id;
  }
  void RunPending() {
    for (;;) {
      std::function<void()> job;
      {
        std::lock_guard<std::mutex> g(lock);
        if (jobs.empty()) {
          posted = false;
          return;
        }
        job = std::move(jobs.front());
        jobs.pop_front();
        // A job that opens a modal loop must not hold back the jobs posted meanwhile.
        if (jobs.empty()) posted = false;
      }
      if (job) job();
    }
  }
};

namespace {

class CUiJobWnd : public CWnd {
 public:
  explicit CUiJobWnd(std::shared_ptr<UiJobQueue::State> state) : state_(std::move(state)) {}
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == UiJobQueue::State::Message()) {
      state_->RunPending();
      return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }

 private:
  std::shared_ptr<UiJobQueue::State> state_;
};

}  // namespace

UiJobQueue::UiJobQueue() : m_state(std::make_shared<State>()) {}

UiJobQueue::~UiJobQueue() { Close(); }

bool UiJobQueue::Open() {
  if (IsOpen()) return true;
  if (!QCoreApplication::instance() || !IsUiThread()) return false;
  auto* window = new CUiJobWnd(m_state);
  if (!window->CreateEx(0, L"TwUiJobQueue", L"", WS_POPUP, CRect(0, 0, 1, 1), nullptr, 0)) {
    delete window;
    return false;
  }
  std::lock_guard<std::mutex> g(m_state->lock);
  m_state->hwnd = window->GetSafeHwnd();
  m_window = window;
  return true;
}

void UiJobQueue::Close() {
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard<std::mutex> g(m_state->lock);
    m_state->hwnd = nullptr;
    m_state->posted = false;
    dropped.swap(m_state->jobs);
  }
  if (m_window) {
    // After the toolkit ended (a queue destroyed with the program's statics) the window went
    // with it: nothing is left to destroy.
    if (QCoreApplication::instance()) {
      if (m_window->GetSafeHwnd()) m_window->DestroyWindow();
      delete m_window;
    }
    m_window = nullptr;
  }
}

bool UiJobQueue::IsOpen() const {
  std::lock_guard<std::mutex> g(m_state->lock);
  return m_state->hwnd != nullptr && IsWindow(m_state->hwnd);
}

bool UiJobQueue::Post(std::function<void()> job) {
  HWND target = nullptr;
  {
    std::lock_guard<std::mutex> g(m_state->lock);
    if (!m_state->hwnd) return false;
    m_state->jobs.push_back(std::move(job));
    if (m_state->posted) return true;
    m_state->posted = true;
    target = m_state->hwnd;
  }
  if (::PostMessage(target, State::Message(), 0, 0)) return true;
  // The window went without Close: nothing queued can run any more.
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard<std::mutex> g(m_state->lock);
    m_state->hwnd = nullptr;
    m_state->posted = false;
    dropped.swap(m_state->jobs);
  }
  return false;
}

void UiJobQueue::RunPending() { m_state->RunPending(); }

}  // namespace tw
