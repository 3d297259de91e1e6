#pragma once
// The dialog that opens the alignment editor or the profile editor (the road settings): the
// editor shows it again when it closes and tells it how it ended.

class CXGDialog;

class CRoadEditorOwner {
 public:
  virtual ~CRoadEditorOwner() = default;
  // The owner's dialog, shown again (activated) when the editor closes; may be null.
  virtual CXGDialog* OwnerDialog() = 0;
  // Called after the editor closed: 1 after OK (the owner saves the job's LandXML document),
  // 0 after Cancel.
  virtual void Reload(int result) = 0;
};
