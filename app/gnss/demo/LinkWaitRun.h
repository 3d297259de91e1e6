#pragma once
// The end the link-wait demos share: the receiver connected through its profile, the correction
// link started (the wait dialog shows while the link's slow step runs), and the receiver let go.
#include <cstdio>

#include "app/gnss/G2.h"

// 0 when the link was set up; what names the scripted side in the message of a failed connect.
inline int RunLinkTask(G2& g2, const char* what) {
  if (g2.ConnectReceiver() != 1) {
    std::fprintf(stderr, "the %s's script did not connect\n", what);
    return 1;
  }
  G2Base* driver = g2.Driver();
  driver->m_LinkKind = 1;
  const int linked = driver->StartTask(2);
  std::printf("link %s\n", linked == 1 ? "set up" : "failed");
  g2.DisconnectReceiver(0);
  return linked == 1 ? 0 : 1;
}
