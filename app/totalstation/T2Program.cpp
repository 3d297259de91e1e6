#include "app/totalstation/T2Program.h"

#include "app/shell/LindquayApp.h"
#include "app/totalstation/T2.h"
#include "platform/system/Threads.h"
#include "tools/base/LoadStr.h"

namespace {

constexpr int kMetre = 1;

class ShellHost : public T2Host {
 public:
  explicit ShellHost(CLindquayApp& app) : m_app(app), m_uiThread(GetCurrentThreadId()) {}

  int InstrumentType() override { return static_cast<int>(m_app.GetInstType()); }
  void SetInstrumentType(int type) override { m_app.SetInstType(static_cast<unsigned int>(type)); }
  double MetresToJob(double metres) override { return m_app.GetSurveyUtility().ConvertLength(metres, kMetre, 0); }
  double JobToMetres(double value) override { return m_app.GetSurveyUtility().ConvertLength(value, 0, kMetre); }
  std::wstring Text(int id) override {
    CLoadStr text(static_cast<UINT>(id));
    if (text.IsEmpty() || text == L"???") return {};
    return std::wstring(static_cast<const wchar_t*>(text));
  }
  int AskYesNo(const std::wstring& title, const std::wstring& text) override {
    (void)title;
    return AfxMessageBox(CString(text.c_str()), MB_YESNO | MB_ICONQUESTION) == IDYES ? 1 : 0;
  }
  void Notice(int titleId, int textId, const wchar_t* helpPage) override {
    (void)titleId, (void)helpPage;
    std::wstring text = Text(textId);
    if (text.empty()) text = L"The instrument does not answer.";
    AfxMessageBox(CString(text.c_str()), MB_OK | MB_ICONEXCLAMATION);
  }
  void Message(const std::wstring& title, const std::wstring& text) override {
    (void)title;
    AfxMessageBox(CString(text.c_str()), MB_OK | MB_ICONEXCLAMATION);
  }
  std::wstring FormatAngle(double degrees) override {
    const CString text = m_app.GetSurveyUtility().FormatAngle(degrees);
    return std::wstring(static_cast<const wchar_t*>(text));
  }
  void WriteRawNote(const std::wstring& note) override {
    // The raw file belongs to the user-interface thread.
    if (GetCurrentThreadId() == m_uiThread) m_app.GetRawFileServices().WriteNote(CString(note.c_str()));
  }
  void PostLastObservation(const TSObservation& obs) override {
    // The survey state belongs to the user-interface thread.
    if (GetCurrentThreadId() != m_uiThread) return;
    if (TSC_STAT* state = m_app.GetState()) state->LastObs = obs;
  }

 private:
  CLindquayApp& m_app;
  DWORD m_uiThread;
};

}  // namespace

CT2ProgramServices::CT2ProgramServices(CLindquayApp& app)
    : m_host(std::make_unique<ShellHost>(app)), m_t2(std::make_unique<T2>()) {
  m_t2->SetHost(m_host.get());
}

CT2ProgramServices::~CT2ProgramServices() {
  if (m_t2) m_t2->Disconnect();
}

T2* CT2ProgramServices::TotalStation() { return m_t2.get(); }

void CT2ProgramServices::LoadProfiles(const CString& settingsPath) {
  m_t2->LoadProfiles(std::wstring(static_cast<const wchar_t*>(settingsPath)));
}

void CT2ProgramServices::SaveProfiles() { m_t2->SaveProfiles(); }

void CT2ProgramServices::Shutdown() { m_t2->Disconnect(); }
