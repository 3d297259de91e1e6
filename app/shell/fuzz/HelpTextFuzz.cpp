// Help pages and start tips under fuzzing: the bytes as a help page shown as text and as the
// tips file split into tips.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/shell/HelpViewer.h"
#include "app/shell/StartTipsDlg.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  CHelpViewer::HtmlToText(bytes);
  starttips_split(bytes);
  return 0;
}
