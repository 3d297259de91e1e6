// The correction client: its texts on the wire (checked with gpsd's decoder), the sourcetable
// parser, a scripted server for split answers, closes, silence and position capture, and RTKLIB's
// str2str as a real NTRIP caster.
#include <gtest/gtest.h>

#include <limits>

#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

#include "app/gnss/G2Base.h"
#include "app/gnss/G2Internet.h"
#include "app/gnss/GnssTime.h"
#include "platform/deviceport/GPSSerial.h"
#include "platform/framework/values/NullValue.h"
#include "platform/system/Socket.h"
#include "testing/FrameworkSession.h"
#include "testing/WaitFor.h"
#include "testing/gnss/FakeG2Host.h"
#include "testing/gnss/NmeaSimulator.h"
#include "testing/instruments/PortTestClock.h"
#include "testing/gnss/ScriptedTcpServer.h"
#include "testing/gnss/Str2StrCaster.h"

namespace {

using tw::testing::FreePort;
using tw::testing::Str2Str;
using tw::testing::WaitListening;

using tw::testing::FakeG2Host;
using tw::testing::NmeaSimulator;
using tw::testing::ScriptedTcpServer;
using tw::testing::WaitFor;

class Owner : public G2Base {
 public:
  using G2Base::G2Base;
  ~Owner() override { StopThreads(); }
  void Fix(double lat, double lon, int solution) {
    m_WorkingData.Position.Latitude = lat;
    m_WorkingData.Position.Longitude = lon;
    m_WorkingData.Position.Height = 12.5;
    m_WorkingData.Position.SolutionType = solution;
    PublishData(0, 0);
  }
};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Narrow(const CString& text) {
  const std::wstring& w = text.str();
  return std::string(w.begin(), w.end());
}

std::string Shared(const std::string& relative) { return ReadFile(std::string(TW_SHARED_DATA_DIR) + "/" + relative); }

std::string Decode(const std::string& sentence) {
  const std::string path = "/tmp/tw_gnss_decode_" + std::to_string(getpid()) + ".nmea";
  std::ofstream(path) << sentence;
  std::string out;
  if (FILE* p = popen(("gpsdecode < " + path + " 2>&1").c_str(), "r")) {
    char b[512];
    while (std::fgets(b, sizeof b, p)) out += b;
    pclose(p);
  }
  std::remove(path.c_str());
  return out;
}

TEST(G2InternetTexts, WhatGoesOnTheWire) {
  std::string gga;
  G2Internet::BuildGga(-33.5, 151.25, 12.345, gnss::UtcFromFields(2024, 3, 5, 23, 59, 58), gga);
  EXPECT_EQ(gga, "$GPGGA,235958.00,3330.00000000,S,15115.00000000,E,1,06,2.0,12.345,M,0.000,M,,*76\r\n");
  // Minutes that round up to 60 carry into the degrees.
  G2Internet::BuildGga(10.9999999999999, -0.5, 0, 0, gga);
  EXPECT_NE(gga.find(",1100.00000000,N,00030.00000000,W,"), std::string::npos) << gga;
  // A fix without a height tells the caster none.
  G2Internet::BuildGga(-33.5, 151.25, kNullValue, gnss::UtcFromFields(2024, 3, 5, 23, 59, 58), gga);
  EXPECT_NE(gga.find(",1,06,2.0,,M,0.000,M,,*"), std::string::npos) << gga;
  // gpsd's decoder reads our position.
  // gpsd reports a fix when the next cycle begins: two epochs.
  std::string next;
  G2Internet::BuildGga(49.274166666, -123.185333333, 45.2, gnss::UtcFromFields(2024, 3, 5, 12, 0, 0), gga);
  G2Internet::BuildGga(49.274166666, -123.185333333, 45.2, gnss::UtcFromFields(2024, 3, 5, 12, 0, 1), next);
  const std::string decoded = Decode(gga + next);
  EXPECT_NE(decoded.find("\"lat\":49.27416666"), std::string::npos) << decoded;
  EXPECT_NE(decoded.find("\"lon\":-123.18533333"), std::string::npos) << decoded;
  EXPECT_NE(decoded.find("\"altHAE\":45.2000"), std::string::npos) << decoded;
  std::string login;
  G2Internet::BuildTcpLogin("rover7", "pw", login);
  EXPECT_EQ(login, "$GPUID,rover7,pw*03\r\n");
  EXPECT_EQ(Decode(login).find("checksum"), std::string::npos) << Decode(login);
  std::string request;
  G2Internet::BuildStreamRequest("VRS3", "Aladdin", "open sesame", request);
  EXPECT_EQ(request,
            "GET /VRS3 HTTP/1.0\r\nUser-Agent: NTRIP Tarnwick\r\nAuthorization: Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==\r\n"
            "Accept: */*\r\nConnection: close\r\n\r\n");
}

TEST(G2InternetTexts, SourcetableLines) {
  struct Case {
    const char* line;
    bool ok;
  } cases[] = {
      {"STR;VRS_3_2G;SAPOS_VRS_3;RTCM3.1;1004(1);2;GPS+GLO;SAPOS-AdV;DEU;52.48;13.30;1;1;SAPOS;none;B;Y;2000;", true},
      {"STR;MP;\"a\";\"b\";RTCM 2.3;x;0;GPS;N;DEU;52.48;13.30;0;0", true},
      {"STR;MP;;RTCM3;x;2;GPS;N;DEU;52.48;13.30;1;0", false},      // no identifier
      {"STR;MP;ID;;x;2;GPS;N;DEU;52.48;13.30;1;0", false},         // no format
      {"STR;MP;ID;RTCM3;x;2;GPS;N;DEU;52.48;13.30", false},        // no NMEA flag
      {"STR;MP;ID;RTCM3;x;two;GPS;N;DEU;52.48;13.30;1;0", false},  // carrier not a number
      {"STR;MP;ID;RTCM3;x;2;GPS;N;DEU;95.0;13.30;1;0", false},     // beyond the pole
      {"STR;M P;ID;RTCM3;x;2;GPS;N;DEU;52.48;13.30;1;0", false},   // blank in the name
      {"STR;M$(reboot);ID;RTCM3;x;2;GPS;N;DEU;52.48;13.30;1;0", false},
      {"CAS;caster;2101;X;Y;0;DEU;0;0", false},
      {"STR;MP;ID;RTCM3;x;2;GPS;N;DEU;nan;13.30;1;0", false},  // no position on the earth
      {"STR;MP;ID;RTCM3;x;2;GPS;N;DEU;52.48;inf;1;0", false},
      {"STR;MP;ID;RTCM3;x;2;GPS;N;DEU;52.48;-nan;1;0", false},
  };
  for (const auto& c : cases) {
    G2DataNTRIPMountpoint e;
    EXPECT_EQ(G2Internet::ParseSourcetableLine(CString(c.line), &e) == 1, c.ok) << c.line;
  }
  G2DataNTRIPMountpoint e;
  ASSERT_EQ(G2Internet::ParseSourcetableLine(CString(cases[0].line), &e), 1);
  EXPECT_EQ(e.Mountpoint, L"VRS_3_2G");
  EXPECT_EQ(e.FormatCode, 2);
  EXPECT_EQ(e.Carrier, 2);
  EXPECT_EQ(e.Latitude, 52.48);
  EXPECT_EQ(e.Nmea, 1);
  EXPECT_EQ(e.Solution, 1);
  // Flags past an int's range stand at its limits; one that is no number at all stands at 0.
  ASSERT_EQ(G2Internet::ParseSourcetableLine(CString(L"STR;MP;ID;RTCM3;x;1e99;GPS;N;DEU;52.48;13.30;-1e99;nan"), &e),
            1);
  EXPECT_EQ(e.Carrier, std::numeric_limits<int>::max());
  EXPECT_EQ(e.Nmea, std::numeric_limits<int>::min());
  EXPECT_EQ(e.Solution, 0);
  G2Internet client;
  EXPECT_EQ(client.SetCaster("caster.example.net", 2101, "VRS", "u", "p", 0), 0);
  EXPECT_NE(client.LastError().Find(L"IPv4"), -1);
  EXPECT_EQ(client.SetCaster("127.0.0.1", 2101, "VRS", "u\n", "p", 0), 0);
  EXPECT_EQ(client.SetCaster("127.0.0.1", 2101, "A;B", "u", "p", 0), 0);
  EXPECT_EQ(client.SetCaster("127.0.0.1", 2101, "VRS", "u", "p", 0), 1);
  EXPECT_EQ(client.SetTcpServer("127.0.0.1", 9000, "a,b", "p", 0), 0);
}

class G2InternetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sim.ok());
    sim.MapTo(L"COM46:");
    client.SetOwner(&owner);
    client.SetPortSettings(46, 38400, 8, 1, 0);
    client.OutputKind = 1;
  }
  void TearDown() override { client.Close(); }
  tw::testing::PortTestClock clock;
  FakeG2Host host;
  NmeaSimulator sim{38400};
  CGPSConfig config;
  Owner owner{&config, nullptr};
  G2Internet client;
};

// The caster's answer split anywhere in its first 40 bytes: the stream starts and exactly the
// bytes after the answer's line reach the receiver.
TEST_F(G2InternetTest, ASplitAnswerIsCollectedAndTheRestForwarded) {
  const std::string log = Shared("gnss/ntrip/gpsd_naujoks-ntrip.log");
  const std::string answer = log.substr(log.find("ICY 200 OK"));
  const std::string body = answer.substr(answer.find('\n') + 1);
  // Through the driver's port, opened once.
  CGPSSerial port;
  ASSERT_EQ(port.Open(0, 46, 38400, 8, 1, 0), CGPSSerial::kOpened);
  owner.m_Port = &port;
  client.OutputKind = 2;
  for (size_t split = 1; split <= 40; ++split) {
    ScriptedTcpServer server([&](int fd, ScriptedTcpServer& s) {
      s.ReadUntil(fd, "\r\n\r\n", 2000);
      ScriptedTcpServer::SendAll(fd, answer.substr(0, split));
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      ScriptedTcpServer::SendAll(fd, answer.substr(split));
      s.ReadFor(fd, 400);
    });
    sim.ClearReceived();
    ASSERT_EQ(client.SetCaster("127.0.0.1", server.port(), "EPS_NI", "", "", 0), 1);
    ASSERT_EQ(client.StartStream(8), 1) << split;
    EXPECT_TRUE(WaitFor([&] { return sim.Received().size() >= body.size(); }, 2000)) << split;
    EXPECT_EQ(sim.Received(), body) << split;
    client.Close();
  }
  owner.m_Port = nullptr;
  port.Close();
}

TEST_F(G2InternetTest, AnyOtherAnswerFailsTheStart) {
  for (const std::string answer :
       {std::string("SOURCETABLE 200 OK\r\nSTR;A;B;RTCM3;;;;;;0;0;0;0\r\nENDSOURCETABLE\r\n"),
        std::string("HTTP/1.0 401 Unauthorized\r\n\r\n"), std::string(5000, 'x')}) {
    ScriptedTcpServer server([&](int fd, ScriptedTcpServer& s) {
      s.ReadUntil(fd, "\r\n\r\n", 2000);
      ScriptedTcpServer::SendAll(fd, answer);
      s.ReadFor(fd, 300);
    });
    client.SetCaster("127.0.0.1", server.port(), "NOPE", "u", "p", 0);
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(client.StartStream(8), 0) << answer.substr(0, 20);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(3));
    EXPECT_FALSE(client.LastError().IsEmpty());
  }
  client.OutputKind = 0;
  EXPECT_EQ(client.StartStream(8), 0);
}

TEST_F(G2InternetTest, SourcetablesFromRecordedCasters) {
  struct Case {
    std::string reply;
    int entries, skipped, result;
  } cases[] = {
      {Shared("gnss/ntrip/gpsd_ntrip_sourcetable.log")
           .substr(Shared("gnss/ntrip/gpsd_ntrip_sourcetable.log").find("SOURCETABLE")),
       4, 0, 1},
      {"SOURCETABLE 200 OK\r\n" + Shared("gnss/ntrip/jabastien_ntripcaster2_sourcetable.dat") + "ENDSOURCETABLE\r\n", 1,
       1, 1},
      {"SOURCETABLE 200 OK\r\nSTR;A;B;RTCM 3;;;;;;0;0;0;0\r\n", 0, 0, 0},  // cut before its end
  };
  for (const auto& c : cases) {
    ScriptedTcpServer server([&](int fd, ScriptedTcpServer& s) {
      const std::string request = s.ReadUntil(fd, "\r\n\r\n", 2000);
      ScriptedTcpServer::SendAll(fd, c.reply);
    });
    client.SetCaster("127.0.0.1", server.port(), nullptr, nullptr, nullptr, 0);
    G2DataNTRIPSourcetable table;
    EXPECT_EQ(client.GetSourcetable(&table), c.result);
    EXPECT_EQ(table.GetCount(), c.entries);
    EXPECT_EQ(client.SkippedLines(), c.skipped);
    EXPECT_NE(server.Received().find("GET / HTTP/1.0\r\n"), std::string::npos);
  }
}

// With a fix the caster gets the position once per period, without one never; the direct
// server gets the login twice; a silent server and a closed connection end the stream.
TEST_F(G2InternetTest, PositionsLoginsSilenceAndCloses) {
  client.m_ggaPeriodMs = 300;
  ScriptedTcpServer caster([&](int fd, ScriptedTcpServer& s) {
    s.ReadUntil(fd, "\r\n\r\n", 2000);
    ScriptedTcpServer::SendAll(fd, "ICY 200 OK\r\n");
    while (!s.stopping() && ScriptedTcpServer::SendAll(fd, "corrections")) s.ReadFor(fd, 20);
  });
  // The stream's time is the test's: it moves only when the test moves it. Each look at it is
  // a turn of the stream's loop (the caster's corrections keep it turning).
  std::atomic<int64_t> now{0};
  std::atomic<int> looks{0};
  client.m_clock = [&] {
    ++looks;
    return now.load();
  };
  // Waits for a few turns of the loop: what was due has been sent by then.
  const auto turns = [&] {
    const int from = looks.load();
    return WaitFor([&] { return looks.load() >= from + 12; });
  };
  client.SetCaster("127.0.0.1", caster.port(), "VRS", "u", "p", 1);
  ASSERT_EQ(client.StartStream(8), 1);
  now += 5000;
  ASSERT_TRUE(turns());
  EXPECT_EQ(client.m_ggaSent, 0) << "a position went without a fix";
  // With a fix, a position at the next period's turn (the last was tried at 5000 ms), then one
  // a period; a late turn sends one, not the ones it missed.
  owner.Fix(-33.5, 151.25, 0x8000);
  const struct {
    int64_t step;
    int sent;
  } steps[] = {{0, 0}, {299, 0}, {1, 1}, {150, 1}, {150, 2}, {900, 3}, {0, 3}};
  for (const auto& step : steps) {
    now += step.step;
    ASSERT_TRUE(turns());
    EXPECT_EQ(client.m_ggaSent, step.sent) << "at " << now.load() << " ms";
  }
  client.Close();
  client.m_clock = nullptr;
  EXPECT_NE(caster.Received().find("3330.00000000,S,15115.00000000,E"), std::string::npos);

  client.m_tcpSilenceMs = 400;
  client.m_loginPauseMs = 50;
  ScriptedTcpServer server([&](int fd, ScriptedTcpServer& s) { s.ReadFor(fd, 1500); });
  client.SetTcpServer("127.0.0.1", server.port(), "rover7", "pw", 0);
  const int notes = host.toolbarNotes;
  ASSERT_EQ(client.StartStream(4), 1);
  EXPECT_EQ(client.IsConnected(), 1);
  EXPECT_TRUE(WaitFor([&] { return client.IsConnected() == 0; }, 2000));
  EXPECT_GT(host.toolbarNotes, notes);
  client.Close();
  const std::string received = server.Received();
  EXPECT_EQ(received, "$GPUID,rover7,pw*03\r\n$GPUID,rover7,pw*03\r\n");

  ScriptedTcpServer closer([&](int fd, ScriptedTcpServer& s) {
    s.ReadUntil(fd, "\r\n\r\n", 2000);
    ScriptedTcpServer::SendAll(fd, "ICY 200 OK\r\nabc");
  });
  client.SetCaster("127.0.0.1", closer.port(), "VRS", "u", "p", 0);
  ASSERT_EQ(client.StartStream(8), 1);
  EXPECT_TRUE(WaitFor([&] { return client.IsConnected() == 0; }, 2000));
}

// --- RTKLIB's caster ----------------------------------------------------------------------------

TEST_F(G2InternetTest, RtklibCasterStreamsByteForByte) {
  const int inPort = FreePort(), casterPort = FreePort();
  Str2Str caster(inPort, casterPort);
  ASSERT_TRUE(WaitListening(casterPort));
  ASSERT_TRUE(WaitListening(inPort));
  // Its sourcetable parses.
  client.SetCaster("127.0.0.1", casterPort, "RTCM3", "user", "secret", 0);
  G2DataNTRIPSourcetable table;
  ASSERT_EQ(client.GetSourcetable(&table), 1);
  ASSERT_GE(table.GetCount(), 1);
  EXPECT_EQ(table.GetAt(0)->Mountpoint, L"RTCM3");
  // A wrong password and an unknown mount point fail.
  client.SetCaster(nullptr, casterPort, "RTCM3", "user", "wrong", 0);
  EXPECT_EQ(client.StartStream(8), 0);
  client.SetCaster(nullptr, casterPort, "NOSUCH", "user", "secret", 0);
  EXPECT_EQ(client.StartStream(8), 0);
  // The recorded corrections reach the receiver's port unchanged.
  client.SetCaster(nullptr, casterPort, "RTCM3", "user", "secret", 0);
  ASSERT_EQ(client.StartStream(8), 1);
  const std::string rtcm = Shared("gnss/raw/testglo.rtcm3");
  sim.ClearReceived();
  {
    tw::TcpSocket feed;
    ASSERT_TRUE(feed.Connect("127.0.0.1", static_cast<unsigned short>(inPort), 2000));
    for (size_t at = 0; at < rtcm.size(); at += 4096) {
      feed.Send(rtcm.substr(at, 4096), 2000);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(WaitFor([&] { return sim.Received().size() >= rtcm.size(); }, 10000));
  }
  EXPECT_TRUE(sim.Received() == rtcm) << sim.Received().size() << " of " << rtcm.size();
  // The caster going away ends the stream.
  caster.Kill();
  EXPECT_TRUE(WaitFor([&] { return client.IsConnected() == 0; }, 5000));
}

// While a driver talks to a host unit the client is paused: the corrections that come meanwhile
// wait and follow in order, so the receiver still gets the caster's bytes one for one.
TEST_F(G2InternetTest, CorrectionsArrivingWhilePausedAreHeldNotLost) {
  const int inPort = FreePort(), casterPort = FreePort();
  Str2Str caster(inPort, casterPort);
  ASSERT_TRUE(WaitListening(casterPort));
  ASSERT_TRUE(WaitListening(inPort));
  client.SetCaster("127.0.0.1", casterPort, "RTCM3", "user", "secret", 0);
  ASSERT_EQ(client.StartStream(8), 1);
  const std::string rtcm = Shared("gnss/raw/GMSD7_20121014.rtcm3");
  ASSERT_GT(rtcm.size(), 10000u);
  sim.ClearReceived();
  tw::TcpSocket feed;
  ASSERT_TRUE(feed.Connect("127.0.0.1", static_cast<unsigned short>(inPort), 2000));
  int chunk = 0;
  for (size_t at = 0; at < rtcm.size(); at += 2048, ++chunk) {
    if (chunk % 16 == 1) client.SetPaused(1);  // the client's own 500 ms pause included
    feed.Send(rtcm.substr(at, 2048), 2000);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (chunk % 16 == 3) client.SetPaused(0);
  }
  client.SetPaused(0);
  feed.Send(std::string(), 100);
  EXPECT_TRUE(WaitFor([&] { return sim.Received().size() >= rtcm.size(); }, 15000));
  EXPECT_TRUE(sim.Received() == rtcm) << sim.Received().size() << " of " << rtcm.size();
}

// Every way a sourcetable read can fail ends within its limits with a reason the surveyor can
// read: a refusal, a silent caster, a reset, a caster that trickles a byte every 2 s (on the
// client's replaceable clock) and a cancel from another thread.
TEST_F(G2InternetTest, AFailedSourcetableSaysWhyAndEndsInTime) {
  struct Case {
    const char* name;
    std::function<void(int, ScriptedTcpServer&)> script;
    const wchar_t* reason;
  } cases[] = {
      {"refused",
       [](int fd, ScriptedTcpServer& s) {
         s.ReadUntil(fd, "\r\n\r\n", 2000);
         ScriptedTcpServer::SendAll(fd, "HTTP/1.0 401 Unauthorized\r\nWWW-Authenticate: Basic\r\n\r\n");
       },
       L"refused the sourcetable: HTTP/1.0 401 Unauthorized"},
      {"silent", [](int fd, ScriptedTcpServer& s) { s.ReadFor(fd, 1500); }, L"sent nothing"},
      {"reset",
       [](int fd, ScriptedTcpServer& s) {
         s.ReadUntil(fd, "\r\n\r\n", 2000);
         ScriptedTcpServer::SendAll(fd, "SOURCETABLE 200 OK\r\n");
         const linger hard{1, 0};
         setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
       },
       L"lost (reset)"},
      {"trickle",
       [](int fd, ScriptedTcpServer& s) {
         s.ReadUntil(fd, "\r\n\r\n", 2000);
         ScriptedTcpServer::SendAll(fd, "SOURCETABLE 200 OK\r\n");
         for (int i = 0; i < 300 && !s.stopping(); ++i) {
           if (!ScriptedTcpServer::SendAll(fd, "S")) break;
           s.ReadFor(fd, 10);
         }
       },
       L"within 30 seconds"},
  };
  client.m_connectMs = 400;
  for (const auto& c : cases) {
    int64_t fake = 0;
    // Each look at the clock is two seconds later: the trickle's pace.
    client.m_clock = [&fake] { return fake += 2000; };
    ScriptedTcpServer server(c.script);
    client.SetCaster("127.0.0.1", server.port(), nullptr, nullptr, nullptr, 0);
    G2DataNTRIPSourcetable table;
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(client.GetSourcetable(&table), 0) << c.name;
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(2)) << c.name;
    EXPECT_EQ(table.GetCount(), 0) << c.name;
    EXPECT_GE(client.LastError().Find(c.reason), 0) << c.name << ": " << Narrow(client.LastError());
  }
  client.m_clock = nullptr;

  // Cancel from the user-interface thread ends a read that would wait for a minute.
  client.m_connectMs = 60000;
  ScriptedTcpServer silent([](int fd, ScriptedTcpServer& s) {
    for (int i = 0; i < 100 && !s.stopping(); ++i) s.ReadFor(fd, 100);
  });
  client.SetCaster("127.0.0.1", silent.port(), nullptr, nullptr, nullptr, 0);
  std::thread canceller([&] {
    WaitFor([&] { return silent.connections() > 0; });
    client.Cancel();
  });
  G2DataNTRIPSourcetable table;
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(client.GetSourcetable(&table), 0);
  canceller.join();
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
  EXPECT_GE(client.LastError().Find(L"Cancelled"), 0);
  // Until it is cleared a cancel holds; then the client works again.
  EXPECT_EQ(client.GetSourcetable(&table), 0);
  client.ClearCancel();
  client.m_connectMs = 2000;
  ScriptedTcpServer good([](int fd, ScriptedTcpServer& s) {
    s.ReadUntil(fd, "\r\n\r\n", 2000);
    ScriptedTcpServer::SendAll(fd, "SOURCETABLE 200 OK\r\nSTR;A;B;RTCM 3;;;;;;0;0;0;0\r\nENDSOURCETABLE\r\n");
  });
  client.SetCaster("127.0.0.1", good.port(), nullptr, nullptr, nullptr, 0);
  EXPECT_EQ(client.GetSourcetable(&table), 1);
}

// A caster that goes silent or resets in the middle of a stream ends it with its reason.
TEST_F(G2InternetTest, AStreamThatFallsSilentOrIsResetSaysWhy) {
  ASSERT_TRUE(tw::testing::StartFramework());
  host.libraryTexts = true;
  client.m_tcpSilenceMs = 300;
  for (const bool reset : {false, true}) {
    ScriptedTcpServer caster([&](int fd, ScriptedTcpServer& s) {
      s.ReadUntil(fd, "\r\n\r\n", 2000);
      ScriptedTcpServer::SendAll(fd, "ICY 200 OK\r\nabc");
      if (reset) {
        s.ReadFor(fd, 100);
        const linger hard{1, 0};
        setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
        return;
      }
      for (int i = 0; i < 30 && !s.stopping(); ++i) s.ReadFor(fd, 100);
    });
    client.SetCaster("127.0.0.1", caster.port(), "VRS", "u", "p", 0);
    ASSERT_EQ(client.StartStream(8), 1);
    EXPECT_TRUE(WaitFor([&] { return client.IsConnected() == 0; }, 2500)) << reset;
    EXPECT_GE(client.LastError().Find(reset ? L"reset" : L"fell silent"), 0) << Narrow(client.LastError());
    client.Close();
  }
}

}  // namespace

namespace {

// Printable text on one line: what a message may show of a caster's bytes.
bool PlainLine(const CString& text) {
  for (int i = 0; i < text.GetLength(); ++i)
    if (text[i] < 0x20 || text[i] > 0x7E) return false;
  return true;
}

}  // namespace

// What the client says when a stream does not start: RTKLIB's caster asked for a mount point
// it does not have answers with its sourcetable, which is said as such; a caster that takes
// the request and then sends nothing fell silent (the connection was never ended); bytes
// that are no text reach the message as printable text on one line only.
TEST_F(G2InternetTest, AStreamThatDoesNotStartSaysWhatHappened) {
  ASSERT_TRUE(tw::testing::StartFramework());
  host.libraryTexts = true;
  const int inPort = FreePort(), casterPort = FreePort();
  Str2Str caster(inPort, casterPort);
  ASSERT_TRUE(WaitListening(casterPort));
  client.m_validWaitMs = 1500;
  client.SetCaster("127.0.0.1", casterPort, "NOSUCH", "user", "secret", 0);
  EXPECT_EQ(client.StartStream(8), 0);
  EXPECT_GE(client.LastError().Find(L"NOSUCH"), 0) << Narrow(client.LastError());
  EXPECT_GE(client.LastError().Find(L"not on the caster"), 0) << Narrow(client.LastError());
  EXPECT_EQ(client.LastError().Find(L"SOURCETABLE"), -1) << Narrow(client.LastError());
  // The account refused: the caster's own words.
  client.SetCaster(nullptr, casterPort, "RTCM3", "user", "wrong", 0);
  EXPECT_EQ(client.StartStream(8), 0);
  EXPECT_GE(client.LastError().Find(L"401 Unauthorized"), 0) << Narrow(client.LastError());

  ScriptedTcpServer silent([](int fd, ScriptedTcpServer& s) {
    s.ReadUntil(fd, "\r\n\r\n", 2000);
    for (int i = 0; i < 40 && !s.stopping(); ++i) s.ReadFor(fd, 100);
  });
  client.SetCaster("127.0.0.1", silent.port(), "VRS", "u", "p", 0);
  {
    tw::testing::PortTestClock::NothingComes nothing(clock);  // the start's wait runs out
    EXPECT_EQ(client.StartStream(8), 0);
  }
  EXPECT_GE(client.LastError().Find(L"fell silent"), 0) << Narrow(client.LastError());
  EXPECT_EQ(client.LastError().Find(L"ended"), -1) << Narrow(client.LastError());

  const struct {
    std::string answer;
    const wchar_t* shown;  // what the message holds of it
  } answers[] = {
      {std::string("\xD3\x00\x13>\xD0\x00\x03\x8A\x0E\tGET\r\n", 15), L"refused the stream: >GET"},
      {std::string("\x01\x02\x03\n", 4), L"not an NTRIP answer"},
      {"HTTP/1.1 404 Not Found\r\n\r\n", L"refused the stream: HTTP/1.1 404 Not Found"},
  };
  for (const auto& a : answers) {
    ScriptedTcpServer server([&](int fd, ScriptedTcpServer& s) {
      s.ReadUntil(fd, "\r\n\r\n", 2000);
      ScriptedTcpServer::SendAll(fd, a.answer);
      s.ReadFor(fd, 300);
    });
    client.SetCaster("127.0.0.1", server.port(), "VRS", "u", "p", 0);
    EXPECT_EQ(client.StartStream(8), 0);
    EXPECT_TRUE(PlainLine(client.LastError())) << Narrow(client.LastError());
    EXPECT_GE(client.LastError().Find(a.shown), 0) << Narrow(client.LastError());
  }
}
