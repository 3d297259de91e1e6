#include "platform/system/Serial.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "platform/system/Files.h"
#include "platform/system/SystemError.h"
#include "platform/system/TextCodec.h"
#include "testing/TempDeviceRoot.h"

namespace {

using Clock = std::chrono::steady_clock;

// A pseudo-terminal: the test plays the instrument on the master side, the port under test
// opens the slave side as its serial device.
class SerialPort : public tw::testing::TempDeviceRoot {
 protected:
  void SetUp() override {
    TempDeviceRoot::SetUp();
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(grantpt(master_), 0);
    ASSERT_EQ(unlockpt(master_), 0);
    slave_ = ptsname(master_);
    tw::SetComPortPath(L"COM5:", slave_);
  }
  void TearDown() override {
    if (master_ >= 0) close(master_);
    tw::SetComPortPath(L"COM5:", "");
    TempDeviceRoot::TearDown();
  }

  HANDLE OpenPort() {
    return CreateFile(L"COM5:", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  }

  std::string ReadMaster(size_t n) {
    std::string got;
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (got.size() < n && Clock::now() < deadline) {
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 100) > 0) {
        char buf[256];
        const ssize_t r = read(master_, buf, std::min(sizeof buf, n - got.size()));
        if (r > 0) got.append(buf, static_cast<size_t>(r));
      }
    }
    return got;
  }

  int master_ = -1;
  std::string slave_;
};

void SetLine(HANDLE port, DWORD baud, BYTE bits, BYTE parity, BYTE stop) {
  DCB dcb;
  ASSERT_TRUE(GetCommState(port, &dcb));
  dcb.BaudRate = baud;
  dcb.ByteSize = bits;
  dcb.Parity = parity;
  dcb.StopBits = stop;
  ASSERT_TRUE(SetCommState(port, &dcb));
}

TEST_F(SerialPort, BytesMakeTheRoundTripAtTwoLineSettings) {
  HANDLE port = OpenPort();
  ASSERT_NE(port, INVALID_HANDLE_VALUE) << GetLastError();
  COMMTIMEOUTS t;
  t.ReadIntervalTimeout = 0xFFFFFFFF;
  t.ReadTotalTimeoutMultiplier = 0xFFFFFFFF;
  t.ReadTotalTimeoutConstant = 2000;
  ASSERT_TRUE(SetCommTimeouts(port, &t));

  struct Line {
    DWORD baud;
    BYTE bits, parity, stop;
    speed_t speed;
    bool twoStop;
  } lines[] = {{CBR_9600, 8, NOPARITY, ONESTOPBIT, B9600, false},
               {CBR_4800, 7, EVENPARITY, TWOSTOPBITS, B4800, true},
               {CBR_38400, 7, ODDPARITY, ONESTOPBIT, B38400, false},
               {CBR_19200, 8, MARKPARITY, ONESTOPBIT, B19200, false}};
  for (const auto& line : lines) {
    SetLine(port, line.baud, line.bits, line.parity, line.stop);
    // The far end of the line sees the speed and stop bits; a pseudo-terminal always carries
    // eight bits without parity, so the framing shows only in what the port answers.
    termios seen{};
    ASSERT_EQ(tcgetattr(master_, &seen), 0);
    EXPECT_EQ(cfgetospeed(&seen), line.speed);
    EXPECT_EQ((seen.c_cflag & CSTOPB) != 0, line.twoStop);
    DCB back;
    ASSERT_TRUE(GetCommState(port, &back));
    EXPECT_EQ(back.BaudRate, line.baud);
    EXPECT_EQ(back.ByteSize, line.bits);
    EXPECT_EQ(back.Parity, line.parity);
    EXPECT_EQ(back.StopBits, line.stop);

    DWORD n = 0;
    ASSERT_TRUE(WriteFile(port, "%R1Q,2008:1\r\n", 13, &n, nullptr));
    EXPECT_EQ(n, 13u);
    EXPECT_EQ(ReadMaster(13), "%R1Q,2008:1\r\n");
    ASSERT_EQ(write(master_, "%R1P,0,0:0\r\n", 12), 12);
    char buf[64] = {};
    DWORD got = 0;
    std::string reply;
    while (reply.size() < 12 && ReadFile(port, buf, sizeof buf, &got, nullptr) && got > 0) reply.append(buf, got);
    EXPECT_EQ(reply, "%R1P,0,0:0\r\n");
  }
  DCB bad;
  ASSERT_TRUE(GetCommState(port, &bad));
  bad.BaudRate = 12345;
  EXPECT_FALSE(SetCommState(port, &bad));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  bad.BaudRate = 9600;
  bad.ByteSize = 9;
  EXPECT_FALSE(SetCommState(port, &bad));
  EXPECT_TRUE(CloseHandle(port));
}

TEST_F(SerialPort, ReadTimeoutsFollowTheControllersRules) {
  HANDLE port = OpenPort();
  ASSERT_NE(port, INVALID_HANDLE_VALUE);
  char buf[16];
  DWORD got = 99;
  COMMTIMEOUTS atOnce;
  atOnce.ReadIntervalTimeout = 0xFFFFFFFF;
  ASSERT_TRUE(SetCommTimeouts(port, &atOnce));
  auto start = Clock::now();
  EXPECT_TRUE(ReadFile(port, buf, 1, &got, nullptr));
  EXPECT_EQ(got, 0u);
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(200));

  COMMTIMEOUTS total;
  total.ReadTotalTimeoutConstant = 80;
  ASSERT_TRUE(SetCommTimeouts(port, &total));
  ASSERT_EQ(write(master_, "ab", 2), 2);
  start = Clock::now();
  EXPECT_TRUE(ReadFile(port, buf, 5, &got, nullptr));  // two of five bytes, then the time is up
  EXPECT_EQ(got, 2u);
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(80));
  CloseHandle(port);
}

TEST_F(SerialPort, TheDeviceGoingAwayIsReportedAsSuch) {
  HANDLE port = OpenPort();
  ASSERT_NE(port, INVALID_HANDLE_VALUE);
  COMMTIMEOUTS t;
  t.ReadTotalTimeoutConstant = 5000;
  ASSERT_TRUE(SetCommTimeouts(port, &t));
  std::thread unplug([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    close(master_);
    master_ = -1;
  });
  char buf[8];
  DWORD got = 0;
  const auto start = Clock::now();
  EXPECT_FALSE(ReadFile(port, buf, sizeof buf, &got, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(3000));
  unplug.join();
  EXPECT_TRUE(tw::IsDeviceGone(port));
  EXPECT_FALSE(WriteFile(port, "x", 1, &got, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  DWORD event = 0;
  EXPECT_FALSE(WaitCommEvent(port, &event, nullptr));
  EXPECT_EQ(tw::WaitForSerialInput(port, 1000), -1);
  EXPECT_TRUE(CloseHandle(port));
}

TEST_F(SerialPort, APortIsOpenedExclusively) {
  HANDLE first = OpenPort();
  ASSERT_NE(first, INVALID_HANDLE_VALUE);
  EXPECT_EQ(
      CreateFile(tw::Utf8ToWide(slave_).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr),
      INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  CloseHandle(first);
  HANDLE again = OpenPort();
  EXPECT_NE(again, INVALID_HANDLE_VALUE);
  CloseHandle(again);
}

TEST_F(SerialPort, AnUnpluggedPortFailsToOpenWithAClearError) {
  tw::SetComPortPath(L"COM9:", "/dev/tw-no-such-adapter");
  const auto start = Clock::now();
  EXPECT_EQ(CreateFile(L"COM9:", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(1));
  tw::SetComPortPath(L"COM9:", "");
}

TEST_F(SerialPort, DeviceNamesMapThroughTheTable) {
  std::ofstream(Host("ComPorts.txt")) << "; ports of this machine\nCOM7: = /dev/rfcomm0\n";
  EXPECT_EQ(tw::ComPortPath(L"COM7:"), "/dev/rfcomm0");
  EXPECT_EQ(tw::ComPortPath(L"com5"), slave_);
  EXPECT_EQ(tw::ComPortPath(L"COM2:"), "/dev/ttyS1");
  EXPECT_EQ(tw::ComPortPath(L"\\TraceTS.txt"), "");
}

TEST_F(SerialPort, AWaitForDataEndsWhenDataComesOrTheMaskChanges) {
  HANDLE port = OpenPort();
  ASSERT_NE(port, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(SetCommMask(port, EV_RXCHAR));
  EXPECT_EQ(tw::WaitForSerialInput(port, 30), 0);
  std::thread sender([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(write(master_, "x", 1), 1);
  });
  DWORD event = 0;
  EXPECT_TRUE(WaitCommEvent(port, &event, nullptr));
  EXPECT_EQ(event, EV_RXCHAR);
  sender.join();
  ASSERT_TRUE(PurgeComm(port, PURGE_RXCLEAR | PURGE_TXCLEAR));

  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    SetCommMask(port, 0);
  });
  EXPECT_TRUE(WaitCommEvent(port, &event, nullptr));
  EXPECT_EQ(event, 0u);
  stopper.join();
  EXPECT_TRUE(SetCommBreak(port));
  EXPECT_TRUE(ClearCommBreak(port));
  DWORD errors = 1;
  COMSTAT stat;
  EXPECT_TRUE(ClearCommError(port, &errors, &stat));
  EXPECT_EQ(errors, 0u);
  CloseHandle(port);
}

}  // namespace
