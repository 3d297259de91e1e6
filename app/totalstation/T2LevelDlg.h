#pragma once
// The electronic level: the instrument's circular and two linear bubbles drawn from its two tilt
// values, the values as text and, for models with a level-mode command, a box that sends it when
// the dialog closes. Readings arrive as the posted "T2_Message" every 500 ms while the dialog is
// the object's level window; the first one after opening is skipped, and the dialog repaints only
// when a shown value changed.
//
// User-interface thread only.

#include <atomic>

#include "app/shell/XGDialog.h"
#include "app/totalstation/T2Tools.h"

class T2;

class CT2LevelDlg : public CXGDialog {
  DECLARE_MESSAGE_MAP()

 public:
  static constexpr UINT kTemplateLandscape = 3007;
  static constexpr UINT kTemplatePortrait = 596;
  static constexpr int kValueY = 2652, kValueX = 2653, kCaptionY = 1714, kCaptionX = 1715, kLevelBox = 1713;

  CT2LevelDlg(T2& t2, int landscape, CWnd* parent = nullptr);
  ~CT2LevelDlg() override;

  // The registered message the total-station link posts with each reading.
  static UINT MessageId();
  // Where the window's handle is kept while the window exists, for the threads that post the
  // readings (they post to the handle, never touch the dialog; a post to a closed window is
  // dropped).
  void PublishHandleTo(std::atomic<HWND>* slot) { m_published = slot; }

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  void OnPaint() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnDestroy() override;
  LRESULT OnT2Message(WPARAM wParam, LPARAM lParam);

  // For tests: the shown values, the last bubble offsets and how often the drawing was invalidated.
  const t2tools::LevelReadings& Readings() const { return m_readings; }
  t2tools::BubbleOffsets Bubbles() const { return m_bubbles; }
  int Invalidations() const { return m_invalidations; }
  int LevelModeWanted() const { return m_levelModeWanted; }

 private:
  void StopLevel();
  void DrawBubbles(CDC& dc);

  T2& m_t2;
  t2tools::LevelReadings m_readings;
  t2tools::BubbleOffsets m_bubbles;
  int m_levelModeWanted = 0;
  int m_trackingBefore = 0;
  int m_invalidations = 0;
  int m_stopped = 0;
  CRect m_drawing;
  std::atomic<HWND>* m_published = nullptr;
};
