#pragma once
// Host file and folder names are bytes, not text: a name made elsewhere may hold Latin-1 bytes
// that are no UTF-8. These conversions read a name as UTF-8 where it is and each byte of a
// malformed sequence as the lone surrogate U+DC00 + byte, and write it back the same way, so
// any byte name survives HostNameToWide followed by WideToHostName unchanged (and a file made
// beside a listed entry lands in that entry, not in one under other bytes).
//
// Stateless; safe on any thread. Defined with the other text conversions (TextCodec.cpp).

#include <string>
#include <string_view>

namespace tw {

std::wstring HostNameToWide(std::string_view name);
std::string WideToHostName(std::wstring_view wide);

}  // namespace tw
