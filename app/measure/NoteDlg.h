#pragma once
// The notes of a point being stored or edited: a short text (at most 31 characters), a voice
// note recorded through the controller's microphone and a photo from the controller's camera
// program. The voice note and the photo are files in the job folder named after the point
// through the job's one attachment naming, so any point name stays inside the job folder; the
// camera program is started from an argument vector and waited for without blocking the
// window. Built on the caller's stack, bound by SetPoint and run modally; every way of
// closing it stops the recorder. User-interface thread only.

#include "app/jobdata/Sound.h"
#include "app/measure/MeasureDialog.h"
#include "tools/base/EditEx.h"
#include "tools/calc/Crds.h"

class CNoteDlg : public CMeasureDialog {
 public:
  enum : int {
    kDeletePhoto = 1188,
    kTakePhoto = 1151,
    kStop = 1333,
    kRecord = 1723,
    kPlay = 1732,
    kDeleteVoice = 1735,
    kNote = 1286,
    kRepeat = 1411,
  };
  static constexpr UINT kTemplate = 2105;
  static constexpr int kNoteLength = 31;
  CNoteDlg();
  ~CNoteDlg() override;

  // The point: its name and note; the recorder's file in the job folder. The job folder, the
  // camera's presence and program come from the application (tests may set them after).
  void SetPoint(PNT& pnt);

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnTimer(UINT_PTR id) override;

  void RefreshButtons();
  // The photo's path (empty when the name cannot make one inside the job folder).
  CString PhotoPath() const;
  // Starts the camera program; the dialog waits for it in short slices on a timer.
  void TakePhoto();
  int IsWaitingForCamera() const { return m_hCamera != nullptr; }

  CString m_strNote;
  int m_bRepeat = 0;
  CString m_strPointName;
  CString m_strJobFolder;
  CString m_strCameraProgram;  // controller path of the camera program
  int m_bCamera = 0;
  int m_bVoicePresent = 0;
  tw::jobdata::CSound m_sound;

 private:
  void TakeNote();
  void EndCameraWait();
  static constexpr UINT_PTR kCameraTimer = 0xCA3E;
  PNT* m_pPnt = nullptr;
  HANDLE m_hCamera = nullptr;
  CEditEx m_note;
};
