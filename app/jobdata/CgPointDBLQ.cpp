/*
 * Moves points between memory and the current record of the job's point table, and turns raw field
 * text into display text. RecAssign fills the record from a point and RecRead fills a point from
 * the record, while the single-field readers serve callers that need one value. They work on
 * whatever record the table stands at, so it must be positioned first. Placeholder descriptions
 * and codes count as empty in both directions. The geodetic fields are used only from table
 * version 2 on, and the kept role only where HasKeptRole says so.
 */
#include "app/jobdata/CgPointDBLQ.h"

#include <cstdlib>

#include "app/jobdata/CgPointLQ.h"
#include "app/jobdata/JobData.h"
#include "app/jobdata/JobDataSeams.h"
#include "app/jobdata/PromptCalls.h"
#include "app/shell/LindquayApp.h"
#include "tools/base/DBUtils.h"
#include "tools/base/LoadStr.h"
#include "tools/model/CgPoint.h"

namespace {

CString FieldText(CCgPointDB& db, CCgPointDB::FieldId id) { return DBUtils::GetString(&db.GetField(id)); }

void PutText(CCgPointDB& db, CCgPointDB::FieldId id, const CString& text) {
  DBUtils::ConvertString(text, &db.GetField(id));
}

}  // namespace

CCgPointDBLQ::CCgPointDBLQ() {
  // Without an application object no codebase is set here.
  if (CLQBaseApp* app = LQBaseApp()) SetCodebase(app->GetCodebase());
}

CCgPointDBLQ::~CCgPointDBLQ() = default;

bool CCgPointDBLQ::IsPlaceholder(const CString& text) {
  return !text.IsEmpty() && (text == tw::jobdata::PlaceholderDesc() || text == tw::jobdata::PlaceholderCode());
}

// Turns the library's 0 for success into 1. A duplicate key in a unique index is the one failure
// that brings up a notice; the others just return 0.
int CCgPointDBLQ::DBReindex() {
  const int rc = m_data.reindex();
  if (rc == 0) return 1;
  if (rc == r4unique) tw::jobdata::prompts::ShowNotice(CString(CLoadStr(27516)), CString(CLoadStr(27517)));
  return 0;
}

int CCgPointDBLQ::RecAdd(CgPoint* point) { return CCgPointDB::RecAdd(point); }

void CCgPointDBLQ::RecAssign(CgPoint* p) {
  // Blanking comes first because the lines below write only values the point has; otherwise the
  // rest would keep what the record held before. A null point therefore leaves a blank record.
  m_data.blank();
  if (!p) return;
  // The values in memory: a job point's own getters would move the table to its record.
  if (p->hasValue_Name()) PutText(*this, fNAME, CreatePaddedName(p->PointType::getName()));
  if (p->hasValue_Desc()) {
    // The placeholder is cleared in the caller's point as well, not just kept out of the table.
    if (IsPlaceholder(p->PointType::getDesc())) p->setDesc(CString());
    PutText(*this, fDESC, p->PointType::getDesc());
  }
  if (p->hasValue_Code()) {
    if (IsPlaceholder(p->PointType::getCode())) p->setCode(CString());
    PutText(*this, fCODE, p->PointType::getCode());
  }
  if (p->hasValue_State()) GetField(fSTATE).assignLong(p->getState());
  if (p->hasValue_PntRef()) PutText(*this, fPNTREF, p->PointType::getPntRef());
  if (p->hasValue_PointGeometry()) GetField(fPNTGEO).assignLong(p->getPointGeometry());
  if (p->hasValue_DTMAttribute()) GetField(fDTMATTRIB).assignLong(p->getDTMAttribute());
  if (p->hasValue_TimeStamp()) PutText(*this, fTIMESTAMP, p->PointType::getTimeStamp());
  if (p->hasValue_Role()) GetField(fROLE).assignLong(p->getRole());
  if (p->hasValue_OID()) PutText(*this, fID, p->getOID());
  if (p->hasValue_SurveyOrder()) PutText(*this, fSURVORDER, p->getSurveyOrder());
  if (p->hasValue_PntSurv()) GetField(fPNTSURV).assignLong(p->getPntSurv());
  if (p->hasValue_ZoneNumber()) GetField(fZONENUMBER).assignLong(static_cast<long>(p->getZoneNumber()));
  if (p->hasValue_SurveyHorizontalOrder()) PutText(*this, fSURVHORD, p->getSurveyHorizontalOrder());
  if (p->hasValue_SurveyVerticalOrder()) PutText(*this, fSURVVORD, p->getSurveyVerticalOrder());
  // Values at or below kNullValue mean there is no coordinate, so the field stays blank instead of
  // storing the marker as a number.
  if (p->getNorthing() > kNullValue) GetField(fNORTH).assignDouble(p->getNorthing());
  if (p->getEasting() > kNullValue) GetField(fEAST).assignDouble(p->getEasting());
  if (p->getElevation() > kNullValue) GetField(fELEVATION).assignDouble(p->getElevation());
  // The six values are written together because RecRead takes a nonblank latitude as the sign that
  // all of them are there.
  if (p->HasGeodetic() && DBVersion() >= 2) {
    GetField(fLAT).assignDouble(p->GetLat());
    GetField(fLON).assignDouble(p->GetLon());
    GetField(fHGT).assignDouble(p->GetHgt());
    GetField(fLATSTDDEV).assignDouble(p->GetLatStdDev());
    GetField(fLONSTDDEV).assignDouble(p->GetLonStdDev());
    GetField(fHGTSTDDEV).assignDouble(p->GetHgtStdDev());
  }
  if (p->hasValue_Note()) PutText(*this, fNOTE, p->getNote());
  if (auto* lq = dynamic_cast<CgPointLQ*>(p); lq && lq->getKeptRole() != 0 && HasKeptRole())
    GetField(fKEPTROLE).assignLong(lq->getKeptRole());
}

// The length tells the two name forms apart. In a field 10 wide, "101" padded on the left reads as
// 10 characters and is trimmed to "101"; a text of 3 characters is returned as it is, and the
// record's field is rewritten padded. Reading a name can therefore change the record.
void CCgPointDBLQ::ReadName(CString& out) {
  Field4& field = GetField(fNAME);
  out = DBUtils::GetString(&field);
  if (out.GetLength() < static_cast<int>(field.len())) {
    // Written left-aligned by another program: the record gets the form the name index
    // expects, and is written with the next change of the table.
    PutText(*this, fNAME, CreatePaddedName(out));
    return;
  }
  out.TrimLeft();
}

void CCgPointDBLQ::ReadDesc(CString& out) {
  out = FieldText(*this, fDESC);
  if (IsPlaceholder(out)) out.Empty();
}

void CCgPointDBLQ::ReadCode(CString& out) {
  out = FieldText(*this, fCODE);
  if (IsPlaceholder(out)) out.Empty();
}

void CCgPointDBLQ::ReadPntRef(CString& out) { out = FieldText(*this, fPNTREF); }
void CCgPointDBLQ::ReadTimeStamp(CString& out) { out = FieldText(*this, fTIMESTAMP); }
// A table without the field reads as 0, the value RecAssign treats as no kept role and does not
// store.
int CCgPointDBLQ::ReadKeptRole() { return HasKeptRole() ? static_cast<int>(GetField(fKEPTROLE).getLong()) : 0; }

// Attributes skipped because their field is empty or zero are not cleared in the point, so it
// should be a fresh one; a reused point would keep values from its earlier record.
void CCgPointDBLQ::RecRead(CgPoint* p) {
  if (!p) return;
  CString text;
  ReadName(text);
  p->setName(text);
  ReadDesc(text);
  p->setDesc(text);
  ReadCode(text);
  p->setCode(text);
  // Empty fields leave their attributes absent.
  if (text = FieldText(*this, fPNTREF); !text.IsEmpty()) p->setPntRef(text);
  p->setTimeStamp(FieldText(*this, fTIMESTAMP));
  if (text = FieldText(*this, fID); !text.IsEmpty()) p->setOID(text);
  if (text = FieldText(*this, fSURVORDER); !text.IsEmpty()) p->setSurveyOrder(text);
  if (text = FieldText(*this, fSURVHORD); !text.IsEmpty()) p->setSurveyHorizontalOrder(text);
  if (text = FieldText(*this, fSURVVORD); !text.IsEmpty()) p->setSurveyVerticalOrder(text);
  if (text = FieldText(*this, fNOTE); !text.IsEmpty()) p->setNote(text);
  p->setState(static_cast<int>(GetField(fSTATE).getLong()));
  const int geometry = static_cast<int>(GetField(fPNTGEO).getLong());
  // A stored 0 is read as geometry 1, so the point always gets a nonzero geometry.
  p->setPointGeometry(geometry == 0 ? 1 : geometry);
  if (int v = static_cast<int>(GetField(fDTMATTRIB).getLong())) p->setDTMAttribute(v);
  if (int v = static_cast<int>(GetField(fROLE).getLong())) p->setRole(v);
  if (int v = static_cast<int>(GetField(fPNTSURV).getLong())) p->setPntSurv(v);
  p->setZoneNumber(static_cast<std::uint32_t>(GetField(fZONENUMBER).getLong()));
  p->setNorthing(GetField(fNORTH).getDouble());
  p->setEasting(GetField(fEAST).getDouble());
  // Zero is a real height, so a blank field has to become kNullValue to stay recognisable as
  // missing.
  p->setElevation(GetField(fELEVATION).isBlank() ? kNullValue : GetField(fELEVATION).getDouble());
  // The version is tested first so that the latitude field is not looked up in an older table.
  if (DBVersion() >= 2 && !GetField(fLAT).isBlank()) {
    p->SetGeodetic(GetField(fLAT).getDouble(), GetField(fLON).getDouble(), GetField(fHGT).getDouble(),
                   GetField(fLATSTDDEV).getDouble(), GetField(fLONSTDDEV).getDouble(),
                   GetField(fHGTSTDDEV).getDouble());
  }
  if (auto* lq = dynamic_cast<CgPointLQ*>(p)) lq->setKeptRole(ReadKeptRole());
}

// Works from the field's name and raw text alone and does not touch the table. Names without a
// rule here come back unchanged, and without an application object distances and angles stay raw
// while the coded fields fall back to the enum's own strings.
CString CCgPointDBLQ::FormatField(CString name, CString raw) {
  CLindquayApp* app = GetLindquayApp();
  auto distance = [&](const CString& text) {
    // Empty text and the null marker both show as nothing, and this is settled before the
    // application is needed for formatting.
    double v = text.IsEmpty() ? kNullValue : CSurveyUtility::ParseNumber(text);
    if (v <= kNullValue) return CString();
    return app ? app->GetSurveyUtility().FormatDistance(v) : text;
  };
  // Text without a leading number converts to 0, so the callers test for empty text first;
  // otherwise a blank field would show the name of value 0.
  auto integer = [&]() { return static_cast<int>(std::wcstol(raw.GetString(), nullptr, 10)); };
  // The standard deviations of latitude and longitude are shown as distances, not as angles.
  if (name == L"NORTH" || name == L"EAST" || name == L"ELEVATION" || name == L"HGT" || name == L"LATSTDDEV" ||
      name == L"LONSTDDEV" || name == L"HGTSTDDEV")
    return distance(raw);
  if (name == L"LAT" || name == L"LON") {
    if (raw.IsEmpty() || !app) return raw;
    // Angle forms 9 and 10: degrees, minutes, seconds and the hemisphere.
    return app->GetSurveyUtility().FormatAngle(CSurveyUtility::ParseNumber(raw), 0, 6, name == L"LAT" ? 9 : 10);
  }
  if (name == L"STATE") return raw.IsEmpty() ? raw : CString(EnumStateType::String(integer()));
  if (name == L"PNTGEO") return raw.IsEmpty() ? raw : CString(EnumPointGeometryType::String(integer()));
  // The application's own wording is preferred for this field and for the roles.
  if (name == L"DTMATTRIB")
    return raw.IsEmpty()
               ? raw
               : (app ? app->GetDTMAttributeText(integer()) : CString(EnumDTMAttributeType::String(integer())));
  if (name == L"ROLE" || name == L"KEPTROLE")
    return raw.IsEmpty() ? raw : (app ? app->GetRoleText(integer()) : CString(EnuvOzudedRoleType::String(integer())));
  if (name == L"TIMESTAMP") {
    // The T between date and time becomes a blank for display; raw is passed by value, so the
    // caller's text keeps it.
    raw.Replace(L'T', L' ');
    return raw;
  }
  return raw;
}
