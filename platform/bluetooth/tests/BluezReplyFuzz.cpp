// The Bluetooth daemon's D-Bus replies under fuzzing: on a private bus a stand-in for the
// daemon answers GetManagedObjects and the adapter's "Powered" property with replies built
// from the input (object paths, interfaces, property names, and values of any type and
// content), and the adapter is looked for, asked for its radio and for its devices.
#include <systemd/sd-bus.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/bluetooth/Bluez.h"
#include "platform/bluetooth/tests/MockBluez.h"

namespace {

// The input, read a byte at a time (zeros once it has run out).
struct Input {
  std::string bytes;
  size_t at = 0;
  bool more() const { return at < bytes.size(); }
  unsigned char next() { return more() ? static_cast<unsigned char>(bytes[at++]) : 0; }
  template <size_t N>
  const char* pick(const char* const (&choices)[N]) {
    // Takes one byte of input; once the input is spent this gives the first choice.
    return choices[next() % N];
  }
  // Text of up to 31 bytes: printable ASCII, "é" for bytes above 0x7F.
  std::string text() {
    // The first byte sets the length, and the text ends early with the input. A byte from 0x80 up
    // becomes a two-byte character, so 31 input bytes can give 62 bytes of text. Control bytes and
    // 0x7F become '0', which keeps the result valid UTF-8 without a NUL, as D-Bus demands of
    // strings.
    std::string s;
    for (int n = next() % 32; n > 0 && more(); --n) {
      const unsigned char c = next();
      if (c >= 0x80) s += "\xC3\xA9";
      else s += static_cast<char>(c >= 0x20 && c < 0x7F ? c : '0');
    }
    return s;
  }
};

// Guards g_input, which the fuzzer's thread fills and the daemon's thread consumes in Answer.
std::mutex g_lock;
Input g_input;

// The null entry asks for text from the input instead of a fixed one; the lists in ManagedObjects
// use null in the same way.
const char* const kTexts[] = {"00:12:A1:B2:C3:D4", "ff:ee:dd:cc:bb:aa", "Rover", "", nullptr};

// Appends exactly one variant, its type chosen by the next input byte, and returns a negative
// value when sd-bus refuses. The type is picked without regard to the property it is for, so a
// reader meets both the types it expects and others.
int AppendVariant(sd_bus_message* m, Input& in, int depth) {
  switch (in.next() % 9) {
    case 0: {
      const char* fixed = in.pick(kTexts);
      const std::string s = fixed ? fixed : in.text();
      return sd_bus_message_append(m, "v", "s", s.c_str());
    }
    case 1: return sd_bus_message_append(m, "v", "u", static_cast<uint32_t>(in.next() << 24 | in.next() << 8));
    case 2: return sd_bus_message_append(m, "v", "b", in.next() & 1);
    case 3: return sd_bus_message_append(m, "v", "y", in.next());
    case 4: return sd_bus_message_append(m, "v", "i", -static_cast<int32_t>(in.next()));
    case 5: return sd_bus_message_append(m, "v", "o", "/org/bluez/hci0");
    case 6: {
      const std::string a = in.text(), b = in.text();
      return sd_bus_message_append(m, "v", "as", 2, a.c_str(), b.c_str());
    }
    case 7:
      // Dictionaries open at depths 0 and 1 only; at depth 2 this choice falls through to the
      // 64-bit number, which ends the recursion.
      if (depth < 2) {
        // Each container is opened with the signature of its contents and closed in reverse order:
        // variant, array, entry. Once r is negative the remaining steps are skipped and the error
        // travels up to Answer.
        int r = sd_bus_message_open_container(m, 'v', "a{sv}");
        if (r >= 0) r = sd_bus_message_open_container(m, 'a', "{sv}");
        for (int n = in.next() % 3; r >= 0 && n > 0; --n) {
          const std::string key = in.text();
          r = sd_bus_message_open_container(m, 'e', "sv");
          if (r >= 0) r = sd_bus_message_append(m, "s", key.c_str());
          if (r >= 0) r = AppendVariant(m, in, depth + 1);
          if (r >= 0) r = sd_bus_message_close_container(m);
        }
        if (r >= 0) r = sd_bus_message_close_container(m);
        if (r >= 0) r = sd_bus_message_close_container(m);
        return r;
      }
      [[fallthrough]];
    // The shift puts any non-zero byte beyond 32 bits: 1 becomes 1099511627776.
    default: return sd_bus_message_append(m, "v", "t", static_cast<uint64_t>(in.next()) << 40);
  }
}

// Builds the nested map of the reply: object path to interfaces, interface to properties, property
// name to variant. Nothing prevents the same path, interface or property from occurring twice.
int ManagedObjects(sd_bus_message* reply, Input& in) {
  static const char* const kPaths[] = {"/org/bluez/hci0", "/org/bluez/hci0/dev_00_12_A1_B2_C3_D4", "/org/bluez", "/",
                                       "/org/bluez/hci1/dev_FF_EE_DD_CC_BB_AA"};
  static const char* const kInterfaces[] = {"org.bluez.Adapter1", "org.bluez.Device1", "org.bluez.Device1",
                                            "org.freedesktop.DBus.Properties", nullptr};
  static const char* const kNames[] = {"Address", "Name", "Alias", "Class", "Powered", nullptr};
  int r = sd_bus_message_open_container(reply, 'a', "{oa{sa{sv}}}");
  // Empty or spent input gives an empty array, which is still a valid reply; the limit of eight
  // keeps a long input from making a huge one.
  for (int objects = 0; r >= 0 && in.more() && objects < 8; ++objects) {
    r = sd_bus_message_open_container(reply, 'e', "oa{sa{sv}}");
    if (r >= 0) r = sd_bus_message_append(reply, "o", in.pick(kPaths));
    if (r >= 0) r = sd_bus_message_open_container(reply, 'a', "{sa{sv}}");
    for (int interfaces = in.next() % 3; r >= 0 && interfaces > 0; --interfaces) {
      const char* fixed = in.pick(kInterfaces);
      const std::string iface = fixed ? fixed : in.text();
      r = sd_bus_message_open_container(reply, 'e', "sa{sv}");
      if (r >= 0) r = sd_bus_message_append(reply, "s", iface.c_str());
      if (r >= 0) r = sd_bus_message_open_container(reply, 'a', "{sv}");
      for (int properties = in.next() % 6; r >= 0 && properties > 0; --properties) {
        const char* name = in.pick(kNames);
        const std::string key = name ? name : in.text();
        r = sd_bus_message_open_container(reply, 'e', "sv");
        if (r >= 0) r = sd_bus_message_append(reply, "s", key.c_str());
        if (r >= 0) r = AppendVariant(reply, in, 0);
        if (r >= 0) r = sd_bus_message_close_container(reply);
      }
      if (r >= 0) r = sd_bus_message_close_container(reply);
      if (r >= 0) r = sd_bus_message_close_container(reply);
    }
    if (r >= 0) r = sd_bus_message_close_container(reply);
    if (r >= 0) r = sd_bus_message_close_container(reply);
  }
  if (r >= 0) r = sd_bus_message_close_container(reply);
  return r;
}

// Every call to the daemon: a reply from the input, or an error when none can be built.
int Answer(sd_bus_message* call, void*, sd_bus_error*) {
  // Held while the whole reply is built, so the input cannot be replaced halfway through.
  std::lock_guard<std::mutex> g(g_lock);
  sd_bus_message* reply = nullptr;
  int r = sd_bus_message_new_method_return(call, &reply);
  if (r >= 0) {
    // Calls other than these two are answered with an empty return.
    if (sd_bus_message_is_method_call(call, "org.freedesktop.DBus.ObjectManager", "GetManagedObjects") > 0)
      r = ManagedObjects(reply, g_input);
    else if (sd_bus_message_is_method_call(call, "org.freedesktop.DBus.Properties", "Get") > 0)
      r = AppendVariant(reply, g_input, 0);
  }
  if (r >= 0) r = sd_bus_send(nullptr, reply, nullptr);
  sd_bus_message_unref(reply);
  // An error reply ends the caller's wait at once rather than leaving it to its time-out.
  if (r < 0) return sd_bus_reply_method_errorf(call, "org.bluez.Error.Failed", "no reply");
  return 1;
}

// The stand-in daemon on its own connection and thread.
struct Daemon {
  sd_bus* bus = nullptr;
  std::atomic<bool> stop{false};
  std::thread thread;
  bool Start(const std::string& address) {
    // Order matters: the address and client mode are set before the connection starts, and the
    // handler is in place before the name is requested, so no call to org.bluez can arrive without
    // it. The thread comes last because a bus connection must not be used from two threads at
    // once.
    if (sd_bus_new(&bus) < 0 || sd_bus_set_address(bus, address.c_str()) < 0 || sd_bus_set_bus_client(bus, 1) < 0 ||
        sd_bus_start(bus) < 0 || sd_bus_add_fallback(bus, nullptr, "/", Answer, nullptr) < 0 ||
        sd_bus_request_name(bus, "org.bluez", 0) < 0)
      return false;
    thread = std::thread([this] {
      while (!stop) {
        while (sd_bus_process(bus, nullptr) > 0) {}
        // The wait is in microseconds, so the loop looks at stop again after 50 ms at the latest.
        sd_bus_wait(bus, 50'000);
      }
    });
    return true;
  }
  ~Daemon() {
    stop = true;
    // The thread must have ended before the connection it uses is released.
    if (thread.joinable()) thread.join();
    sd_bus_flush_close_unref(bus);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Bus and daemon are started once and shared by all inputs. As statics they are destroyed in
  // reverse order, so the daemon disconnects before its bus goes.
  static tw::bluetooth::testing::PrivateBus bus;
  static Daemon daemon;
  static const bool started = !bus.address.empty() && daemon.Start(bus.address);
  if (!started) return 0;
  {
    // The lock is released before the adapter is used: the adapter blocks until Answer has
    // replied, and Answer needs this lock.
    std::lock_guard<std::mutex> g(g_lock);
    g_input.bytes.assign(reinterpret_cast<const char*>(data), size);
    g_input.at = 0;
  }
  tw::bluetooth::BluezAdapter adapter(bus.address);
  if (adapter.Find()) {
    bool on = false;
    adapter.Powered(on);
  }
  std::vector<tw::bluetooth::BluezDevice> devices;
  // Asked for even when Find failed. All replies to one input read on from the same position, so
  // later ones get what earlier ones left, then zeros.
  adapter.Devices(devices);
  return 0;
}
