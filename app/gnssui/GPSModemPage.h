#pragma once
// The modem page: the data connection that brings corrections in through the receiver's own
// modem (correction mode 8) or the controller's internet connection (mode 1024): the modem,
// the source type (dial-up, network server, NTRIP caster) and the source's address and log-in,
// in one option tree. The source type is stored when it changes; everything else when the page
// is closed with its key, after every text was checked to fit its profile field.

#include "app/gnssui/GPSConfig.h"
#include "app/shell/XGDialog.h"

class COptionTree;
class COptionTreeItem;
class COptionTreeItemComboBox;
class COptionTreeItemEdit;
class COptionTreeItemCheckBox;

namespace gnssui {

class CPageGPSCfgMod : public CXGDialog {
 public:
  static constexpr int kTree = 2578;

  explicit CPageGPSCfgMod(CGPSConfig* config, CWnd* parent = nullptr);
  ~CPageGPSCfgMod() override;

  BOOL OnInitDialog() override;
  void OnCancel() override;  // the close key: checks, stores, ends with OK
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

  // The items (null when not created), for tests.
  struct Items {
    COptionTreeItemComboBox *model = nullptr, *band = nullptr, *protocol = nullptr, *dataRate = nullptr,
                            *element = nullptr, *dataPort = nullptr, *source = nullptr, *retries = nullptr,
                            *networkType = nullptr;
    COptionTreeItemCheckBox* sendGga = nullptr;
    COptionTreeItemEdit *pin = nullptr, *apn = nullptr, *user = nullptr, *password = nullptr, *dial = nullptr,
                        *netAddress = nullptr, *netPort = nullptr, *netUser = nullptr, *netPassword = nullptr,
                        *casterAddress = nullptr, *casterPort = nullptr, *casterUser = nullptr,
                        *casterPassword = nullptr;
  } m_items;
  COptionTree* Tree() { return m_tree; }
  // Whether an item is shown.
  static bool IsShown(const COptionTreeItem* item);

 protected:
  virtual void ShowNotice(const CString& text);

 private:
  void Build();
  void ApplyVisibility();
  int SourceType() const;
  // The first item whose text does not fit its field, with the message; null when all fit.
  COptionTreeItem* FindRefused(CString& message) const;
  void Store();

  CGPSConfig* m_config;
  COptionTree* m_tree = nullptr;
};

}  // namespace gnssui
