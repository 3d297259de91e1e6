/*
 * Turns survey events into comma-separated text records and appends them to the job's raw file. A
 * typical public writer takes m_lock, checks the point names, collects its lines in a group
 * through the Add helpers and hands the group to Append, which writes it in one go. Heights,
 * antenna, tolerance note and PPM values last recorded are remembered so that unchanged ones are
 * not repeated, and OpenAndProcess clears that memory for a new file. Units, time, job name and
 * the current setup come from the host. Writers return 1 on success, which includes having nothing
 * to write, and 0 on refusal or failure.
 */
#include "app/rawdata/TDSRaw.h"

#include <cstdio>

#include "app/rawdata/RawRecord.h"
#include "platform/system/Files.h"
#include "platform/system/TextCodec.h"
#include "tools/calc/AngleText.h"

using tw::rawdata::raw_innerFieldText;
using tw::rawdata::raw_isWritableName;
using tw::rawdata::raw_lastFieldText;

namespace {
// Heights closer than this to the last written ones are the same heights.
constexpr double kHeightTolerance = 0.0001;
}  // namespace

// A null host selects the built-in default, here and in SetHost, so the other methods use m_host
// without a null check. A host passed in is held by pointer and must outlive its use here.
CTDSRaw::CTDSRaw(tw::rawdata::RawHost* host) : m_host(host ? host : &m_defaultHost) {}

CTDSRaw::~CTDSRaw() = default;

void CTDSRaw::SetHost(tw::rawdata::RawHost* host) { m_host = host ? host : &m_defaultHost; }

// The path has its own lock because Append asks for it while m_lock is held; std::mutex is not
// recursive, so taking m_lock again here would deadlock. The order is m_lock first, then
// m_pathLock.
CString CTDSRaw::GetFilePath() const {
  std::lock_guard<std::mutex> lock(m_pathLock);
  return m_path;
}

void CTDSRaw::SetFilePath(const CString& path) {
  std::lock_guard<std::mutex> lock(m_pathLock);
  m_path = path;
}

void CTDSRaw::ForgetHeights() {
  std::lock_guard<std::mutex> lock(m_lock);
  // NaN stands for "nothing written yet": AddLineOfSight treats non-finite remembered heights as
  // different, so the next heights are written even if they equal the old ones.
  m_lastHi = m_lastHr = std::numeric_limits<double>::quiet_NaN();
}

int CTDSRaw::OpenAndProcess(const CString& path, int mode) {
  {
    // The scope ends the lock before the file is opened and processed. What was remembered belongs
    // to the previous file; if it were kept, the new file could lack its first heights, antenna or
    // PPM record.
    std::lock_guard<std::mutex> lock(m_lock);
    SetFilePath(path);
    m_lastHi = m_lastHr = std::numeric_limits<double>::quiet_NaN();
    m_lastOccupied.Empty();
    m_lastBacksight.Empty();
    m_lastPpm = m_lastPrismConst = std::numeric_limits<double>::quiet_NaN();
    m_lastAntennaNote.Empty();
    m_lastToleranceNote.Empty();
  }
  // The file is made when missing; an existing one is only opened for appending.
  FILE* f = _wfopen(path, L"ab");
  if (!f) {
    m_host->Trace(L"Raw file: cannot open " + path);
    return 0;
  }
  fclose(f);
  return ProcessFile(mode, CString(), 1);
}

// --- formatting helpers ----------------------------------------------------------------------------

bool CTDSRaw::CheckName(const CString& name, const wchar_t* what) {
  if (raw_isWritableName(name)) return true;
  m_host->Trace(CString(L"Raw file: ") + what + L" refused, a point name holds a comma or a control character");
  return false;
}

// A non-finite value gives an empty string, so the record keeps its tag with nothing behind it, as
// in "LS,HI,HR1.500", and the fields after it stay in place.
CString CTDSRaw::Num(const wchar_t* fmt, double v) {
  if (!std::isfinite(v)) {
    m_host->Trace(L"Raw file: a value that is not a number was written as an empty field");
    return CString();
  }
  CString s;
  s.Format(fmt, v);
  return s;
}

CString CTDSRaw::FormatAngle(double degrees) {
  if (!std::isfinite(degrees)) return CString();
  CString s;
  // Unit 11 writes radians, 12 gons and any other value degrees, minutes and seconds. An angle of
  // 45 degrees becomes 0.785398 under 11 and 50.00000 under 12.
  switch (m_host->AngleUnit()) {
    case 11: s.Format(L"%.6f", degrees * 3.14159265358979323846 / 180.0); break;
    case 12: s.Format(L"%.5f", degrees * 400.0 / 360.0); break;
    default: {
      wchar_t buf[40];
      d2dms(degrees, 1, buf);  // D.MMSS and tenths of a second
      s = buf;
      break;
    }
  }
  return s;
}

// Adds the trace message that FormatAngle leaves out; the field is empty either way.
CString CTDSRaw::Ang(double degrees) {
  if (!std::isfinite(degrees)) m_host->Trace(L"Raw file: an angle that is not a number was written as an empty field");
  return FormatAngle(degrees);
}

// A code the host regards as a placeholder is written as no code at all, so it does not reach the
// file as if it had been entered.
CString CTDSRaw::Code(const PNT& p) {
  const CString code(p.code);
  if (m_host->IsPlaceholderCode(code)) return CString();
  return raw_lastFieldText(code);
}

// Adds a JB record with the job name and current time ahead of the record it dates, but only while
// the host's time stamp setting is exactly 1. The caller must hold m_lock, as with the other Add
// helpers, which do not lock themselves.
void CTDSRaw::AddTimeStamp(Lines& g) {
  if (m_host->TimeStampOn() != 1) return;
  const tw::rawdata::RawTime t = m_host->Now();
  CString s;
  s.Format(L"JB,NM%s,DT%02d-%02d-%d,TM%02d:%02d:%02d", raw_innerFieldText(m_host->JobName()).GetString(), t.month,
           t.day, t.year, t.hour, t.minute, t.second);
  g.push_back(s);
}

void CTDSRaw::AddLineOfSight(Lines& g, double hi, double hr, bool force) {
  // The comparison is with the last recorded heights, not the last ones seen, so slow drift is not
  // lost. After 1.5000 is recorded, 1.50005 is skipped, and a following 1.50015 is recorded
  // because it is 0.00015 away from 1.5000. A NaN fails these tests and is therefore not taken as
  // unchanged.
  const bool same = std::isfinite(m_lastHi) && std::isfinite(m_lastHr) &&
                    std::fabs(hi - m_lastHi) <= kHeightTolerance && std::fabs(hr - m_lastHr) <= kHeightTolerance;
  if (same && !force) return;
  g.push_back(L"LS,HI" + Num(L"%.3f", hi) + L",HR" + Num(L"%.3f", hr));
  m_lastHi = hi;
  m_lastHr = hr;
}

// The tags for northing and easting include a space, "N " and "E ", while EL has none. The code
// comes last, after "--".
void CTDSRaw::AddPointRecord(Lines& g, const wchar_t* code, const PNT& p, const wchar_t* nameField) {
  g.push_back(CString(code) + L"," + nameField + p.name + L",N " + Num(L"%.4f", p.N) + L",E " + Num(L"%.4f", p.E) +
              L",EL" + Num(L"%.4f", p.Z) + L",--" + Code(p));
}

void CTDSRaw::AddOccupyBacksight(Lines& g, const PNT& occ, const PNT* bs, double bsAzimuth, const TSObservation& bsObs,
                                 int flag) {
  // A missing backsight is written as point 0. With flag 0 the group is OC, BK and BR, giving the
  // occupied point, the backsight direction and the backsight measurement; any other flag leaves
  // the BK record alone.
  const CString bp = bs ? CString(bs->name) : CString(L"0");
  if (flag == 0) AddPointRecord(g, L"OC", occ, L"OP");
  g.push_back(L"BK,OP" + CString(occ.name) + L",BP" + bp + L",BS" + Ang(bsAzimuth) + L",BC" + Ang(bsObs.HorizAngle));
  if (flag == 0) {
    g.push_back(L"BR,OP" + CString(occ.name) + L",BP" + bp + L",AR" + Ang(bsObs.HorizAngle) + L",ZE" +
                Ang(bsObs.Zenith) + L",SD" + Num(L"%.4f", bsObs.SlopeDist));
  }
  m_lastOccupied = occ.name;
  m_lastBacksight = bs ? CString(bs->name) : CString();
}

// One write of the whole group, then a flush that reaches the disk.
int CTDSRaw::Append(const Lines& group) {
  // Nothing to write counts as success, so a caller whose heights have not changed gets 1 without
  // the file being opened.
  if (group.empty()) return 1;
  std::string bytes;
  for (const CString& line : group) {
    bytes += tw::WideToAnsi(line.str());
    bytes += '\n';
  }
  const CString path = GetFilePath();
  if (path.IsEmpty()) {
    m_host->Trace(L"Raw file: no raw file is open; a record group was not written");
    return 0;
  }
  // Mode a+ lets the last byte be read and still puts every write at the end of the file. The c is
  // the Microsoft runtime's commit flag, which makes fflush push the data to the disk and not just
  // to the system's cache.
  FILE* f = _wfopen(path, L"a+c");
  if (!f) {
    m_host->Trace(L"Raw file: cannot open " + path + L"; a record group was not written");
    return 0;
  }
  // A file whose last line was cut off (a power loss) would glue our first record to it.
  if (fseek(f, 0, SEEK_END) == 0 && ftell(f) > 0 && fseek(f, -1, SEEK_END) == 0) {
    const int last = fgetc(f);
    // If the file ends in "SP,PN1" with no newline, one is put in front of the group so that the
    // first new record starts on its own line. An empty file skips this check.
    if (last != '\n' && last != EOF) bytes.insert(bytes.begin(), '\n');
    // The C library requires a reposition between reading and writing on the same stream, so this
    // seek must stay even though append mode writes at the end anyway.
    fseek(f, 0, SEEK_END);
  }
  const size_t written = fwrite(bytes.data(), 1, bytes.size(), f);
  const bool flushed = fflush(f) == 0;
  const bool closed = fclose(f) == 0;
  // The close is checked too, as a buffered write error may only show up there. On failure part of
  // the group may already be in the file; 0 means it is not known to be complete.
  if (written != bytes.size() || !flushed || !closed) {
    m_host->Trace(L"Raw file: writing to " + path + L" failed");
    return 0;
  }
  return 1;
}

// --- writers ----------------------------------------------------------------------------------------

int CTDSRaw::WriteNote(CString text) {
  std::lock_guard<std::mutex> lock(m_lock);
  return Append({L"--" + raw_lastFieldText(text)});
}

// The JB record has the same layout as the one from AddTimeStamp but is written whatever the time
// stamp setting is. The month comes before the day.
int CTDSRaw::WriteJobHeader(int withProgramNote) {
  std::lock_guard<std::mutex> lock(m_lock);
  Lines g;
  if (withProgramNote == 1) g.push_back(L"--" + raw_lastFieldText(m_host->ProgramNameAndVersion()));
  const tw::rawdata::RawTime t = m_host->Now();
  CString s;
  s.Format(L"JB,NM%s,DT%02d-%02d-%d,TM%02d:%02d:%02d", raw_innerFieldText(m_host->JobName()).GetString(), t.month,
           t.day, t.year, t.hour, t.minute, t.second);
  g.push_back(s);
  return Append(g);
}

int CTDSRaw::WriteMode(int dirFmt, int lenUnit, int angUnit, double scale, int curvature) {
  std::lock_guard<std::mutex> lock(m_lock);
  // Settings are mapped to the file's own codes, with a fallback for values not listed: AD0, UN1
  // and AU0. For example, direction 0, length unit 4, angle unit 12, scale 1 and curvature 0 give
  // "MO,AD0,UN2,SF1.000000,EC0,EO0.0,AU1".
  const int ad = (dirFmt == 1 || dirFmt == 2) ? dirFmt : 0;
  const int un = (lenUnit == 2 || lenUnit == 3) ? 0 : (lenUnit == 4 || lenUnit == 5) ? 2 : 1;
  const int au = angUnit == 11 ? 2 : angUnit == 12 ? 1 : 0;
  CString head, tail;
  head.Format(L"MO,AD%d,UN%d,SF", ad, un);
  tail.Format(L",EC%d,EO0.0,AU%d", curvature, au);
  // The scale goes through Num and not through the format strings, so a non-finite scale leaves SF
  // empty.
  return Append({head + Num(L"%lf", scale) + tail});
}

int CTDSRaw::WriteCoordSystem(const CString& group, const CString& key) {
  std::lock_guard<std::mutex> lock(m_lock);
  return Append({L"CS,CO3,ZG" + raw_innerFieldText(group) + L",ZN" + raw_innerFieldText(key) + L",DN"});
}

int CTDSRaw::WriteVertTransform(const TSC_STAT* state, const CString& geoidName) {
  if (!state) return 0;
  std::lock_guard<std::mutex> lock(m_lock);
  const TSC_LTPARAMS& t = state->LocalTransform;
  // The slopes are kept to ten decimals: five lose millimetres a kilometre from the origin.
  return Append({L"VA,PV3,N " + Num(L"%.4f", t.OriginNorthing) + L",E " + Num(L"%.4f", t.OriginEasting) + L",LZ" +
                 Num(L"%.4f", t.VerticalShift) + L",SO" + Num(L"%.10f", t.NorthSlope) + L",SA" +
                 Num(L"%.10f", t.EastSlope) + L",GN" + raw_innerFieldText(geoidName)});
}

int CTDSRaw::WriteHorizTransform(const TSC_STAT* state) {
  if (!state) return 0;
  std::lock_guard<std::mutex> lock(m_lock);
  const TSC_LTPARAMS& t = state->LocalTransform;
  // Rotation and scale need more decimals than the coordinates because they are multiplied by
  // distances. Rounding the scale at ten decimals shifts a point 1,000,000 units away by at most
  // 0.00005.
  return Append({L"HA,N " + Num(L"%.4f", t.OriginNorthing) + L",E " + Num(L"%.4f", t.OriginEasting) + L",TH" +
                 Num(L"%.4f", t.TargetNorthing) + L",TE" + Num(L"%.4f", t.TargetEasting) + L",RT" +
                 Num(L"%.9f", t.Rotation) + L",SC" + Num(L"%.10f", t.Scale)});
}

int CTDSRaw::WriteTransformPair(const CString& name, int use, double residualH, double residualV) {
  std::lock_guard<std::mutex> lock(m_lock);
  if (!CheckName(name, L"CT")) return 0;
  CString dm;
  dm.Format(L",DM%d", use);
  return Append({L"CT,PN" + name + dm + L",RH" + Num(L"%.3f", residualH) + L",RV" + Num(L"%.3f", residualV)});
}

int CTDSRaw::WriteTransformRefPoint(const CString& name, double n, double e, double el) {
  std::lock_guard<std::mutex> lock(m_lock);
  if (!CheckName(name, L"RP")) return 0;
  return Append(
      {L"RP,PN" + name + L",N " + Num(L"%.4f", n) + L",E " + Num(L"%.4f", e) + L",EL" + Num(L"%.4f", el) + L",--"});
}

int CTDSRaw::WriteStorePoint(const PNT* pnt) {
  if (!pnt) return 0;
  std::lock_guard<std::mutex> lock(m_lock);
  if (!CheckName(pnt->name, L"SP")) return 0;
  Lines g;
  AddTimeStamp(g);
  AddPointRecord(g, L"SP", *pnt);
  return Append(g);
}

int CTDSRaw::WriteAdjustedPoint(const PNT* pnt) {
  if (!pnt) return 0;
  std::lock_guard<std::mutex> lock(m_lock);
  if (!CheckName(pnt->name, L"AP")) return 0;
  Lines g;
  AddPointRecord(g, L"AP", *pnt);
  return Append(g);
}

int CTDSRaw::WriteDeletePoint(const CString& name) {
  std::lock_guard<std::mutex> lock(m_lock);
  if (!CheckName(name, L"DP")) return 0;
  // Deleting only appends a DP record; the point's earlier records stay in the file.
  return Append({L"DP,PN" + name});
}

// Returns 1 also when the heights are unchanged and nothing is written; a nonzero force writes
// them regardless.
int CTDSRaw::WriteLineOfSight(double hi, double hr, int force) {
  std::lock_guard<std::mutex> lock(m_lock);
  Lines g;
  AddLineOfSight(g, hi, hr, force != 0);
  return Append(g);
}

int CTDSRaw::WriteOccupyBacksight(const PNT& occ, const PNT* bs, double bsAzimuth, const TSObservation& bsObs,
                                  int flag) {
  std::lock_guard<std::mutex> lock(m_lock);
  if (!CheckName(occ.name, L"OC/BK") || (bs && !CheckName(bs->name, L"OC/BK"))) return 0;
  Lines g;
  AddOccupyBacksight(g, occ, bs, bsAzimuth, bsObs, flag);
  return Append(g);
}

int CTDSRaw::WriteStationSetup() {
  PNT occ{}, bs{};
  double bsAz = 0.0;
  TSObservation bsObs{};
  if (!m_host->CurrentSetup(occ, bs, bsAz, bsObs)) {
    m_host->Trace(L"Raw file: no station setup to write");
    return 0;
  }
  // The height is fetched before m_lock is taken, so this host call does not run under the lock.
  // The other writers that need it do the same.
  const double hi = m_host->InstrumentHeight();
  std::lock_guard<std::mutex> lock(m_lock);
  // The structures start zeroed, so an empty backsight name means the host supplied none; the null
  // pointer passed on then becomes point 0 in the records.
  const bool hasBs = bs.name[0] != 0;
  if (!CheckName(occ.name, L"setup") || (hasBs && !CheckName(bs.name, L"setup"))) return 0;
  Lines g;
  // Forced, so each setup states its heights even when they equal those of the previous one.
  AddLineOfSight(g, hi, bsObs.TargetHeight, true);
  AddOccupyBacksight(g, occ, hasBs ? &bs : nullptr, bsAz, bsObs, 0);
  return Append(g);
}

int CTDSRaw::WriteSideShot(const PNT& occ, const PNT& pnt, const TSObservation& obs) {
  const double hi = m_host->InstrumentHeight();
  std::lock_guard<std::mutex> lock(m_lock);
  if (!CheckName(occ.name, L"SS") || !CheckName(pnt.name, L"SS")) return 0;
  Lines g;
  // Heights come before the shot they apply to. They are not forced, so a run of side shots with
  // the same heights shares one LS record.
  AddLineOfSight(g, hi, obs.TargetHeight, false);
  AddTimeStamp(g);
  g.push_back(L"SS,OP" + CString(occ.name) + L",FP" + pnt.name + L",AR" + Ang(obs.HorizAngle) + L",ZE" +
              Ang(obs.Zenith) + L",SD" + Num(L"%.4f", obs.SlopeDist) + L",--" + Code(pnt));
  return Append(g);
}

int CTDSRaw::WriteTraverse(const PNT& occ, const PNT& fs, const TSObservation& obs, int withHeights) {
  const double hi = m_host->InstrumentHeight();
  std::lock_guard<std::mutex> lock(m_lock);
  if (!CheckName(occ.name, L"TR") || !CheckName(fs.name, L"TR")) return 0;
  Lines g;
  // With withHeights at 1 the LS record is written even if nothing changed; with any other value
  // none is written and the remembered heights stay as they were.
  if (withHeights == 1) AddLineOfSight(g, hi, obs.TargetHeight, true);
  AddTimeStamp(g);
  g.push_back(L"TR,OP" + CString(occ.name) + L",FP" + fs.name + L",AR" + Ang(obs.HorizAngle) + L",ZE" +
              Ang(obs.Zenith) + L",SD" + Num(L"%.4f", obs.SlopeDist) + L",--" + Code(fs));
  return Append(g);
}

// Builds the records that explain how an offset or staked point was derived, chosen by kind. An
// unlisted kind leaves the group empty, so Append returns 1 without writing. A refused name
// returns 0 before Append, which also discards the lines already collected.
int CTDSRaw::WriteOffsetDetails(const TSC_STAT* state, int kind) {
  if (!state) return 0;
  std::lock_guard<std::mutex> lock(m_lock);
  Lines g;
  // The measured observation itself, written ahead of the offset that was applied to it.
  auto of = [&] {
    g.push_back(L"OF,AR" + Ang(state->OffsetObs.HorizAngle) + L",ZE" + Ang(state->OffsetObs.Zenith) + L",SD" +
                Num(L"%.4f", state->OffsetObs.SlopeDist));
  };
  const TSC_STAKE& k = state->Stake;
  auto de = [&] {
    if (!CheckName(k.DesignPoint.name, L"DE")) return false;
    g.push_back(L"DE,PN" + CString(k.DesignPoint.name) + L",N " + Num(L"%.3f", k.DesignPoint.N) + L",E " +
                Num(L"%.3f", k.DesignPoint.E) + L",EL" + Num(L"%.3f", k.DesignPoint.Z) + L",--" + Code(k.DesignPoint));
    return true;
  };
  // Differences are design minus staked: a design northing of 100.000 and a staked one of 99.980
  // give ND0.020. This runs after the DE record, so the design point precedes its differences.
  auto sd = [&] {
    g.push_back(L"SD,ND" + Num(L"%.3f", k.DesignPoint.N - k.StakedPoint.N) + L",ED" +
                Num(L"%.3f", k.DesignPoint.E - k.StakedPoint.E) + L",LD" +
                Num(L"%.3f", k.DesignPoint.Z - k.StakedPoint.Z));
  };
  switch (kind) {
    case 2006:
      of();
      g.push_back(L"OF,OL" + Ang(state->OffsetHorizAngle) + L",--Right Angle Offset");
      break;
    case 2007:
      of();
      g.push_back(L"OF,ZE" + Ang(state->OffsetZenith) + L",--Vert Angle Offset");
      break;
    case 2008:
      of();
      g.push_back(L"OF,HD" + Num(L"%.4f", state->OffsetHorizDist) + L",--Horizontal Distance Offset");
      g.push_back(L"OF,LR" + Num(L"%.4f", state->OffsetLeftRight) + L",--Left / Right Offset");
      g.push_back(L"OF,VD" + Num(L"%.4f", state->OffsetVertDist) + L",--Elevation Offset");
      break;
    case 2009:
      if (!CheckName(state->PlanePoint1.name, L"VS") || !CheckName(state->PlanePoint2.name, L"VS")) return 0;
      g.push_back(L"--VS,PA" + CString(state->PlanePoint1.name) + L",PB" + state->PlanePoint2.name);
      break;
    case 2011:
      // The CF record is left out when there is no staked elevation, while the design point and
      // the differences are still written.
      if (defined(k.StakedElevation))
        g.push_back(L"CF,EL" + Num(L"%.4f", k.StakedElevation) + L",GD" + Num(L"%.4f", k.DesignElevation));
      if (!de()) return 0;
      sd();
      break;
    case 2013: {
      CString od;
      od.Format(L",OD%d", k.Side);
      g.push_back(L"CF,ST" + Num(L"%.3f", k.Station) + od + L",OL" + Num(L"%.3f", k.Offset) + L",EL" +
                  Num(L"%.4f", k.StakedElevation) + L",GD" + Num(L"%.4f", k.DesignElevation));
      g.push_back(L"OE,ST" + Num(L"%.3f", k.Station) + L",OE" + Num(L"%.3f", k.OffsetDiff));
      if (!de()) return 0;
      sd();
      break;
    }
    case 2014: {
      CString od, cf;
      od.Format(L",OD%d", k.Side);
      cf.Format(L",CF%d", k.FillFlag);
      CString sl = L"SL,ST" + Num(L"%.3f", k.Station) + od + L",EL" + Num(L"%.3f", k.StakedElevation) + L",GD" +
                   Num(L"%.3f", k.DesignElevation) + L",AS" + Num(L"%.3f", k.DesignSlopeRatio) + L",HH" +
                   Num(L"%.3f", k.DistToHinge) + L",VH" + Num(L"%.3f", k.HeightAboveHinge) + L",HC" +
                   Num(L"%.3f", k.DistToCentreline) + L",VC" + Num(L"%.3f", k.HeightAboveCentre) + cf + L",DS" +
                   Num(L"%.6f", k.DesignSlopeRatio) + L",OB" + Num(L"%.6f", k.MeasuredSlopeRatio);
      // An offset of exactly zero gives a single SL record. Otherwise the first two characters are
      // changed from SL to SR, the offset is added as OL, and the design point and differences
      // follow.
      if (k.Offset == 0.0) {
        g.push_back(sl);
      } else {
        sl.str().replace(0, 2, L"SR");
        g.push_back(sl + L",OL" + Num(L"%.3f", k.Offset));
        if (!de()) return 0;
        sd();
      }
      break;
    }
    default: break;
  }
  return Append(g);
}

int CTDSRaw::WriteRemoteElevation(const PNT& occ, const TSObservation& obs, double elev) {
  std::lock_guard<std::mutex> lock(m_lock);
  if (!CheckName(occ.name, L"RE")) return 0;
  return Append({L"RE,OP" + CString(occ.name) + L",FE" + Num(L"%.3f", elev) + L",ZE" + Ang(obs.Zenith) + L",SD" +
                 Num(L"%.4f", obs.SlopeDist) + L",--Remote elev"});
}

int CTDSRaw::WriteResection(const CString& name, const TSObservation& obs) {
  std::lock_guard<std::mutex> lock(m_lock);
  if (!CheckName(name, L"RS")) return 0;
  CString s = L"RS,PN" + name + L",CR" + Ang(obs.HorizAngle);
  // A target observed by direction only has no usable distance. The zenith angle is then left out
  // together with SD, and the record ends after CR.
  if (defined(obs.SlopeDist) && std::isfinite(obs.SlopeDist) && obs.SlopeDist != 0.0)
    s += L",ZE" + Ang(obs.Zenith) + L",SD" + Num(L"%.4f", obs.SlopeDist);
  return Append({s});
}

int CTDSRaw::WriteRoundBacksight(const PNT& occ, const PNT* bs, const TSObservation& obs) {
  std::lock_guard<std::mutex> lock(m_lock);
  if (!CheckName(occ.name, L"RB") || (bs && !CheckName(bs->name, L"RB"))) return 0;
  // Tested here because a round may lack a distance as a normal case: SD is left empty without the
  // trace message that Num would issue for a non-finite value. WriteRoundForesight does the same.
  const CString sd = (defined(obs.SlopeDist) && std::isfinite(obs.SlopeDist)) ? Num(L"%.4f", obs.SlopeDist) : CString();
  // The target height travels in the record's own HR field, so rounds neither write an LS record
  // nor change the remembered heights.
  return Append({L"RB,OP" + CString(occ.name) + L",BP" + (bs ? CString(bs->name) : CString(L"0")) + L",AR" +
                 Ang(obs.HorizAngle) + L",ZE" + Ang(obs.Zenith) + L",SD" + sd + L",HR" +
                 Num(L"%.3f", obs.TargetHeight) + L",--" + (bs ? Code(*bs) : CString())});
}

int CTDSRaw::WriteRoundForesight(const PNT& occ, const PNT& fs, const TSObservation& obs) {
  std::lock_guard<std::mutex> lock(m_lock);
  if (!CheckName(occ.name, L"RF") || !CheckName(fs.name, L"RF")) return 0;
  const CString sd = (defined(obs.SlopeDist) && std::isfinite(obs.SlopeDist)) ? Num(L"%.4f", obs.SlopeDist) : CString();
  return Append({L"RF,OP" + CString(occ.name) + L",FP" + fs.name + L",AR" + Ang(obs.HorizAngle) + L",ZE" +
                 Ang(obs.Zenith) + L",SD" + sd + L",HR" + Num(L"%.3f", obs.TargetHeight) + L",--" + Code(fs)});
}

int CTDSRaw::WriteBearingObservation(const PNT* occ, const PNT* fs, const TSObservation& obs) {
  if (!occ || !fs) return 0;
  std::lock_guard<std::mutex> lock(m_lock);
  if (!CheckName(occ->name, L"OB") || !CheckName(fs->name, L"OB")) return 0;
  // HorizAngle is written under AZ here, not under AR as in the side shot and traverse records.
  return Append({L"OB,OP" + CString(occ->name) + L",FP" + fs->name + L",AZ" + Ang(obs.HorizAngle) + L",ZE" +
                 Ang(obs.Zenith) + L",SD" + Num(L"%.4f", obs.SlopeDist) + L",--" + Code(*fs)});
}

int CTDSRaw::WriteStake(const PNT* occ, const PNT* staked, const TSObservation& obs) {
  if (!occ) return 0;
  const double hi = m_host->InstrumentHeight();
  std::lock_guard<std::mutex> lock(m_lock);
  // The staked point may be null: FP and the code are then empty, unlike a missing backsight,
  // which is written as 0.
  if (!CheckName(occ->name, L"SK") || (staked && !CheckName(staked->name, L"SK"))) return 0;
  Lines g;
  AddLineOfSight(g, hi, obs.TargetHeight, false);
  AddTimeStamp(g);
  g.push_back(L"SK,OP" + CString(occ->name) + L",FP" + (staked ? CString(staked->name) : CString()) + L",AR" +
              Ang(obs.HorizAngle) + L",ZE" + Ang(obs.Zenith) + L",SD" + Num(L"%.4f", obs.SlopeDist) + L",--" +
              (staked ? Code(*staked) : CString()));
  return Append(g);
}

int CTDSRaw::WritePpmNoteIfChanged() {
  const double ppm = m_host->InstrumentPpm();
  const double pc = m_host->PrismConstant();
  std::lock_guard<std::mutex> lock(m_lock);
  // The comparison is exact. The remembered values start as NaN after OpenAndProcess, and NaN
  // equals nothing, so the first call for a file always goes on to write.
  if (ppm == m_lastPpm && pc == m_lastPrismConst) return 1;
  const int ok = Append({L"--PPM=" + Num(L"%.1f", ppm) + L",PrismConst=" + Num(L"%.4f", pc)});
  // Remembered only after a successful write, so a failed note is tried again on the next call.
  if (ok) m_lastPpm = ppm, m_lastPrismConst = pc;
  return ok;
}

void CTDSRaw::AddAntenna(Lines& g, int dc, double trueVertHt, double measuredHt, int method, const CString& code,
                         const CString& model) {
  // The antenna code is cut to its first 20 characters before it goes between the brackets.
  const CString note = L"--Antenna Type: [" + raw_lastFieldText(code.Left(20)) + L"]," + raw_lastFieldText(model);
  CString fields;
  fields.Format(L"AH,DC%d,MA", dc);
  CString me;
  me.Format(L",ME%d,RA", method);
  const CString ah = fields + Num(L"%.4f", measuredHt) + me + Num(L"%.4f", trueVertHt);
  // Both lines together are "the antenna": written again only when either changed.
  if (note + L"\n" + ah == m_lastAntennaNote) return;
  g.push_back(note);
  g.push_back(ah);
  m_lastAntennaNote = note + L"\n" + ah;
}

int CTDSRaw::WriteGnssBase(const PNT* pnt, double trueVertHt, double measuredHt, int measureMethod,
                           const CString& antennaCode, const CString& antennaModel, double lat, double lon, double h) {
  std::lock_guard<std::mutex> lock(m_lock);
  if (pnt && !CheckName(pnt->name, L"BP")) return 0;
  Lines g;
  m_lastAntennaNote.Empty();  // the base always carries its antenna
  AddAntenna(g, 1, trueVertHt, measuredHt, measureMethod, antennaCode, antennaModel);
  // Without a point the base is recorded as PN0 and the GS record with its grid coordinates is
  // left out.
  g.push_back(L"BP,PN" + (pnt ? CString(pnt->name) : CString(L"0")) + L",LA" + Num(L"%.10f", lat) + L",LN" +
              Num(L"%.10f", lon) + L",HT" + Num(L"%.4f", h) + L",SG0");
  if (pnt) AddPointRecord(g, L"GS", *pnt);
  return Append(g);
}

// Writes one rover point as a group: tolerance note if new, antenna if changed, time stamp, EP
// position, optional baseline and covariance, the point itself, optional offset and a closing
// status note. Both names are checked first, so a refusal leaves the file and the remembered notes
// untouched.
int CTDSRaw::WriteGnssRover(const GnssRoverRaw& r) {
  std::lock_guard<std::mutex> lock(m_lock);
  if (!CheckName(r.pnt.name, L"GNSS point") || !CheckName(r.baseName, L"BL")) return 0;
  Lines g;
  if (!r.toleranceNote.IsEmpty() && r.toleranceNote != m_lastToleranceNote) {
    g.push_back(L"--" + raw_lastFieldText(r.toleranceNote));
  }
  AddAntenna(g, 2, r.antennaL1Height, r.measuredHeight, r.measureMethod, r.antennaCode, r.antennaModel);
  AddTimeStamp(g);
  // Only solution codes 2, 3, 4, 6 and 7 pass into GM; others become 0. Code 5 thus gives GM0,
  // while the status note at the end still shows Solution=5.
  const int gm =
      (r.solutionCode == 2 || r.solutionCode == 3 || r.solutionCode == 4 || r.solutionCode == 6 || r.solutionCode == 7)
          ? r.solutionCode
          : 0;
  CString tm, tail;
  // The time is one integer with two digits each for hours, minutes and seconds: 93507 splits into
  // 9, 35 and 7 and is written as 09:35:07.
  tm.Format(L"EP,TM%02d:%02d:%02d", (r.timeHhmmss / 10000) % 100, (r.timeHhmmss / 100) % 100, r.timeHhmmss % 100);
  tail.Format(L",GM%d,CL%d", gm, r.epochs);
  // RH combines the two horizontal deviations as the root of their squared sum: 0.003 and 0.004
  // give 0.0050.
  g.push_back(tm + L",LA" + Num(L"%.10f", r.latitude) + L",LN" + Num(L"%.10f", r.longitude) + L",HT" +
              Num(L"%.4f", r.height) + L",RH" + Num(L"%.4f", std::hypot(r.sigmaN, r.sigmaE)) + L",RV" +
              Num(L"%.4f", r.sigmaH) + L",DH" + Num(L"%.1f", r.hdop) + L",DV" + Num(L"%.1f", r.vdop) + tail);
  // Baseline and covariance are extra position records: only with EP+Record on.
  if (m_host->EpRecordOn() == 1 && (r.baselineX != 0.0 || r.baselineY != 0.0 || r.baselineZ != 0.0)) {
    // The base's name is a name (no comma), so the fields after it read back whole.
    CString more;
    more.Format(L",GM%d,CL%d,HP", gm, r.epochs);
    g.push_back(L"BL,DC2,PN" + CString(r.pnt.name) + L",DX" + Num(L"%.4f", r.baselineX) + L",DY" +
                Num(L"%.4f", r.baselineY) + L",DZ" + Num(L"%.4f", r.baselineZ) + L",--" + r.baseName + more +
                Num(L"%.4f", std::hypot(r.sigmaN, r.sigmaE)) + L",VP" + Num(L"%.4f", r.sigmaH));
  }
  if (m_host->EpRecordOn() == 1 &&
      (r.covXX != 0.0 || r.covXY != 0.0 || r.covXZ != 0.0 || r.covYY != 0.0 || r.covYZ != 0.0 || r.covZZ != 0.0)) {
    CString sv;
    sv.Format(L"CV,DC2,SV%d,SC1.0", r.satellites);
    // Covariances are squared quantities and tiny, hence the exponent format: a deviation of 0.003
    // has a variance of 0.000009, which four fixed decimals would turn into 0.0000.
    g.push_back(sv + L",XX" + Num(L"%.6e", r.covXX) + L",XY" + Num(L"%.6e", r.covXY) + L",XZ" + Num(L"%.6e", r.covXZ) +
                L",YY" + Num(L"%.6e", r.covYY) + L",YZ" + Num(L"%.6e", r.covYZ) + L",ZZ" + Num(L"%.6e", r.covZZ));
  }
  AddPointRecord(g, r.stake ? L"GK" : L"GS", r.pnt);
  // A zero or non-finite distance means no offset was measured. If only the direction is
  // undefined, the GO record is dropped with a trace message and the rest of the group is still
  // written.
  if (r.obs.SlopeDist != 0.0 && std::isfinite(r.obs.SlopeDist)) {
    if (!std::isfinite(r.obs.Zenith) || !std::isfinite(r.obs.HorizAngle)) {
      m_host->Trace(L"Raw file: a GNSS offset without a defined direction was not written");
    } else {
      g.push_back(L"GO,PN" + CString(r.pnt.name) + L",AZ" + Ang(r.obs.HorizAngle) + L",ZE" + Ang(r.obs.Zenith) +
                  L",SD" + Num(L"%.4f", r.obs.SlopeDist) + L",HI" + Num(L"%.3f", r.antennaL1Height) + L",HR" +
                  Num(L"%.3f", r.obs.TargetHeight) + L",--" + Code(r.pnt));
    }
  }
  CString status;
  status.Format(L"--GNSS Status: SVs=%d,HDOP=%.1f,VDOP=%.1f,Solution=%d,Epochs=%d", r.satellites, r.hdop, r.vdop,
                r.solutionCode, r.epochs);
  if (!r.statusText.IsEmpty()) status += L"," + raw_lastFieldText(r.statusText);
  g.push_back(status);
  const int ok = Append(g);
  // The note is remembered only once it is in the file, so a failed write repeats it with the next
  // point. An empty note does not clear the memory.
  if (ok && !r.toleranceNote.IsEmpty()) m_lastToleranceNote = r.toleranceNote;
  return ok;
}
