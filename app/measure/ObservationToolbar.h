#pragma once
// The live read-out docked at the top of the map: three rows of caption and value from the
// screens the feeders fill (ObservationScreens), a next-screen button and two text-size
// buttons. Feeders on any thread go through Screens(); the bar's window shows the screen on
// display when "ObsToolbarUpdate_Message" (registered once at start) reaches it.

#include "app/measure/ObservationScreens.h"
#include "app/shell/StaticEx.h"
#include "tools/base/XGToolbar.h"

class CObservationToolbar : public CXGToolbar {
 public:
  static constexpr UINT kTemplate = 2992;
  enum : int { kNext = 1151, kLarger = 1157, kSmaller = 1158 };
  static constexpr int kCaptions[3] = {1988, 1989, 1991};
  static constexpr int kValues[3] = {2755, 2756, 2786};
  static constexpr int kLargest = 18, kSmallest = 9;

  CObservationToolbar();
  ~CObservationToolbar() override;
  static UINT UpdateMessage();

  ObservationScreens& Screens() { return m_screens; }
  // First call: the labels bold; every call: the current screen shown and the text size from
  // the program settings. 1.
  int InitControls();
  // Text size by -1, 0 or +1, held within 9..18, kept in the program settings.
  void ChangeTextSize(int delta);
  int TextSize() const { return m_nTextSize; }
  // The texts on display (captions and values of rows 1-3).
  CString ShownText(int id);
  void ShowCurrent();

  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnPaint() override;
  void OnSize(UINT type, int cx, int cy) override;

 private:
  void Layout();
  ObservationScreens m_screens;
  CStaticEx m_labels[6];
  int m_bLabels = 0;
  int m_nTextSize = 11;
  int m_bLayoutPending = 1;
};
