/*
 * Carries a survey point between its table record, the calculation library's PNT records, the map
 * and LandXML. Text comes by two routes: the overridden getters go through TableOwner, which moves
 * the table's current record, while drawing, copying and exporting take name, code and description
 * from memory. The map marker is known by the key in getNDCkey, where 0 means none, so creating,
 * redrawing and destroying it all work through that key. Moving or copying a point here writes no
 * record; the collection's AddPoint or UpdatePoint does that and renews the easting index.
 */
#include "app/jobdata/CgPointLQ.h"

#include <cmath>

#include "app/jobdata/CgPointsLQ.h"
#include "app/jobdata/JobData.h"
#include "app/jobdata/JobDataSeams.h"
#include "app/shell/LindquayApp.h"
#include "tools/base/FeatureCodeFile.h"
#include "tools/base/LoadStr.h"
#include "tools/calc/Crds.h"
#include "tools/model/AttrIO.h"
#include "tools/model/FStream.h"
#include "tools/model/ValueObject.h"

using tw::jobdata::GetSeams;

namespace {
constexpr double kDegToRad = 0.01745329251994;  // the calculation library's constant
// Strictly greater, so the null value itself, anything below it and a NaN all count as absent.
bool Present(double v) { return v > kNullValue; }
}  // namespace

CgPointLQ::CgPointLQ() = default;
CgPointLQ::CgPointLQ(Object* parent) : CgPoint(parent) {}

// Only the marker goes; the table record stays. The collection must take the point out of its name
// map and easting index first, as DeletePoint does, since both hold plain pointers to it.
CgPointLQ::~CgPointLQ() {
  if (getNDCkey() != 0) GetSeams().map->DeleteMarker(getNDCkey());
}

// Positions the table on this point's record as a side effect, so a caller walking the table loses
// its place. Null means that the point has no record number, its parent is no points collection,
// the table is closed or the record cannot be reached.
CgPointsLQ* CgPointLQ::TableOwner() const {
  if (m_nRecNo < 0) return nullptr;
  auto* owner = dynamic_cast<CgPointsLQ*>(getParent());
  if (!owner || !owner->IsTableOpen() || owner->Table().RecGoto(m_nRecNo) != 1) return nullptr;
  return owner;
}

// The five text getters share this pattern. A point without a record answers from memory; a point
// with a record number whose record cannot be reached answers an empty string, not the loaded
// value.
CString CgPointLQ::getName() const {
  if (m_nRecNo < 0) return PointType::getName();
  CString out;
  if (CgPointsLQ* owner = TableOwner()) owner->Table().ReadName(out);
  return out;
}

CString CgPointLQ::getDesc() const {
  if (m_nRecNo < 0) return PointType::getDesc();
  CString out;
  if (CgPointsLQ* owner = TableOwner()) owner->Table().ReadDesc(out);
  return out;
}

CString CgPointLQ::getCode() const {
  if (m_nRecNo < 0) return PointType::getCode();
  CString out;
  if (CgPointsLQ* owner = TableOwner()) owner->Table().ReadCode(out);
  return out;
}

CString CgPointLQ::getPntRef() const {
  if (m_nRecNo < 0) return PointType::getPntRef();
  CString out;
  if (CgPointsLQ* owner = TableOwner()) owner->Table().ReadPntRef(out);
  return out;
}

CString CgPointLQ::getTimeStamp() const {
  if (m_nRecNo < 0) return PointType::getTimeStamp();
  CString out;
  if (CgPointsLQ* owner = TableOwner()) owner->Table().ReadTimeStamp(out);
  return out;
}

// The tests run in order, so a job point gets flag 1 whatever its type. A point with another
// parent and neither of the two types leaves owner and flag as they came in, which is why callers
// run crds_initPnt first.
void CgPointLQ::getPnt(PNT* out) {
  if (!out) return;
  const CString code = hasValue_Code() ? LoadedCode() : CString();
  const CString desc = hasValue_Desc() ? LoadedDesc() : CString();
  crds_copyText(out->code, !code.IsEmpty() ? code.GetString() : desc.GetString(), 66);
  crds_copyText(out->note, hasValue_Note() ? getNote().GetString() : L"", 33);
  crds_copyText(out->name, hasValue_Name() ? LoadedName().GetString() : L"", 33);
  out->E = getEasting();
  out->N = getNorthing();
  out->Z = getElevation();
  Object* parent = getParent();
  if (parent && parent == tw::jobdata::theJobPoints()) {
    out->owner = this;
    out->flag = 1;
  } else if (getType() == eDXFObject) {
    out->owner = nullptr;
    out->flag = 2;
  } else if (parent && getType() == eCgPoint) {
    out->owner = nullptr;
    out->flag = 3;
  } else if (!parent) {
    out->owner = nullptr;
    out->flag = 0;
  }
}

// The point's own visible state counts only when it has no parent. Otherwise the object above the
// group decides, or the group itself when nothing holds it.
int CgPointLQ::IsVisible() {
  Object* parent = getParent();
  if (parent && parent == tw::jobdata::theJobPoints()) {
    FEATURE_CONTROL* feature = Feature();
    return !feature || GetSeams().document->FeatureDisplayed(feature) ? 1 : 0;
  }
  Object* holder = parent ? parent->getParent() : nullptr;
  return holder ? holder->isVisible() : (parent ? parent->isVisible() : isVisible());
}

// Overwrites the key without deleting a marker under the old one, unlike DrawCoord, so it is for a
// point that has no marker yet.
void CgPointLQ::CreateMarker() {
  PNT pnt;
  crds_initPnt(&pnt);
  getPnt(&pnt);
  auto* owner = dynamic_cast<CgPointsLQ*>(getParent());
  const double z = Present(getElevation()) ? getElevation() : 0.0;
  setNDCkey(GetSeams().map->InsertMarker(owner, tw::jobdata::PlaceholderDesc(), getEasting(), getNorthing(), z));
}

void CgPointLQ::OnEndElement(wchar_t* text) {
  PointType::OnEndElement(text);
  if (loadCache()) setCache();
  if (loadNDC() && !isLoadedNDC()) {
    CreateMarker();
    setNDC();
  }
}

void CgPointLQ::DrawCoord() {
  auto* owner = dynamic_cast<CgPointsLQ*>(getParent());
  CString code = hasValue_Code() ? LoadedCode() : CString();
  // Looked up only while no feature is known. After a change of code the old feature stays until
  // setFeature replaces it, as RefreshFeatureCodes does.
  if (!Feature()) {
    FEATURE_CONTROL* feature = fcf_findFeatNotDefault(code);
    m_feature = feature ? feature : GetSeams().document->DefaultFeature();
  }
  const CString& placeholder = tw::jobdata::PlaceholderDesc();
  CString style = placeholder;
  // Searched again from the code because the feature kept above may be just the document's
  // default, which must not choose a marker group as if the code had named it.
  const FEATURE_CONTROL* own =
      !code.IsEmpty() && code != L" " && code != placeholder ? fcf_findFeatNotDefault(code) : nullptr;
  // Job points go in one group per feature (the background manager's switches); a point of
  // another collection only when its code has a feature.
  if (own || (owner && owner == tw::jobdata::theJobPoints())) style = tw::jobdata::FeatureMarkerGroup(own);
  // The old marker has to go before its key is replaced, or nothing could delete it later.
  if (getNDCkey() != 0) GetSeams().map->DeleteMarker(getNDCkey());
  // A point without elevation is drawn on the zero plane; its elevation stays absent.
  const double z = Present(getElevation()) ? getElevation() : 0.0;
  setNDCkey(GetSeams().map->InsertMarker(owner, style, getEasting(), getNorthing(), z));
}

// Coordinates are copied even when absent; other values only when the source has them, so the
// target may keep some of its own. Record number, kept role, feature and marker key are not taken
// over. The name is: passing the copy to AddPoint under that name would rewrite the existing
// point's record.
void CgPointLQ::CopyFrom(CgPointLQ* o) {
  if (!o) return;
  if (o->hasValue_Name()) setName(o->LoadedName());
  setNorthing(o->getNorthing());
  setEasting(o->getEasting());
  setElevation(o->getElevation());
  if (o->hasValue_Role()) setRole(o->getRole());
  if (o->hasValue_DTMAttribute()) setDTMAttribute(o->getDTMAttribute());
  if (o->hasValue_Desc()) setDesc(o->LoadedDesc());
  if (o->hasValue_Code()) setCode(o->LoadedCode());
  if (o->hasValue_PntSurv()) setPntSurv(o->getPntSurv());
  if (o->hasValue_Note()) setNote(o->getNote());
  if (o->hasValue_PointGeometry()) setPointGeometry(o->getPointGeometry());
  if (o->hasValue_State()) setState(o->getState());
  if (o->HasGeodetic())
    SetGeodetic(o->GetLat(), o->GetLon(), o->GetHgt(), o->GetLatStdDev(), o->GetLonStdDev(), o->GetHgtStdDev());
}

// Bearings count from north towards east, hence cosine for northing and sine for easting. With a
// scale factor of 0.9996, distance 100 and bearing 90, the easting grows by 99.96 and the northing
// stays, but for rounding. The elevation is not changed.
void CgPointLQ::PointAtBearingDistance(double distance, double bearing, CgPointLQ* target) {
  CgPointLQ* p = this;
  if (target) {
    target->CopyFrom(this);
    p = target;
  }
  const double k = GetSeams().survey->ScaleFactor();
  const double b = bearing * kDegToRad;
  p->setNorthing(getNorthing() + k * std::cos(b) * distance);
  p->setEasting(getEasting() + k * std::sin(b) * distance);
}

void CgPointLQ::PointAtSlopeDistance(double slopeDistance, double bearing, double zenith, CgPointLQ* target) {
  CgPointLQ* p = this;
  if (target) {
    target->CopyFrom(this);
    p = target;
  }
  const double b = bearing * kDegToRad, z = zenith * kDegToRad;
  // The zenith angle is 0 straight up and 90 level: a slope distance of 10 at zenith 60 gives
  // about 8.66 horizontally and 5 upwards, and beyond 90 the vertical part is negative. No scale
  // factor is applied here.
  const double horizontal = slopeDistance * std::sin(z), vertical = slopeDistance * std::cos(z);
  const double elevation = getElevation();
  p->setNorthing(getNorthing() + std::cos(b) * horizontal);
  p->setEasting(getEasting() + std::sin(b) * horizontal);
  // A point without elevation stays without one: adding to the null value would make an
  // elevation of about -1e8 that looks measured.
  p->setElevation(Present(elevation) ? elevation + vertical : kNullValue);
}

namespace {

CString NodescIfPlaceholder(const CString& text) {
  return text == tw::jobdata::PlaceholderDesc() ? CString(L"NODESC") : text;
}

// Writes the text as it stands, so it suits the fixed words of the enumerations rather than text a
// user typed.
void WriteEnumAttr(FStream& stream, const wchar_t* name, const wchar_t* text) {
  WriteAttrOpen(stream, name);
  stream.write(text);
  WriteAttrClose(stream);
}

}  // namespace

void CgPointLQ::toXml(FStream& stream) {
  stream.write(L"<CgPoint");
  // The schema's zone numbers start at 1; an unset zone is left out.
  if (hasValue_ZoneNumber() && getZoneNumber() > 0) {
    wchar_t buf[16];
    std::swprintf(buf, 16, L"%u", getZoneNumber());
    WriteAttr(stream, L"zoneNumber", CString(buf));
  }
  const CString name = LoadedName(), code = LoadedCode(), desc = LoadedDesc();
  if (hasValue_Name()) {
    CString value = name;
    // With the setting on, point 12 with code TREE is written as TREE12, and without a code as
    // NODESC12.
    if (tw::jobdata::PrefixCodeSetting()) value = (code.IsEmpty() ? CString(L"NODESC") : code) + name;
    WriteAttr(stream, L"name", value);
  }
  // The note stands in for the description only when the point has no description at all.
  if (hasValue_Desc()) WriteAttr(stream, L"desc", NodescIfPlaceholder(desc));
  else if (hasValue_Note()) WriteAttr(stream, L"desc", getNote());
  if (hasValue_Code()) WriteAttr(stream, L"code", NodescIfPlaceholder(code));
  // "null" is not a word of the schema's enumerations: such values are left out.
  if (hasValue_PointGeometry() && getPointGeometry() > 0)
    WriteEnumAttr(stream, L"pointGeometry", EnumPointGeometryType::String(getPointGeometry()));
  int dtm = hasValue_DTMAttribute() ? getDTMAttribute() : 0;
  // An unset value, 0 and 1 are settled by the feature instead: 2 when it is excluded from the
  // surface, 12 otherwise, also when no feature is found. Other values are written as they are.
  if (dtm == 0 || dtm == 1) {
    FEATURE_CONTROL* feature = fcf_findFeat(code);
    dtm = feature && GetSeams().document->FeatureExcludedFromSurface(feature) ? 2 : 12;
  }
  WriteEnumAttr(stream, L"DTMAttribute", EnumDTMAttributeType::String(dtm));
  if (hasValue_TimeStamp()) WriteAttr(stream, L"timeStamp", PointType::getTimeStamp());
  if (hasValue_Role() && getRole() > 0) WriteEnumAttr(stream, L"role", EnuvOzudedRoleType::String(getRole()));
  // Ends the start tag, so every attribute must be written before this line and the element's
  // content after it.
  stream.write(L">");
  toStream(stream);
  stream.write(L"</CgPoint>");
}

void CgPointLQ::getHUDInfo(CString& text) {
  text += CLoadStr(27473);
  text += LoadedName();
  CLindquayApp* app = GetLindquayApp();
  if (app) {
    CSurveyUtility& unit = app->GetSurveyUtility();
    PNT pnt;
    crds_initPnt(&pnt);
    getPnt(&pnt);
    // The utility formats whatever point it was last given, so this must come before the loop that
    // reads the three axes back.
    unit.SetCoordinatesFromPnt(&pnt);
    for (int axis = 0; axis < 3; ++axis) {
      text += axis == 0 ? L"  " : L" ";
      text += unit.GetCoordinateLabel(axis, 2);
      text += L" ";
      text += unit.FormatCoordinate(axis);
    }
  }
  text += L"\r\n";
  text += CLoadStr(27479);
  text += LoadedCode();
  if (hasValue_Role()) {
    text += CLoadStr(27482);
    text += EnuvOzudedRoleType::String(getRole());
  }
  // Shows the value as held, whereas toXml replaces 0 and 1, so the two can differ for the same
  // point.
  if (hasValue_DTMAttribute()) {
    text += CLoadStr(27483);
    text += EnumDTMAttributeType::String(getDTMAttribute());
  }
  text += L"\r\n";
  if (hasValue_Note()) {
    text += CLoadStr(27484);
    text += getNote();
  }
}
