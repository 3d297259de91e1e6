#include "tools/model/CrossSects.h"

#include <cmath>
#include <cstdio>

#include "tools/model/AttrIO.h"
#include "tools/model/FStream.h"
#include "tools/model/PntList2D.h"
#include "tools/model/SegmentKit.h"

using tw::model::ReadDoubleAttr;
using tw::model::ReadEnumAttr;
using tw::model::ReadTextAttr;

namespace {
constexpr double kOffsetTolerance = 0.0001;
}  // namespace

// ---------------------------------------------------------------------------------------------

CrossSects::CrossSects(Object* parent) : Object(parent), feature_(new FeatureCollection) { setType(eCrossSects); }

CrossSects::~CrossSects() { delete feature_; }

void CrossSects::OnStartElement(const wchar_t** a) {
  ReadTextAttr(a, L"name", [this](const CString& v) { setName(v); });
  ReadTextAttr(a, L"desc", [this](const CString& v) { setDesc(v); });
  ReadEnumAttr<EnumStateType>(a, L"state", [this](int v) { setState(v); });
  if (loadNDC() && getNDCkey() == 0) CreateNDCSegment(getName());
}

void CrossSects::OnEndElement() {
  if (loadCache()) setCache();
  if (loadNDC()) {
    setNDC();
    setVisible();
  }
}

// ---------------------------------------------------------------------------------------------

CrossSect::CrossSect(Object* parent) : Object(parent), feature_(new FeatureCollection) {
  setType(eCrossSect);
  setLoadFlag(kLoadCache);
}

CrossSect::~CrossSect() { delete feature_; }

void CrossSect::OnStartElement(const wchar_t** a) {
  ReadTextAttr(a, L"name", [this](const CString& v) { setName(v); });
  ReadTextAttr(a, L"desc", [this](const CString& v) { setDesc(v); });
  ReadTextAttr(a, L"sectType", [this](const CString& v) { setSectType(v); });
  ReadDoubleAttr(a, L"sta", [this](double v) { setSta(v); });
  ReadDoubleAttr(a, L"angleSkew", [this](double v) { setAngleSkew(v); });
  ReadDoubleAttr(a, L"areaCut", [this](double v) { setAreaCut(v); });
  ReadDoubleAttr(a, L"areaFill", [this](double v) { setAreaFill(v); });
  ReadDoubleAttr(a, L"centroidCut", [this](double v) { setCentroidCut(v); });
  ReadDoubleAttr(a, L"centroidFill", [this](double v) { setCentroidFill(v); });
  ReadDoubleAttr(a, L"volumeCut", [this](double v) { setVolumeCut(v); });
  ReadDoubleAttr(a, L"volumeFill", [this](double v) { setVolumeFill(v); });
  if (loadNDC() && getNDCkey() == 0) {
    wchar_t text[64];
    std::swprintf(text, 64, L"%.6lf", getSta());
    CreateNDCSegment(text);
  }
}

// ---------------------------------------------------------------------------------------------

CrossSectSurf::CrossSectSurf(Object* parent)
    : Object(parent), lists_(new PntList2DCollection), feature_(new FeatureCollection) {
  setType(eCrossSectSurf);
  setLoadFlag(kLoadCache);
}

CrossSectSurf::~CrossSectSurf() {
  delete lists_;
  delete feature_;
}

void CrossSectSurf::OnStartElement(const wchar_t** a) {
  ReadTextAttr(a, L"name", [this](const CString& v) { setName(v); });
  ReadTextAttr(a, L"desc", [this](const CString& v) { setDesc(v); });
  ReadEnumAttr<EnumStateType>(a, L"state", [this](int v) { setState(v); });
  if (loadNDC() && getNDCkey() == 0) CreateNDCSegment(getName() + L"+" + getDesc());
}

void CrossSectSurf::OnEndElement() {
  if (loadCache()) setCache();
  if (loadNDC()) setNDC();
}

void CrossSectSurf::toXml(FStream& stream) {
  stream.write(L"<CrossSectSurf");
  // The schema requires a name; a surface without one is written with an empty name, which
  // reads back as none.
  WriteAttr(stream, L"name", has_name_ ? name_ : CString());
  if (has_desc_) WriteAttr(stream, L"desc", desc_);
  if (has_state_) tw::model::WriteEnumAttr<EnumStateType>(stream, L"state", state_);
  stream.write(L">");
  if (lists_) lists_->toXml(stream);
  if (feature_) feature_->toXml(stream);
  stream.write(L"</CrossSectSurf>");
}

int CrossSectSurf::getCount() const {
  int count = 0;
  for (POSITION pos = lists_->GetHeadPosition(); pos;) {
    const PntList2D* list = lists_->GetNext(pos);
    if (list) count += list->getCollection().GetSize() / 2;
  }
  return count;
}

int CrossSectSurf::getOffsetIndex(double offset) const {
  int index = 0;
  for (POSITION pos = lists_->GetHeadPosition(); pos;) {
    const PntList2D* list = lists_->GetNext(pos);
    if (!list) continue;
    const Pnt2DCollection& v = list->getCollection();
    for (int i = 0; i + 1 < v.GetSize(); i += 2, ++index) {
      if (std::fabs(v[i] - offset) < kOffsetTolerance) return index;
    }
  }
  return -1;
}

int CrossSectSurf::getOffsetElev(double offset, double* elevation) const {
  for (POSITION pos = lists_->GetHeadPosition(); pos;) {
    const PntList2D* list = lists_->GetNext(pos);
    if (!list) continue;
    const Pnt2DCollection& v = list->getCollection();
    for (int i = 0; i + 3 < v.GetSize(); i += 2) {
      const double o1 = v[i], e1 = v[i + 1], o2 = v[i + 2], e2 = v[i + 3];
      if (!(o1 <= offset && offset <= o2)) continue;
      // A vertical step (two pairs at one offset) answers with its first elevation.
      const double e = o2 > o1 ? e1 + (e2 - e1) / (o2 - o1) * (offset - o1) : e1;
      if (elevation) *elevation = e;
      return 1;
    }
  }
  return 0;
}

int CrossSectSurf::getOffsetElevAt(int index, double* offset, double* elevation) const {
  if (index < 0) return 0;
  long long p = 2LL * index;
  for (POSITION pos = lists_->GetHeadPosition(); pos;) {
    const PntList2D* list = lists_->GetNext(pos);
    if (!list) continue;
    const Pnt2DCollection& v = list->getCollection();
    const int n = v.GetSize() - v.GetSize() % 2;  // an odd last number has no partner
    if (p < n) {
      if (offset) *offset = v[static_cast<int>(p)];
      if (elevation) *elevation = v[static_cast<int>(p) + 1];
      return 1;
    }
    p -= n;
  }
  return 0;
}

int CrossSectSurf::getNextOffsetElev(double* offset, double* elevation) {
  if (lists_->IsEmpty()) return 0;
  const PntList2D* list = lists_->GetHead();
  if (!list) return 0;
  const Pnt2DCollection& v = list->getCollection();
  if (readPos_ + 1 >= v.GetSize()) return 0;
  if (offset) *offset = v[readPos_];
  if (elevation) *elevation = v[readPos_ + 1];
  readPos_ += 2;
  return 1;
}

void CrossSectSurf::CalcMinMax() {
  maxOffset_ = maxElev_ = kNullValue;
  minOffset_ = minElev_ = -kNullValue;
  for (POSITION pos = lists_->GetHeadPosition(); pos;) {
    const PntList2D* list = lists_->GetNext(pos);
    if (!list) continue;
    tw::model::GetSegmentKit().RestartInk();
    const Pnt2DCollection& v = list->getCollection();
    for (int i = 0; i + 1 < v.GetSize(); i += 2) {
      if (v[i] > maxOffset_) maxOffset_ = v[i];
      if (v[i] < minOffset_) minOffset_ = v[i];
      if (v[i + 1] > maxElev_) maxElev_ = v[i + 1];
      if (v[i + 1] < minElev_) minElev_ = v[i + 1];
    }
  }
}
