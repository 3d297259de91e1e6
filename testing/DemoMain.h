#pragma once
// The screen demos' start: "--quit-after MS" sets how long a screen stays, "--landscape" turns
// the screen, any other argument names the screen to show; then the program runs.

#include <cstdlib>
#include <cstring>

#include "testing/ScriptedDialog.h"

template <class App>
int RunScreensDemo(App& app, int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--quit-after") == 0 && i + 1 < argc) g_timedQuitAfterMs = std::atoi(argv[++i]);
    else if (std::strcmp(argv[i], "--landscape") == 0) app.width = 640, app.height = 480;
    else app.screen = argv[i];
  }
  return AfxWinMain(argc, argv);
}
