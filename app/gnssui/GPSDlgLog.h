#pragma once
// Recording raw observations into the receiver's own memory: CGPSDlgLogCtrl starts and stops a
// recording with a file name and an interval and shows the memory state; CGPSDlgLogView lists
// the receiver's files and deletes one or all. What a receiver can do comes from its row of the
// receiver table: the longest file name it takes (0: it names its files itself), the intervals
// it offers, its file list, deleting one or all files, and whether it reports its recording.
// For receivers that do not report it, the profile's RawLoggingActive and RawLoggingFilename
// carry an ongoing recording across program runs.
//
// User-interface thread; the receiver's answers reach the published record (its file list),
// read through GnssSeam::GetLatestData.

#include <memory>

#include "app/gnssui/GPSConfig.h"
#include "app/shell/XGDialog.h"

class CGridCtrl;

namespace gnssui {

class CGPSDlgLogCtrl : public CXGDialog {
 public:
  static constexpr int kName = 2559, kInterval = 2560, kMemoryTotal = 2561, kMemoryFree = 2562, kStart = 2563,
                       kStop = 2564, kFiles = 2566;
  static constexpr UINT_PTR kMemoryTimer = 1, kStateTimer = 2;
  // The receiver whose name field is read-only and skips the name check.
  static constexpr uint32_t kFixedNameModel = 0x20000001;
  // The intervals of the mask's positions 0-10, in milliseconds.
  static constexpr int kIntervals[11] = {50, 100, 200, 500, 1000, 2000, 5000, 10000, 15000, 30000, 60000};

  explicit CGPSDlgLogCtrl(CGPSConfig* config, CWnd* parent = nullptr);

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnTimer(UINT_PTR id) override;

  // A name the receiver may take: 0, or the message (26805 empty, 26823 too long, 26826 a
  // character not allowed, its position in badPos).
  static UINT CheckNameText(const CString& name, int longest, int* badPos);
  // The whole check with the receiver's file list (26806 a file of that name); 0 when it passes.
  UINT CheckName(const CString& name, int* badPos);
  void Start();
  void Stop();
  // The shown state after a change (a receiver that reports its state is asked a second later).
  void RefreshState(int afterChange);
  // Asks the receiver which file it records (or reads the profile) and shows it.
  void ReadState();
  // Memory state (timer 1).
  void ShowMemory();

  int IsRecording() const { return m_recording; }
  const CString& Name() const { return m_name; }
  void SetName(const CString& name) { m_name = name; }
  const CString& MemoryText(int which) const { return m_memory[which]; }
  // The interval of the selected list item (ms); selects the item of a rate.
  int SelectedInterval() const;
  void SelectInterval(int ms);

 protected:
  virtual const G2ReceiverModel& Model() const { return m_config->Model(); }
  virtual void ShowMessage(UINT id);
  virtual void RunFileList();

 private:
  void WriteFields();
  void FillIntervals();
  CGPSConfig* m_config;
  int m_recording = 0;
  CString m_name;
  CString m_memory[2];
  int m_waiting = 0;
};

class CGPSDlgLogView : public CXGDialog {
 public:
  static constexpr int kList = 1150;
  // A file the receiver marks (the one it records) shows on this background.
  static constexpr COLORREF kMarked = RGB(230, 230, 230);

  CGPSDlgLogView(CGPSConfig* config, const G2ReceiverModel& model, CWnd* parent = nullptr);
  ~CGPSDlgLogView() override;

  BOOL OnInitDialog() override;
  void OnOK() override;  // deletes the selected file
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnPaint() override;

  // Asks for the file list and shows it; 0 (and the dialog ends) when the receiver does not
  // answer.
  int Fill();
  void DeleteAll();
  CGridCtrl& List() { return *m_list; }

 protected:
  virtual int AskYesNo(const CString& text);
  virtual void ShowMessage(const CString& text);

 private:
  CGPSConfig* m_config;
  G2ReceiverModel m_model;
  std::unique_ptr<CGridCtrl> m_list;
};

}  // namespace gnssui
