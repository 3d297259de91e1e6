/*
 * Writes the cross sections of an alignment as XML, finds sections by station, and turns the
 * points of a surface line into plan positions or a section drawing. The group owns a collection
 * of sections and a section owns a collection of surfaces, created in the constructors and deleted
 * in the destructors. Writing runs down from the group, while display text and plan positions
 * climb the parent chain. A surface therefore needs a section as its parent and an alignment
 * further up before a plan point can be found.
 */
#include "app/jobdata/CrossSectsLQ.h"

#include "app/jobdata/AlignmentLQ.h"
#include "app/jobdata/ModelCollectionsLQ.h"
#include "app/jobdata/ModelSeams.h"
#include "tools/base/LoadStr.h"
#include "tools/calc/StaCalc.h"
#include "tools/model/AttrIO.h"
#include "tools/model/FStream.h"
#include "tools/model/LXFeature.h"
#include "tools/model/PntList2D.h"

using tw::jobdata::GetModelSeams;
using tw::jobdata::GetModelSettings;
using namespace tw::model;

CrossSectsLQ::CrossSectsLQ(Object* parent) : CrossSects(parent), sections_(new CrossSectCollectionLQ()) {}
CrossSectsLQ::~CrossSectsLQ() { delete sections_; }

// State and calculation method are written when set and above zero, so a zero leaves no attribute.
// Attributes must come before the start tag is closed; the sections and the feature follow as its
// content.
void CrossSectsLQ::toXml(FStream& stream) {
  stream.write(L"<CrossSects");
  if (hasValue_Desc()) WriteAttr(stream, L"desc", getDesc());
  if (hasValue_Name()) WriteAttr(stream, L"name", getName());
  if (hasValue_State() && getState() > 0) WriteEnumAttr<EnumStateType>(stream, L"state", getState());
  if (hasValue_CalcMethod() && getCalcMethod() > 0) {
    WriteEnumAttr<EnumXsVolCalcMethodType>(stream, L"calcMethod", getCalcMethod());
  }
  if (hasValue_CurveCorrection()) {
    WriteAttrOpen(stream, L"curveCorrection");
    BooleanObject::streamOut(getCurveCorrection(), stream);
    WriteAttrClose(stream);
  }
  if (hasValue_SwellFactor()) WriteAttr(stream, L"swellFactor", getSwellFactor());
  if (hasValue_ShrinkFactor()) WriteAttr(stream, L"shrinkFactor", getShrinkFactor());
  stream.write(L">");
  sections_->WriteMembers(stream);
  Feature().toXml(stream);
  stream.write(L"</CrossSects>");
}

// The name passed in is ignored and the base class gets null. A key still zero afterwards means
// there is no segment to colour, so nothing is opened.
void CrossSectsLQ::CreateNDCSegment(CString) {
  Object::CreateNDCSegment(nullptr);
  if (getNDCkey() == 0) return;
  auto& seam = *GetModelSeams().draw;
  seam.OpenSegmentByKey(getNDCkey());
  if (GetModelSettings().monoDisplay) {
    seam.SetColorByIndex("edges,lines,faces,markers", seam.ForegroundColour());
  } else {
    seam.SetColorByIndex("lines,edges", 251);
    seam.SetColorByIndex("markers", seam.ForegroundColour());
  }
  seam.CloseSegment();
}

// Stations are compared for exact equality, so 100.0 does not find a section at 100.0004. Of two
// sections at one station the earlier in the list is returned.
CrossSectLQ* CrossSectsLQ::FindAtStation(double station) const {
  for (POSITION pos = sections_->GetHeadPosition(); pos;) {
    CrossSectLQ* section = sections_->GetNext(pos);
    if (section && section->getSta() == station) return section;
  }
  return nullptr;
}

// Scans the whole list, so the sections need not be in station order. Both comparisons are strict:
// with sections at 0, 100 and 50, asking from 50 gives 100 and asking from 100 gives null.
CrossSectLQ* CrossSectsLQ::NextAfterStation(double station) const {
  CrossSectLQ* best = nullptr;
  double bestSta = 99999999.0;
  for (POSITION pos = sections_->GetHeadPosition(); pos;) {
    CrossSectLQ* section = sections_->GetNext(pos);
    if (section && section->getSta() > station && section->getSta() < bestSta) {
      best = section;
      bestSta = section->getSta();
    }
  }
  return best;
}

// Mirror of NextAfterStation. The negative start value lets sections at negative stations be found
// too.
CrossSectLQ* CrossSectsLQ::PrevBeforeStation(double station) const {
  CrossSectLQ* best = nullptr;
  double bestSta = -9999999.0;
  for (POSITION pos = sections_->GetHeadPosition(); pos;) {
    CrossSectLQ* section = sections_->GetNext(pos);
    if (section && section->getSta() < station && section->getSta() > bestSta) {
      best = section;
      bestSta = section->getSta();
    }
  }
  return best;
}

// ---------------------------------------------------------------------------------------------

CrossSectLQ::CrossSectLQ(Object* parent) : CrossSect(parent), surfaces_(new CrossSectSurfCollectionLQ()) {
  surfaces_->setParent(this);
}
CrossSectLQ::~CrossSectLQ() { delete surfaces_; }

void CrossSectLQ::toXml(FStream& stream) {
  stream.write(L"<CrossSect");
  // The schema requires the station.
  WriteAttr(stream, L"sta", getSta());
  if (hasValue_AngleSkew()) WriteAttr(stream, L"angleSkew", getAngleSkew());
  if (hasValue_AreaCut()) WriteAttr(stream, L"areaCut", getAreaCut());
  if (hasValue_AreaFill()) WriteAttr(stream, L"areaFill", getAreaFill());
  if (hasValue_CentroidCut()) WriteAttr(stream, L"centroidCut", getCentroidCut());
  if (hasValue_CentroidFill()) WriteAttr(stream, L"centroidFill", getCentroidFill());
  if (hasValue_Desc()) WriteAttr(stream, L"desc", getDesc());
  if (hasValue_Name()) WriteAttr(stream, L"name", getName());
  if (hasValue_SectType()) WriteAttr(stream, L"sectType", getSectType());
  if (hasValue_VolumeCut()) WriteAttr(stream, L"volumeCut", getVolumeCut());
  if (hasValue_VolumeFill()) WriteAttr(stream, L"volumeFill", getVolumeFill());
  stream.write(L">");
  surfaces_->toXml(stream);
  Feature().toXml(stream);
  stream.write(L"</CrossSect>");
}

CString CrossSectLQ::StationText() const {
  wchar_t text[64];
  d2sta(getSta(), text);
  return CString(text);
}

void CrossSectLQ::getHUDInfo(CString& text) {
  if (getParent()) getParent()->getHUDInfo(text);
  text += CLoadStr(27663);
  text += StationText();
}

void CrossSectLQ::Draw() {
  auto& seam = *GetModelSeams().draw;
  seam.OpenSegmentByKey(getNDCkey());
  seam.CloseSegment();
}

void CrossSectLQ::OnLoaded() {
  if (loadCache()) setCache();
  if (loadNDC()) {
    Draw();
    setNDC();
    setVisible();
  }
}

// The label has to match Label() in full: a surface EG with the description ground is found as "EG
// (ground)", not as "EG". A null label finds nothing.
CrossSectSurfLQ* CrossSectLQ::FindSurface(const wchar_t* label) const {
  for (POSITION pos = surfaces_->GetHeadPosition(); pos;) {
    CrossSectSurfLQ* surface = surfaces_->GetNext(pos);
    if (surface && label && surface->Label() == label) return surface;
  }
  return nullptr;
}

// ---------------------------------------------------------------------------------------------

CrossSectSurfLQ::CrossSectSurfLQ(Object* parent) : CrossSectSurf(parent) {}
CrossSectSurfLQ::~CrossSectSurfLQ() = default;

CString CrossSectSurfLQ::Label() const {
  if (!getDesc().IsEmpty()) {
    CString label;
    label.Format(L"%s (%s)", getName().GetString(), getDesc().GetString());
    return label;
  }
  return getName();
}

// Starts the text afresh, unlike the section's version, which appends. The parents' text is
// therefore gathered in its own string and added after the surface's line.
void CrossSectSurfLQ::getHUDInfo(CString& text) {
  text = CLoadStr(27710);
  text += getName();
  text += L"  ";
  text += getDesc();
  if (hasValue_State()) {
    text += L" (";
    text += EnumStateType::String(getState());
    text += L")";
  }
  text += L"\n";
  CString parent;
  if (getParent()) getParent()->getHUDInfo(parent);
  text += parent;
}

// Returns 1 with out filled, or 0 when a parent, the station or the index gives no point.
// DrawInPlan relies on the 0 at the first missing index to end its loop.
int CrossSectSurfLQ::PointAtIndex(PNT* out, int index, double extraOffset, int awayFromCentre) {
  auto* section = dynamic_cast<CrossSectLQ*>(getParent());
  if (!section || !out) return 0;
  // The section's list belongs to the group, whose parent is the alignment.
  AlignmentLQ* alignment = nullptr;
  for (Object* p = section->getParent(); p && !alignment; p = p->getParent()) {
    alignment = dynamic_cast<AlignmentLQ*>(p);
  }
  if (!alignment) return 0;
  const double station = section->getSta();
  const double d = alignment->StationToDistance(station);
  // The far end has a tolerance of 0.001, so rounding does not drop a section at the alignment's
  // end; the start has none.
  if (d < 0.0 || d > alignment->getLength() + 0.001) return 0;
  double offset = 0.0, elevation = 0.0;
  if (!getOffsetElevAt(index, &offset, &elevation)) return 0;
  // With awayFromCentre the extra distance widens both sides: offsets -5 and 5 with an extra of 2
  // become -7 and 7. Without it both shift the same way, to -3 and 7.
  const double o = (awayFromCentre && offset < 0.0) ? offset - extraOffset : offset + extraOffset;
  if (!alignment->getPntAtStationOffset(out, station, o, 0)) return 0;
  out->Z = elevation;
  return 1;
}

int CrossSectSurfLQ::DrawInPlan() {
  PNT p;
  crds_initPnt(&p);
  // The first point is tried before the ink restarts, so a surface without a usable first point
  // draws nothing and returns 0.
  if (!PointAtIndex(&p, 0, 0.0, 1)) return 0;
  auto& seam = *GetModelSeams().draw;
  seam.RestartInk();
  seam.InkPnt(p.E, p.N, p.Z);
  for (int i = 1; PointAtIndex(&p, i, 0.0, 1); ++i) seam.InkPnt(p.E, p.N, p.Z);
  return 1;
}

void CrossSectSurfLQ::DrawSection(double verticalFactor) {
  CalcMinMax();
  auto& seam = *GetModelSeams().draw;
  for (POSITION pos = getPntList2D().GetHeadPosition(); pos;) {
    PntList2D* list = getPntList2D().GetNext(pos);
    if (!list) continue;
    seam.RestartInk();
    const Pnt2DCollection& values = list->getCollection();
    // The values lie flat as offset, elevation, offset, elevation. The bound on i + 1 keeps a pair
    // inside the list: of five values two pairs are drawn and the fifth is skipped.
    for (int i = 0; i + 1 < values.GetSize(); i += 2)
      seam.InsertSectionPoint(values[i], values[i + 1] * verticalFactor, 1);
  }
}
