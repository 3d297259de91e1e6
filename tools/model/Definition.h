#pragma once
// The definition of a LandXML surface: a triangulated network given as a table of points
// (Pnts of P records with numeric ids) and lists of faces (Faces of F records naming three or
// four point ids), with the surface's summary values. The points and faces are read on
// demand and can be dropped again (CacheUnload); the program walks them to hand a surface to
// the surface engine.
//
// Surfaces from real projects hold millions of points, so point ids are kept as full 32-bit
// values and every record is written back as a schema-valid P or F element.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/framework/values/CString.h"
#include "platform/framework/values/Collections.h"
#include "tools/model/LandXMLEnums.h"
#include "tools/model/ModelAccessors.h"
#include "tools/model/ModelCollections.h"
#include "tools/model/Object.h"
#include "tools/model/PointType.h"

// One P record: a point of the surface with its id (0 = no id).
class LXP : public PointType {
 public:
  LXP();
  LXP(const LXP&) = default;
  LXP& operator=(const LXP&) = default;
  ~LXP() override;

  // <P id="..." attributes>northing easting [elevation]</P>; a record without an id or
  // without a position cannot be written validly and is left out.
  void toXml(FStream& stream) override;
  // Takes the id attribute (and the point attributes).
  void OnStartElement(const wchar_t** attributes) override;

  virtual std::uint32_t getId() const { return id_; }
  virtual void setId(std::uint32_t v) { id_ = v; }
  virtual bool hasValue_Id() const { return id_ != 0; }
  virtual void resetValue_Id() { id_ = 0; }

  // The id as a P record's id attribute holds it: a positive decimal number that fits 32 bits;
  // 0 for anything else.
  static std::uint32_t ParseId(const wchar_t* text);

 private:
  std::uint32_t id_ = 0;
};

// The P records of a surface by id. Owns its records; inserting a record under an id that is
// taken replaces (and deletes) the earlier one. Iterates in the order ids were first added,
// which is the order of the file they were read from.
//
// A surface holds millions of records, so the map keeps them in one array in that order with
// an open-addressed index of ids beside it, instead of two heap nodes a record; it answers the
// map calls the model's users make (Lookup, operator[], SetAt, RemoveKey, RemoveAll, the walk
// by position). A reference from operator[] holds until the next record is added.
class PCollection {
 public:
  PCollection() = default;
  ~PCollection();
  PCollection(const PCollection&) = delete;
  PCollection& operator=(const PCollection&) = delete;

  int GetCount() const { return static_cast<int>(entries_.size()); }
  int GetSize() const { return GetCount(); }
  bool IsEmpty() const { return entries_.empty(); }
  // Room for that many records without growing.
  void InitHashTable(unsigned count, bool = true);

  bool Lookup(std::uint32_t id, LXP*& out) const;
  // The record slot of that id; a new id gets an empty slot at the end of the order.
  LXP*& operator[](std::uint32_t id);
  void SetAt(std::uint32_t id, LXP* record) { (*this)[id] = record; }
  // Forgets the id (its record is not deleted); false when it is not held.
  bool RemoveKey(std::uint32_t id);
  // Forgets every id (the records are not deleted).
  void RemoveAll();
  POSITION GetStartPosition() const { return entries_.empty() ? nullptr : PositionOf(0); }
  void GetNextAssoc(POSITION& pos, std::uint32_t& id, LXP*& record) const;

  // Takes the record under its id; false (record deleted) when it has no id.
  bool Insert(LXP* record);
  void DeleteMembers();
  void toXml(FStream& stream) const;

 private:
  struct Entry {
    std::uint32_t id;
    LXP* record;
  };
  static POSITION PositionOf(std::size_t index) {
    return reinterpret_cast<POSITION>(static_cast<std::uintptr_t>(index + 1));
  }
  // The index slot holding the id, or the empty slot where it would go.
  std::size_t Probe(std::uint32_t id) const;
  void Rehash(std::size_t slotCount);

  std::vector<Entry> entries_;        // in the order ids were first added
  std::vector<std::uint32_t> slots_;  // entry index + 1; 0 marks an empty slot
};

// The Pnts element.
class LXPnts : public Object {
 public:
  LXPnts();
  LXPnts(const LXPnts&) = delete;
  LXPnts& operator=(const LXPnts&) = delete;
  ~LXPnts() override;
  void toXml(FStream& stream) override;

  virtual PCollection& getP() { return p_; }
  virtual const PCollection& P() const { return p_; }
  virtual PCollection& P() { return p_; }

  // Starts a walk over the records: 1 when there are any.
  int PListStart();
  // The next record's id, easting and northing (a referenced position is followed) and
  // elevation; a record without an elevation gives the null value for it, so a caller never
  // keeps the previous point's. 0 when the walk is over.
  int GetNextP(int* id, double* northing, double* easting, double* elevation);
  // The record of that id: 1 and its position as GetNextP gives it, or 0 with nothing written.
  int LookupP(int id, double* northing, double* easting, double* elevation);

 private:
  PCollection p_;
  POSITION pos_ = nullptr;
};

// One face: the ids of its three (TIN) or four (grid) vertices, and whether it is hidden (the
// record's i="1": the face belongs to the triangulation but is not shown, as the faces outside
// a surface's boundary are). The ids are held in the face itself (a face never has more than
// four); it answers the array calls of the model's users (GetSize, GetAt, operator[], SetAt,
// SetSize, Add, RemoveAll). A surface holds millions of faces, so a face carries no virtual
// table: nothing is derived from it.
class F final {
 public:
  static constexpr int kMaxIds = 4;

  F() = default;
  F(const F&) = default;
  F& operator=(const F&) = default;
  ~F() = default;
  // The ids and the hidden mark of another face.
  void Copy(const F& other) { *this = other; }
  // The text of an F record: three or four ids; fewer than three leave the face empty.
  void Parse(const wchar_t* text);
  // The same text as UTF-8 bytes.
  void Parse(const char* text);
  // Takes the i attribute of the start tag: 1 hidden, 0 shown; any other value changes nothing.
  void OnStartElement(const wchar_t** attributes);
  // <F>a b c [d]</F>, <F i="1">... for a hidden face; nothing for a face of fewer than three ids.
  void toXml(FStream& stream) const;

  bool isHidden() const { return hidden_; }
  void setHidden(bool hidden) { hidden_ = hidden; }

  int GetSize() const { return count_; }
  int GetCount() const { return count_; }
  int GetUpperBound() const { return count_ - 1; }
  bool IsEmpty() const { return count_ == 0; }
  std::uint32_t GetAt(int i) const { return ids_[i]; }
  std::uint32_t& ElementAt(int i) { return ids_[i]; }
  void SetAt(int i, std::uint32_t id) { ids_[i] = id; }
  std::uint32_t operator[](int i) const { return ids_[i]; }
  std::uint32_t& operator[](int i) { return ids_[i]; }
  const std::uint32_t* GetData() const { return ids_; }
  std::uint32_t* GetData() { return ids_; }
  // New ids are 0; a size beyond four is held as four.
  void SetSize(int n);
  // The index of the id added, or -1 when the face already has four.
  int Add(std::uint32_t id);
  void RemoveAll() { count_ = 0; }

 private:
  // Takes the n numbers read from a record text as its ids.
  void TakeIds(const double* v, int n);

  std::uint32_t ids_[kMaxIds] = {};
  std::uint8_t count_ = 0;
  bool hidden_ = false;
};

// The faces of a Faces element, in file order. Owns them. Kept as one array of the faces
// rather than a list node a face; it answers the list calls of the model's users (AddTail,
// the walk by position from the head, GetHead, GetTail, RemoveHead, RemoveTail).
class FCollection {
 public:
  FCollection() = default;
  ~FCollection() { DeleteMembers(); }
  FCollection(const FCollection&) = delete;
  FCollection& operator=(const FCollection&) = delete;

  int GetCount() const { return static_cast<int>(faces_.size() - head_); }
  int GetSize() const { return GetCount(); }
  bool IsEmpty() const { return faces_.size() == head_; }
  POSITION AddTail(F* face);
  F*& GetHead() { return faces_[head_]; }
  F* GetHead() const { return faces_[head_]; }
  F*& GetTail() { return faces_.back(); }
  F* GetTail() const { return faces_.back(); }
  // Takes the first face off the list (not deleted).
  F* RemoveHead();
  // Takes the last face off the list (not deleted).
  F* RemoveTail();
  // Forgets every face (not deleted).
  void RemoveAll();
  POSITION GetHeadPosition() const { return IsEmpty() ? nullptr : PositionOf(head_); }
  POSITION GetTailPosition() const { return IsEmpty() ? nullptr : PositionOf(faces_.size() - 1); }
  F*& GetNext(POSITION& pos);
  F* GetNext(POSITION& pos) const;
  F*& GetAt(POSITION pos) { return faces_[IndexOf(pos)]; }
  F* GetAt(POSITION pos) const { return faces_[IndexOf(pos)]; }
  void DeleteMembers();

 private:
  static POSITION PositionOf(std::size_t index) {
    return reinterpret_cast<POSITION>(static_cast<std::uintptr_t>(index + 1));
  }
  static std::size_t IndexOf(POSITION pos) {
    return static_cast<std::size_t>(reinterpret_cast<std::uintptr_t>(pos)) - 1;
  }

  std::vector<F*> faces_;
  std::size_t head_ = 0;  // faces before it were taken off the head
};

// The Faces element.
class Faces : public Object {
 public:
  Faces();
  Faces(const Faces&) = delete;
  Faces& operator=(const Faces&) = delete;
  ~Faces() override;
  // <Faces attributes><F>...</F>...</Faces>
  void toXml(FStream& stream) override;

  virtual const FCollection& Flist() const { return list_; }
  virtual FCollection& Flist() { return list_; }
  virtual CString getName() const { return name_; }
  virtual void setName(CString v) { name_ = v; }
  virtual bool hasValue_Name() const { return !name_.IsEmpty(); }
  virtual void resetValue_Name() { name_.Empty(); }
  virtual CString getDesc() const { return desc_; }
  virtual void setDesc(CString v) { desc_ = v; }
  virtual bool hasValue_Desc() const { return !desc_.IsEmpty(); }
  virtual void resetValue_Desc() { desc_.Empty(); }
  virtual EnumStateType::Values getState() const { return state_; }
  virtual void setState(EnumStateType::Values v) { state_ = v; }
  virtual bool hasValue_State() const { return state_ != 0; }
  virtual void resetValue_State() { state_ = 0; }

  // Name, desc and state of a start tag.
  void OnStartElement(const wchar_t** attributes);

  // Starts a walk over the faces: 1 when there are any.
  int FListStart();
  // The next face's ids (the fourth only for a face that has one) and, when hidden is given,
  // 1 for a hidden face and 0 for a shown one; 0 for a face of fewer than three ids (the walk
  // moves past it) and when the walk is over. Whoever hands the faces to the surface engine
  // keeps a hidden face in the triangulation but does not show it.
  int GetNextFList(int* a, int* b, int* c, int* d, int* hidden = nullptr);

 private:
  POSITION pos_ = nullptr;
  CString name_, desc_;
  EnumStateType::Values state_ = 0;
  FCollection list_;
};

// Faces elements by name.
class FacesCollection : public OwningNameMap<Faces> {
 public:
  FacesCollection() = default;
  void toXml(FStream& stream) const { WriteMembers(stream); }
};

class Definition : public Object {
 public:
  explicit Definition(Object* parent);
  Definition(const Definition&) = delete;
  Definition& operator=(const Definition&) = delete;
  ~Definition() override;

  void toXml(FStream& stream) override;
  // Drops the cached points (the faces stay) when they were loaded.
  void CacheUnload() override;

  virtual const FacesCollection& faces() const { return *faces_; }
  virtual FacesCollection& faces() { return *faces_; }
  virtual const FeatureCollection& Feature() const { return *feature_; }
  virtual FeatureCollection& Feature() { return *feature_; }
  virtual LXPnts* getPnts() { return pnts_; }
  // Takes ownership; a points element held before is not deleted here.
  virtual void setPnts(LXPnts* pnts) { pnts_ = pnts; }
  TW_MODEL_ENUM_QUAD(EnumSurfTypeEnum, SurfType, surfType_)
  TW_MODEL_DOUBLE_QUAD(Area2DSurf, area2DSurf_)
  TW_MODEL_DOUBLE_QUAD(Area3DSurf, area3DSurf_)
  TW_MODEL_DOUBLE_QUAD(ElevMax, elevMax_)
  TW_MODEL_DOUBLE_QUAD(ElevMin, elevMin_)

  void OnStartElement(const wchar_t** attributes);
  void OnEndElement();

 private:
  bool has_surfType_ = false, has_area2DSurf_ = false, has_area3DSurf_ = false;
  bool has_elevMax_ = false, has_elevMin_ = false;
  double elevMin_ = 0.0, elevMax_ = 0.0, area3DSurf_ = 0.0, area2DSurf_ = 0.0;
  EnumSurfTypeEnum::Values surfType_ = 0;
  LXPnts* pnts_ = nullptr;
  FacesCollection* faces_;
  FeatureCollection* feature_;
};
