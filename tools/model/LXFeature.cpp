#include "tools/model/LXFeature.h"

#include "tools/model/Alignment.h"
#include "tools/model/CgPoints.h"
#include "tools/model/CoordGeom.h"
#include "tools/model/CrossSects.h"
#include "tools/model/Curve.h"
#include "tools/model/Definition.h"
#include "tools/model/FStream.h"
#include "tools/model/GradeModel.h"
#include "tools/model/ModelCollections.h"
#include "tools/model/Parcels.h"
#include "tools/model/Profiles.h"
#include "tools/model/Project.h"
#include "tools/model/Spiral.h"
#include "tools/model/Surface.h"
#include "tools/model/ValueObject.h"

LXFeature::~LXFeature() = default;

void LXFeature::toXml(FStream& stream) {
  if (!xml_.empty()) {
    stream.write(xml_.c_str());
    return;
  }
  stream.write(L"<Feature");
  if (hasCode_) WriteAttr(stream, L"code", code_);
  if (hasSource_) WriteAttr(stream, L"source", source_);
  stream.write(L"></Feature>");
}

OffsetVals::~OffsetVals() = default;

void OffsetVals::toXml(FStream& stream) {
  stream.write(L"<OffsetVals");
  if (hasInOut_) WriteAttr(stream, L"offsetInOut", inOut_);
  if (hasLeftRight_) WriteAttr(stream, L"offsetLeftRight", leftRight_);
  if (hasUpDown_) WriteAttr(stream, L"offsetUpDown", upDown_);
  stream.write(L"></OffsetVals>");
}

namespace tw::model {

namespace {
template <class T>
FeatureCollection* ListOf(Object* o) {
  auto* t = dynamic_cast<T*>(o);
  return t ? &t->Feature() : nullptr;
}
}  // namespace

bool KeepFeatureXml(Object* owner, const std::wstring& xml) {
  if (!owner || xml.empty()) return false;
  // A curve keeps one Feature element: the file's are kept together in it.
  if (auto* curve = dynamic_cast<Curve*>(owner)) {
    if (!curve->getFeature()) curve->setFeature(new LXFeature(curve));
    curve->getFeature()->AppendXml(xml);
    return true;
  }
  FeatureCollection* list = nullptr;
  for (auto find : {ListOf<Alignment>, ListOf<CgPoints>, ListOf<CoordGeom>, ListOf<Line>, ListOf<Spiral>,
                    ListOf<CrossSects>, ListOf<CrossSect>, ListOf<CrossSectSurf>, ListOf<Definition>,
                    ListOf<GradeModel>, ListOf<GradeSurface>, ListOf<Parcels>, ListOf<Parcel>, ListOf<ProfAlign>,
                    ListOf<ProfSurf>, ListOf<Project>, ListOf<Surfaces>, ListOf<Surface>})
    if ((list = find(owner)) != nullptr) break;
  if (!list) return false;
  auto* feature = new LXFeature(owner);
  feature->AppendXml(xml);
  list->AddTail(feature);
  return true;
}

}  // namespace tw::model
