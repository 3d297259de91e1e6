#pragma once
// The demo receiver: a recorded NMEA file played to a driver's monitor thread as if a port
// delivered it, one line per message, paced by the times of its ZDA sentences (GGA times when
// there are none) and started again at its end. Messages carry kTag as their user value so
// the monitor reads them here instead of from the port.
//
// Threads: the replay thread fills the ring; ReadMessage (the monitor) empties it. m_lock
// guards the ring. The destructor stops and joins the replay thread.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/framework/values/CString.h"
#include "platform/framework/values/WinTypes.h"
#include "platform/system/Handles.h"

class G2Replay {
 public:
  static constexpr LPARAM kTag = 0x52504C59;

  G2Replay() = default;
  ~G2Replay();
  G2Replay(const G2Replay&) = delete;
  G2Replay& operator=(const G2Replay&) = delete;

  // Reads the file and starts the replay to the consumer thread; 0 when it cannot be read or
  // holds no line.
  int Open(DWORD consumerThread, const CString& path);
  void Close();
  int ReadMessage(char* buffer, int* length, int slot);
  // Scales the pauses (tests play faster); 1.0 real time.
  void SetSpeed(double factor) { m_speed = factor; }

 private:
  static DWORD Entry(LPVOID self);
  void Run();

  std::vector<std::string> m_lines;
  DWORD m_consumer = 0;
  HANDLE m_thread = nullptr;
  HANDLE m_stop = nullptr;
  double m_speed = 1.0;
  std::mutex m_lock;
  std::vector<std::string> m_ring = std::vector<std::string>(150);
  int m_next = 0;
};
