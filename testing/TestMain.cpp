// The main function of every test program: fills in the environment the tests expect when
// the test is started by hand rather than through CTest, then runs GoogleTest.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // The instrument ports of the tests are pseudo-terminals, which settle at once; the
  // simulators take a line rate as set once it has stood for 20 ms, which this leaves room for.
  setenv("TW_PORT_SETTLE_MS", "100", 0);
#ifdef TW_SHARED_DATA_DIR
  setenv("TW_SHARED_DATA", TW_SHARED_DATA_DIR, 0);
#endif
  testing::InitGoogleMock(&argc, argv);
  return RUN_ALL_TESTS();
}
