/*
 * Talks to the Bluetooth daemon over D-Bus: finds the adapter, reads and switches its radio, lists
 * and searches for devices, and pairs with one. One connection is opened in the constructor and
 * shared by every call; when it fails, the other calls that need it return false. The adapter's
 * path is looked up on first need and kept, and failures leave their text in error_. Most calls
 * block for a reply, but searching and pairing run their own loop on the caller's thread. Pairing
 * also offers an agent object on the same connection, through which the daemon asks for PINs and
 * permission while that loop runs.
 */
#include "platform/bluetooth/Bluez.h"

#include <systemd/sd-bus.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tw::bluetooth {
namespace {

constexpr const char* kService = "org.bluez";
constexpr const char* kAdapter = "org.bluez.Adapter1";
constexpr const char* kDevice = "org.bluez.Device1";
// Five seconds, in the microseconds that sd-bus expects.
constexpr std::uint64_t kCallTimeoutUs = 5'000'000;

// Frees the error on every way out of a scope, so the early returns need no cleanup.
struct Error {
  sd_bus_error e = SD_BUS_ERROR_NULL;
  ~Error() { sd_bus_error_free(&e); }
};

// Strings read from a message point into it, so they must be copied before the Reply goes out of
// scope.
struct Reply {
  sd_bus_message* m = nullptr;
  ~Reply() { sd_bus_message_unref(m); }
};

// Prefers the text sent by the daemon. Without one, r is a negative errno value, hence the sign
// change.
std::string Describe(const char* what, int r, const sd_bus_error& e) {
  std::string text = what;
  text += ": ";
  text += e.message ? e.message : std::strerror(-r);
  return text;
}

// Reads a variant holding one of the types we use; anything else is skipped.
int ReadVariant(sd_bus_message* m, const char* name, BluezDevice& device) {
  char type = 0;
  const char* contents = nullptr;
  // For a variant this gives the signature of the value inside it without moving the read
  // position, so the type is known before anything is read.
  int r = sd_bus_message_peek_type(m, &type, &contents);
  if (r < 0) return r;
  // Name and type must both match. A known property of an unexpected type falls through to the
  // skip at the end instead of failing the whole list.
  if (contents && std::strcmp(contents, "s") == 0 &&
      (std::strcmp(name, "Address") == 0 || std::strcmp(name, "Name") == 0 || std::strcmp(name, "Alias") == 0)) {
    const char* s = nullptr;
    r = sd_bus_message_read(m, "v", "s", &s);
    if (r < 0) return r;
    if (std::strcmp(name, "Address") == 0) {
      BluezAdapter::ParseAddress(s ? s : "", device.address);
    } else if (std::strcmp(name, "Name") == 0) {
      device.name = s ? s : "";
    } else if (device.name.empty()) {
      // Alias fills in only when there is no name yet, while Name above writes in any case. So
      // Name wins in whichever order the two arrive, unless it is empty.
      device.name = s ? s : "";
    }
    return 0;
  }
  if (contents && std::strcmp(contents, "u") == 0 && std::strcmp(name, "Class") == 0) {
    std::uint32_t value = 0;
    r = sd_bus_message_read(m, "v", "u", &value);
    if (r >= 0) device.deviceClass = value;
    return r;
  }
  // The value must be passed over even when it is not wanted, or the next read would start in the
  // wrong place.
  return sd_bus_message_skip(m, "v");
}

}  // namespace

// Owns the connection; closing it sends queued messages first. A null bus is accepted, which is
// the state after a failed constructor.
struct BluezAdapter::Impl {
  sd_bus* bus = nullptr;
  ~Impl() { sd_bus_flush_close_unref(bus); }
};

// An empty address means the system bus. For any other, the address and the client role must be
// set before the start, because they decide how the connection is opened. There is no exception on
// a failed connection: the bus stays null and error_ says why.
BluezAdapter::BluezAdapter(const std::string& busAddress) : impl_(std::make_unique<Impl>()) {
  int r;
  if (busAddress.empty()) {
    r = sd_bus_open_system(&impl_->bus);
  } else {
    r = sd_bus_new(&impl_->bus);
    if (r >= 0) r = sd_bus_set_address(impl_->bus, busAddress.c_str());
    if (r >= 0) r = sd_bus_set_bus_client(impl_->bus, 1);
    if (r >= 0) r = sd_bus_start(impl_->bus);
  }
  if (r < 0) {
    error_ = std::string("cannot reach the system bus: ") + std::strerror(-r);
    sd_bus_flush_close_unref(impl_->bus);
    // Set to null so that the destructor does not release the connection again, and so that later
    // calls see there is none.
    impl_->bus = nullptr;
  } else {
    sd_bus_set_method_call_timeout(impl_->bus, kCallTimeoutUs);
  }
}

// Defined here because destroying the unique_ptr needs the full definition of Impl.
BluezAdapter::~BluezAdapter() = default;

// Takes exactly six pairs of hex digits with colons, in either case: "00:12:A1:B2:C3:D4" gives
// 0x0012A1B2C3D4. On failure the address is left as it was.
bool BluezAdapter::ParseAddress(const std::string& text, std::uint64_t& address) {
  if (text.size() != 17) return false;
  std::uint64_t value = 0;
  for (size_t i = 0; i < 17; ++i) {
    const char c = text[i];
    // Positions 2, 5, 8, 11 and 14 hold the colons.
    if (i % 3 == 2) {
      if (c != ':') return false;
      continue;
    }
    int digit;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else return false;
    value = (value << 4) | static_cast<std::uint64_t>(digit);
  }
  address = value;
  return true;
}

// Walks GetManagedObjects: the first adapter's path, and every device.
static bool ManagedObjects(sd_bus* bus, std::string& adapter, std::vector<BluezDevice>* devices, std::string& error) {
  // The reply is nested three deep: object path, then interface name, then property name with its
  // value. A null devices pointer means that only the adapter is wanted. The adapter text must
  // come in empty, since a path already there is kept.
  Error e;
  Reply reply;
  int r = sd_bus_call_method(bus, kService, "/", "org.freedesktop.DBus.ObjectManager", "GetManagedObjects", &e.e,
                             &reply.m, "");
  if (r < 0) {
    error = Describe("the Bluetooth daemon does not answer", r, e.e);
    return false;
  }
  sd_bus_message* m = reply.m;
  // Each container entered must be read to its end and left again before the next one, so the
  // enter and exit calls below pair up level by level.
  if ((r = sd_bus_message_enter_container(m, 'a', "{oa{sa{sv}}}")) < 0) return false;
  // Gives 0 at the end of the list and a negative value on an error, which the last line of the
  // function tells apart.
  while ((r = sd_bus_message_enter_container(m, 'e', "oa{sa{sv}}")) > 0) {
    const char* path = nullptr;
    if (sd_bus_message_read(m, "o", &path) < 0) return false;
    if (sd_bus_message_enter_container(m, 'a', "{sa{sv}}") < 0) return false;
    while (sd_bus_message_enter_container(m, 'e', "sa{sv}") > 0) {
      const char* iface = nullptr;
      if (sd_bus_message_read(m, "s", &iface) < 0) return false;
      const bool isDevice = iface && std::strcmp(iface, kDevice) == 0;
      if (iface && std::strcmp(iface, kAdapter) == 0 && adapter.empty()) adapter = path;
      if (isDevice && devices) {
        BluezDevice device;
        // The path is copied because it points into the reply, which is freed on return.
        device.path = path;
        if (sd_bus_message_enter_container(m, 'a', "{sv}") < 0) return false;
        while (sd_bus_message_enter_container(m, 'e', "sv") > 0) {
          const char* name = nullptr;
          if (sd_bus_message_read(m, "s", &name) < 0) return false;
          if (ReadVariant(m, name, device) < 0) return false;
          if (sd_bus_message_exit_container(m) < 0) return false;
        }
        if (sd_bus_message_exit_container(m) < 0) return false;
        devices->push_back(std::move(device));
      } else if (sd_bus_message_skip(m, "a{sv}") < 0) {
        return false;
      }
      if (sd_bus_message_exit_container(m) < 0) return false;
    }
    if (sd_bus_message_exit_container(m) < 0) return false;
    if (sd_bus_message_exit_container(m) < 0) return false;
  }
  return r >= 0;
}

// Forgets the old path before asking, so a failed search does not leave the path of an adapter
// that has gone. A reply without an adapter is a failure too, with its own message.
bool BluezAdapter::Find() {
  if (!impl_->bus) return false;
  path_.clear();
  if (!ManagedObjects(impl_->bus, path_, nullptr, error_)) return false;
  if (path_.empty()) error_ = "no Bluetooth adapter";
  return !path_.empty();
}

bool BluezAdapter::Powered(bool& on) {
  // The adapter is looked up only when no path is known yet; later calls reuse it.
  if (!impl_->bus || (path_.empty() && !Find())) return false;
  Error e;
  // sd-bus stores a D-Bus boolean in an int, so passing the address of a bool would let it write
  // past the variable.
  int value = 0;
  const int r =
      sd_bus_get_property_trivial(impl_->bus, kService, path_.c_str(), kAdapter, "Powered", &e.e, 'b', &value);
  if (r < 0) {
    error_ = Describe("cannot read the radio", r, e.e);
    return false;
  }
  on = value != 0;
  return true;
}

bool BluezAdapter::SetPowered(bool on) {
  if (!impl_->bus || (path_.empty() && !Find())) return false;
  Error e;
  // The value goes through a variable argument list, where sd-bus reads a boolean as an int.
  const int r = sd_bus_set_property(impl_->bus, kService, path_.c_str(), kAdapter, "Powered", &e.e, "b", on ? 1 : 0);
  if (r < 0) error_ = Describe("cannot switch the radio", r, e.e);
  return r >= 0;
}

// Works as SetPowered does, on another property of the same adapter.
bool BluezAdapter::SetDiscoverable(bool on) {
  if (!impl_->bus || (path_.empty() && !Find())) return false;
  Error e;
  const int r =
      sd_bus_set_property(impl_->bus, kService, path_.c_str(), kAdapter, "Discoverable", &e.e, "b", on ? 1 : 0);
  if (r < 0) error_ = Describe("cannot set the discoverable mode", r, e.e);
  return r >= 0;
}

// Lists what the daemon knows at this moment without starting a search. The list is emptied first,
// so nothing from an earlier call remains after a failure.
bool BluezAdapter::Devices(std::vector<BluezDevice>& devices) {
  devices.clear();
  if (!impl_->bus) return false;
  std::string adapter;
  return ManagedObjects(impl_->bus, adapter, &devices, error_);
}

// Starts a search, serves the bus for the given time, stops the search and then reads the daemon's
// whole list. Devices it knew before are therefore included, not only those found now.
bool BluezAdapter::Discover(unsigned milliseconds, std::vector<BluezDevice>& devices) {
  devices.clear();
  if (!impl_->bus || (path_.empty() && !Find())) return false;
  {
    Error e;
    const int r =
        sd_bus_call_method(impl_->bus, kService, path_.c_str(), kAdapter, "StartDiscovery", &e.e, nullptr, "");
    if (r < 0) {
      error_ = Describe("the search did not start", r, e.e);
      return false;
    }
  }
  // The daemon collects devices meanwhile; the bus is served while we wait, without spinning.
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  for (;;) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= end) break;
    // Handles everything already queued before waiting, since sd_bus_wait is meant for when
    // nothing is left to process.
    while (sd_bus_process(impl_->bus, nullptr) > 0) {}
    const auto left = std::chrono::duration_cast<std::chrono::microseconds>(end - now).count();
    sd_bus_wait(impl_->bus, static_cast<std::uint64_t>(left));
  }
  {
    Error e;
    // The outcome is ignored: the devices collected so far are still worth reading.
    sd_bus_call_method(impl_->bus, kService, path_.c_str(), kAdapter, "StopDiscovery", &e.e, nullptr, "");
  }
  return Devices(devices);
}

namespace {

// Registering and unregistering must name the same path under which the agent object is offered.
constexpr const char* kAgentPath = "/org/tarnwell/link_agent";

// Passed by sd-bus to each agent handler. It only borrows the caller's answers, so it is valid
// just while Pair runs.
struct AgentCall {
  const AgentAnswers* answers = nullptr;
};

// "/org/bluez/hci0/dev_00_12_A1_B2_C3_D4" into its address.
bool AddressFromPath(const char* path, std::uint64_t& address) {
  const std::string p = path ? path : "";
  // Takes everything after the last "/dev_". A path that goes on below the device gives more than
  // 17 characters and is refused by ParseAddress.
  const size_t at = p.rfind("/dev_");
  if (at == std::string::npos) return false;
  std::string text = p.substr(at + 5);
  for (char& c : text)
    if (c == '_') c = ':';
  return BluezAdapter::ParseAddress(text, address);
}

// "00001101-0000-1000-8000-00805f9b34fb" gives 0x1101. A UUID outside the base range gives 0, and
// the comparison expects lower-case letters.
std::uint16_t ServiceFromUuid(const char* uuid) {
  // "0000xxxx-0000-1000-8000-00805f9b34fb": the 16-bit service of the Bluetooth base UUID.
  const std::string u = uuid ? uuid : "";
  if (u.size() != 36 || u.compare(0, 4, "0000") != 0 || u.compare(8, 28, "-0000-1000-8000-00805f9b34fb") != 0) return 0;
  return static_cast<std::uint16_t>(std::strtoul(u.substr(4, 4).c_str(), nullptr, 16));
}

// Returns the result of sending the reply, so a handler can return it directly.
int Reject(sd_bus_message* m) { return sd_bus_reply_method_errorf(m, "org.bluez.Error.Rejected", "refused"); }

// Refuses when the path holds no address, when the caller gave no pin function or when that
// function declines. The tests run in this order, so the function is called only with a valid
// address.
int AgentPin(sd_bus_message* m, void* user, sd_bus_error*) {
  const auto* call = static_cast<AgentCall*>(user);
  const char* path = nullptr;
  std::uint64_t address = 0;
  std::string pin;
  if (sd_bus_message_read(m, "o", &path) < 0 || !AddressFromPath(path, address) || !call->answers->pin ||
      !call->answers->pin(address, pin))
    return Reject(m);
  const int r = sd_bus_reply_method_return(m, "s", pin.c_str());
  // The reply has taken its own copy by now, so the local one can be overwritten.
  std::fill(pin.begin(), pin.end(), '\0');
  return r;
}

// Uses the same pin function as AgentPin but answers with a number, so "001234" is sent as 1234.
// Empty text, trailing characters and values above 999999 are refused.
int AgentPasskey(sd_bus_message* m, void* user, sd_bus_error*) {
  const auto* call = static_cast<AgentCall*>(user);
  const char* path = nullptr;
  std::uint64_t address = 0;
  std::string pin;
  if (sd_bus_message_read(m, "o", &path) < 0 || !AddressFromPath(path, address) || !call->answers->pin ||
      !call->answers->pin(address, pin))
    return Reject(m);
  char* end = nullptr;
  const unsigned long value = std::strtoul(pin.c_str(), &end, 10);
  // Must be worked out before the text is overwritten: end points into it, and after the fill even
  // "12ab" would seem to end at a zero byte.
  const bool whole = !pin.empty() && end && *end == '\0' && value <= 999999;
  std::fill(pin.begin(), pin.end(), '\0');
  return whole ? sd_bus_reply_method_return(m, "u", static_cast<std::uint32_t>(value)) : Reject(m);
}

// The caller decides by address and 16-bit service. A service outside the base range reaches it as
// 0.
int AgentAuthorizeService(sd_bus_message* m, void* user, sd_bus_error*) {
  const auto* call = static_cast<AgentCall*>(user);
  const char* path = nullptr;
  const char* uuid = nullptr;
  std::uint64_t address = 0;
  if (sd_bus_message_read(m, "os", &path, &uuid) < 0 || !AddressFromPath(path, address) || !call->answers->authorize ||
      !call->answers->authorize(address, ServiceFromUuid(uuid)))
    return Reject(m);
  return sd_bus_reply_method_return(m, "");
}

// This request names no service, so the caller is asked with 0, the same value as for an
// unrecognised UUID.
int AgentAuthorization(sd_bus_message* m, void* user, sd_bus_error*) {
  const auto* call = static_cast<AgentCall*>(user);
  const char* path = nullptr;
  std::uint64_t address = 0;
  if (sd_bus_message_read(m, "o", &path) < 0 || !AddressFromPath(path, address) || !call->answers->authorize ||
      !call->answers->authorize(address, 0))
    return Reject(m);
  return sd_bus_reply_method_return(m, "");
}

// For requests that need a person to see or compare a number, for which AgentAnswers is not
// consulted here.
int AgentRefuse(sd_bus_message* m, void*, sd_bus_error*) { return Reject(m); }
int AgentDone(sd_bus_message* m, void*, sd_bus_error*) { return sd_bus_reply_method_return(m, ""); }

// The two signatures give the arguments and the reply, and must match what each handler reads and
// sends. DisplayPasskey is acknowledged without showing anything.
const sd_bus_vtable kAgentVtable[] = {SD_BUS_VTABLE_START(0),
                                      SD_BUS_METHOD("Release", "", "", AgentDone, 0),
                                      SD_BUS_METHOD("RequestPinCode", "o", "s", AgentPin, 0),
                                      SD_BUS_METHOD("RequestPasskey", "o", "u", AgentPasskey, 0),
                                      SD_BUS_METHOD("DisplayPinCode", "os", "", AgentRefuse, 0),
                                      SD_BUS_METHOD("DisplayPasskey", "ouq", "", AgentDone, 0),
                                      SD_BUS_METHOD("RequestConfirmation", "ou", "", AgentRefuse, 0),
                                      SD_BUS_METHOD("RequestAuthorization", "o", "", AgentAuthorization, 0),
                                      SD_BUS_METHOD("AuthorizeService", "os", "", AgentAuthorizeService, 0),
                                      SD_BUS_METHOD("Cancel", "", "", AgentDone, 0),
                                      SD_BUS_VTABLE_END};

// Filled in by PairReply while Pair waits. An empty error once the wait is over means success.
struct PairState {
  bool done = false;
  std::string error;
};

int PairReply(sd_bus_message* m, void* user, sd_bus_error*) {
  auto* state = static_cast<PairState*>(user);
  state->done = true;
  if (sd_bus_message_is_method_error(m, nullptr)) {
    const sd_bus_error* e = sd_bus_message_get_error(m);
    const std::string name = e && e->name ? e->name : "";
    // A device that is already paired counts as success. For other errors the name stands in when
    // the daemon sends no text.
    if (name != "org.bluez.Error.AlreadyExists") state->error = e && e->message ? e->message : name;
  }
  return 0;
}

}  // namespace

// Offers the agent, registers it, asks for the pairing and serves the bus until the reply or the
// time limit. The agent is then withdrawn in reverse order, whether the pairing worked or not.
bool BluezAdapter::Pair(std::uint64_t address, const AgentAnswers& answers, unsigned timeoutMs) {
  if (!impl_->bus || (path_.empty() && !Find())) return false;
  char device[64];
  // Builds the daemon's path from the address, highest byte first: 0x0012A1B2C3D4 on
  // "/org/bluez/hci0" becomes "/org/bluez/hci0/dev_00_12_A1_B2_C3_D4".
  std::snprintf(device, sizeof device, "/dev_%02X_%02X_%02X_%02X_%02X_%02X", static_cast<unsigned>(address >> 40) & 255,
                static_cast<unsigned>(address >> 32) & 255, static_cast<unsigned>(address >> 24) & 255,
                static_cast<unsigned>(address >> 16) & 255, static_cast<unsigned>(address >> 8) & 255,
                static_cast<unsigned>(address) & 255);
  const std::string devicePath = path_ + device;
  AgentCall call{&answers};
  sd_bus_slot* agentSlot = nullptr;
  // The object is offered before it is registered, so it can answer as soon as the daemon knows of
  // it. sd-bus keeps the address of call, a local variable, so the slot must be released before
  // every return that follows.
  int r = sd_bus_add_object_vtable(impl_->bus, &agentSlot, kAgentPath, "org.bluez.Agent1", kAgentVtable, &call);
  if (r < 0) {
    error_ = std::string("cannot offer the pairing agent: ") + std::strerror(-r);
    return false;
  }
  {
    Error e;
    r = sd_bus_call_method(impl_->bus, kService, "/org/bluez", "org.bluez.AgentManager1", "RegisterAgent", &e.e,
                           nullptr, "os", kAgentPath, "KeyboardDisplay");
    if (r < 0) {
      error_ = Describe("the daemon refused the pairing agent", r, e.e);
      sd_bus_slot_unref(agentSlot);
      return false;
    }
  }
  PairState state;
  sd_bus_slot* pairSlot = nullptr;
  // Sent without blocking because the daemon calls the agent before it answers. A blocking call
  // would leave those requests queued while both sides waited.
  r = sd_bus_call_method_async(impl_->bus, &pairSlot, kService, devicePath.c_str(), kDevice, "Pair", PairReply, &state,
                               "");
  // The agent's requests are served here, on the caller's thread, until the answer comes.
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (r >= 0 && !state.done) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= end) {
      state.error = "the pairing took too long";
      break;
    }
    // Stops as soon as the reply has arrived, even if more messages are queued.
    while (!state.done && sd_bus_process(impl_->bus, nullptr) > 0) {}
    if (state.done) break;
    sd_bus_wait(impl_->bus,
                static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(end - now).count()));
  }
  if (r < 0) state.error = std::string("cannot ask for pairing: ") + std::strerror(-r);
  // Released while state still exists: after this a late reply can no longer call PairReply with a
  // pointer to it.
  sd_bus_slot_unref(pairSlot);
  {
    Error e;
    // The daemon is told before the object disappears. The result is ignored so that it cannot
    // change the outcome of the pairing.
    sd_bus_call_method(impl_->bus, kService, "/org/bluez", "org.bluez.AgentManager1", "UnregisterAgent", &e.e, nullptr,
                       "o", kAgentPath);
  }
  sd_bus_slot_unref(agentSlot);
  // Written only on failure, so after a success error_ may still hold the text of an earlier call.
  if (!state.error.empty()) error_ = state.error;
  return state.error.empty();
}

}  // namespace tw::bluetooth
