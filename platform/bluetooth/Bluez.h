#pragma once
// The BlueZ daemon's adapter on the system D-Bus (org.bluez, sd-bus): power, discoverable mode,
// discovery and the devices it found. No Qt. Every call waits on the bus with a time-out and
// answers false (with a message) when the daemon or the adapter is missing.
//
// Threads: one object per thread; calls block the caller for at most their time-out.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tw::bluetooth {

struct BluezDevice {
  std::string path;
  std::uint64_t address = 0;  // "00:12:A1:B2:C3:D4" read most significant first
  std::string name;           // "Name", else "Alias"; UTF-8
  std::uint32_t deviceClass = 0;
};

// How a pairing's requests are answered (on the caller's thread, while Pair runs): the PIN for
// a device (false refuses), and whether a device may use a service (16-bit UUID, 0 unknown).
struct AgentAnswers {
  std::function<bool(std::uint64_t address, std::string& pin)> pin;
  std::function<bool(std::uint64_t address, std::uint16_t service)> authorize;
};

class BluezAdapter {
 public:
  // busAddress empty: the system bus (DBUS_SYSTEM_BUS_ADDRESS when set).
  explicit BluezAdapter(const std::string& busAddress = {});
  ~BluezAdapter();
  BluezAdapter(const BluezAdapter&) = delete;
  BluezAdapter& operator=(const BluezAdapter&) = delete;

  // The first adapter the daemon lists; false when there is no daemon or no adapter.
  bool Find();
  const std::string& Path() const { return path_; }
  bool Powered(bool& on);
  bool SetPowered(bool on);
  bool SetDiscoverable(bool on);
  // Discovers for the given time, then lists every device the daemon knows.
  bool Discover(unsigned milliseconds, std::vector<BluezDevice>& devices);
  bool Devices(std::vector<BluezDevice>& devices);
  // Pairs with the device while an agent of ours (org.bluez.Agent1, registered with the
  // daemon's AgentManager1 for this call only) answers its requests. True when paired, or when
  // it was paired already.
  bool Pair(std::uint64_t address, const AgentAnswers& answers, unsigned timeoutMs);
  const std::string& LastError() const { return error_; }

  // "00:12:A1:B2:C3:D4" into an address; false unless the text is exactly that form.
  static bool ParseAddress(const std::string& text, std::uint64_t& address);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::string path_;
  std::string error_;
};

}  // namespace tw::bluetooth
