#pragma once
// Jobs handed from any thread to the user-interface thread. Post queues the job and posts one
// message to a hidden window of the queue; the window runs the queued jobs there, in the order
// they were posted. The window is made by Open on the user-interface thread; before it, and
// once it is gone (Close, or the queue destroyed), posts are dropped and Post answers false:
// a job never runs on freed objects after its window went.

#include <functional>
#include <memory>

class CWnd;

namespace tw {

class UiJobQueue {
 public:
  UiJobQueue();
  ~UiJobQueue();  // user-interface thread (as Close)
  UiJobQueue(const UiJobQueue&) = delete;
  UiJobQueue& operator=(const UiJobQueue&) = delete;

  // Makes the hidden window; user-interface thread only (elsewhere false). True when open.
  bool Open();
  // Drops the jobs not yet run and destroys the window; user-interface thread only.
  void Close();
  bool IsOpen() const;
  // Any thread; false (the job dropped) when the queue is not open.
  bool Post(std::function<void()> job);
  // Runs the jobs queued so far (user-interface thread); the window does this for each post.
  void RunPending();

  struct State;  // shared with the window (the .cpp file's own)

 private:
  std::shared_ptr<State> m_state;
  CWnd* m_window = nullptr;  // owned; user-interface thread
};

}  // namespace tw
