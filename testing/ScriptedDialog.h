#pragma once
// Runs a test's steps inside a modal dialog's own loop: once the dialog is up, a timer hands
// it to the script, which drives it through the messages a person's taps would send and ends
// it the same way.

#include <deque>
#include <functional>

#include "platform/framework/Afx.h"

template <class D>
class Scripted : public D {
 public:
  using D::D;
  std::function<void(Scripted&)> script;
  BOOL OnInitDialog() override {
    const BOOL r = D::OnInitDialog();
    this->SetTimer(kScriptTimer, 1);
    return r;
  }
  void OnTimer(UINT_PTR id) override {
    if (id != kScriptTimer) return D::OnTimer(id);
    // A person taps once the screen is there: the script waits until the dialog has become the
    // active window (the toolkit reports the activation a little later, on a loaded machine
    // after the first timer), for at most about a second.
    if (CWnd::GetActiveWindow() != this && ++waits_ < kMaxWaits) return;
    this->KillTimer(kScriptTimer);
    if (script) script(*this);
  }
  // Protected members of the dialog, for the script.
  using D::m_pKeys;

 private:
  static constexpr UINT_PTR kScriptTimer = 0x5C17;
  static constexpr int kMaxWaits = 500;
  int waits_ = 0;
};

// A dialog that ends itself (as Cancel) a while after it opened: demo programs show a screen
// for a screenshot and then quit on their own, after this many milliseconds.
inline UINT g_timedQuitAfterMs = 6000;

template <class D>
class Timed : public D {
 public:
  using D::D;
  BOOL OnInitDialog() override {
    const BOOL r = D::OnInitDialog();
    this->SetTimer(kQuitTimer, g_timedQuitAfterMs);
    return r;
  }
  void OnTimer(UINT_PTR id) override {
    if (id != kQuitTimer) return D::OnTimer(id);
    this->KillTimer(kQuitTimer);
    this->EndDialog(IDCANCEL);
  }

 private:
  static constexpr UINT_PTR kQuitTimer = 0x0D3E;
};

// Dialogs that the code under test makes itself (menus, pages), answered screen by screen from
// a main-window timer, which keeps ticking inside every modal loop: each tick hands the active,
// visible dialog of kind D to the next step. Run with
//   frame->SetTimer(id, 5, ScreenSteps<D>::Answer)
// while `steps` points at the test's list.
template <class D>
struct ScreenSteps {
  static inline std::deque<std::function<void(D&)>>* steps = nullptr;
  static void Answer(HWND, UINT, UINT_PTR, DWORD) {
    if (!steps || steps->empty()) return;
    auto* dlg = dynamic_cast<D*>(CWnd::GetActiveWindow());
    if (!dlg || !dlg->IsWindowVisible()) return;
    auto step = std::move(steps->front());
    steps->pop_front();
    step(*dlg);
  }
};

// Every dialog of kind D that comes up, however many, handed once to one handler from a
// main-window timer as ScreenSteps does: for prompts that may or may not come. Run with
//   window->SetTimer(id, 5, ScreenAnswers<D>::Answer)
// while `handler` points at the test's.
template <class D>
struct ScreenAnswers {
  static inline std::function<void(D&)>* handler = nullptr;
  static void Answer(HWND, UINT, UINT_PTR, DWORD) {
    if (!handler) return;
    auto* dlg = dynamic_cast<D*>(CWnd::GetActiveWindow());
    if (!dlg || !dlg->IsWindowVisible()) return;
    // The same dialog stays active until its loop ends after the answer.
    if (dlg == last_ && dlg->m_hWnd == lastHandle_) return;
    last_ = dlg, lastHandle_ = dlg->m_hWnd;
    (*handler)(*dlg);
  }

 private:
  static inline D* last_ = nullptr;
  static inline HWND lastHandle_ = nullptr;
};
