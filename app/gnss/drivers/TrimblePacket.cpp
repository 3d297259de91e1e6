/*
 * Lays out outgoing packets byte by byte and turns incoming report pages into fields of a G2Data.
 * Pages go to GsofAssembler::AddPage; when it returns true, the bytes behind Report and Length are
 * ready for ApplyGsofRecords. Values are assembled from single bytes, so neither the alignment of
 * the data nor the host's byte order affects the result. Records take effect in the order they
 * stand in the report.
 */
#include "app/gnss/drivers/TrimblePacket.h"

#include <cstdio>
#include <cstring>

#include "app/gnss/G2Base.h"
#include "app/gnss/G2Data.h"

namespace gnss::board {

namespace {
constexpr double kRadToDeg = 57.29577951308232;
}

// The length byte counts the application header too: 3 data bytes with the header give n = 10 and
// a packet of 16 bytes.
int BuildPacket(unsigned char* out, int type, const unsigned char* data, int length, bool withHeader) {
  if (length < 0) return 0;
  const int header = withHeader ? static_cast<int>(sizeof kAppHeader) : 0;
  const int n = header + length;
  if (n > kMaxData) return 0;
  out[0] = kStx;
  out[1] = 0x00;
  out[2] = static_cast<unsigned char>(type);
  out[3] = static_cast<unsigned char>(n);
  if (header) std::memcpy(out + 4, kAppHeader, sizeof kAppHeader);
  if (length > 0) std::memcpy(out + 4 + header, data, static_cast<size_t>(length));
  unsigned sum = 0;
  // The sum starts at the status byte, so STX is left out, and ends with the last data byte; only
  // its low 8 bits are sent.
  for (int i = 1; i < 4 + n; ++i) sum += out[i];
  out[4 + n] = static_cast<unsigned char>(sum & 0xFF);
  out[5 + n] = kEtx;
  return n + 6;
}

std::string BuildPacket(int type, const std::string& data, bool withHeader) {
  unsigned char out[kMaxData + 6];
  const int n = BuildPacket(out, type, reinterpret_cast<const unsigned char*>(data.data()),
                            static_cast<int>(data.size()), withHeader);
  return std::string(reinterpret_cast<const char*>(out), static_cast<size_t>(n));
}

bool PacketFits(const unsigned char* b, int length) {
  // The length test comes before the indexing, so a null or short frame is refused without being
  // read.
  return b && length >= 6 && b[0] == kStx && b[length - 1] == kEtx && b[3] + 6 == length;
}

uint16_t U16(const unsigned char* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
uint32_t U32(const unsigned char* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}
float F32(const unsigned char* p) {
  const uint32_t v = U32(p);
  float f;
  std::memcpy(&f, &v, 4);
  return f;
}
double F64(const unsigned char* p) {
  const uint64_t v = (uint64_t{U32(p)} << 32) | U32(p + 4);
  double d;
  std::memcpy(&d, &v, 8);
  return d;
}
void PutU16(unsigned char* p, unsigned v) {
  p[0] = static_cast<unsigned char>(v >> 8);
  p[1] = static_cast<unsigned char>(v);
}
void PutU32(unsigned char* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (24 - 8 * i));
}
void PutF64(unsigned char* p, double d) {
  uint64_t v;
  std::memcpy(&v, &d, 8);
  for (int i = 0; i < 8; ++i) p[i] = static_cast<unsigned char>(v >> (56 - 8 * i));
}

bool GsofAssembler::AddPage(const unsigned char* data, int length) {
  if (length < 3) {
    // No page header: what was collected cannot be completed.
    if (m_length > 0 || !m_discarding) ++m_dropped;
    m_length = 0;
    m_discarding = true;
    return false;
  }
  const int page = data[1], last = data[2];
  const int n = length - 3;
  if (page == 0) {
    // A new report: the pages of one whose last page never came are not mixed into it.
    if (m_length > 0) ++m_dropped;
    m_length = 0;
    m_discarding = false;
  } else if (m_discarding) {
    // After a drop, pages are ignored until a page 0 arrives, so a report never starts in the
    // middle.
    return false;
  }
  // With 1900 bytes collected, a page of 200 would reach 2100 and drops the whole report.
  if (m_length + n > kCapacity) {
    ++m_dropped;
    m_length = 0;
    m_discarding = true;
    return false;
  }
  std::memcpy(m_buffer + m_length, data + 3, static_cast<size_t>(n));
  m_length += n;
  if (page != last) return false;
  // Only the fill count is reset; the bytes stay in m_buffer for the caller until the next page is
  // copied over them. With m_length at 0, the next page 0 does not count as a drop.
  m_reportLength = m_length;
  m_length = 0;
  return true;
}

int ApplyGsofRecords(const unsigned char* report, int length, const GsofRules& rules, G2Data& w) {
  int read = 0;
  for (int o = 0; o + 2 <= length;) {
    const int type = report[o];
    const int L = report[o + 1];
    if (o + 2 + L > length) break;  // runs past the report
    const unsigned char* d = report + o + 2;
    // The offset moves on before decoding, so each continue below lands on the next record.
    o += 2 + L;
    // The test against 64 must come first, because Record would otherwise shift by the full width
    // of its type or more.
    if (type >= 64 || !(rules.records & Record(type))) continue;
    switch (type) {
      case 1: {
        if (L < 9) continue;
        const int week = U16(d + 4);
        // The time of week arrives in milliseconds and its fraction is cut: 388800500 becomes
        // second 388800.
        w.Position.Time = G2Base::GpsTimeToTime(week, static_cast<int>(U32(d) / 1000));
        w.Satellites.SatellitesUsed = static_cast<signed char>(d[6]);
        if (d[7] & 1) {
          // Only the low three bits choose the solution: 0x0B gives 3, a float solution.
          switch (d[8] & 7) {
            case 1: w.Position.SolutionType = kSolDgps; break;
            case 3: w.Position.SolutionType = kSolRtkFloat; break;
            case 7: w.Position.SolutionType = kSolRtkFixed; break;
            default: w.Position.SolutionType = kSolAutonomous; break;
          }
        } else if (rules.clearSolutionWithoutFix) {
          w.ClearSolution();
        } else {
          w.Position.SolutionType = kSolNone;
          w.Satellites.SatellitesUsed = 0;
        }
        break;
      }
      case 2:
        if (L < 24) continue;
        w.Position.Latitude = F64(d) * kRadToDeg;
        w.Position.Longitude = F64(d + 8) * kRadToDeg;
        w.Position.Height = F64(d + 16) - rules.antennaHeight;
        w.Position.AntennaHeight = rules.antennaHeight;
        w.Position.AntennaApplied = 1;
        if (rules.ageWithPosition) w.Correction.Age = 0.0;
        // The callback runs in the middle of the report, so records that stand after this one are
        // not yet in w when it is called.
        if (rules.onPosition) rules.onPosition();
        break;
      case 6:
        if (L < 24) continue;
        w.Position.BaselineX = F64(d);
        w.Position.BaselineY = F64(d + 8);
        w.Position.BaselineZ = F64(d + 16);
        break;
      case 8:
        if (L < 9) continue;
        w.Position.Speed = F32(d + 1);
        w.Position.Course = F32(d + 5) * kRadToDeg;
        break;
      case 9:
        if (L < 12) continue;
        // Leaving by break still counts the record as read, although the DOPs keep their old
        // values.
        if (rules.dopsOnlyWithSolution && w.Position.SolutionType == kSolNone) break;
        w.Satellites.PDOP = F32(d);
        w.Satellites.HDOP = F32(d + 4);
        w.Satellites.VDOP = F32(d + 8);
        break;
      case 11: {
        if (L < 28) continue;
        const double xx = F32(d + 4), xy = F32(d + 8), xz = F32(d + 12), yy = F32(d + 16), yz = F32(d + 20),
                     zz = F32(d + 24);
        // The record holds the six distinct terms; they are mirrored here into a full symmetric 3
        // x 3 matrix.
        const double c[9] = {xx, xy, xz, xy, yy, yz, xz, yz, zz};
        std::memcpy(w.Position.Covariance, c, sizeof c);
        break;
      }
      case 12:
        // Published layout: RMS, sigma east, sigma north, covariance east-north, sigma up.
        if (L < 20) continue;
        w.Position.SigmaEast = F32(d + 4);
        w.Position.SigmaNorth = F32(d + 8);
        w.Position.SigmaHeight = F32(d + 16);
        break;
      case 14: {
        if (L < 1) continue;
        const int n = d[0];
        // Checked before Clear, so a record with a bad count leaves the previous satellites in
        // place. Twelve satellites need 97 bytes.
        if (1 + 8 * n > L) continue;  // the count does not fit the record
        w.Satellites.Clear();
        for (int i = 0; i < n; ++i) {
          const unsigned char* e = d + 1 + 8 * i;
          G2DataSatellite s;
          s.Prn = e[0];
          s.Used = (e[1] & 0x40) ? 1 : 0;
          // Elevation is a signed byte, so 0xFB is read as -5 degrees.
          s.Elevation = static_cast<signed char>(e[3]);
          s.Azimuth = U16(e + 4);
          // Signal strength comes in quarter units: 180 is stored as 45.0.
          s.Signal[0] = e[6] * 0.25;
          w.Satellites.Add(s);
        }
        break;
      }
      case 34: {
        if (L < 1) continue;
        const int n = static_cast<signed char>(d[0]);
        // The count is read as signed, so a byte above 127 turns negative and the record is
        // skipped.
        if (n < 0 || 1 + 10 * n > L) continue;
        w.Satellites.Clear();
        for (int i = 0; i < n; ++i) {
          const unsigned char* e = d + 1 + 10 * i;
          G2DataSatellite s;
          s.Prn = e[0];
          // The board's system codes are mapped to the list's own numbers, where 1 and 2 are what
          // SatelliteQuery stores for GPGSV and GLGSV satellites. An unlisted code gives 0.
          s.System = e[1] == 0 ? 1 : e[1] == 1 ? 4 : e[1] == 2 ? 2 : e[1] == 3 ? 3 : 0;
          s.Used = (e[2] & 0x40) ? 1 : 0;
          s.Elevation = static_cast<signed char>(e[4]);
          s.Azimuth = static_cast<int16_t>(U16(e + 5));
          s.Signal[0] = e[7] * 0.25;
          w.Satellites.Add(s);
        }
        break;
      }
      case 35:
        if (L < 35) continue;
        // Without this flag the reference position and station are cleared, so those of an earlier
        // report do not linger.
        if (d[0] & 8) {
          w.Correction.StationId.Format(L"%d", U16(d + 9));
          w.Correction.RefLatitude = F64(d + 11) * kRadToDeg;
          w.Correction.RefLongitude = F64(d + 19) * kRadToDeg;
          w.Correction.RefHeight = F64(d + 27);
        } else {
          w.Correction.RefLatitude = w.Correction.RefLongitude = w.Correction.RefHeight = 0.0;
          w.Correction.StationId.Empty();
        }
        break;
      default: continue;
    }
    // Reached only by break: records skipped with continue are not counted.
    ++read;
  }
  return read;
}

}  // namespace gnss::board
