// The main function of every test program: fills in the environment the tests expect when
// the test is started by hand rather than through CTest, then runs GoogleTest.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // The instrument ports of the tests are pseudo-terminals: a quarter of a second leaves room
  // for the simulators, which take a line rate as set once it has stood for 20 ms, and for
  // gpsd's replay of a recorded log, which loses its first fixes at 100 ms.
  setenv("TW_PORT_SETTLE_MS", "250", 0);
#ifdef TW_SHARED_DATA_DIR
  setenv("TW_SHARED_DATA", TW_SHARED_DATA_DIR, 0);
#endif
  testing::InitGoogleMock(&argc, argv);
  return RUN_ALL_TESTS();
}
