/*
 * Reads, holds and writes a surface's points and faces, and serves them to callers one at a time.
 * Point records go into an array kept in order of arrival, with a hash index of ids beside it,
 * while faces sit in a plain array and refer to points by id alone. Both containers hand out
 * positions that are the array index plus one, so a null position can mean the end of a walk. A
 * walk is started first and then stepped, and its cursor lives in the element object, so each
 * element supports one such walk at a time. Writing checks the whole definition before any output.
 */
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

// The number is built in 64 bits and checked after each digit. It is at most 4294967295 before the
// next multiplication by ten, so the sum cannot wrap before the check sees it: 4294967296 gives 0,
// not a wrapped id.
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
  // The longest head is 18 characters (7 before the id, ten digits, one quote), well inside 40.
  // The start tag is left open here, because the attributes and the closing bracket come with the
  // body.
  wchar_t head[40];
  std::swprintf(head, 40, L"<P id=\"%u\"", static_cast<unsigned>(id_));
  stream.write(head);
  WriteBody(stream);
  stream.write(L"</P>");
}

// ---------------------------------------------------------------------------------------------
// PCollection

PCollection::~PCollection() { DeleteMembers(); }

namespace {

// Ids of a surface run mostly in steps of one. Runs of 64 ids keep neighbouring slots, so
// that reading a file's points walks the index in order, and the blocks of 64 are spread by a
// multiplicative hash, so that ids in large steps do not pile onto a few slots.
std::size_t HashId(std::uint32_t id, std::size_t mask) {
  // The multiplication works on the id without its low six bits, and those six bits are then put
  // back unchanged. Ids 64 to 127 thus stay side by side in a large index. With 64 slots or fewer
  // the mask leaves only low id bits: in 16 slots, ids 1, 17 and 65 all start at slot 1.
  const std::uint64_t block = (static_cast<std::uint64_t>(id >> 6) * 0x9E3779B97F4A7C15ull) >> 26;
  return static_cast<std::size_t>((block & ~std::uint64_t{63}) | (id & 63u)) & mask;
}

}  // namespace

// Linear probing that ends at the id or at the first empty slot. It needs a non-empty index whose
// size is a power of two, since the mask is size minus one, and at least one empty slot, or a
// search for an absent id would not end.
std::size_t PCollection::Probe(std::uint32_t id) const {
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t s = HashId(id, mask);; s = (s + 1) & mask) {
    const std::uint32_t held = slots_[s];
    if (held == 0 || entries_[held - 1].id == id) return s;
  }
}

// The index is rebuilt from the entries alone, so it can be dropped or resized without loss. Ids
// are not compared, because the entries hold each id once. The slot count must be a power of two
// larger than the number of entries.
void PCollection::Rehash(std::size_t slotCount) {
  slots_.assign(slotCount, 0);
  const std::size_t mask = slotCount - 1;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    std::size_t s = HashId(entries_[i].id, mask);
    while (slots_[s] != 0) s = (s + 1) & mask;
    slots_[s] = static_cast<std::uint32_t>(i + 1);
  }
}

// Sizes the index for at most half use, the same limit that adding keeps. A count of 1000 needs
// 2000 slots and gets 2048. The index is not made smaller here, and the second argument has no
// effect.
void PCollection::InitHashTable(unsigned count, bool) {
  if (count <= entries_.size()) return;
  entries_.reserve(count);
  std::size_t slots = 16;
  while (slots < 2 * static_cast<std::size_t>(count)) slots *= 2;
  if (slots > slots_.size()) Rehash(slots);
}

// A hit can still give a null record, because the subscript operator makes an entry before its
// record is set. On a miss the output is left as it was.
bool PCollection::Lookup(std::uint32_t id, LXP*& out) const {
  if (slots_.empty()) return false;
  const std::uint32_t held = slots_[Probe(id)];
  if (held == 0) return false;
  out = entries_[held - 1].record;
  return true;
}

// Growth is decided before it is known whether the id is new, so even a call for a held id can
// rebuild the index. With 16 slots and eight entries, 2 * 9 exceeds 16 and the index goes to 32.
LXP*& PCollection::operator[](std::uint32_t id) {
  // At most half the index in use keeps the probe chains short.
  if (2 * (entries_.size() + 1) > slots_.size()) Rehash(slots_.empty() ? 16 : 2 * slots_.size());
  // The probe must follow any growth, as a slot number is good only for the index size it was
  // found in.
  const std::size_t s = Probe(id);
  if (slots_[s] != 0) return entries_[slots_[s] - 1].record;
  entries_.push_back(Entry{id, nullptr});
  slots_[s] = static_cast<std::uint32_t>(entries_.size());
  return entries_.back().record;
}

// Entries behind the removed one move down by one, which makes their index values stale. Positions
// held by a running walk shift too: removing the record just visited makes the walk skip the next
// one.
bool PCollection::RemoveKey(std::uint32_t id) {
  if (slots_.empty()) return false;
  const std::uint32_t held = slots_[Probe(id)];
  if (held == 0) return false;
  // Rare beside adding and looking up: the order closes up and the index is built again.
  entries_.erase(entries_.begin() + (held - 1));
  Rehash(slots_.size());
  return true;
}

void PCollection::RemoveAll() {
  entries_.clear();
  entries_.shrink_to_fit();
  slots_.clear();
  slots_.shrink_to_fit();
}

// The position must not be null, since one is subtracted from it without a test.
void PCollection::GetNextAssoc(POSITION& pos, std::uint32_t& id, LXP*& record) const {
  const std::size_t i = static_cast<std::size_t>(reinterpret_cast<std::uintptr_t>(pos)) - 1;
  id = entries_[i].id;
  record = entries_[i].record;
  pos = i + 1 < entries_.size() ? PositionOf(i + 1) : nullptr;
}

// Ownership passes in every case, so the caller must not use the record after a false return.
// Inserting the same record again under its id is harmless, because the earlier record is deleted
// only when it is a different one.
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
  for (const Entry& e : entries_) delete e.record;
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

// Each output is optional. The qualified calls bind to the named base class, so an override
// further down is not used.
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

// A null record also ends the caller's loop with 0, though the cursor has already moved past it.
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

// The cast undoes the one made when ids are handed out as int: 4294967295 goes out as -1, and -1
// finds that same record here.
int LXPnts::LookupP(int id, double* northing, double* easting, double* elevation) {
  LXP* record = nullptr;
  if (!p_.Lookup(static_cast<std::uint32_t>(id), record) || !record) return 0;
  GiveCoords(record, northing, easting, elevation);
  return 1;
}

// ---------------------------------------------------------------------------------------------
// F, FCollection, Faces

void F::Parse(const wchar_t* text) {
  double v[4] = {};
  TakeIds(v, tw::model::ScanDoubles(text, v, 4));
}

void F::Parse(const char* text) {
  double v[4] = {};
  TakeIds(v, tw::model::ScanDoubles(text, v, 4));
}

// The face is emptied first and all numbers are checked before one is stored, so a bad record
// leaves no partial face: "1 2 2.5" gives an empty one. The range tests come before the cast
// because converting a double outside the integer's range is undefined. A double holds every
// 32-bit id exactly.
void F::TakeIds(const double* v, int n) {
  RemoveAll();
  if (n < 3) return;
  for (int i = 0; i < n; ++i) {
    // Vertex ids are whole positive numbers; anything else makes the face unusable.
    if (v[i] < 1.0 || v[i] > 4294967295.0 || v[i] != static_cast<double>(static_cast<std::uint64_t>(v[i]))) return;
  }
  SetSize(n);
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
  // The longest text is 56 characters: 9 for the hidden start tag, 40 digits, 3 spaces and 4 for
  // the end tag.
  wchar_t text[80];
  const wchar_t* open = hidden_ ? L"<F i=\"1\">" : L"<F>";
  if (GetSize() >= 4) std::swprintf(text, 80, L"%ls%u %u %u %u</F>", open, GetAt(0), GetAt(1), GetAt(2), GetAt(3));
  else std::swprintf(text, 80, L"%ls%u %u %u</F>", open, GetAt(0), GetAt(1), GetAt(2));
  stream.write(text);
}

void F::SetSize(int n) {
  if (n < 0) n = 0;
  if (n > kMaxIds) n = kMaxIds;
  // Emptying a face resets only its count, so old ids are still in the array and must be cleared
  // when the size grows over them.
  for (int i = count_; i < n; ++i) ids_[i] = 0;
  count_ = static_cast<std::uint8_t>(n);
}

int F::Add(std::uint32_t id) {
  if (count_ >= kMaxIds) return -1;
  ids_[count_] = id;
  return count_++;
}

POSITION FCollection::AddTail(F* face) {
  faces_.push_back(face);
  return PositionOf(faces_.size() - 1);
}

// Only the head index moves, so positions of the remaining faces stay good. After one removal from
// three faces the head position is 2. The list must not be empty.
F* FCollection::RemoveHead() {
  F* face = faces_[head_++];
  if (head_ == faces_.size()) RemoveAll();
  return face;
}

F* FCollection::RemoveTail() {
  F* face = faces_.back();
  faces_.pop_back();
  // Comparing with the head index catches the case where only faces already taken off the head
  // remain. Clearing then keeps the array empty whenever the list is, so its last element is never
  // a face someone else now owns.
  if (head_ == faces_.size()) RemoveAll();
  return face;
}

void FCollection::RemoveAll() {
  faces_.clear();
  faces_.shrink_to_fit();
  head_ = 0;
}

// The position moves on before the face is returned. The reference points into the array, so
// adding a face can invalidate it.
F*& FCollection::GetNext(POSITION& pos) {
  const std::size_t i = IndexOf(pos);
  pos = i + 1 < faces_.size() ? PositionOf(i + 1) : nullptr;
  return faces_[i];
}

F* FCollection::GetNext(POSITION& pos) const {
  const std::size_t i = IndexOf(pos);
  pos = i + 1 < faces_.size() ? PositionOf(i + 1) : nullptr;
  return faces_[i];
}

void FCollection::DeleteMembers() {
  // Starts at the head index because the faces before it now belong to whoever took them off.
  for (std::size_t i = head_; i < faces_.size(); ++i) delete faces_[i];
  RemoveAll();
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
  // A three-id face leaves the fourth output untouched, so a caller that reuses the variable must
  // reset it before each call.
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
  // The null pointer is what writing tests for. With the points dropped, a definition that still
  // has faces counts zero points and is left out with a note, so points must be loaded again
  // before writing.
  pnts_ = nullptr;
  resetCache();
}

void Definition::toXml(FStream& stream) {
  // The schema wants a definition's type, three points at least and faces of them. One that
  // has nothing (an empty surface) is left out and its surface stays; one with points but no
  // faces is left out too, and the stream notes it.
  const int points = pnts_ ? static_cast<int>(pnts_->P().GetCount()) : 0;
  bool faces = false;
  for (POSITION pos = faces_->GetStartPosition(); pos && !faces;) {
    CString key;
    Faces* f = nullptr;
    faces_->GetNextAssoc(pos, key, f);
    faces = f && !f->Flist().IsEmpty();
  }
  // Too few points take precedence in the note: two points without faces are reported as Pnts,
  // three points without faces as Faces. Past this test the points pointer cannot be null.
  if (points < 3 || !faces) {
    if (points > 0 || faces) stream.NoteLeftOut(points < 3 ? L"Definition (Pnts)" : L"Definition (Faces)");
    return;
  }
  stream.write(L"<Definition");
  // A definition that does not say its type is the triangulation its faces give.
  tw::model::WriteEnumAttr<EnumSurfTypeEnum>(stream, L"surfType", has_surfType_ && surfType_ > 0 ? surfType_ : 1);
  if (has_area2DSurf_) WriteAttr(stream, L"area2DSurf", area2DSurf_);
  if (has_area3DSurf_) WriteAttr(stream, L"area3DSurf", area3DSurf_);
  if (has_elevMax_) WriteAttr(stream, L"elevMax", elevMax_);
  if (has_elevMin_) WriteAttr(stream, L"elevMin", elevMin_);
  stream.write(L">");
  pnts_->toXml(stream);
  for (POSITION pos = faces_->GetStartPosition(); pos;) {
    CString key;
    Faces* f = nullptr;
    faces_->GetNextAssoc(pos, key, f);
    if (f && !f->Flist().IsEmpty()) f->toXml(stream);
  }
  feature_->toXml(stream);
  stream.write(L"</Definition>");
}
