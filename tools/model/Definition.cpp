#include "tools/model/Definition.h"

#include <cstdio>

#include "tools/model/AttrIO.h"
#include "tools/model/FStream.h"
#include "tools/model/ModelText.h"
#include "tools/model/ValueObject.h"

// ---------------------------------------------------------------------------------------------
// LXP

LXP::LXP() = default;
LXP::~LXP() = default;

std::uint32_t LXP::ParseId(const wchar_t* text) {
  if (!text) return 0;
  const wchar_t* p = text;
  while (tw::model::IsXmlSpace(*p)) ++p;
  if (*p == L'+') ++p;
  if (*p < L'0' || *p > L'9') return 0;
  std::uint64_t v = 0;
  for (; *p >= L'0' && *p <= L'9'; ++p) {
    v = v * 10 + static_cast<std::uint64_t>(*p - L'0');
    if (v > 0xFFFFFFFFull) return 0;  // an id that does not fit is no id, not a wrapped one
  }
  return static_cast<std::uint32_t>(v);
}

void LXP::OnStartElement(const wchar_t** attributes) {
  PointType::OnStartElement(attributes);
  CString v;
  if (xmlGetAttr(v, L"id", attributes)) setId(ParseId(v));
}

void LXP::toXml(FStream& stream) {
  if (id_ == 0) return;
  if (!(DoubleCollection::hasValue_Northing() && DoubleCollection::hasValue_Easting()) && !hasValue_PntRef()) return;
  wchar_t head[40];
  std::swprintf(head, 40, L"<P id=\"%u\"", static_cast<unsigned>(id_));
  stream.write(head);
  WriteBody(stream);
  stream.write(L"</P>");
}

// ---------------------------------------------------------------------------------------------
// PCollection

PCollection::~PCollection() { DeleteMembers(); }

bool PCollection::Insert(LXP* record) {
  if (!record) return false;
  if (!record->hasValue_Id()) {
    delete record;
    return false;
  }
  // One look-up: a new id makes its entry empty, a taken one gives the earlier record.
  LXP*& slot = (*this)[record->getId()];
  if (slot && slot != record) delete slot;
  slot = record;
  return true;
}

void PCollection::DeleteMembers() {
  for (POSITION pos = GetStartPosition(); pos;) {
    std::uint32_t id = 0;
    LXP* record = nullptr;
    GetNextAssoc(pos, id, record);
    delete record;
  }
  RemoveAll();
}

void PCollection::toXml(FStream& stream) const {
  for (POSITION pos = GetStartPosition(); pos;) {
    std::uint32_t id = 0;
    LXP* record = nullptr;
    GetNextAssoc(pos, id, record);
    if (record) record->toXml(stream);
  }
}

// ---------------------------------------------------------------------------------------------
// LXPnts

LXPnts::LXPnts() : Object(nullptr) {
  setType(ePnts);
  setLoadFlag(kLoadCache);
}

LXPnts::~LXPnts() = default;

void LXPnts::toXml(FStream& stream) {
  stream.write(L"<Pnts>");
  p_.toXml(stream);
  stream.write(L"</Pnts>");
}

int LXPnts::PListStart() {
  pos_ = p_.GetStartPosition();
  return pos_ ? 1 : 0;
}

namespace {

void GiveCoords(const LXP* record, double* northing, double* easting, double* elevation) {
  if (easting) *easting = record->PointType::getEasting();
  if (northing) *northing = record->PointType::getNorthing();
  // A point without an elevation says so: leaving the caller's variable as it was would hand
  // on the elevation of whatever point was asked before.
  if (elevation) {
    *elevation = record->DoubleCollection::hasValue_Elevation() ? record->DoubleCollection::getElevation() : kNullValue;
  }
}

}  // namespace

int LXPnts::GetNextP(int* id, double* northing, double* easting, double* elevation) {
  if (!pos_) return 0;
  std::uint32_t key = 0;
  LXP* record = nullptr;
  p_.GetNextAssoc(pos_, key, record);
  if (!record) return 0;
  if (id) *id = static_cast<int>(record->getId());
  GiveCoords(record, northing, easting, elevation);
  return 1;
}

int LXPnts::LookupP(int id, double* northing, double* easting, double* elevation) {
  LXP* record = nullptr;
  if (!p_.Lookup(static_cast<std::uint32_t>(id), record) || !record) return 0;
  GiveCoords(record, northing, easting, elevation);
  return 1;
}

// ---------------------------------------------------------------------------------------------
// F, FCollection, Faces

F::~F() = default;

void F::Parse(const wchar_t* text) {
  RemoveAll();
  double v[4] = {};
  const int n = tw::model::ScanDoubles(text, v, 4);
  if (n < 3) return;
  for (int i = 0; i < n; ++i) {
    // Vertex ids are whole positive numbers; anything else makes the face unusable.
    if (v[i] < 1.0 || v[i] > 4294967295.0 || v[i] != static_cast<double>(static_cast<std::uint64_t>(v[i]))) return;
  }
  SetSize(n);  // one allocation for the face's ids
  for (int i = 0; i < n; ++i) SetAt(i, static_cast<std::uint32_t>(v[i]));
}

void F::OnStartElement(const wchar_t** a) {
  CString v;
  int i = 0;
  if (!Object::xmlGetAttr(v, L"i", a) || !tw::model::ScanInt(v, i)) return;
  if (i == 1) hidden_ = true;
  else if (i == 0) hidden_ = false;
}

void F::toXml(FStream& stream) const {
  if (GetSize() < 3) return;
  wchar_t text[80];
  const wchar_t* open = hidden_ ? L"<F i=\"1\">" : L"<F>";
  if (GetSize() >= 4) std::swprintf(text, 80, L"%ls%u %u %u %u</F>", open, GetAt(0), GetAt(1), GetAt(2), GetAt(3));
  else std::swprintf(text, 80, L"%ls%u %u %u</F>", open, GetAt(0), GetAt(1), GetAt(2));
  stream.write(text);
}

void FCollection::DeleteMembers() {
  while (!IsEmpty()) delete RemoveHead();
}

Faces::Faces() : Object(nullptr) { setLoadFlag(kLoadCache); }

Faces::~Faces() = default;

void Faces::OnStartElement(const wchar_t** a) {
  using namespace tw::model;
  ReadTextAttr(a, L"name", [this](const CString& v) { setName(v); });
  ReadTextAttr(a, L"desc", [this](const CString& v) { setDesc(v); });
  ReadEnumAttr<EnumStateType>(a, L"state", [this](int v) { setState(v); });
}

void Faces::toXml(FStream& stream) {
  stream.write(L"<Faces");
  if (hasValue_Desc()) WriteAttr(stream, L"desc", desc_);
  if (hasValue_Name()) WriteAttr(stream, L"name", name_);
  if (hasValue_State()) tw::model::WriteEnumAttr<EnumStateType>(stream, L"state", state_);
  stream.write(L">");
  for (POSITION pos = list_.GetHeadPosition(); pos;) {
    const F* face = list_.GetNext(pos);
    if (face) face->toXml(stream);
  }
  stream.write(L"</Faces>");
}

int Faces::FListStart() {
  pos_ = list_.GetHeadPosition();
  return pos_ ? 1 : 0;
}

int Faces::GetNextFList(int* a, int* b, int* c, int* d, int* hidden) {
  if (!pos_) return 0;
  const F* face = list_.GetNext(pos_);
  if (!face || face->GetSize() < 3) return 0;
  if (a) *a = static_cast<int>(face->GetAt(0));
  if (b) *b = static_cast<int>(face->GetAt(1));
  if (c) *c = static_cast<int>(face->GetAt(2));
  if (d && face->GetSize() > 3) *d = static_cast<int>(face->GetAt(3));
  if (hidden) *hidden = face->isHidden() ? 1 : 0;
  return 1;
}

// ---------------------------------------------------------------------------------------------
// Definition

Definition::Definition(Object* parent) : Object(parent), faces_(new FacesCollection), feature_(new FeatureCollection) {
  // A first reading skips the points and faces; they are read when the surface is needed.
  setLoadFlag(kLoadScan);
}

Definition::~Definition() {
  delete pnts_;
  delete faces_;
  delete feature_;
}

void Definition::OnStartElement(const wchar_t** a) {
  using namespace tw::model;
  ReadDoubleAttr(a, L"area2DSurf", [this](double v) { setArea2DSurf(v); });
  ReadDoubleAttr(a, L"area3DSurf", [this](double v) { setArea3DSurf(v); });
  ReadDoubleAttr(a, L"elevMax", [this](double v) { setElevMax(v); });
  ReadDoubleAttr(a, L"elevMin", [this](double v) { setElevMin(v); });
  ReadEnumAttr<EnumSurfTypeEnum>(a, L"surfType", [this](int v) { setSurfType(v); });
  if (loadNDC() && getNDCkey() == 0) CreateNDCSegment(L"definition");
}

void Definition::OnEndElement() {
  if (loadCache()) setCache();
  if (loadNDC()) setNDC();
}

void Definition::CacheUnload() {
  if (!isLoadedCache()) return;
  delete pnts_;
  pnts_ = nullptr;
  resetCache();
}

void Definition::toXml(FStream& stream) {
  stream.write(L"<Definition");
  if (has_surfType_) tw::model::WriteEnumAttr<EnumSurfTypeEnum>(stream, L"surfType", surfType_);
  if (has_area2DSurf_) WriteAttr(stream, L"area2DSurf", area2DSurf_);
  if (has_area3DSurf_) WriteAttr(stream, L"area3DSurf", area3DSurf_);
  if (has_elevMax_) WriteAttr(stream, L"elevMax", elevMax_);
  if (has_elevMin_) WriteAttr(stream, L"elevMin", elevMin_);
  stream.write(L">");
  if (pnts_) pnts_->toXml(stream);
  faces_->toXml(stream);
  feature_->toXml(stream);
  stream.write(L"</Definition>");
}
