#pragma once
// What outside text may go into a receiver command line. A setting of the profile (an address,
// an account, a password, a dial number) is refused when it holds a field separator of the
// command language or a control character, since it cannot be quoted there and would shift the
// fields after it; a user's annotation text loses its control characters and has the
// separators replaced; a file name is refused when it could name another file.

#include <string>

#include "platform/framework/values/CString.h"

class G2Base;
struct structProfileG2;

namespace gnss {

// The 8-bit form of a profile text.
std::string AnsiText(const CString& text);

// true when value holds none of the characters of forbidden and no control character; else
// m_LastError names the setting and the character, and the caller sends nothing of it. A secret
// is registered with the port's trace mask before it is sent.
bool CheckCommandField(G2Base& driver, const char* setting, const std::string& value, const char* forbidden,
                       bool secret);

// The profile's modem and correction-client accounts (PIN, access point, user names, passwords,
// server and caster addresses) for commands of a receiver's own modem: CheckCommandField on each,
// the user names, passwords and PIN registered as secrets.
bool CheckModemAccounts(G2Base& driver, const structProfileG2& profile, const char* forbidden);

// A user's text for an annotation field: control characters dropped, every character of
// separators replaced by '_'.
std::string AnnotationText(const char* text, const char* separators);

// A file name the receiver may be told: not empty, no control character, no character of
// separators, no path separator, not "." or "..".
bool IsSafeFileName(const char* name, const char* separators);

}  // namespace gnss
