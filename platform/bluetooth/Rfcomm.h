#pragma once
// Serial-port-profile links on the kernel's Bluetooth sockets (libbluetooth): the serial port
// services of a device (SDP) and a connected RFCOMM channel handed to the kernel as a tty
// (/dev/rfcommN), as "rfcomm connect" does (no privilege needed). Runs only where the kernel
// has Bluetooth and an adapter; elsewhere every call fails with a message.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tw::bluetooth {

// RFCOMM channels of the device's Serial Port services (0x1101), in the order SDP gives them;
// false with a message when the device cannot be asked or its answer does not add up (the
// answer is read by our own SDP reader, platform/bluetooth/Sdp.h).
bool SerialPortChannels(std::uint64_t address, std::vector<std::uint8_t>& channels, std::string& error);
// The channels of a whole answer to that search (its attribute lists: a sequence of records),
// added to channels; false, adding none, when the bytes are no such answer or a record in it
// does not add up.
bool SerialPortChannelsOfSearch(const std::uint8_t* bytes, std::size_t size, std::vector<std::uint8_t>& channels);
// The RFCOMM channel of one service record as SDP sends it (its attribute list, at the start of
// the bytes), added to channels as SerialPortChannels takes it; false when the bytes are no
// record.
bool SerialPortChannelOfRecord(const std::uint8_t* bytes, std::size_t size, std::vector<std::uint8_t>& channels);

// A connected channel as a tty: its path and what releases it.
struct RfcommLink {
  int socket = -1;
  int device = -1;  // the N of /dev/rfcommN
  std::string tty;
};

bool RfcommConnect(std::uint64_t address, std::uint8_t channel, RfcommLink& link, std::string& error);
// Hangs the tty up, releases the device and closes the socket.
void RfcommRelease(RfcommLink& link);

}  // namespace tw::bluetooth
