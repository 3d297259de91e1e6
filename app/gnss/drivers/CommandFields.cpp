/*
 * Checks and cleans outside text before the receiver drivers put it into a command line. A setting
 * goes from its wide profile form through AnsiText to CheckCommandField, which refuses it or
 * registers it as a secret. Annotation text is altered instead, and file names get a plain yes or
 * no.
 */
#include "app/gnss/drivers/CommandFields.h"

#include <cstring>

#include "app/gnss/G2Base.h"
#include "app/gnss/GnssProfile.h"
#include "app/shell/SurveyUtility.h"

namespace gnss {

namespace {
bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F; }
}  // namespace

std::string AnsiText(const CString& text) {
  // Conversion is bounded by the 2000 bytes of this buffer.
  char buffer[2000];
  CSurveyUtility::WideToAnsi(text, buffer, sizeof buffer);
  return buffer;
}

bool CheckCommandField(G2Base& driver, const char* setting, const std::string& value, const char* forbidden,
                       bool secret) {
  for (unsigned char c : value) {
    // The control test comes first: strchr also matches the terminating zero, so an embedded zero
    // byte has to be caught as a control character.
    if (!IsControl(c) && !std::strchr(forbidden, c)) continue;
    if (IsControl(c)) driver.m_LastError.Format(L"The setting %S holds a control character.", setting);
    else if (c == ' ') driver.m_LastError.Format(L"The setting %S holds a blank.", setting);
    else driver.m_LastError.Format(L"The setting %S holds the character '%S'.", setting, std::string(1, c).c_str());
    return false;
  }
  // Reached only when the whole value passed, so a refused secret is not registered.
  if (secret) driver.AddSecret(value.c_str());
  return true;
}

bool CheckModemAccounts(G2Base& driver, const structProfileG2& p, const char* forbidden) {
  struct Field {
    const char* name;
    // References into the caller's profile, valid only while it lives.
    const CString& value;
    bool secret;
  } fields[] = {{"GSMPIN", p.GSMPIN, true},
                {"GSMAPN", p.GSMAPN, false},
                {"GSMUsername", p.GSMUsername, true},
                {"GSMPassword", p.GSMPassword, true},
                {"NetworkIPAddress", p.NetworkIPAddress, false},
                {"NetworkUsername", p.NetworkUsername, true},
                {"NetworkPassword", p.NetworkPassword, true},
                {"NTRIPIPAddress", p.NTRIPIPAddress, false},
                {"NTRIPUsername", p.NTRIPUsername, true},
                {"NTRIPPassword", p.NTRIPPassword, true}};
  // Stops at the first refused field, so m_LastError names that one.
  for (const Field& f : fields)
    if (!CheckCommandField(driver, f.name, AnsiText(f.value), forbidden, f.secret)) return false;
  return true;
}

std::string AnnotationText(const char* text, const char* separators) {
  std::string out;
  // A null text gives an empty result.
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text ? text : ""); *p; ++p) {
    if (IsControl(*p)) continue;
    // With separators ",*" the text "A,1" becomes "A_1".
    out.push_back(std::strchr(separators, *p) ? '_' : static_cast<char>(*p));
  }
  return out;
}

bool IsSafeFileName(const char* name, const char* separators) {
  if (!name || !*name || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return false;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p)
    if (IsControl(*p) || *p == '/' || *p == '\\' || std::strchr(separators, *p)) return false;
  return true;
}

}  // namespace gnss
