#include "platform/bluetooth/Rfcomm.h"

#include <bluetooth/bluetooth.h>
#include <bluetooth/rfcomm.h>
#include <bluetooth/sdp.h>
#include <bluetooth/sdp_lib.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/bluetooth/Sdp.h"
#include "platform/system/LibraryByName.h"

#ifndef TW_BLUEZ_LIBRARY
#define TW_BLUEZ_LIBRARY "libbluetooth.so"
#endif

// libbluetooth, loaded when a device is first asked for its services: the program's start has
// no use for it.
namespace {
TW_LIBRARY_BY_NAME(BluezLibrary, TW_BLUEZ_LIBRARY, "Bluetooth (BlueZ)")
}  // namespace

TW_FORWARD_TO_LIBRARY(BluezLibrary(), sdp_session_t*, sdp_connect,
                      (const bdaddr_t* src, const bdaddr_t* dst, uint32_t flags), (src, dst, flags))
TW_FORWARD_TO_LIBRARY(BluezLibrary(), int, sdp_close, (sdp_session_t * session), (session))
TW_FORWARD_TO_LIBRARY(BluezLibrary(), int, sdp_send_req_w4_rsp,
                      (sdp_session_t * session, uint8_t* req, uint8_t* rsp, uint32_t reqsize, uint32_t* rspsize),
                      (session, req, rsp, reqsize, rspsize))

namespace tw::bluetooth {
namespace {

bdaddr_t ToBdaddr(std::uint64_t address) {
  bdaddr_t b{};
  // bdaddr_t holds the address least significant byte first.
  for (int i = 0; i < 6; ++i) b.b[i] = static_cast<std::uint8_t>(address >> (8 * i));
  return b;
}

std::string Errno(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

constexpr std::uint16_t kProtocolDescriptorList = 0x0004;
constexpr std::uint32_t kRfcommProtocol = 0x0003;
// A device's whole answer to the search, over all its parts: far more than any device's serial
// port services take, and the most answers that make it up.
constexpr std::size_t kMaxLists = std::size_t{1} << 20;
constexpr int kMaxAnswers = 64;

// The RFCOMM channel a protocol descriptor (the protocol's UUID, then its parameters) names.
int RfcommChannelOf(const sdp::Element& descriptor) {
  std::vector<sdp::Element> parts;
  std::uint32_t protocol = 0;
  std::uint64_t channel = 0;
  if (!sdp::Children(descriptor, parts) || parts.size() < 2 || !sdp::ShortUuid(parts[0], protocol) ||
      protocol != kRfcommProtocol || parts[1].size > 2 || !sdp::UnsignedValue(parts[1], channel))
    return 0;
  return static_cast<int>(channel);
}

// The record's RFCOMM channel, when it has one of 1 to 30: the first one its protocol
// descriptor list names (in any of its alternatives); false when the element is no record.
bool AddChannel(const sdp::Element& record, std::vector<std::uint8_t>& channels) {
  std::vector<std::pair<std::uint16_t, sdp::Element>> attributes;
  if (!sdp::ReadAttributeList(record, attributes)) return false;
  for (const auto& [id, value] : attributes) {
    if (id != kProtocolDescriptorList) continue;
    std::vector<sdp::Element> stacks;
    if (value.type == sdp::Type::Alternative) sdp::Children(value, stacks);
    else stacks.push_back(value);
    for (const sdp::Element& stack : stacks) {
      std::vector<sdp::Element> descriptors;
      if (stack.type != sdp::Type::Sequence) continue;
      sdp::Children(stack, descriptors);
      for (const sdp::Element& d : descriptors) {
        const int channel = RfcommChannelOf(d);
        if (channel == 0) continue;
        if (channel <= 30) channels.push_back(static_cast<std::uint8_t>(channel));
        return true;
      }
    }
    return true;
  }
  return true;
}

}  // namespace

// The device's records are asked for and read here, not by the library: its SDP reader trusts
// the lengths a device sends (a short record can make it allocate without end). The library
// only opens the link and carries the bytes.
bool SerialPortChannels(std::uint64_t address, std::vector<std::uint8_t>& channels, std::string& error) {
  channels.clear();
  if (!BluezLibrary().Load()) {
    error = std::string("cannot ask the device for its services: the library ") + BluezLibrary().Soname() +
            " cannot be loaded";
    return false;
  }
  bdaddr_t any{};
  bdaddr_t target = ToBdaddr(address);
  sdp_session_t* session = sdp_connect(&any, &target, SDP_RETRY_IF_BUSY);
  if (!session) {
    error = Errno("cannot ask the device for its services");
    return false;
  }
  std::vector<std::uint8_t> lists, continuation, answer(SDP_RSP_BUFFER_SIZE);
  bool ok = true;
  for (std::uint16_t transaction = 1;; ++transaction) {
    if (transaction > kMaxAnswers || lists.size() > kMaxLists) {
      error = "the device's list of services does not end";
      ok = false;
      break;
    }
    std::vector<std::uint8_t> request = sdp::SerialPortSearchRequest(transaction, continuation);
    std::uint32_t got = 0;
    if (sdp_send_req_w4_rsp(session, request.data(), answer.data(), static_cast<std::uint32_t>(request.size()), &got) <
        0) {
      error = Errno("the service search failed");
      ok = false;
      break;
    }
    if (!sdp::ReadSearchResponse(answer.data(), got, transaction, lists, continuation, error)) {
      ok = false;
      break;
    }
    if (continuation.empty()) break;
  }
  sdp_close(session);
  if (ok && !SerialPortChannelsOfSearch(lists.data(), lists.size(), channels)) {
    error = "the device's list of services is damaged";
    ok = false;
  }
  return ok;
}

bool SerialPortChannelsOfSearch(const std::uint8_t* bytes, std::size_t size, std::vector<std::uint8_t>& channels) {
  sdp::Element all;
  std::vector<sdp::Element> records;
  if (!sdp::ReadElement(bytes, size, all) || all.whole != size || all.type != sdp::Type::Sequence ||
      !sdp::Children(all, records))
    return false;
  std::vector<std::uint8_t> found;
  for (const sdp::Element& r : records)
    if (!AddChannel(r, found)) return false;
  channels.insert(channels.end(), found.begin(), found.end());
  return true;
}

bool SerialPortChannelOfRecord(const std::uint8_t* bytes, std::size_t size, std::vector<std::uint8_t>& channels) {
  sdp::Element record;
  return sdp::ReadElement(bytes, size, record) && AddChannel(record, channels);
}

bool RfcommConnect(std::uint64_t address, std::uint8_t channel, RfcommLink& link, std::string& error) {
  link = RfcommLink{};
  const int s = ::socket(AF_BLUETOOTH, SOCK_STREAM | SOCK_CLOEXEC, BTPROTO_RFCOMM);
  if (s < 0) {
    error = Errno("no Bluetooth sockets");
    return false;
  }
  sockaddr_rc remote{};
  remote.rc_family = AF_BLUETOOTH;
  remote.rc_bdaddr = ToBdaddr(address);
  remote.rc_channel = channel;
  if (::connect(s, reinterpret_cast<sockaddr*>(&remote), sizeof remote) != 0) {
    error = Errno("the device refused the link");
    ::close(s);
    return false;
  }
  sockaddr_rc local{};
  socklen_t length = sizeof local;
  ::getsockname(s, reinterpret_cast<sockaddr*>(&local), &length);
  rfcomm_dev_req request{};
  request.dev_id = -1;
  request.flags = (1 << RFCOMM_REUSE_DLC) | (1 << RFCOMM_RELEASE_ONHUP);
  request.src = local.rc_bdaddr;
  request.dst = remote.rc_bdaddr;
  request.channel = channel;
  const int device = ::ioctl(s, RFCOMMCREATEDEV, &request);
  if (device < 0) {
    error = Errno("the link could not become a serial port");
    ::close(s);
    return false;
  }
  link.socket = s;
  link.device = device;
  link.tty = "/dev/rfcomm" + std::to_string(device);
  return true;
}

void RfcommRelease(RfcommLink& link) {
  if (link.device >= 0 && link.socket >= 0) {
    rfcomm_dev_req request{};
    request.dev_id = static_cast<std::int16_t>(link.device);
    request.flags = (1 << RFCOMM_HANGUP_NOW);
    ::ioctl(link.socket, RFCOMMRELEASEDEV, &request);
  }
  if (link.socket >= 0) ::close(link.socket);
  link = RfcommLink{};
}

}  // namespace tw::bluetooth
