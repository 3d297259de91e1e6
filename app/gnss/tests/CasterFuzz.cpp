// A caster's or correction server's bytes under fuzzing: a loopback server answers the client's
// request with the input and closes, and the client reads it as a sourcetable, as the answer to
// an NTRIP stream request (its first line, then the stream) and as a direct TCP stream.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

#include "app/gnss/G2Base.h"
#include "app/gnss/G2Data.h"
#include "app/gnss/G2Internet.h"
#include "testing/gnss/ScriptedTcpServer.h"

namespace {

class Owner : public G2Base {
 public:
  using G2Base::G2Base;
};

// What the server waits for before it answers, and its answer.
std::mutex g_lock;
std::string g_request, g_answer;

void Serve(int fd, tw::testing::ScriptedTcpServer& server) {
  std::string request, answer;
  {
    std::lock_guard<std::mutex> g(g_lock);
    request = g_request;
    answer = g_answer;
  }
  server.ReadUntil(fd, request, 2000);
  tw::testing::ScriptedTcpServer::SendAll(fd, answer);
}

void Expect(const std::string& request) {
  std::lock_guard<std::mutex> g(g_lock);
  g_request = request;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static tw::testing::ScriptedTcpServer server(Serve);
  static CGPSConfig config;
  static Owner owner(&config, nullptr);
  {
    std::lock_guard<std::mutex> g(g_lock);
    g_answer.assign(reinterpret_cast<const char*>(data), size);
  }
  G2Internet client;
  client.SetOwner(&owner);
  client.OutputKind = 4;  // the driver's SendCorrections
  client.m_validWaitMs = 2000;
  client.SetCaster("127.0.0.1", server.port(), "VRS", "user", "secret", 0);
  Expect("\r\n\r\n");
  G2DataNTRIPSourcetable table;
  client.GetSourcetable(&table);
  client.StartStream(8);
  client.Close();
  // The direct server answers once both logins arrived.
  std::string login;
  G2Internet::BuildTcpLogin("rover", "pw", login);
  Expect(login + login);
  client.SetTcpServer("127.0.0.1", server.port(), "rover", "pw", 0);
  client.m_loginPauseMs = 0;
  client.StartStream(4);
  client.Close();
  return 0;
}
