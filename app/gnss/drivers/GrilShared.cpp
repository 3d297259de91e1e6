/*
 * Turns driver operations into GRIL text commands and passes them to the driver's SendCommand
 * through one sender, which adds the line end. Texts typed by a user go through the quoting filter
 * first, so they cannot close the quoted field early. The antenna lookup is the one piece of
 * shared state; until it is installed, a start annotation leaves out the antenna name and height.
 */
#include "app/gnss/drivers/GrilShared.h"

#include "app/gnss/drivers/CommandFields.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "app/gnss/G2Base.h"
#include "app/shell/SurveyUtility.h"

namespace gril {

namespace {
std::mutex g_lookupLock;
AntennaLookup g_lookup;
}  // namespace

void SetAntennaLookup(AntennaLookup lookup) {
  std::lock_guard<std::mutex> g(g_lookupLock);
  g_lookup = std::move(lookup);
}

std::string QuotableText(const char* text) {
  std::string out;
  // Null counts as empty text. Reading unsigned bytes keeps characters from 0x80 up, which a
  // signed char would put below 0x20 and drop.
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text ? text : ""); *p; ++p) {
    if (*p < 0x20 || *p == 0x7F) continue;
    out.push_back(*p == '"' ? '\'' : static_cast<char>(*p));
  }
  return out;
}

int SendGrilCommand(G2Base& driver, const char* text, int wait, int tries, int pauseMs) {
  if (!text) return 2;
  const size_t n = std::strlen(text);
  if (n > static_cast<size_t>(kMaxCommand)) return 2;
  // The 3 spare bytes hold LF, CR and the terminating zero, so a text of exactly kMaxCommand still
  // fits.
  char line[kMaxCommand + 3];
  std::memcpy(line, text, n);
  line[n] = '\n';
  line[n + 1] = '\r';
  line[n + 2] = 0;
  return driver.SendCommand(line, 0, wait, tries, pauseMs);
}

int SetGrilDynamics(G2Base& driver, int kinematic, int apply) {
  if (apply != 1) return 0;
  const char* command = kinematic == 1 ? "%ack%set,/par/pos/pd/dyn,1" : "%ack%set,/par/pos/pd/dyn,0";
  // The result is inverted: the sender's 0 for accepted becomes 1, while a refusal or silence
  // becomes 0, the same as not applying.
  return SendGrilCommand(driver, command, -1, 1, 1000) == 0 ? 1 : 0;
}

int AnnotateGrilLog(G2Base& driver, int kind, const char* text1, const char* text2) {
  // Each event is a command of its own, tried once with its result dropped, so a refused one does
  // not hold back those after it.
  auto event = [&](const std::string& body) {
    const std::string command = "%ack%event,\"" + body + "\"";
    SendGrilCommand(driver, command.c_str(), -1, 1, 1000);
  };
  switch (kind) {
    case 0: {
      event("_SIT=" + QuotableText(text1));
      event("_DSC=" + QuotableText(text2));
      CString name;
      bool known = false;
      if (driver.m_Config) {
        // The lock is held while the lookup runs, so a lookup must not call SetAntennaLookup,
        // which would block on the same mutex.
        std::lock_guard<std::mutex> g(g_lookupLock);
        known = g_lookup && g_lookup(driver.m_Config->Profile().AntennaModel, name);
      }
      if (known) {
        char ansi[64];
        CSurveyUtility::WideToAnsi(name, ansi, sizeof ansi);
        event("_ANT=" + QuotableText(std::string(ansi).substr(0, 20).c_str()));
        char height[48];
        // m_Config needs no new test, since known becomes true only inside the check above.
        std::snprintf(height, sizeof height, "_ANH=%.3f", driver.m_Config->GetAntennaHeight(1));
        event(height);
      }
      event("_DYN=STATIC");
      break;
    }
    case 1:
      event("_SAV=" + QuotableText(text1));
      event("_DYN=DYNAMIC");
      break;
    case 2:
      event("_CAN=" + QuotableText(text1));
      event("_DYN=DYNAMIC");
      break;
    default: break;
  }
  return 1;
}

int QueryLogFromFileList(G2Base& driver, char* fileOut, int size) {
  const int r = driver.RequestFileList();
  if (r != 1) return r;
  G2Data copy;
  if (driver.GetLatestData(copy) && fileOut && size > 0) copy.Files.GetCurrentFileText(fileOut, size);
  return 1;
}

bool CheckGrilField(G2Base& driver, const char* setting, const std::string& value, bool secret) {
  return gnss::CheckCommandField(driver, setting, value, ",\"{} ", secret);
}

}  // namespace gril
