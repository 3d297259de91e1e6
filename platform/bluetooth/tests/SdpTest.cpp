// Our reader of service discovery (SDP) answers: records the Bluetooth library writes itself,
// records that do not add up (the ones the library's own reader allocated for without end among
// them), and a search answered in parts.
#include <bluetooth/bluetooth.h>
#include <bluetooth/sdp.h>
#include <bluetooth/sdp_lib.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/bluetooth/Rfcomm.h"
#include "platform/bluetooth/Sdp.h"

using namespace tw::bluetooth;

namespace {

using Bytes = std::vector<std::uint8_t>;

// A serial port service record on an RFCOMM channel, as the library's own writer lays it out.
Bytes LibraryRecord(std::uint8_t channel) {
  sdp_record_t* record = sdp_record_alloc();
  // The library's lists store pointers to these values, not copies, so they have to live until the
  // record is written out.
  uuid_t serial, l2cap, rfcomm;
  sdp_uuid16_create(&serial, SERIAL_PORT_SVCLASS_ID);
  sdp_list_t* classes = sdp_list_append(nullptr, &serial);
  sdp_set_service_classes(record, classes);
  sdp_uuid16_create(&l2cap, L2CAP_UUID);
  sdp_list_t* l2capList = sdp_list_append(nullptr, &l2cap);
  sdp_uuid16_create(&rfcomm, RFCOMM_UUID);
  sdp_data_t* port = sdp_data_alloc(SDP_UINT8, &channel);
  sdp_list_t* rfcommList = sdp_list_append(sdp_list_append(nullptr, &rfcomm), port);
  // The nesting is a list of stacks, each a list of protocols, each a UUID with its parameters.
  // Here one stack holds L2CAP without a parameter and RFCOMM with its channel.
  sdp_list_t* stack = sdp_list_append(sdp_list_append(nullptr, l2capList), rfcommList);
  sdp_list_t* access = sdp_list_append(nullptr, stack);
  sdp_set_access_protos(record, access);
  sdp_set_info_attr(record, "Serial Port", "maker", "a serial port");
  sdp_buf_t pdu{};
  EXPECT_EQ(sdp_gen_record_pdu(record, &pdu), 0);
  // The library allocated the buffer with malloc; the bytes are copied out before it is freed.
  Bytes out(pdu.data, pdu.data + pdu.data_size);
  std::free(pdu.data);
  sdp_data_free(port);
  // Without a free function only the list nodes go: the UUIDs are locals and port was freed above.
  sdp_list_free(l2capList, nullptr);
  sdp_list_free(rfcommList, nullptr);
  sdp_list_free(stack, nullptr);
  sdp_list_free(access, nullptr);
  sdp_list_free(classes, nullptr);
  sdp_record_free(record);
  return out;
}

// Puts a sequence header with a one-byte length before the body, so the body may have at most 255
// bytes: 19 01 00 becomes 35 03 19 01 00.
Bytes Sequence(const Bytes& body) {
  Bytes out = {0x35, static_cast<std::uint8_t>(body.size())};
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

// Adds no header of its own; the lengths come from the Sequence calls around it.
Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// The protocol descriptor list attribute (0x0004) holding the value.
Bytes ProtocolList(const Bytes& value) { return Cat({{0x09, 0x00, 0x04}, value}); }
const Bytes kL2cap = Sequence({0x19, 0x01, 0x00});
// Channel 6 gives 35 05 19 00 03 08 06: a 16-bit UUID, then the channel as a one-byte unsigned
// integer.
Bytes Rfcomm(std::uint8_t channel) { return Sequence({0x19, 0x00, 0x03, 0x08, channel}); }

// An answer PDU to the search: its part of the attribute lists and its continuation state.
Bytes Answer(std::uint16_t transaction, const Bytes& part, const Bytes& continuation) {
  // Counts are sent high byte first. Answer(3, {0x35, 0x00}, {}) gives 07 00 03 00 05 00 02 35 00
  // 00: five parameter bytes, two of them attribute bytes, and an empty continuation state.
  Bytes params = {static_cast<std::uint8_t>(part.size() >> 8), static_cast<std::uint8_t>(part.size())};
  params.insert(params.end(), part.begin(), part.end());
  params.push_back(static_cast<std::uint8_t>(continuation.size()));
  params.insert(params.end(), continuation.begin(), continuation.end());
  Bytes pdu = {0x07, static_cast<std::uint8_t>(transaction >> 8), static_cast<std::uint8_t>(transaction),
               static_cast<std::uint8_t>(params.size() >> 8), static_cast<std::uint8_t>(params.size())};
  pdu.insert(pdu.end(), params.begin(), params.end());
  return pdu;
}

}  // namespace

TEST(SdpRecord, TheChannelOfRecordsTheLibraryWrites) {
  // Both ends of the range of channels that are taken, and one between.
  for (std::uint8_t channel : {1, 3, 30}) {
    const Bytes record = LibraryRecord(channel);
    std::vector<std::uint8_t> channels;
    ASSERT_TRUE(SerialPortChannelOfRecord(record.data(), record.size(), channels)) << int{channel};
    EXPECT_EQ(channels, (std::vector<std::uint8_t>{channel}));
  }
}

// The result tells whether the record could be read, not whether it had a usable channel: channel
// 31 reads as true with no channel, while a damaged record gives false and no channel either.
TEST(SdpRecord, RecordsThatDoNotAddUpAreRefused) {
  const Bytes serial = LibraryRecord(3);
  Bytes deep = {0x08, 0x01};
  // Each turn adds two bytes, 36 in the end, so all lengths still fit their one byte and the depth
  // alone is wrong.
  for (int i = 0; i < 17; ++i) deep = Sequence(deep);
  const struct {
    const char* what;
    Bytes bytes;
    bool record;
    std::vector<std::uint8_t> channels;
  } cases[] = {
      {"cut short", Bytes(serial.begin(), serial.end() - 4), false, {}},
      // The records the library's reader allocated for without end.
      {"a sequence longer than the bytes", {0x35, 0x2b, 0x01, 0x35, 0x4d, 0x35, 0x4d, 0x35}, false, {}},
      {"an inner length past its sequence",
       Sequence(ProtocolList({0x35, 0x05, 0x35, 0x20, 0x19, 0x00, 0x03})),
       false,
       {}},
      {"a size the type does not have", Sequence({0x09, 0x00, 0x00, 0x0D, 0x00, 0x01, 0x00, 0x00}), false, {}},
      {"an attribute ID of one byte", Sequence({0x08, 0x04, 0x08, 0x01}), false, {}},
      {"an ID without its value", Sequence({0x09, 0x00, 0x04}), false, {}},
      {"no sequence", {0x08, 0x03}, false, {}},
      {"nested too deep", Sequence(ProtocolList(deep)), false, {}},
      {"empty", {}, false, {}},
      // Records that read, with or without a channel that is taken.
      {"channel 31", Sequence(ProtocolList(Sequence(Cat({kL2cap, Rfcomm(31)})))), true, {}},
      {"channel 0", Sequence(ProtocolList(Sequence(Cat({kL2cap, Rfcomm(0)})))), true, {}},
      {"no protocol list", Sequence({0x09, 0x00, 0x00, 0x0A, 0x00, 0x01, 0x00, 0x00}), true, {}},
      {"an alternative, RFCOMM in the second stack",
       Sequence(ProtocolList({0x3D, 0x15, 0x35, 0x05, 0x35, 0x03, 0x19, 0x01, 0x00, 0x35, 0x0C, 0x35,
                              0x03, 0x19, 0x01, 0x00, 0x35, 0x05, 0x19, 0x00, 0x03, 0x08, 0x06})),
       true,
       {6}},
      {"RFCOMM by its 128-bit UUID",
       Sequence(
           ProtocolList(Sequence(Cat({kL2cap, Sequence({0x1C, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x10, 0x00, 0x80,
                                                        0x00, 0x00, 0x80, 0x5F, 0x9B, 0x34, 0xFB, 0x08, 0x07})})))),
       true,
       {7}},
      {"a 128-bit UUID not on the base",
       Sequence(ProtocolList(Sequence(
           Cat({kL2cap, Sequence({0x1C, 0x00, 0x00, 0x00, 0x03, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x08, 0x07})})))),
       true,
       {}},
  };
  for (const auto& c : cases) {
    // New for each case, so that a channel from one cannot hide in the next.
    std::vector<std::uint8_t> channels;
    EXPECT_EQ(SerialPortChannelOfRecord(c.bytes.data(), c.bytes.size(), channels), c.record) << c.what;
    EXPECT_EQ(channels, c.channels) << c.what;
  }
}

// The search's request as the core specification lays it out, and an answer in two parts whose
// records give their channels in order; a refusal, an answer to another request and one whose
// counts do not add up give a reason instead.
TEST(SdpSearch, AnAnswerInPartsAndAnswersThatAreRefused) {
  // The length 0x000F counts the 15 bytes after it: the search pattern (5), the largest answer
  // size (2), the attribute range (7) and the empty continuation state (1).
  EXPECT_EQ(sdp::SerialPortSearchRequest(1, {}), (Bytes{0x06, 0x00, 0x01, 0x00, 0x0F, 0x35, 0x03, 0x19, 0x11, 0x01,
                                                        0xFF, 0xFF, 0x35, 0x05, 0x0A, 0x00, 0x00, 0xFF, 0xFF, 0x00}));
  // A continuation state of two bytes raises the length by two to 0x0011 and follows its own count
  // at the end.
  EXPECT_EQ(sdp::SerialPortSearchRequest(2, {0xAB, 0xCD}),
            (Bytes{0x06, 0x00, 0x02, 0x00, 0x11, 0x35, 0x03, 0x19, 0x11, 0x01, 0xFF,
                   0xFF, 0x35, 0x05, 0x0A, 0x00, 0x00, 0xFF, 0xFF, 0x02, 0xAB, 0xCD}));

  const Bytes lists = Sequence(Cat({LibraryRecord(4), LibraryRecord(9)}));
  // Both records have the same length n, so the lists take 2n + 2 bytes and the cut at n + 1 falls
  // one byte before the end of the first record. Neither part can be read by itself.
  const std::size_t half = lists.size() / 2;
  Bytes got, continuation;
  std::string error;
  const Bytes first = Answer(1, Bytes(lists.begin(), lists.begin() + static_cast<long>(half)), {0x01, 0x2A});
  ASSERT_TRUE(sdp::ReadSearchResponse(first.data(), first.size(), 1, got, continuation, error)) << error;
  EXPECT_EQ(continuation, (Bytes{0x01, 0x2A}));
  std::vector<std::uint8_t> channels;
  EXPECT_FALSE(SerialPortChannelsOfSearch(got.data(), got.size(), channels));  // not whole yet
  // The bytes of the first record that are already there must not yield a channel.
  EXPECT_TRUE(channels.empty());
  // The second answer goes with a request of its own, hence transaction 2. Its bytes must be added
  // to those in got, and the empty continuation state marks the end.
  const Bytes second = Answer(2, Bytes(lists.begin() + static_cast<long>(half), lists.end()), {});
  ASSERT_TRUE(sdp::ReadSearchResponse(second.data(), second.size(), 2, got, continuation, error)) << error;
  EXPECT_TRUE(continuation.empty());
  ASSERT_TRUE(SerialPortChannelsOfSearch(got.data(), got.size(), channels));
  EXPECT_EQ(channels, (std::vector<std::uint8_t>{4, 9}));

  // Bytes 5 and 6 of the answer are the attribute byte count, 00 02 before the change; only three
  // bytes follow them.
  Bytes longCount = Answer(3, {0x35, 0x00}, {});
  longCount[6] = 0x09;  // more attribute bytes than the answer carries
  // The reason is a part of the error text, so the wording around it may change.
  const struct {
    const char* what;
    Bytes pdu;
    const char* reason;
  } refused[] = {
      {"the device's refusal", {0x01, 0x00, 0x03, 0x00, 0x02, 0x00, 0x03}, "refused the service search (error 3)"},
      {"another transaction", Answer(4, {0x35, 0x00}, {}), "another service search"},
      {"a count past the answer", longCount, "damaged"},
      {"a parameter length past the bytes", {0x07, 0x00, 0x03, 0x00, 0x09, 0x00}, "damaged"},
      {"a continuation state too long", Answer(3, {0x35, 0x00}, Bytes(17, 0x01)), "damaged"},
      {"another kind of PDU", {0x05, 0x00, 0x03, 0x00, 0x00}, "damaged"},
  };
  for (const auto& c : refused) {
    Bytes lists2;
    // The reader always expects transaction 3, so only the case built with 4 fails for its number.
    // In the first case the last two bytes, 00 03, are the error code that the text must show.
    EXPECT_FALSE(sdp::ReadSearchResponse(c.pdu.data(), c.pdu.size(), 3, lists2, continuation, error)) << c.what;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
    // A refused answer must leave nothing behind that a caller could take for attribute bytes.
    EXPECT_TRUE(lists2.empty()) << c.what;
  }
}
