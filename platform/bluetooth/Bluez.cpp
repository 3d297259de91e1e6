#include "platform/bluetooth/Bluez.h"

#include <systemd/sd-bus.h>

#include <chrono>
#include <cstring>

namespace tw::bluetooth {
namespace {

constexpr const char* kService = "org.bluez";
constexpr const char* kAdapter = "org.bluez.Adapter1";
constexpr const char* kDevice = "org.bluez.Device1";
constexpr std::uint64_t kCallTimeoutUs = 5'000'000;

struct Error {
  sd_bus_error e = SD_BUS_ERROR_NULL;
  ~Error() { sd_bus_error_free(&e); }
};

struct Reply {
  sd_bus_message* m = nullptr;
  ~Reply() { sd_bus_message_unref(m); }
};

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
  int r = sd_bus_message_peek_type(m, &type, &contents);
  if (r < 0) return r;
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
  return sd_bus_message_skip(m, "v");
}

}  // namespace

struct BluezAdapter::Impl {
  sd_bus* bus = nullptr;
  ~Impl() { sd_bus_flush_close_unref(bus); }
};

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
    impl_->bus = nullptr;
  } else {
    sd_bus_set_method_call_timeout(impl_->bus, kCallTimeoutUs);
  }
}

BluezAdapter::~BluezAdapter() = default;

bool BluezAdapter::ParseAddress(const std::string& text, std::uint64_t& address) {
  if (text.size() != 17) return false;
  std::uint64_t value = 0;
  for (size_t i = 0; i < 17; ++i) {
    const char c = text[i];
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
  Error e;
  Reply reply;
  int r = sd_bus_call_method(bus, kService, "/", "org.freedesktop.DBus.ObjectManager", "GetManagedObjects", &e.e,
                             &reply.m, "");
  if (r < 0) {
    error = Describe("the Bluetooth daemon does not answer", r, e.e);
    return false;
  }
  sd_bus_message* m = reply.m;
  if ((r = sd_bus_message_enter_container(m, 'a', "{oa{sa{sv}}}")) < 0) return false;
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

bool BluezAdapter::Find() {
  if (!impl_->bus) return false;
  path_.clear();
  if (!ManagedObjects(impl_->bus, path_, nullptr, error_)) return false;
  if (path_.empty()) error_ = "no Bluetooth adapter";
  return !path_.empty();
}

bool BluezAdapter::Powered(bool& on) {
  if (!impl_->bus || (path_.empty() && !Find())) return false;
  Error e;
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
  const int r = sd_bus_set_property(impl_->bus, kService, path_.c_str(), kAdapter, "Powered", &e.e, "b", on ? 1 : 0);
  if (r < 0) error_ = Describe("cannot switch the radio", r, e.e);
  return r >= 0;
}

bool BluezAdapter::SetDiscoverable(bool on) {
  if (!impl_->bus || (path_.empty() && !Find())) return false;
  Error e;
  const int r =
      sd_bus_set_property(impl_->bus, kService, path_.c_str(), kAdapter, "Discoverable", &e.e, "b", on ? 1 : 0);
  if (r < 0) error_ = Describe("cannot set the discoverable mode", r, e.e);
  return r >= 0;
}

bool BluezAdapter::Devices(std::vector<BluezDevice>& devices) {
  devices.clear();
  if (!impl_->bus) return false;
  std::string adapter;
  return ManagedObjects(impl_->bus, adapter, &devices, error_);
}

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
    while (sd_bus_process(impl_->bus, nullptr) > 0) {}
    const auto left = std::chrono::duration_cast<std::chrono::microseconds>(end - now).count();
    sd_bus_wait(impl_->bus, static_cast<std::uint64_t>(left));
  }
  {
    Error e;
    sd_bus_call_method(impl_->bus, kService, path_.c_str(), kAdapter, "StopDiscovery", &e.e, nullptr, "");
  }
  return Devices(devices);
}

}  // namespace tw::bluetooth
