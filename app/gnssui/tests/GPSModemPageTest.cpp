// The modem page driven headless: the items a receiver offers, the source type's switch, and
// texts and ports the profile fields cannot hold.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "app/gnssui/GPSModemPage.h"
#include "app/gnssui/ProfileSecret.h"
#include "app/shell/OptionTree.h"
#include "app/shell/tests/ShellTestSupport.h"
#include "platform/system/TextCodec.h"
#include "testing/ScriptedDialog.h"

using namespace gnssui;

namespace {

class NotedModem : public CPageGPSCfgMod {
 public:
  using CPageGPSCfgMod::CPageGPSCfgMod;
  std::vector<CString> notices;

 protected:
  void ShowNotice(const CString& text) override { notices.push_back(text); }
};
using Page = Scripted<NotedModem>;

class GPSModemPageTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    cfg.SetDefaults();
    cfg.Edit([](structProfileG2& p) {
      p.GNSSModel = 0x10001;  // APS-3: network server and NTRIP through its modem
      p.CorrectionMode = 8;
      p.MobileMode = 8;
      p.NTRIPPort = 2101;
      SetText(p.NTRIPPassword, "secret-pass");
    });
    cfg.LoadReceiverModel();
  }
  static void ChangeSource(Page& d, int type) {
    auto* source = d.m_items.source;
    for (int i = 0; i < source->GetCount(); ++i)
      if (static_cast<int>(source->GetItemData(i)) == type) source->SetCurSel(i);
    NMOPTIONTREE nm{};
    nm.hdr.idFrom = CPageGPSCfgMod::kTree;
    nm.hdr.code = static_cast<UINT>(OT_NOTIFY_ITEMCHANGED);
    nm.otiItem = source;
    LRESULT r = 0;
    d.OnNotify(0, reinterpret_cast<LPARAM>(&nm), &r);
  }
  CGPSConfig cfg;
};

TEST_F(GPSModemPageTest, SourceTypeSwitchesTheItems) {
  Page page(&cfg);
  page.script = [&](Page& d) {
    auto& it = d.m_items;
    EXPECT_EQ(it.model, nullptr);    // no modem list on this receiver
    EXPECT_NE(it.sendGga, nullptr);  // not a Leica: "Send GGA" instead of the network type
    EXPECT_EQ(it.networkType, nullptr);
    EXPECT_EQ(it.source->GetCount(), 2);
    EXPECT_TRUE(CPageGPSCfgMod::IsShown(it.casterAddress));
    EXPECT_FALSE(CPageGPSCfgMod::IsShown(it.netAddress));
    EXPECT_FALSE(CPageGPSCfgMod::IsShown(it.dial));
    EXPECT_EQ(it.casterPort->GetWindowText(), CString(L"2101"));
    EXPECT_TRUE(it.casterPassword->GetOptions() & OT_EDIT_PASSWORD);
    ChangeSource(d, 4);
    EXPECT_EQ(cfg.Current().MobileMode, 4);  // stored at once
    EXPECT_FALSE(CPageGPSCfgMod::IsShown(it.casterAddress));
    EXPECT_TRUE(CPageGPSCfgMod::IsShown(it.netAddress));
    ChangeSource(d, 8);
    it.casterAddress->SetWindowText(L"caster.example.net");
    it.casterUser->SetWindowText(L"rover\u20ac");
    it.casterPort->SetWindowText(L"2102");
    d.OnCancel();
  };
  EXPECT_EQ(page.DoModal(), IDOK);
  const structProfileG2& p = cfg.Current();
  EXPECT_STREQ(p.NTRIPIPAddress, "caster.example.net");
  EXPECT_STREQ(p.NTRIPUsername, "rover\x80");
  EXPECT_EQ(p.NTRIPPort, 2102);
  EXPECT_EQ(std::strcmp(p.NTRIPPassword, "secret-pass"), 0);
}

// Each refused value keeps the page open on its item and stores nothing.
TEST_F(GPSModemPageTest, RefusedTextsAndPorts) {
  struct Case {
    const char* what;
    std::function<void(CPageGPSCfgMod::Items&)> type;
    std::function<COptionTreeItem*(CPageGPSCfgMod::Items&)> item;
  } cases[] = {
      {"a port above 65535 is not wrapped", [](auto& it) { it.casterPort->SetWindowText(L"70000"); },
       [](auto& it) -> COptionTreeItem* { return it.casterPort; }},
      {"a control character", [](auto& it) { it.casterUser->SetWindowText(L"a\tb"); },
       [](auto& it) -> COptionTreeItem* { return it.casterUser; }},
      {"a character outside Windows-1252", [](auto& it) { it.casterAddress->SetWindowText(L"caster\u03a9.net"); },
       [](auto& it) -> COptionTreeItem* { return it.casterAddress; }},
      {"longer than the field",
       [](auto& it) { it.casterPassword->SetWindowText(CString(std::wstring(40, L'p').c_str())); },
       [](auto& it) -> COptionTreeItem* { return it.casterPassword; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Page page(&cfg);
    page.script = [&](Page& d) {
      c.type(d.m_items);
      d.OnCancel();
      ASSERT_EQ(d.notices.size(), 1u);
      EXPECT_TRUE(c.item(d.m_items)->IsSelected());
      d.EndDialog(IDCANCEL);
    };
    EXPECT_EQ(page.DoModal(), IDCANCEL);
    EXPECT_EQ(cfg.Current().NTRIPPort, 2101);
    EXPECT_STREQ(cfg.Current().NTRIPUsername, "");
    EXPECT_EQ(std::strcmp(cfg.Current().NTRIPPassword, "secret-pass"), 0);
  }
}

// A new password or PIN typed while the secrets' key is refused cannot be stored at the next
// save: the page says so as it closes, why and how to mend it, instead of the value being found
// missing at the next start. Nothing is said when no secret changed, or when the key is usable.
TEST_F(GPSModemPageTest, ANewPasswordThatCannotBeStoredIsSaidSoAtOnce) {
  const std::string key = Host("key/secret.key");
  setenv("TW_SECRET_KEY_FILE", key.c_str(), 1);
  std::string stored;
  ASSERT_TRUE(ProtectSecret("made", stored));  // the key file exists, the user's alone
  struct Case {
    const char* what;
    bool refused;
    const wchar_t* password;  // typed into the caster's password, or nothing typed
    bool told;
  } cases[] = {
      {"a new password, the key refused", true, L"new-pass", true},
      {"nothing new, the key refused", true, nullptr, false},
      {"a new password, the key usable", false, L"new-pass", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::permissions(
        key, std::filesystem::perms::others_read,
        c.refused ? std::filesystem::perm_options::add : std::filesystem::perm_options::remove);
    Page page(&cfg);
    page.script = [&](Page& d) {
      if (c.password) d.m_items.casterPassword->SetWindowText(c.password);
      d.OnCancel();
    };
    EXPECT_EQ(page.DoModal(), IDOK);
    if (c.password) EXPECT_STREQ(cfg.Current().NTRIPPassword, "new-pass");  // used in this session
    ASSERT_EQ(page.notices.size(), c.told ? 1u : 0u);
    if (c.told) {
      EXPECT_NE(page.notices[0].Find(L"cannot be stored"), -1) << page.notices[0].ToUtf8();
      EXPECT_NE(page.notices[0].Find(L"chmod 600 " + CString(tw::Utf8ToWide(key).c_str())), -1)
          << page.notices[0].ToUtf8();
    }
    cfg.Edit([](structProfileG2& p) { SetText(p.NTRIPPassword, "secret-pass"); });
  }
  unsetenv("TW_SECRET_KEY_FILE");
}

}  // namespace
