/*
 * Writes parcels and their collection as XML, draws parcel names on the map and answers clicks in
 * the parcel grid. A collection's toXml runs through its parcels, and a parcel's toXml goes on to
 * its centre point, coordinate geometry and second child. Map work goes through the draw seam and
 * depends on the NDC key: with a key of 0 nothing is drawn or zoomed to. The parcel, parcels and
 * plan feature classes delete the objects they hold when they are destroyed.
 */
#include "app/jobdata/ParcelsLQ.h"

#include "app/jobdata/GeometryLQ.h"
#include "app/jobdata/ModelCollectionsLQ.h"
#include "app/jobdata/ModelSeams.h"
#include "platform/grid/GridCtrl.h"
#include "tools/base/LoadStr.h"
#include "tools/model/AttrIO.h"
#include "tools/model/FStream.h"
#include "tools/model/LXFeature.h"
#include "tools/model/PointType.h"

using tw::jobdata::GetModelSeams;
using namespace tw::model;

namespace {

// The schema's words for a parcel's state and class (value 1 is the first word; 0 none).
constexpr const wchar_t* kParcelStates[] = {L"affected",   L"created",  L"encroached", L"extinguished",
                                            L"referenced", L"proposed", L"existing"};
// Position gives the value, so the order must not change: "lease" is the twelfth word and stands
// for 12. A word inserted in the middle would shift the meaning of the values after it.
constexpr const wchar_t* kParcelClasses[] = {L"accessory building",
                                             L"accretion",
                                             L"allotment",
                                             L"building",
                                             L"covenant",
                                             L"cross parcel easement",
                                             L"cross parcel easement centerline",
                                             L"easement",
                                             L"easement centerline",
                                             L"erosion",
                                             L"hydrography",
                                             L"lease",
                                             L"legalisation",
                                             L"other",
                                             L"railway",
                                             L"reclamation",
                                             L"reserve",
                                             L"road",
                                             L"strata"};

// N is deduced from the table, so the range test follows the table's length. State 3 writes
// words[2], "encroached"; 0 or 8 lies outside the seven state words and writes no attribute.
template <size_t N>
void WriteWord(FStream& stream, const wchar_t* name, int value, const wchar_t* const (&words)[N]) {
  if (value >= 1 && value <= static_cast<int>(N)) WriteAttr(stream, name, CString(words[value - 1]));
}

}  // namespace

ParcelLQ::ParcelLQ(Object* parent) : Parcel(parent) { setType(eParcel); }

ParcelLQ::~ParcelLQ() {
  delete coordGeom_;
  delete child2_;
}

void ParcelLQ::setCoordGeom(CoordGeomLQ* geometry) {
  // Setting the geometry already held must return here, or the delete below would destroy it and
  // leave coordGeom_ pointing at freed memory. Null is accepted and just drops the held one.
  if (geometry == coordGeom_) return;
  delete coordGeom_;
  coordGeom_ = geometry;
}

// Takes ownership as setCoordGeom does: the earlier child is deleted, so pointers to it from
// getChild2 are dead afterwards.
void ParcelLQ::setChild2(Object* child) {
  if (child == child2_) return;
  delete child2_;
  child2_ = child;
}

void ParcelLQ::toXml(FStream& stream) {
  stream.write(L"<Parcel");
  if (hasValue_Name()) WriteAttr(stream, L"name", getName());
  if (hasValue_OID()) WriteAttr(stream, L"oID", getOID());
  if (hasValue_Area()) WriteAttr(stream, L"area", getArea());
  if (hasValue_Desc()) WriteAttr(stream, L"desc", getDesc());
  if (hasValue_DirClosure()) WriteAttr(stream, L"dirClosure", getDirClosure());
  if (hasValue_DistClosure()) WriteAttr(stream, L"distClosure", getDistClosure());
  if (hasValue_Owner()) WriteAttr(stream, L"owner", getOwner());
  if (hasValue_ParcelType()) WriteAttr(stream, L"parcelType", getParcelType());
  if (hasValue_SetbackFront()) WriteAttr(stream, L"setbackFront", getSetbackFront());
  if (hasValue_SetbackRear()) WriteAttr(stream, L"setbackRear", getSetbackRear());
  if (hasValue_SetbackSide()) WriteAttr(stream, L"setbackSide", getSetbackSide());
  // The enumeration words; "null" (no value) is left out.
  if (hasValue_State()) WriteWord(stream, L"state", getState(), kParcelStates);
  if (hasValue_TaxId()) WriteAttr(stream, L"taxId", getTaxId());
  if (hasValue_Class()) WriteWord(stream, L"class", getClass(), kParcelClasses);
  // Ends the start tag, so attributes must be written above this line and child elements below it.
  stream.write(L">");
  if (getCenter()) static_cast<PointType*>(getCenter())->toXml(stream);
  if (coordGeom_) coordGeom_->toXml(stream);
  if (child2_) child2_->toXml(stream);
  Feature().toXml(stream);
  stream.write(L"</Parcel>");
}

void ParcelLQ::getHUDInfo(CString& text) {
  text = CLoadStr(27971);
  text += getName();
  text += L"  ";
  text += getDesc();
  text += L"\n";
}

void ParcelLQ::DrawLabel() {
  if (loadCache()) setCache();
  // Without a key there is no segment to draw into, and the return also leaves setNDC uncalled.
  if (getNDCkey() == 0) return;
  auto* centre = static_cast<PointType*>(getCenter());
  // Both plan coordinates must be defined to place the name; a missing elevation alone does not
  // stop the label, which is then drawn at height 0.
  if (centre && IsDefinedValue(centre->getEasting()) && IsDefinedValue(centre->getNorthing())) {
    auto& seam = *GetModelSeams().draw;
    seam.OpenSegmentByKey(getNDCkey());
    const double z = IsDefinedValue(centre->getElevation()) ? centre->getElevation() : 0.0;
    seam.InsertText(centre->getEasting(), centre->getNorthing(), z, getName());
    seam.CloseSegment();
  }
  setNDC();
}

ParcelsLQ::ParcelsLQ(Object* parent) : Parcels(parent), parcels_(new ParcelCollectionLQ()) {
  setType(eParcels);
  parcels_->setParent(this);
}
ParcelsLQ::~ParcelsLQ() { delete parcels_; }

void ParcelsLQ::toXml(FStream& stream) {
  stream.write(L"<Parcels");
  if (hasValue_Desc()) WriteAttr(stream, L"desc", getDesc());
  if (hasValue_Name()) WriteAttr(stream, L"name", getName());
  if (hasValue_State() && getState() > 0) WriteEnumAttr<EnumStateType>(stream, L"state", getState());
  stream.write(L">");
  if (parcels_) parcels_->toXml(stream);
  Feature().toXml(stream);
  stream.write(L"</Parcels>");
}

int ParcelsLQ::OnGridClick(CGridCtrl* grid, int row, int column) {
  // Only column 0 below the header row is handled; other clicks answer 0. A click there answers 1
  // even when there is nothing to zoom to.
  if (row < 1 || column != 0 || !grid) return 0;
  // The item data must have been stored as an Object pointer: the cast back does no adjustment or
  // type check.
  auto* parcel = reinterpret_cast<Object*>(grid->GetItemData(row, 0));
  if (!parcel) return 1;
  if (parcel->isLoadedCache() && parcel->isVisible() && parcel->getNDCkey() != 0) {
    GetModelSeams().draw->ZoomToKey(parcel->getNDCkey());
    GetModelSeams().draw->UpdateMap();
  }
  return 1;
}

void ParcelsLQ::MarkLoaded() {
  if (loadCache()) setCache();
  if (loadNDC() && !isLoadedNDC()) setNDC();
}

PlanFeatureLQ::PlanFeatureLQ(Object* parent) : PlanFeature(parent), coordGeoms_(new CoordGeomCollectionLQ(this)) {}
PlanFeatureLQ::~PlanFeatureLQ() { delete coordGeoms_; }

PlanFeaturesLQ::PlanFeaturesLQ(Object* parent) : PlanFeatures(parent), features_(new PlanFeatureCollectionLQ()) {}
PlanFeaturesLQ::~PlanFeaturesLQ() { delete features_; }
