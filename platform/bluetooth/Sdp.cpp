/*
 * Decodes SDP data elements in place, and builds and unpacks the messages of a service search.
 * ReadElement takes one header and bounds its value, Children repeats that across a container, and
 * the record and nesting checks rest on those two. An Element only points into the bytes it was
 * read from, so that buffer must stay alive and unchanged while elements are in use. Request and
 * response take turns: the continuation state from one answer goes into the next request until it
 * comes back empty. The parts gathered in lists are parsed after that, since a part may end in the
 * middle of an element.
 */
#include "platform/bluetooth/Sdp.h"

#include <algorithm>
#include <cstddef>

namespace tw::bluetooth::sdp {
namespace {

constexpr int kMaxDepth = 16;
constexpr std::uint8_t kSearchAttributeRequest = 0x06, kSearchAttributeResponse = 0x07, kErrorResponse = 0x01;
constexpr std::size_t kMaxContinuation = 16;

// n must be at most 4: a fifth byte would shift the first one out of the 32-bit result. With n at
// 0 the result is 0.
std::uint32_t Be(const std::uint8_t* p, std::size_t n) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < n; ++i) v = v << 8 | p[i];
  return v;
}

void PutBe16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v >> 8));
  out.push_back(static_cast<std::uint8_t>(v));
}

// The outermost element is at depth 0, so containers at depths 0 to 15 pass and one at depth 16
// fails, even an empty one. This bounds the recursion whatever the input nests. Other types pass
// at any depth because ReadElement has already checked their length.
bool WellFormedAt(const Element& e, int depth) {
  if (e.type != Type::Sequence && e.type != Type::Alternative) return true;
  if (depth >= kMaxDepth) return false;
  std::vector<Element> children;
  if (!Children(e, children)) return false;
  for (const Element& c : children)
    if (!WellFormedAt(c, depth + 1)) return false;
  return true;
}

}  // namespace

bool ReadElement(const std::uint8_t* data, std::size_t size, Element& element) {
  if (!data || size < 1) return false;
  // For example 0x35 is 00110 101 in binary: type 6, a sequence, with size index 5, so one length
  // byte follows. 0x19 is type 3 with index 1, a UUID of two bytes.
  const std::uint8_t type = data[0] >> 3, index = data[0] & 7;
  bool fits = false;
  // Type numbers above 8 match no case and leave fits false.
  switch (static_cast<Type>(type)) {
    case Type::Nil:
    case Type::Boolean: fits = index == 0; break;
    case Type::Unsigned:
    case Type::Signed: fits = index <= 4; break;
    case Type::Uuid: fits = index == 1 || index == 2 || index == 4; break;
    case Type::Text:
    case Type::Sequence:
    case Type::Alternative:
    case Type::Url: fits = index >= 5; break;
  }
  if (!fits) return false;
  std::size_t header = 1, length = 0;
  if (index <= 4) {
    // Index 0 means one byte for integers and booleans but no value at all for nil.
    length = static_cast<Type>(type) == Type::Nil ? 0 : std::size_t{1} << index;
  } else {
    const std::size_t bytes = std::size_t{1} << (index - 5);  // 1, 2 or 4
    // The length bytes themselves must be present before Be reads them.
    if (size < 1 + bytes) return false;
    length = Be(data + 1, bytes);
    header += bytes;
  }
  // The subtraction cannot wrap, as size is known to cover the header by now. Adding header and
  // length instead could overflow a 32-bit size_t when the length is near 0xFFFFFFFF.
  if (length > size - header) return false;
  element.type = static_cast<Type>(type);
  element.value = data + header;
  element.size = length;
  element.start = data;
  element.whole = header + length;
  return true;
}

bool Children(const Element& element, std::vector<Element>& children) {
  children.clear();
  if (element.type != Type::Sequence && element.type != Type::Alternative) return false;
  for (std::size_t at = 0; at < element.size;) {
    Element c;
    if (!ReadElement(element.value + at, element.size - at, c)) return false;
    children.push_back(c);
    // whole is at least 1, the header byte, so the loop moves on even past a nil, and it cannot
    // pass the end because each child was bounded by what remained.
    at += c.whole;
  }
  return true;
}

bool WellFormed(const Element& element) { return WellFormedAt(element, 0); }

bool UnsignedValue(const Element& element, std::uint64_t& value) {
  // Size index 4 gives a 16-byte integer, which ReadElement accepts but a 64-bit value cannot
  // hold.
  if (element.type != Type::Unsigned || element.size > 8) return false;
  value = 0;
  for (std::size_t i = 0; i < element.size; ++i) value = value << 8 | element.value[i];
  return true;
}

bool ShortUuid(const Element& element, std::uint32_t& value) {
  if (element.type != Type::Uuid) return false;
  if (element.size == 2 || element.size == 4) {
    value = Be(element.value, element.size);
    return true;
  }
  static const std::uint8_t kBase[12] = {0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0x80, 0x5F, 0x9B, 0x34, 0xFB};
  if (element.size != 16) return false;
  // The short value sits in the first four of the 16 bytes; the twelve after it must equal the
  // base.
  for (int i = 0; i < 12; ++i)
    if (element.value[4 + i] != kBase[i]) return false;
  value = Be(element.value, 4);
  return true;
}

bool ReadAttributeList(const Element& list, std::vector<std::pair<std::uint16_t, Element>>& attributes) {
  attributes.clear();
  std::vector<Element> items;
  // The whole tree is checked here although only the first level is returned, so callers can walk
  // down into the values. An odd count would leave an ID without its value.
  if (list.type != Type::Sequence || !WellFormed(list) || !Children(list, items) || items.size() % 2 != 0) return false;
  for (std::size_t i = 0; i < items.size(); i += 2) {
    std::uint64_t id = 0;
    // Exactly two bytes, so the cast below loses nothing. Repeated IDs are kept, in the order they
    // came.
    if (items[i].size != 2 || !UnsignedValue(items[i], id)) {
      attributes.clear();
      return false;
    }
    attributes.emplace_back(static_cast<std::uint16_t>(id), items[i + 1]);
  }
  return true;
}

std::vector<std::uint8_t> SerialPortSearchRequest(std::uint16_t transaction,
                                                  const std::vector<std::uint8_t>& continuation) {
  std::vector<std::uint8_t> pdu = {kSearchAttributeRequest};
  PutBe16(pdu, transaction);
  PutBe16(pdu, 0);  // the parameters' length, set below
  // The search pattern: a sequence of one 16-bit UUID, the serial port service class.
  pdu.insert(pdu.end(), {0x35, 0x03, 0x19, 0x11, 0x01});
  PutBe16(pdu, 0xFFFF);  // the most attribute bytes an answer may carry
  // Every attribute: a sequence of one 32-bit range, 0x0000 to 0xFFFF.
  pdu.insert(pdu.end(), {0x35, 0x05, 0x0A, 0x00, 0x00, 0xFF, 0xFF});
  const std::size_t n = std::min(continuation.size(), kMaxContinuation);
  pdu.push_back(static_cast<std::uint8_t>(n));
  pdu.insert(pdu.end(), continuation.begin(), continuation.begin() + static_cast<std::ptrdiff_t>(n));
  // The five bytes left out are the PDU's ID, transaction and length field. Without a continuation
  // the parameters are 5 + 2 + 7 + 1 = 15 bytes, in a PDU of 20.
  const std::size_t parameters = pdu.size() - 5;
  pdu[3] = static_cast<std::uint8_t>(parameters >> 8);
  pdu[4] = static_cast<std::uint8_t>(parameters);
  return pdu;
}

bool ReadSearchResponse(const std::uint8_t* pdu, std::size_t size, std::uint16_t transaction,
                        std::vector<std::uint8_t>& lists, std::vector<std::uint8_t>& continuation, std::string& error) {
  continuation.clear();
  // The size test must come before size - 5, which would otherwise wrap for a shorter answer.
  if (!pdu || size < 5 || Be(pdu + 3, 2) != size - 5) {
    error = "the device's answer to the service search is damaged";
    return false;
  }
  if (Be(pdu + 1, 2) != transaction) {
    error = "the device answered another service search";
    return false;
  }
  const std::uint8_t* p = pdu + 5;
  const std::size_t parameters = size - 5;
  if (pdu[0] == kErrorResponse) {
    error = "the device refused the service search";
    if (parameters >= 2) error += " (error " + std::to_string(Be(p, 2)) + ")";
    return false;
  }
  if (pdu[0] != kSearchAttributeResponse || parameters < 3) {
    error = "the device's answer to the service search is damaged";
    return false;
  }
  const std::size_t count = Be(p, 2);
  // The 3 stands for the two count bytes and the continuation's length byte. Keeping count within
  // the rest makes the read of p[2 + count] below stay inside the PDU.
  if (count > parameters - 3) {
    error = "the device's answer to the service search is damaged";
    return false;
  }
  const std::size_t state = p[2 + count];
  // The parts must fill the parameters exactly: with 15 bytes and a count of 10, the length byte
  // is p[12] and must be 2.
  if (state > kMaxContinuation || 2 + count + 1 + state != parameters) {
    error = "the device's answer to the service search is damaged";
    return false;
  }
  // Lists grows only once every check has passed, so a refused answer adds nothing to it;
  // continuation was already emptied at the start.
  lists.insert(lists.end(), p + 2, p + 2 + count);
  continuation.assign(p + 3 + count, p + 3 + count + state);
  return true;
}

}  // namespace tw::bluetooth::sdp
