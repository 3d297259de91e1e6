#pragma once
// Operations shared by the GRIL receivers (Javad and Topcon) and by the drivers that read the
// logged file from their file list: the GRIL command sender, the dynamics switch, the log
// annotations of an occupation, and the log-file query. Each is one body the drivers call from
// their own operations; they run on the calling thread.

#include <functional>
#include <string>

#include "platform/framework/values/CString.h"

class G2Base;

namespace gril {

// The longest GRIL command line sent (without its line end); a longer one is refused, never cut.
constexpr int kMaxCommand = 1997;

// One GRIL command line, ended by LF CR (in that order), through the driver's SendCommand:
// 0 accepted, 1 refused ("ER"), 2 no reply, port busy, or not sent (longer than kMaxCommand).
// wait -1: the driver's default; 0: no wait.
int SendGrilCommand(G2Base& driver, const char* text, int wait, int tries, int pauseMs);
// "%ack%set,/par/pos/pd/dyn,1" or ",0"; only when apply is 1. 1 when sent and accepted.
int SetGrilDynamics(G2Base& driver, int kinematic, int apply);
// GRIL event commands of an occupation (kind 0 start, 1 saved, 2 cancelled); always 1. Point
// names and descriptions lose control characters, and '"' becomes '\''.
int AnnotateGrilLog(G2Base& driver, int kind, const char* text1, const char* text2);
// The driver's RequestFileList, then the current log file of the published record into
// fileOut (size bytes); the file list's failure is returned and fileOut left untouched.
int QueryLogFromFileList(G2Base& driver, char* fileOut, int size);

// The antenna table of the configuration: the name of the profile's antenna model when the
// table holds it. Installed by the program; the default knows no antenna.
using AntennaLookup = std::function<bool(const CString& model, CString& name)>;
void SetAntennaLookup(AntennaLookup lookup);

// A setting of the profile for a GRIL command field (an address, an account, a password, a PIN):
// true when it holds none of the field separators , " { }, no blank and no control character;
// otherwise m_LastError names the setting and the character, and nothing is sent. A secret is
// registered with the port's trace mask before it is sent.
bool CheckGrilField(G2Base& driver, const char* setting, const std::string& value, bool secret);

// A user's text for a quoted GRIL field: control characters dropped, '"' made '\''.
std::string QuotableText(const char* text);

}  // namespace gril
