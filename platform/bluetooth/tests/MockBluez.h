/*
 * A private bus gives an address, MockDaemon::Run connects to it, publishes the objects under
 * /org/bluez, takes the name org.bluez and starts a thread that handles the messages. sd-bus hands
 * each callback the pointer its object was registered with: the adapter's state, one device or the
 * whole daemon. Pairing runs the other way round: during a Pair call the daemon calls the agent
 * registered earlier and keeps its answers. A test drives the program under test against this and
 * then looks at the counters and answers.
 */
#pragma once
// Test helpers: a private message bus and a small stand-in for the Bluetooth daemon's D-Bus
// interface (one adapter, two devices), for tests that run where no daemon or adapter exists.

#include <signal.h>
#include <systemd/sd-bus.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace tw::bluetooth::testing {

// A private message bus (dbus-daemon) that the test starts and ends by its process id.
class PrivateBus {
 public:
  PrivateBus() {
    // With --fork the command returns once the daemon runs in the background, so pclose does not
    // wait for the bus to end. The address comes on the first line and the process id on the
    // second, which fixes the order of the two reads.
    FILE* p = popen("dbus-daemon --session --fork --print-address=1 --print-pid=1 2>/dev/null", "r");
    // On failure the address stays empty and pid stays 0.
    if (!p) return;
    char line[512];
    if (fgets(line, sizeof line, p)) address = Trim(line);
    if (fgets(line, sizeof line, p)) pid = std::atoi(line);
    pclose(p);
  }
  ~PrivateBus() {
    // The check matters because kill with 0 would signal the test's own process group, and atoi
    // gives 0 for a line without a number.
    if (pid > 0) kill(pid, SIGTERM);
  }
  static std::string Trim(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
  }
  std::string address;
  int pid = 0;
};

// A small stand-in for the Bluetooth daemon: one adapter and two devices, served on its own
// connection and thread.
// The adapter's state, read and written by the daemon's thread and the test.
struct AdapterState {
  // An int, as sd-bus reads and writes a "b" property without callbacks as an int at the given
  // offset.
  int powered = 0;
  int discoverable = 1;
  std::atomic<int> discoveries{0};
  std::atomic<int> stops{0};
};

struct MockDaemon {
  AdapterState state;
  // These references let a test write daemon.powered while the value lives in AdapterState. The
  // vtable needs offsetof, which wants a standard-layout type, and a struct with reference members
  // is not one.
  int& powered = state.powered;
  int& discoverable = state.discoverable;
  std::atomic<int>& discoveries = state.discoveries;
  std::atomic<int>& stops = state.stops;
  struct Device {
    const char* address;
    const char* name;  // null: the device has only an alias
    const char* alias;
    std::uint32_t deviceClass;
    // Leads from the device, which is all a device callback receives, back to the daemon.
    MockDaemon* owner;
  } devices[2] = {{"00:12:A1:B2:C3:D4", "Rover \xC3\xA9", "rover", 0x1F00, this},
                  {"FF:EE:DD:CC:BB:AA", nullptr, "Station", 0x200, this}};
  // The agent the program registered, and what it answered when the daemon asked it during
  // a pairing: the device's PIN, a stranger's PIN, the serial port service and another one.
  std::string agentOwner, agentPath;
  // Each holds "pin:" and the text, "accepted" or "rejected", and is empty until a Pair call finds
  // an agent. They are written on the daemon's thread before Pair is answered, so read them after
  // that answer.
  std::string pinAnswer, strangerAnswer, serialAnswer, otherServiceAnswer;
  // Counts every Pair call, also those refused for want of an agent.
  std::atomic<int> pairs{0};
  sd_bus* bus = nullptr;
  std::atomic<bool> stop{false};
  std::thread thread;

  static int Start(sd_bus_message* m, void* user, sd_bus_error*) {
    static_cast<AdapterState*>(user)->discoveries++;
    return sd_bus_reply_method_return(m, "");
  }
  static int Stop(sd_bus_message* m, void* user, sd_bus_error*) {
    static_cast<AdapterState*>(user)->stops++;
    return sd_bus_reply_method_return(m, "");
  }
  static int GetString(sd_bus*, const char*, const char*, const char* property, sd_bus_message* reply, void* user,
                       sd_bus_error*) {
    // One getter serves three properties; a property other than Address or Alias gives the name.
    auto* d = static_cast<Device*>(user);
    const char* value = std::string(property) == "Address" ? d->address
                        : std::string(property) == "Alias" ? d->alias
                                                           : d->name;
    return sd_bus_message_append(reply, "s", value ? value : "");
  }
  static int GetClass(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void* user,
                      sd_bus_error*) {
    return sd_bus_message_append(reply, "u", static_cast<Device*>(user)->deviceClass);
  }

  static int RegisterAgent(sd_bus_message* m, void* user, sd_bus_error*) {
    auto* d = static_cast<MockDaemon*>(user);
    const char* path = nullptr;
    const char* capability = nullptr;
    // The strings belong to the message, so they are copied into the members below. A negative
    // return makes sd-bus answer the call with an error.
    if (sd_bus_message_read(m, "os", &path, &capability) < 0) return -EINVAL;
    // The sender is the caller's unique bus name, to which AskAgent later directs its calls. A
    // second registration replaces the first.
    d->agentOwner = sd_bus_message_get_sender(m) ? sd_bus_message_get_sender(m) : "";
    d->agentPath = path;
    return sd_bus_reply_method_return(m, "");
  }
  static int UnregisterAgent(sd_bus_message* m, void* user, sd_bus_error*) {
    // PairNamed tests only the path, so clearing it is enough to count as having no agent.
    static_cast<MockDaemon*>(user)->agentPath.clear();
    return sd_bus_reply_method_return(m, "");
  }
  // Asks the registered agent as the daemon would; the answer, or "rejected".
  std::string AskAgent(const char* member, const char* types, const char* path, const char* uuid = nullptr) {
    sd_bus_error e = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    // The variable arguments must match the type string, "o" or "os", hence the two calls. The
    // call blocks the daemon's thread until the agent answers, so the program must serve its agent
    // while its own Pair call is pending. An error reply or a timeout gives a negative result.
    const int r = uuid ? sd_bus_call_method(bus, agentOwner.c_str(), agentPath.c_str(), "org.bluez.Agent1", member, &e,
                                            &reply, types, path, uuid)
                       : sd_bus_call_method(bus, agentOwner.c_str(), agentPath.c_str(), "org.bluez.Agent1", member, &e,
                                            &reply, types, path);
    std::string answer = "rejected";
    if (r >= 0) {
      const char* text = nullptr;
      // Only a PIN reply carries a string: "0000" becomes "pin:0000". It is copied here because
      // the text goes with the reply.
      answer = std::string(member) == "RequestPinCode" && sd_bus_message_read(reply, "s", &text) >= 0 && text
                   ? std::string("pin:") + text
                   : "accepted";
    }
    sd_bus_message_unref(reply);
    sd_bus_error_free(&e);
    return answer;
  }
  static int PairNamed(sd_bus_message* m, void* user, sd_bus_error*) {
    auto* d = static_cast<Device*>(user)->owner;
    d->pairs++;
    if (d->agentPath.empty()) return sd_bus_reply_method_errorf(m, "org.bluez.Error.AuthenticationFailed", "no agent");
    const char* own = "/org/bluez/hci0/dev_00_12_A1_B2_C3_D4";
    const char* stranger = "/org/bluez/hci0/dev_FF_EE_DD_CC_BB_AA";
    // Pair succeeds whatever the agent says to these four requests; the test judges the stored
    // answers.
    d->strangerAnswer = d->AskAgent("RequestPinCode", "o", stranger);
    d->pinAnswer = d->AskAgent("RequestPinCode", "o", own);
    d->serialAnswer = d->AskAgent("AuthorizeService", "os", own, "00001101-0000-1000-8000-00805f9b34fb");
    d->otherServiceAnswer = d->AskAgent("AuthorizeService", "os", own, "0000110a-0000-1000-8000-00805f9b34fb");
    return sd_bus_reply_method_return(m, "");
  }

  // Returns false at the first step that fails, before the thread exists. The objects are added
  // before the name is requested, so a client that finds org.bluez finds all of them.
  bool Run(const std::string& address) {
    // The tables are static because sd-bus keeps pointers to them after the registration.
    static const sd_bus_vtable adapter[] = {
        SD_BUS_VTABLE_START(0),
        SD_BUS_WRITABLE_PROPERTY("Powered", "b", nullptr, nullptr, offsetof(AdapterState, powered), 0),
        SD_BUS_WRITABLE_PROPERTY("Discoverable", "b", nullptr, nullptr, offsetof(AdapterState, discoverable), 0),
        SD_BUS_METHOD("StartDiscovery", "", "", Start, 0),
        SD_BUS_METHOD("StopDiscovery", "", "", Stop, 0),
        SD_BUS_VTABLE_END};
    static const sd_bus_vtable named[] = {SD_BUS_VTABLE_START(0),
                                          SD_BUS_PROPERTY("Address", "s", GetString, 0, 0),
                                          SD_BUS_PROPERTY("Name", "s", GetString, 0, 0),
                                          SD_BUS_PROPERTY("Alias", "s", GetString, 0, 0),
                                          SD_BUS_PROPERTY("Class", "u", GetClass, 0, 0),
                                          SD_BUS_METHOD("Pair", "", "", PairNamed, 0),
                                          SD_BUS_VTABLE_END};
    // Without Name and Pair, so a client has to make do with the alias.
    static const sd_bus_vtable unnamed[] = {SD_BUS_VTABLE_START(0), SD_BUS_PROPERTY("Address", "s", GetString, 0, 0),
                                            SD_BUS_PROPERTY("Alias", "s", GetString, 0, 0),
                                            SD_BUS_PROPERTY("Class", "u", GetClass, 0, 0), SD_BUS_VTABLE_END};
    if (sd_bus_new(&bus) < 0 || sd_bus_set_address(bus, address.c_str()) < 0 || sd_bus_set_bus_client(bus, 1) < 0 ||
        sd_bus_start(bus) < 0)
      return false;
    if (sd_bus_add_object_manager(bus, nullptr, "/") < 0) return false;
    if (sd_bus_add_object_vtable(bus, nullptr, "/org/bluez/hci0", "org.bluez.Adapter1", adapter, &state) < 0)
      return false;
    if (sd_bus_add_object_vtable(bus, nullptr, "/org/bluez/hci0/dev_00_12_A1_B2_C3_D4", "org.bluez.Device1", named,
                                 &devices[0]) < 0)
      return false;
    if (sd_bus_add_object_vtable(bus, nullptr, "/org/bluez/hci0/dev_FF_EE_DD_CC_BB_AA", "org.bluez.Device1", unnamed,
                                 &devices[1]) < 0)
      return false;
    static const sd_bus_vtable manager[] = {
        SD_BUS_VTABLE_START(0), SD_BUS_METHOD("RegisterAgent", "os", "", RegisterAgent, 0),
        SD_BUS_METHOD("UnregisterAgent", "o", "", UnregisterAgent, 0), SD_BUS_VTABLE_END};
    if (sd_bus_add_object_vtable(bus, nullptr, "/org/bluez", "org.bluez.AgentManager1", manager, this) < 0)
      return false;
    if (sd_bus_request_name(bus, "org.bluez", 0) < 0) return false;
    // The connection passes to this thread, started last so that the setup above has the bus to
    // itself. A wait lasts at most 50,000 microseconds, so stop is seen within about 50 ms on an
    // idle bus.
    thread = std::thread([this] {
      while (!stop) {
        while (sd_bus_process(bus, nullptr) > 0) {}
        sd_bus_wait(bus, 50'000);
      }
    });
    return true;
  }
  ~MockDaemon() {
    // The thread must have ended before the connection is closed, as both use the same bus object.
    // After a failed Run there is no thread to join.
    stop = true;
    if (thread.joinable()) thread.join();
    sd_bus_flush_close_unref(bus);
  }
};

}  // namespace tw::bluetooth::testing
