/*
 * Fills a ControllerHooks with lambdas that put a flow's questions and notices on the program's
 * own dialogs. The lambdas capture nothing, so the struct can be copied and kept; each call looks
 * up the application or builds its dialog afresh. The trace hook stays unset, so a flow must test
 * it before calling.
 */
#include "app/controller/ControllerScreens.h"

#include <chrono>
#include <thread>

#include "app/shell/LindquayApp.h"
#include "app/shell/MenuDlg.h"
#include "app/shell/Prompt.h"
#include "app/shell/XGDialog.h"

namespace tw::controller {
namespace {

constexpr UINT kTitle = 27086;
constexpr UINT kListTitle = 27090;
constexpr UINT kSearchKey = 27091;
constexpr UINT kPinQuestion = 27092;
constexpr int kPinRoom = 29;

}  // namespace

ControllerHooks ProgramControllerHooks() {
  ControllerHooks hooks;
  hooks.radioOffAfterUse = [] {
    CLindquayApp* app = GetLindquayApp();
    // Without an application object the answer is false, which leaves the radio on.
    return app && app->Settings().bluetoothOff != 0;
  };
  hooks.sleep = [](unsigned ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
  hooks.waitCursor = [](bool on) {
    // DoWaitCursor counts, so each true needs its matching false or the cursor stays.
    if (CWinApp* app = AfxGetApp()) app->DoWaitCursor(on ? 1 : -1);
  };
  hooks.message = [](unsigned id) {
    CPrompt prompt(ShellText(kTitle));
    prompt.ShowMessage(ShellText(id));
  };
  hooks.chooseDevice = [](const std::vector<std::wstring>& entries, int& index) {
    CMenu1Dlg menu;
    menu.SetTitle(ShellText(kListTitle));
    menu.SetKeyLayout(1);
    menu.SetLeftKey(ShellText(kSearchKey), 0);
    for (std::size_t i = 0; i < entries.size(); ++i) menu.AddItem(CString(entries[i].c_str()), static_cast<int>(i), 0);
    // The result goes back unchanged; ChooseInquiredDevice acts on 1 and 8 and takes other values
    // as giving up.
    const int result = menu.DoModal(1);
    index = menu.GetSelectedItem();
    return result;
  };
  hooks.askPin = [](const std::wstring& deviceName, std::wstring& pin) {
    CString question;
    question.Format(ShellText(kPinQuestion), deviceName.c_str());
    CPrompt prompt(ShellText(kTitle));
    const int result = prompt.AskPassword(question, kPinRoom);
    // The text is copied even after a cancel, so the caller must heed the result first.
    pin = static_cast<LPCTSTR>(prompt.GetInputText());
    return result != 0;
  };
  return hooks;
}

}  // namespace tw::controller
