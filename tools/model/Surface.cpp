#include "tools/model/Surface.h"

#include <cstring>
#include <map>
#include <string>

#include "surface/api/kvSurfaceList.h"
#include "tools/model/AttrIO.h"
#include "tools/model/Definition.h"
#include "tools/model/FStream.h"
#include "tools/model/SegmentKit.h"
#include "tools/model/ValueObject.h"

namespace {

// Engine names held by living surfaces, by the form the engine compares (ANSI, upper case).
std::map<std::string, const Surface*>& Claims() {
  static std::map<std::string, const Surface*> claims;
  return claims;
}

std::string ClaimKey(const CString& engineName) {
  std::string key = engineName.ToAnsi();
  if (key.size() >= Surface::kNameBufferSize) key.resize(Surface::kNameBufferSize - 1);
  for (char& c : key) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return key;
}

bool ClaimedByOther(const CString& engineName, const Surface* self) {
  const auto it = Claims().find(ClaimKey(engineName));
  return it != Claims().end() && it->second != self;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Surfaces

Surfaces::Surfaces(Object* parent)
    : Object(parent), volumes_(new SurfVolumesCollection), feature_(new FeatureCollection) {
  setType(eSurfaces);
}

Surfaces::~Surfaces() {
  delete volumes_;
  delete feature_;
}

void Surfaces::OnStartElement(const wchar_t** a) {
  using namespace tw::model;
  ReadTextAttr(a, L"name", [this](const CString& v) { setName(v); });
  ReadTextAttr(a, L"desc", [this](const CString& v) { setDesc(v); });
  ReadEnumAttr<EnumStateType>(a, L"state", [this](int v) { setState(v); });
  if (loadNDC() && getNDCkey() == 0) CreateNDCSegment(getName());
}

void Surfaces::OnEndElement() {
  if (loadCache()) setCache();
  if (loadNDC()) setNDC();
}

// ---------------------------------------------------------------------------------------------
// Surface

Surface::Surface(Object* parent) : Object(parent), feature_(new FeatureCollection) { setType(eSurface); }

Surface::~Surface() {
  if (!engineName_.IsEmpty()) {
    kvClearSurface(getNameChar());
    const auto it = Claims().find(ClaimKey(engineName_));
    if (it != Claims().end() && it->second == this) Claims().erase(it);
  }
  delete definition_;
  delete feature_;
}

void Surface::CacheUnload() {
  if (definition_) definition_->CacheUnload();
}

void Surface::OnStartElement(const wchar_t** a) {
  using namespace tw::model;
  ReadTextAttr(a, L"name", [this](const CString& v) { setName(v); });
  ReadTextAttr(a, L"desc", [this](const CString& v) { setDesc(v); });
  ReadEnumAttr<EnumStateType>(a, L"state", [this](int v) { setState(v); });
  if (loadNDC() && getNDCkey() == 0) CreateNDCSegment(getName());
}

void Surface::OnEndElement() {
  if (loadCache()) setCache();
  if (loadNDC()) {
    setNDC();
    setVisible();
  }
  if (handOver_ != 1 || handedOver_) return;
  Claim();
  kvAddXMLSurface(getNameSafe());
  if (getNDCkey() != 0) {
    tw::model::SegmentKit& kit = tw::model::GetSegmentKit();
    kit.OpenSegmentByKey(getNDCkey());
    kit.SetUserOptions("landxml=on");
    kit.CloseSegment();
  }
  handedOver_ = 1;
}

void Surface::AddUserSurface() {
  Claim();
  kvAddUserSurface(getNameSafe());
}

void Surface::setSurfaceLoaded(bool loaded) {
  // Data the engine holds under this surface's name belong to this surface from now on.
  if (loaded) Claim();
  loaded_ = loaded;
}

CString Surface::getNameSafe() {
  if (!engineName_.IsEmpty()) {
    safeName_ = engineName_;
    return safeName_;
  }
  CString base = getName();
  base.Remove(L'.');
  base.Remove(L' ');
  CString candidate = base;
  for (int n = 2; !candidate.IsEmpty() && ClaimedByOther(candidate, this); ++n) { candidate.Format(L"%s_%d", base, n); }
  safeName_ = candidate;
  return safeName_;
}

const char* Surface::getNameChar() {
  const std::string ansi = getNameSafe().ToAnsi();
  const std::size_t n = ansi.size() < kNameBufferSize ? ansi.size() : kNameBufferSize - 1;
  std::memcpy(nameChar_, ansi.data(), n);
  nameChar_[n] = '\0';
  return nameChar_;
}

void Surface::Claim() {
  if (!engineName_.IsEmpty()) return;
  const CString name = getNameSafe();
  if (name.IsEmpty()) return;  // a name of dots and blanks only gives the engine nothing to hold
  engineName_ = name;
  Claims()[ClaimKey(engineName_)] = this;
}

// ---------------------------------------------------------------------------------------------
// SurfVolumes, SurfVolume

SurfVolumes::SurfVolumes() : Object(nullptr), volumes_(new SurfVolumeCollection), feature_(new FeatureCollection) {}

SurfVolumes::~SurfVolumes() {
  delete volumes_;
  delete feature_;
}

void SurfVolumes::toXml(FStream& stream) {
  stream.write(L"<SurfVolumes");
  if (has_desc_) WriteAttr(stream, L"desc", desc_);
  if (has_name_) WriteAttr(stream, L"name", name_);
  if (has_method_) {
    WriteAttrOpen(stream, L"surfVolCalcMethod");
    IntegerObject::streamOut(method_, stream);
    WriteAttrClose(stream);
  }
  stream.write(L">");
  volumes_->toXml(stream);
  feature_->toXml(stream);
  stream.write(L"</SurfVolumes>");
}

SurfVolume::SurfVolume() : Object(nullptr), feature_(new FeatureCollection) {}

SurfVolume::~SurfVolume() { delete feature_; }

void SurfVolume::toXml(FStream& stream) {
  stream.write(L"<SurfVolume");
  if (has_surfBase_) WriteAttr(stream, L"surfBase", surfBase_);
  if (has_surfCompare_) WriteAttr(stream, L"surfCompare", surfCompare_);
  if (has_volCut_) WriteAttr(stream, L"volCut", volCut_);
  if (has_volFill_) WriteAttr(stream, L"volFill", volFill_);
  if (has_volTotal_) WriteAttr(stream, L"volTotal", volTotal_);
  if (has_desc_) WriteAttr(stream, L"desc", desc_);
  if (has_name_) WriteAttr(stream, L"name", name_);
  stream.write(L">");
  feature_->toXml(stream);
  stream.write(L"</SurfVolume>");
}
