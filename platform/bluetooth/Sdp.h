#pragma once
// What a device's service discovery server (SDP) sends, read by our own code: its bytes come
// from whatever device answers a search, so every length is checked against the bytes there
// are before anything is taken from them.
//
// A data element is a header byte (the type in its top five bits, the size index in its low
// three), for the size indexes 5, 6 and 7 a length of one, two or four bytes (big-endian), then
// the value: size index 0 to 4 is a value of 1, 2, 4, 8 or 16 bytes. Only the combinations the
// format defines are read: nil (index 0), unsigned and signed integers (0 to 4), UUIDs (1, 2,
// 4), booleans (0) and texts, URLs, sequences and alternatives (5 to 7).

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tw::bluetooth::sdp {

enum class Type : std::uint8_t {
  Nil = 0,
  Unsigned = 1,
  Signed = 2,
  Uuid = 3,
  Text = 4,
  Boolean = 5,
  Sequence = 6,
  Alternative = 7,
  Url = 8,
};

struct Element {
  Type type = Type::Nil;
  const std::uint8_t* value = nullptr;
  std::size_t size = 0;                 // of the value
  const std::uint8_t* start = nullptr;  // the header's first byte
  std::size_t whole = 0;                // header and value
};

// The element at data, of at most size bytes. False when the header is none of the format's or
// the value runs past the bytes there are.
bool ReadElement(const std::uint8_t* data, std::size_t size, Element& element);
// The elements of a sequence or an alternative, each read whole and together filling it
// exactly; false when they do not add up. Only the first level is read.
bool Children(const Element& element, std::vector<Element>& children);
// True when the element and everything in it add up, down to 16 levels of nesting.
bool WellFormed(const Element& element);
// An unsigned integer's value (at most 8 bytes); false for anything else.
bool UnsignedValue(const Element& element, std::uint64_t& value);
// The 16-bit or 32-bit short form of a UUID: as it stands, or from a 128-bit UUID built on the
// Bluetooth base UUID (0000xxxx-0000-1000-8000-00805F9B34FB); false for any other.
bool ShortUuid(const Element& element, std::uint32_t& value);

// One service record as SDP sends it: its attribute list, a sequence of attribute IDs (16-bit
// unsigned integers) each followed by its value, all of it well formed. False when the element
// is no such list.
bool ReadAttributeList(const Element& list, std::vector<std::pair<std::uint16_t, Element>>& attributes);

// The service search attribute request for the serial port service class (0x1101) and every
// attribute, with the continuation state the last answer gave (empty for the first).
std::vector<std::uint8_t> SerialPortSearchRequest(std::uint16_t transaction,
                                                  const std::vector<std::uint8_t>& continuation);
// One answer to that request: its part of the attribute lists is added to lists and its
// continuation state (empty when the answer is complete) replaces continuation. False with the
// reason when the answer is the device's refusal, answers another transaction or does not add
// up.
bool ReadSearchResponse(const std::uint8_t* pdu, std::size_t size, std::uint16_t transaction,
                        std::vector<std::uint8_t>& lists, std::vector<std::uint8_t>& continuation, std::string& error);

}  // namespace tw::bluetooth::sdp
