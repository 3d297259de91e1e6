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

namespace tw::bluetooth {
namespace {

bdaddr_t ToBdaddr(std::uint64_t address) {
  bdaddr_t b{};
  // bdaddr_t holds the address least significant byte first.
  for (int i = 0; i < 6; ++i) b.b[i] = static_cast<std::uint8_t>(address >> (8 * i));
  return b;
}

std::string Errno(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// The record's RFCOMM channel, when it has one of 1 to 30.
void AddChannel(sdp_record_t* record, std::vector<std::uint8_t>& channels) {
  sdp_list_t* protocols = nullptr;
  if (sdp_get_access_protos(record, &protocols) != 0) return;
  const int channel = sdp_get_proto_port(protocols, RFCOMM_UUID);
  if (channel > 0 && channel <= 30) channels.push_back(static_cast<std::uint8_t>(channel));
  for (sdp_list_t* p = protocols; p; p = p->next) sdp_list_free(static_cast<sdp_list_t*>(p->data), nullptr);
  sdp_list_free(protocols, nullptr);
}

}  // namespace

bool SerialPortChannels(std::uint64_t address, std::vector<std::uint8_t>& channels, std::string& error) {
  channels.clear();
  bdaddr_t any{};
  bdaddr_t target = ToBdaddr(address);
  sdp_session_t* session = sdp_connect(&any, &target, SDP_RETRY_IF_BUSY);
  if (!session) {
    error = Errno("cannot ask the device for its services");
    return false;
  }
  uuid_t serial;
  sdp_uuid16_create(&serial, SERIAL_PORT_SVCLASS_ID);
  sdp_list_t* search = sdp_list_append(nullptr, &serial);
  std::uint32_t range = 0x0000ffff;
  sdp_list_t* attributes = sdp_list_append(nullptr, &range);
  sdp_list_t* records = nullptr;
  const int r = sdp_service_search_attr_req(session, search, SDP_ATTR_REQ_RANGE, attributes, &records);
  sdp_list_free(search, nullptr);
  sdp_list_free(attributes, nullptr);
  if (r < 0) {
    error = Errno("the service search failed");
    sdp_close(session);
    return false;
  }
  for (sdp_list_t* item = records; item; item = item->next) {
    auto* record = static_cast<sdp_record_t*>(item->data);
    AddChannel(record, channels);
    sdp_record_free(record);
  }
  sdp_list_free(records, nullptr);
  sdp_close(session);
  return true;
}

bool SerialPortChannelOfRecord(const std::uint8_t* bytes, std::size_t size, std::vector<std::uint8_t>& channels) {
  if (size > 65535) return false;
  int scanned = 0;
  sdp_record_t* record = sdp_extract_pdu(bytes, static_cast<int>(size), &scanned);
  if (!record) return false;
  AddChannel(record, channels);
  sdp_record_free(record);
  return true;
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
