// Reading the raw observation file back: the line reader, the replay of setups, traverse and
// transformation (modes 1, 2, 3 and 7), the recompute of the job's points (mode 3), the sight
// lines of the map layer (mode 4), the viewer's rows (mode 5) and the cut sheet (mode 6).

#include <cmath>
#include <cstdio>
#include <cwchar>
#include <map>

#include "app/rawdata/CutSheet.h"
#include "app/rawdata/RawReader.h"
#include "app/rawdata/TDSRaw.h"
#include "platform/system/Files.h"
#include "tools/calc/DCalc.h"
#include "tools/calc/TsCalc.h"

using namespace tw::rawdata;

namespace {

// The line reader stops at 20 reasons too and fills the same list, so the two together keep at
// most 20.
constexpr int kMaxReasons = 20;
constexpr int kMemoryCheckInterval = 5000;

// A name of more than 32 characters is refused and not cut, since a cut name could be taken for
// another point's.
bool CopyName(const CString& name, wchar_t (&out)[33]) {
  if (name.GetLength() > 32) return false;
  std::wcsncpy(out, name.GetString(), 32);
  out[32] = 0;
  return true;
}

// Unlike a name, a code that is too long is cut, to 65 characters; nothing is looked up by it.
void CopyCode(const CString& code, wchar_t (&out)[66]) {
  std::wcsncpy(out, code.GetString(), 65);
  out[65] = 0;
}

}  // namespace

// One pass over the records, with the setup it rebuilds.
class CRawReplay {
 public:
  CRawReplay(CTDSRaw& raw, int mode) : raw_(raw), host_(raw.Host()), mode_(mode) {
    // Only the starting form: an MO record with an AU field replaces it for the records that
    // follow, while angles before it are read in the job's unit.
    angleForm_ = RawAngleFormFromJobUnit(host_.AngleUnit());
  }

  // Counts past the limit of reasons, so the total stays right when the list is full. SecondPass
  // also watches this counter to see whether a record was replayed.
  void Skip(int lineNo, const wchar_t* why) {
    CTDSRaw::ProcessReport& r = raw_.m_report;
    ++r.skipped;
    if (static_cast<int>(r.reasons.size()) < kMaxReasons) {
      CString s;
      s.Format(L"line %d: %s", lineNo, why);
      r.reasons.push_back(s);
    }
  }

  // Pass 1: the final coordinate system, transformation and adjusted points.
  void FirstPass(const std::vector<RawLine>& lines) {
    // This pass exists because a file may state the coordinate system or an adjusted point after
    // the records that depend on it. For the system, the geoid and adjusted points the last record
    // wins; stated_ keeps the first position of a name instead.
    TSC_STAT* st = host_.State();
    CString zoneGroup, zone, geoid;
    bool hasCs = false, hasVa = false;
    for (const RawLine& l : lines) {
      if (l.kind != RawLineKind::kRecord) continue;
      const RawRecord& r = l.record;
      double n = 0, e = 0, z = 0;
      if (r.code == L"CS") {
        zoneGroup = r.Text(L"ZG"), zone = r.Text(L"ZN"), hasCs = true;
      } else if (r.code == L"VA") {
        geoid = r.Text(L"GN"), hasVa = true;
        double lz = 0, so = 0, sa = 0;
        // The values are taken over only when the whole set of fields parses, so a damaged record
        // leaves the earlier transformation untouched.
        if (st && r.Number(L"N ", n) && r.Number(L"E ", e) && r.Number(L"LZ", lz) && r.Number(L"SO", so) &&
            r.Number(L"SA", sa)) {
          st->LocalTransform.OriginNorthing = n, st->LocalTransform.OriginEasting = e;
          st->LocalTransform.VerticalShift = lz, st->LocalTransform.NorthSlope = so;
          st->LocalTransform.EastSlope = sa;
        }
      } else if (r.code == L"HA") {
        double th = 0, te = 0, rt = 0, sc = 0;
        if (st && r.Number(L"N ", n) && r.Number(L"E ", e) && r.Number(L"TH", th) && r.Number(L"TE", te) &&
            r.Number(L"RT", rt) && r.Number(L"SC", sc)) {
          st->LocalTransform.OriginNorthing = n, st->LocalTransform.OriginEasting = e;
          st->LocalTransform.TargetNorthing = th, st->LocalTransform.TargetEasting = te;
          st->LocalTransform.Rotation = rt, st->LocalTransform.Scale = sc;
        }
      } else if (r.code == L"CT") {
        double dm = 0;
        if (r.Number(L"DM", dm)) host_.SetPairUse(r.Text(L"PN"), static_cast<int>(dm));
      } else if (r.code == L"RP") {
        if (r.Number(L"N ", n) && r.Number(L"E ", e) && r.Number(L"EL", z)) host_.SetPairLocal(r.Text(L"PN"), n, e, z);
      } else if (r.code == L"OC" || r.code == L"SP") {
        PNT p;
        crds_initPnt(&p);
        const CString name = r.Text(r.code == L"OC" ? L"OP" : L"PN");
        if (!stated_.count(name) && CopyName(name, p.name) && r.Number(L"N ", p.N) && r.Number(L"E ", p.E)) {
          // A missing elevation is marked with the null value and not left at whatever the point
          // was initialised with; zero would be a real height.
          if (!r.Number(L"EL", p.Z)) p.Z = kNullValue;
          stated_[name] = p;
        }
      } else if (r.code == L"AP" && mode_ == CTDSRaw::kRecompute) {
        PNT p;
        crds_initPnt(&p);
        if (CopyName(r.Text(L"PN"), p.name) && r.Number(L"N ", p.N) && r.Number(L"E ", p.E)) {
          if (!r.Number(L"EL", p.Z)) p.Z = kNullValue;
          CopyCode(r.Note(), p.code);
          adjusted_[CString(p.name)] = p;
        }
      }
    }
    // Set after the loop, so that only the last system and geoid named in the file are applied.
    // Both must be in place before LoadJobSystem, which runs even when the file names neither.
    if (hasCs) host_.SetCoordSystem(zoneGroup, zone);
    if (hasVa) host_.SetGeoidName(geoid);
    host_.LoadJobSystem();
  }

  // Pass 2: the records in order.
  void SecondPass(const std::vector<RawLine>& lines) {
    int n = 0;
    for (const RawLine& l : lines) {
      if (++n % kMemoryCheckInterval == 0) host_.CheckFreeMemory();
      if (l.kind != RawLineKind::kRecord) continue;
      // A record is added to the replayed counts only if neither counter moved during Replay, that
      // is, if it was neither skipped nor set aside as another program's reading.
      const int skippedBefore = raw_.m_report.skipped, notReadBefore = notRead_;
      Replay(l);
      if (raw_.m_report.skipped == skippedBefore && notRead_ == notReadBefore) ++raw_.m_report.replayed[l.record.code];
    }
  }

 private:
  bool Angle(const RawRecord& r, const wchar_t* field, double& deg) {
    return raw_parseAngle(r.Text(field), angleForm_, deg);
  }

  // A point as the replay knows it: the adjusted coordinates in mode 3, else the job's.
  bool Point(const CString& name, PNT& out) {
    // The order of the sources is a ranking. In a recompute an adjusted position wins even for
    // records that stand before the AP record, because FirstPass has already collected it; then
    // come the job, the points met so far and the positions stated later.
    if (mode_ == CTDSRaw::kRecompute) {
      auto it = adjusted_.find(name);
      if (it != adjusted_.end()) {
        out = it->second;
        return true;
      }
    }
    if (host_.GetPoint(name, out)) return true;
    // A job that lost a point still has its last record in the file.
    auto seen = seen_.find(name);
    if (seen != seen_.end()) {
      out = seen->second;
      return true;
    }
    // A backsight on a point whose coordinates the file states only further on (a field
    // program that reduced it from set readings) is oriented by that statement.
    auto stated = stated_.find(name);
    if (stated == stated_.end()) return false;
    out = stated->second;
    return true;
  }

  void Remember(const PNT& p) { seen_[CString(p.name)] = p; }

  void Store(PNT p) {
    // The adjusted position replaces the computed one, but the code stays that of the record being
    // replayed.
    auto it = adjusted_.find(CString(p.name));
    if (it != adjusted_.end()) p.N = it->second.N, p.E = it->second.E, p.Z = it->second.Z;
    // Remembered before storing and whatever the outcome, so later records can still use a point
    // the job refused.
    Remember(p);
    if (host_.StorePoint(p)) raw_.m_lastPointName = p.name;
  }

  bool Observation(const RawRecord& r, TSObservation& obs) {
    if (!Angle(r, L"AR", obs.HorizAngle)) return false;
    // Without a readable zenith angle the sight is taken as horizontal. The circle reading and the
    // slope distance have no such default, and without them the observation fails.
    if (!Angle(r, L"ZE", obs.Zenith)) obs.Zenith = 90.0;
    if (!r.Number(L"SD", obs.SlopeDist)) return false;
    obs.TargetHeight = hr_;
    return true;
  }

  // The foresight of an observation from the replayed setup.
  bool Reduce(const TSObservation& obs, PNT& out) {
    if (!hasOcc_ || !hasOrientation_) return false;
    // calc_pt is handed the reverse of the azimuth held in bsAzimuth_, so 30 degrees goes in as
    // 210.
    const double backAz = normang(bsAzimuth_ + 180.0);
    return calc_pt(&obs, backAz, bsCircle_, &occ_, hi_, &out) == 1;
  }

  // The replay depends on record order: MO, LS, OC, BK and BR change the setup held in the fields,
  // and TR, SS and SK are reduced with whatever is in force at that point. A branch that returns
  // early through Skip has counted its record as skipped.
  void Replay(const RawLine& l) {
    const RawRecord& r = l.record;
    const CString& c = r.code;
    double v = 0;
    ++raw_.m_report.records;
    if (c == L"MO") {
      // A scale factor of zero or below is ignored. An accepted one goes to the calculation and to
      // the survey state together, so that the two agree.
      if (r.Number(L"SF", v) && v > 0.0) {
        cogoCalc_setScaleFactor(&v);
        if (TSC_STAT* st = host_.State()) st->ScaleFactor = v;
      }
      double au = 0;
      if (r.Number(L"AU", au)) angleForm_ = RawAngleFormFromRecord(static_cast<int>(au));
    } else if (c == L"LS") {
      // The heights are taken one by one: a record with only HR leaves the instrument height as it
      // was.
      if (r.Number(L"HI", v)) hi_ = v;
      if (r.Number(L"HR", v)) hr_ = v;
    } else if (c == L"OC") {
      PNT p;
      crds_initPnt(&p);
      if (!CopyName(r.Text(L"OP"), p.name) || !r.Number(L"N ", p.N) || !r.Number(L"E ", p.E)) {
        return Skip(l.lineNo, L"occupied point without a name or coordinates");
      }
      if (!r.Number(L"EL", p.Z)) p.Z = kNullValue;
      CopyCode(r.Note(), p.code);
      PNT adjusted;
      // In a recompute the station itself moves to its adjusted position, so the shots from it are
      // reduced from there.
      if (mode_ == CTDSRaw::kRecompute && adjusted_.count(CString(p.name))) {
        adjusted = adjusted_[CString(p.name)];
        p.N = adjusted.N, p.E = adjusted.E, p.Z = adjusted.Z;
      }
      occ_ = p;
      Remember(p);
      hasOcc_ = true;
      // A new station voids the orientation and the backsight reading of the previous one; shots
      // cannot be reduced until a BK record follows.
      hasOrientation_ = false;
      hasBsObs_ = false;
    } else if (c == L"BK") {
      const CString op = r.Text(L"OP");
      const CString bp = r.Text(L"BP");
      // A BK record that names another point than the current station moves the setup there, so a
      // setup can also begin without an OC record.
      if (!hasOcc_ || op != occ_.name) {
        PNT p;
        if (!Point(op, p)) return Skip(l.lineNo, L"backsight record names an unknown occupied point");
        occ_ = p, hasOcc_ = true;
      }
      hasBs_ = false;
      // An empty name or "0" means that no backsight point was given; the setup then needs an
      // azimuth in the record.
      if (!bp.IsEmpty() && bp != L"0") hasBs_ = Point(bp, bs_);
      double az = 0;
      // A recorded azimuth takes precedence over one computed from the coordinates of the two
      // points.
      if (Angle(r, L"BS", az)) {
        bsAzimuth_ = az;
      } else if (hasBs_) {
        bsAzimuth_ = azm(&occ_, &bs_);
      } else {
        // The setup stands, unoriented: shots from it are named but cannot be reduced.
        hasOrientation_ = false;
        ++raw_.m_report.unoriented;
        return;
      }
      // Without a circle reading the backsight counts as sighted at zero.
      if (!Angle(r, L"BC", bsCircle_)) bsCircle_ = 0.0;
      hasOrientation_ = true;
      hasBsObs_ = false;
    } else if (IsSetReading(r)) {
      // Another program's angle set (direct and reverse readings to the backsight and the
      // foresights): their means are that program's to reduce, and its own shots follow them.
      ++notRead_;
      ++raw_.m_report.notRead[c];
    } else if (c == L"BR") {
      // Only a BR that is this program's own backsight reading gets here. The set readings must be
      // tested first, or another program's BR would replace bsObs_.
      TSObservation obs{};
      if (!Observation(r, obs)) return Skip(l.lineNo, L"backsight reading without an angle or distance");
      bsObs_ = obs;
      hasBsObs_ = true;
    } else if (c == L"TR" || c == L"SS" || c == L"SK") {
      TSObservation obs{};
      if (!Observation(r, obs)) return Skip(l.lineNo, L"observation without an angle or distance");
      const CString fpName = r.Text(L"FP");
      // A shot that names another station than the setup would be reduced from the wrong point.
      // With no station yet the test is passed over, and Reduce then fails.
      if (hasOcc_ && occ_.name != r.Text(L"OP"))
        return Skip(l.lineNo, L"observation from another point than the setup");
      PNT fs;
      crds_initPnt(&fs);
      if (!CopyName(fpName, fs.name)) return Skip(l.lineNo, L"point name too long");
      // The name counts as met even when the shot cannot be reduced: the next name follows it.
      if (!fpName.IsEmpty()) raw_.m_lastPointName = fpName;
      const bool reduced = Reduce(obs, fs);
      // Recomputing, drawing and traverse legs need coordinates, so there an unreduced shot is
      // skipped with a reason. In the other modes a side shot is passed over quietly on the next
      // line, having only supplied its name.
      if (!reduced && (mode_ == CTDSRaw::kRecompute || mode_ == CTDSRaw::kDrawMap || c == L"TR")) {
        return Skip(l.lineNo, L"observation from a setup without orientation");
      }
      if (!reduced) return;
      CopyCode(r.Note(), fs.code);
      if (c == L"TR") Traverse(r, fs, obs);
      // Drawn before the test for an empty name, so a shot without a point name still gets its
      // sight line.
      if (mode_ == CTDSRaw::kDrawMap) host_.DrawSightLine(occ_, fs);
      if (fpName.IsEmpty()) return;
      // Only a recompute writes to the job; the other modes just remember the position for later
      // records.
      if (mode_ == CTDSRaw::kRecompute) {
        Store(fs);
      } else {
        Remember(fs);
        raw_.m_lastPointName = fpName;
      }
    } else if (c == L"SP" || c == L"AP" || c == L"GS" || c == L"GK") {
      PNT p;
      crds_initPnt(&p);
      if (!CopyName(r.Text(L"PN"), p.name) || !r.Number(L"N ", p.N) || !r.Number(L"E ", p.E)) {
        return Skip(l.lineNo, L"point record without a name or coordinates");
      }
      if (!r.Number(L"EL", p.Z)) p.Z = kNullValue;
      CopyCode(r.Note(), p.code);
      // An EP record before a GNSS point holds its geodetic position, from which the coordinates
      // are derived anew through the current system and then the transformation. If the conversion
      // fails, the coordinates written in the record stand.
      if ((c == L"GS" || c == L"GK") && hasEpoch_) {
        double n = 0, e = 0, z = 0;
        if (host_.GeodeticToGrid(epLat_, epLon_, epHt_, n, e, z)) {
          host_.Transform(n, e, z);
          p.N = n, p.E = e, p.Z = z;
        }
      }
      // A position is good for one point record only. SP and AP records clear it too, so it cannot
      // be applied to a later point.
      hasEpoch_ = false;
      if (mode_ == CTDSRaw::kRecompute) {
        Store(p);
      } else {
        Remember(p);
        raw_.m_lastPointName = p.name;
      }
    } else if (c == L"EP") {
      // The three values are needed together; a record lacking one also cancels an earlier
      // position still waiting.
      hasEpoch_ = r.Number(L"LA", epLat_) && r.Number(L"LN", epLon_) && r.Number(L"HT", epHt_);
    } else if (c == L"DP") {
      seen_.erase(r.Text(L"PN"));
      // In the other modes the point is forgotten by the replay but stays in the job.
      if (mode_ == CTDSRaw::kRecompute) host_.DeletePoint(r.Text(L"PN"));
    } else if (c == L"OB") {
      if (mode_ != CTDSRaw::kRecompute) return;
      PNT from, to;
      double az = 0, sd = 0;
      if (!Point(r.Text(L"OP"), from)) return Skip(l.lineNo, L"bearing from an unknown point");
      if (!Angle(r, L"AZ", az) || !r.Number(L"SD", sd)) return Skip(l.lineNo, L"bearing without azimuth or distance");
      crds_initPnt(&to);
      if (!CopyName(r.Text(L"FP"), to.name)) return Skip(l.lineNo, L"point name too long");
      dcalc_trav(&from, az, sd, &to);
      // Only an azimuth and a distance are read from this record, so the new point takes the
      // elevation of the point it starts from.
      to.Z = from.Z;
      CopyCode(r.Note(), to.code);
      Store(to);
    } else if (IsKnownCode(c)) {
      // Records that carry nothing to replay (job, coordinate system and transformation,
      // offsets and stake details, GNSS detail records, resection and rounds).
    } else {
      // Takes back the count made on entry, so an unknown code appears under the skipped lines and
      // not among the records.
      --raw_.m_report.records;
      Skip(l.lineNo, CString(L"unknown record ") + c);
    }
  }

  // The readings of an angle set as field programs write them: BD and FD the direct (face 1),
  // BR and FR the reverse (face 2) readings, each to the foresight point "FP". This program's
  // own BR is its backsight reading and names the backsight "BP".
  static bool IsSetReading(const RawRecord& r) {
    const CString& c = r.code;
    if (c == L"BD" || c == L"FD" || c == L"FR") return true;
    return c == L"BR" && r.Has(L"FP") && !r.Has(L"BP");
  }

  static bool IsKnownCode(const CString& c) {
    // Codes listed here pass without a reason in the report; some of them, such as CS and HA, were
    // already used by FirstPass. A new code without a branch of its own has to be added here, or
    // its lines count as skipped.
    static const wchar_t* const kCodes[] = {L"JB", L"CS", L"VA", L"HA", L"CT", L"RP", L"OF", L"CF",
                                            L"OE", L"DE", L"SD", L"SL", L"SR", L"RE", L"RS", L"RB",
                                            L"RF", L"AH", L"BL", L"BP", L"CV", L"GO", L"GP"};
    for (const wchar_t* k : kCodes) {
      if (c == k) return true;
    }
    return false;
  }

  // The traverse the dialog builds from the recorded legs.
  void Traverse(const RawRecord& r, const PNT& fs, const TSObservation& obs) {
    // The newest leg is always held back as pending. With legs 1 to 2 and then 2 to 3, the first
    // starts the traverse at 1; the second finds its station equal to the pending foresight 2, so
    // leg 1 to 2 is counted and 2 becomes a station, while 3 waits. Another leg from the same
    // station merely replaces the pending foresight.
    TSC_STAT* st = host_.State();
    if (!st) return;
    const CString op = r.Text(L"OP");
    if (st->TravForesight.name[0] != 0 && op == st->TravForesight.name) {
      // Must run before the assignments at the end, which overwrite the pending observation with
      // that of the new leg.
      st->TravLength += hdist(&st->TravForesightObs);
      st->TravLegCount += 1;
      host_.AddTraverseStation(st->TravForesight, 2);
    } else if (op != st->TravOccupied.name) {
      host_.StartTraverseAt(occ_, hasBs_ ? &bs_ : nullptr);
    }
    st->TravSetupHI = hi_;
    st->TravSetupBsAzimuth = bsAzimuth_;
    st->TravSetupBsObs = bsObs_;
    if (hasBs_) {
      st->TravSetupBsPnt = bs_;
    } else {
      // Cleared explicitly, so that the backsight of an earlier setup does not remain in the
      // state.
      crds_initPnt(&st->TravSetupBsPnt);
    }
    st->TravOccupied = occ_;
    st->TravForesight = fs;
    st->TravForesightObs = obs;
  }

 public:
  // The setup in force at the end of the pass; false when it is not oriented.
  bool LastSetup(RawSetup& out) const {
    if (!hasOcc_ || !hasOrientation_) return false;
    out = RawSetup();
    out.occupied = occ_.name;
    if (hasBs_) out.backsight = bs_.name;
    out.backsightAzimuth = bsAzimuth_;
    if (hasBsObs_) out.backsightObs = bsObs_;
    else out.backsightObs.TargetHeight = hr_;
    // The circle reading of the BK record is used even when a BR reading was taken, because the
    // shots were reduced with it.
    out.backsightObs.HorizAngle = bsCircle_;
    out.instrumentHeight = hi_;
    return true;
  }

 private:
  CTDSRaw& raw_;
  RawHost& host_;
  int mode_;
  RawAngleForm angleForm_;
  // Filled by FirstPass in a recompute only; in the other modes it stays empty and changes
  // nothing.
  std::map<CString, PNT> adjusted_;
  std::map<CString, PNT> seen_;    // points the records met so far, by name
  std::map<CString, PNT> stated_;  // the first position the file states for each name
  PNT occ_{}, bs_{};
  // These say whether the values beside them hold: occ_, bs_, the azimuth and circle, and bsObs_.
  // Without the matching flag a value may be left over from an earlier setup.
  bool hasOcc_ = false, hasBs_ = false, hasOrientation_ = false, hasBsObs_ = false;
  double bsAzimuth_ = 0.0, bsCircle_ = 0.0;
  TSObservation bsObs_{0.0, 90.0, 0.0, 0.0};
  double hi_ = 0.0, hr_ = 0.0;
  bool hasEpoch_ = false;
  double epLat_ = 0.0, epLon_ = 0.0, epHt_ = 0.0;
  // A running total over the codes, kept for SecondPass to compare; the report holds the counts by
  // code.
  int notRead_ = 0;
};

CString CTDSRaw::RecordMeaning(const CString& code) {
  if (code == L"BD") return L"backsight, face 1 of an angle set";
  if (code == L"BR") return L"backsight, face 2 of an angle set";
  if (code == L"FD") return L"foresight, face 1 of an angle set";
  if (code == L"FR") return L"foresight, face 2 of an angle set";
  return CString();
}

int CTDSRaw::ProcessFile(int mode, const CString& file, int flag) {
  (void)flag;
  // For the cut sheet the file argument names the output, so the records come from the current raw
  // file. In the other modes it names the file to read, and an empty one means the current file.
  const CString rawPath = (mode == kCutSheet || file.IsEmpty()) ? GetFilePath() : file;
  m_report = ProcessReport();
  std::vector<RawLine> lines;
  if (rawPath.IsEmpty() || !raw_readFile(rawPath, lines, m_report)) {
    m_host->Trace(L"Raw file: cannot read " + rawPath);
    return 0;
  }
  if (mode == kViewer) {
    m_viewerLines.clear();
    m_viewerLines.reserve(lines.size());
    for (const RawLine& l : lines) m_viewerLines.push_back(l.text);
    return 1;
  }
  if (mode == kCutSheet) return raw_writeCutSheet(lines, rawPath, file, *m_host);

  CRawReplay replay(*this, mode);
  // Drawing is not among them: it leaves the last setup alone and runs without FirstPass, so a
  // backsight can then be found only in the job or among points already met.
  const bool replays = mode == kReplay || mode == kReplay2 || mode == kRecompute || mode == kReplay7;
  if (replays) {
    m_lastPointName.Empty();
    m_hasLastSetup = false;
    // The resets come before FirstPass, which writes the file's transformation into the state, and
    // the host is told of the result only after it.
    m_host->ResetTraverseState();
    m_host->ResetLocalTransform();
    replay.FirstPass(lines);
    m_host->LocalTransformRead();
  }
  // The map layer shows the file as it stands now, not what an earlier drawing left.
  if (mode == kDrawMap) m_host->ClearSightLines();
  replay.SecondPass(lines);
  // Becomes false when the file ends without an oriented setup; RestoreSetup then does nothing.
  if (replays) m_hasLastSetup = replay.LastSetup(m_lastSetup);
  for (const RawLine& l : lines) {
    if (l.kind == RawLineKind::kNote) ++m_report.notes;
  }
  if (m_report.skipped > 0) {
    CString s;
    s.Format(L"Raw file: %d of %d lines skipped", m_report.skipped, m_report.lines);
    m_host->Trace(s);
    for (const CString& reason : m_report.reasons) m_host->Trace(L"Raw file: skipped " + reason);
  }
  for (const auto& [code, count] : m_report.notRead) {
    CString s;
    s.Format(L"Raw file: %d %s records not read (%s)", count, code.GetString(), RecordMeaning(code).GetString());
    m_host->Trace(s);
  }
  return 1;
}

bool CTDSRaw::RestoreSetup() {
  if (!m_hasLastSetup) return false;
  if (m_host->RestoreSetup(m_lastSetup)) return true;
  m_host->Trace(L"Raw file: the last station setup (" + m_lastSetup.occupied + L") is not the job's to restore");
  return false;
}

// Hands over the last name met, without counting it up. With purely numeric names and a range
// starting at 100, a last name "7" is raised to "100", while "150" stays. A name that is no
// number, such as "A7", is passed on unchanged, and with no name at all the next point name is
// left alone.
void CTDSRaw::RestoreNextPointId() {
  CString name = m_lastPointName;
  if (name.IsEmpty()) return;
  if (m_host->AlphaNumericIds() == 0) {
    double v = 0;
    if (raw_parseNumber(name, v) && v < m_host->PointIdRangeMin()) name.Format(L"%d", m_host->PointIdRangeMin());
  }
  m_host->SetNextPointId(name);
}
