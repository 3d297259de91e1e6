/*
 * Container templates addressed by int indexes or opaque positions. CArray wraps a vector; CList
 * is a doubly linked chain of heap nodes; CMap pairs such a chain, which fixes iteration order,
 * with a std::map that finds the node for a key, so adding and removing must update both. A
 * position is a node pointer seen through its empty base; stepping moves it on before the element
 * is used, and null marks the end. The CTyped templates add no data: they cast between the stored
 * pointer type and a specific one, and removing an entry does not delete the object it points to.
 */
#pragma once
// Arrays, lists and maps with the interface our code is written against. Lists and maps
// hand out POSITION values (opaque node pointers) for iteration; maps iterate in the order
// their keys were first added, so output built from a map is the same on every run.

#include <cstddef>
#include <map>
#include <utility>
#include <vector>

#include "platform/framework/values/CString.h"
#include "platform/framework/values/WinTypes.h"

// Empty base of the list and map nodes. A position carries no record of its container, so it must
// be used only with the one that issued it, and only while its node exists.
struct __POSITION {};
using POSITION = __POSITION*;

// A forward declaration is enough, since CObject uses only pointers to it and a static member
// declaration.
struct CRuntimeClass;

// Base of objects that are kept in object lists and maps. Classes that declare a run-time
// class (RuntimeClass.h) answer GetRuntimeClass and IsKindOf with it and may be created by
// class or by class name.
class CObject {
 public:
  // Virtual, so deleting through a CObject pointer runs the derived destructor.
  virtual ~CObject() = default;
  virtual CRuntimeClass* GetRuntimeClass() const;
  bool IsKindOf(const CRuntimeClass* cls) const;
  static CRuntimeClass classCObject;
};

// ---------------------------------------------------------------------------------------------
template <class TYPE, class ARG_TYPE = const TYPE&>
class CArray {
 public:
  int GetSize() const { return static_cast<int>(v_.size()); }
  int GetCount() const { return GetSize(); }
  int GetUpperBound() const { return GetSize() - 1; }
  bool IsEmpty() const { return v_.empty(); }
  // New elements are value-initialized, so numbers and pointers start at zero. A negative size
  // empties the array.
  void SetSize(int n, int /*growBy*/ = -1) { v_.resize(n > 0 ? static_cast<std::size_t>(n) : 0); }
  void RemoveAll() { v_.clear(); }
  void FreeExtra() { v_.shrink_to_fit(); }

  // at() throws std::out_of_range for a bad index. A negative one turns into a huge unsigned value
  // and is caught the same way.
  const TYPE& GetAt(int i) const { return v_.at(static_cast<std::size_t>(i)); }
  TYPE& GetAt(int i) { return v_.at(static_cast<std::size_t>(i)); }
  TYPE& ElementAt(int i) { return v_.at(static_cast<std::size_t>(i)); }
  void SetAt(int i, ARG_TYPE e) { v_.at(static_cast<std::size_t>(i)) = e; }
  // Grows just enough to hold index i and fills the gap with default values: index 5 in an array
  // of 3 gives size 6, with 3 and 4 defaulted. A negative index is ignored.
  void SetAtGrow(int i, ARG_TYPE e) {
    if (i < 0) return;
    if (static_cast<std::size_t>(i) >= v_.size()) v_.resize(static_cast<std::size_t>(i) + 1);
    v_[static_cast<std::size_t>(i)] = e;
  }
  const TYPE& operator[](int i) const { return GetAt(i); }
  TYPE& operator[](int i) { return GetAt(i); }
  // The pointer and the iterators become invalid once an operation reallocates the vector.
  TYPE* GetData() { return v_.data(); }
  const TYPE* GetData() const { return v_.data(); }

  int Add(ARG_TYPE e) {
    v_.push_back(e);
    return GetSize() - 1;
  }
  // Returns the index of the first appended element, which equals the old size.
  int Append(const CArray& o) {
    const int at = GetSize();
    v_.insert(v_.end(), o.v_.begin(), o.v_.end());
    return at;
  }
  void Copy(const CArray& o) {
    if (this != &o) v_ = o.v_;
  }
  void InsertAt(int i, ARG_TYPE e, int count = 1) {
    if (i < 0) i = 0;
    // An index past the end first pads the array with default elements, so inserting one element
    // at 5 into 3 elements gives 6.
    if (i > GetSize()) v_.resize(static_cast<std::size_t>(i));
    v_.insert(v_.begin() + i, static_cast<std::size_t>(count > 0 ? count : 0), e);
  }
  void RemoveAt(int i, int count = 1) {
    if (i < 0 || i >= GetSize() || count <= 0) return;
    // Cuts the range at the end: removing 4 from index 3 of 5 elements erases indexes 3 and 4.
    const int end = (i + count > GetSize()) ? GetSize() : i + count;
    v_.erase(v_.begin() + i, v_.begin() + end);
  }

  auto begin() { return v_.begin(); }
  auto end() { return v_.end(); }
  auto begin() const { return v_.begin(); }
  auto end() const { return v_.end(); }
  std::vector<TYPE>& vec() { return v_; }
  const std::vector<TYPE>& vec() const { return v_; }

 private:
  std::vector<TYPE> v_;
};

using CStringArray = CArray<CString, const wchar_t*>;
using CDWordArray = CArray<DWORD, DWORD>;
using CUIntArray = CArray<UINT, UINT>;
using CWordArray = CArray<WORD, WORD>;
using CByteArray = CArray<BYTE, BYTE>;
using CPtrArray = CArray<void*, void*>;
using CObArray = CArray<CObject*, CObject*>;

// Typed view of a pointer array. BASE must store a pointer type that static_cast can turn into
// TYPE.
template <class BASE, class TYPE>
class CTypedPtrArray : public BASE {
 public:
  TYPE GetAt(int i) const { return static_cast<TYPE>(BASE::GetAt(i)); }
  // Returns the stored slot itself under another type, so assigning through it changes the array.
  // This relies on TYPE and the stored pointer having the same representation.
  TYPE& ElementAt(int i) { return reinterpret_cast<TYPE&>(BASE::ElementAt(i)); }
  void SetAt(int i, TYPE e) { BASE::SetAt(i, e); }
  void SetAtGrow(int i, TYPE e) { BASE::SetAtGrow(i, e); }
  int Add(TYPE e) { return BASE::Add(e); }
  void InsertAt(int i, TYPE e, int count = 1) { BASE::InsertAt(i, e, count); }
  TYPE operator[](int i) const { return GetAt(i); }
  TYPE& operator[](int i) { return ElementAt(i); }
};

// ---------------------------------------------------------------------------------------------
template <class TYPE, class ARG_TYPE = const TYPE&>
class CList {
  // Each element lives in its own heap node, so its address and position stay the same while
  // others come and go.
  struct Node : __POSITION {
    Node* prev = nullptr;
    Node* next = nullptr;
    TYPE data;
    explicit Node(ARG_TYPE d) : data(d) {}
  };
  static Node* N(POSITION p) { return static_cast<Node*>(p); }

 public:
  CList() = default;
  explicit CList(int /*blockSize*/) {}
  // Copying is disabled because the list owns its nodes; two lists sharing them would delete them
  // twice.
  CList(const CList&) = delete;
  CList& operator=(const CList&) = delete;
  ~CList() { RemoveAll(); }

  int GetCount() const { return count_; }
  int GetSize() const { return count_; }
  bool IsEmpty() const { return count_ == 0; }

  // The list must not be empty for the head and tail accessors and for RemoveHead and RemoveTail:
  // they dereference the end pointer without a test.
  TYPE& GetHead() { return head_->data; }
  const TYPE& GetHead() const { return head_->data; }
  TYPE& GetTail() { return tail_->data; }
  const TYPE& GetTail() const { return tail_->data; }

  POSITION AddHead(ARG_TYPE e) { return InsertBefore(head_, e); }
  POSITION AddTail(ARG_TYPE e) { return InsertAfter(tail_, e); }
  // Copies the elements in order and leaves other unchanged. A null other adds nothing, and other
  // must not be this list, because the walk would keep meeting the nodes it adds.
  void AddTail(CList* other) {
    for (Node* n = other ? other->head_ : nullptr; n; n = n->next) AddTail(n->data);
  }
  // Walks from tail to head, so the copied elements keep their order: adding {1, 2} in front of
  // {3} gives {1, 2, 3}.
  void AddHead(CList* other) {
    for (Node* n = other ? other->tail_ : nullptr; n; n = n->prev) AddHead(n->data);
  }
  TYPE RemoveHead() {
    // The value is copied first, because Unlink deletes the node that holds it.
    TYPE d = head_->data;
    Unlink(head_);
    return d;
  }
  TYPE RemoveTail() {
    TYPE d = tail_->data;
    Unlink(tail_);
    return d;
  }
  void RemoveAll() {
    while (head_) Unlink(head_);
  }

  POSITION GetHeadPosition() const { return head_; }
  POSITION GetTailPosition() const { return tail_; }
  // p must not be null. It already names the following node on return, so the element just visited
  // may be removed without breaking the walk.
  TYPE& GetNext(POSITION& p) {
    Node* n = N(p);
    p = n->next;
    return n->data;
  }
  const TYPE& GetNext(POSITION& p) const {
    Node* n = N(p);
    p = n->next;
    return n->data;
  }
  TYPE& GetPrev(POSITION& p) {
    Node* n = N(p);
    p = n->prev;
    return n->data;
  }
  const TYPE& GetPrev(POSITION& p) const {
    Node* n = N(p);
    p = n->prev;
    return n->data;
  }
  TYPE& GetAt(POSITION p) { return N(p)->data; }
  const TYPE& GetAt(POSITION p) const { return N(p)->data; }
  void SetAt(POSITION p, ARG_TYPE e) { N(p)->data = e; }
  void RemoveAt(POSITION p) {
    if (p) Unlink(N(p));
  }

  POSITION InsertBefore(POSITION p, ARG_TYPE e) {
    Node* at = N(p);
    Node* n = new Node(e);
    // A null position means the front of the list. If there is still no node, the list is empty
    // and the new one becomes both ends.
    if (!at) at = head_;
    if (!at) {
      head_ = tail_ = n;
    } else {
      n->next = at;
      n->prev = at->prev;
      if (at->prev) at->prev->next = n;
      else head_ = n;
      at->prev = n;
    }
    ++count_;
    return n;
  }
  POSITION InsertAfter(POSITION p, ARG_TYPE e) {
    Node* at = N(p);
    Node* n = new Node(e);
    // The mirror case: a null position means the back of the list, which is how AddTail works on
    // an empty list too.
    if (!at) at = tail_;
    if (!at) {
      head_ = tail_ = n;
    } else {
      n->prev = at;
      n->next = at->next;
      if (at->next) at->next->prev = n;
      else tail_ = n;
      at->next = n;
    }
    ++count_;
    return n;
  }
  // Searches from the node following after, so passing the last hit finds the next one. Elements
  // are compared with ==, which for CStringList compares the text.
  POSITION Find(ARG_TYPE e, POSITION after = nullptr) const {
    for (Node* n = after ? N(after)->next : head_; n; n = n->next)
      if (n->data == e) return n;
    return nullptr;
  }
  // Walks from the head, so the cost grows with index. A negative index or one past the end gives
  // null.
  POSITION FindIndex(int index) const {
    if (index < 0) return nullptr;
    Node* n = head_;
    while (n && index-- > 0) n = n->next;
    return n;
  }

 private:
  // Joins the neighbours, or moves the end pointer when there is no neighbour, then frees the
  // node. n is passed by value, so it still names the old node after head_ or tail_ changes.
  void Unlink(Node* n) {
    if (n->prev) n->prev->next = n->next;
    else head_ = n->next;
    if (n->next) n->next->prev = n->prev;
    else tail_ = n->prev;
    delete n;
    --count_;
  }
  Node* head_ = nullptr;
  Node* tail_ = nullptr;
  int count_ = 0;
};

using CPtrList = CList<void*, void*>;
using CObList = CList<CObject*, CObject*>;
using CStringList = CList<CString, const wchar_t*>;

// Typed view of a pointer list. Its AddHead and AddTail hide the base overloads that copy a whole
// list.
template <class BASE, class TYPE>
class CTypedPtrList : public BASE {
 public:
  TYPE& GetHead() { return reinterpret_cast<TYPE&>(BASE::GetHead()); }
  TYPE GetHead() const { return static_cast<TYPE>(BASE::GetHead()); }
  TYPE& GetTail() { return reinterpret_cast<TYPE&>(BASE::GetTail()); }
  TYPE GetTail() const { return static_cast<TYPE>(BASE::GetTail()); }
  TYPE RemoveHead() { return static_cast<TYPE>(BASE::RemoveHead()); }
  TYPE RemoveTail() { return static_cast<TYPE>(BASE::RemoveTail()); }
  POSITION AddHead(TYPE e) { return BASE::AddHead(e); }
  POSITION AddTail(TYPE e) { return BASE::AddTail(e); }
  TYPE& GetNext(POSITION& p) { return reinterpret_cast<TYPE&>(BASE::GetNext(p)); }
  TYPE GetNext(POSITION& p) const { return static_cast<TYPE>(BASE::GetNext(p)); }
  TYPE& GetPrev(POSITION& p) { return reinterpret_cast<TYPE&>(BASE::GetPrev(p)); }
  TYPE GetPrev(POSITION& p) const { return static_cast<TYPE>(BASE::GetPrev(p)); }
  TYPE& GetAt(POSITION p) { return reinterpret_cast<TYPE&>(BASE::GetAt(p)); }
  TYPE GetAt(POSITION p) const { return static_cast<TYPE>(BASE::GetAt(p)); }
  void SetAt(POSITION p, TYPE e) { BASE::SetAt(p, e); }
  POSITION InsertBefore(POSITION p, TYPE e) { return BASE::InsertBefore(p, e); }
  POSITION InsertAfter(POSITION p, TYPE e) { return BASE::InsertAfter(p, e); }
  POSITION Find(TYPE e, POSITION after = nullptr) const { return BASE::Find(e, after); }
};

// ---------------------------------------------------------------------------------------------
template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
class CMap {
  struct Node : __POSITION {
    Node* prev = nullptr;
    Node* next = nullptr;
    KEY key;
    // Value-initialized, so a key created by operator[] starts with a null pointer, zero or empty
    // string.
    VALUE value{};
    explicit Node(const KEY& k) : key(k) {}
  };
  static Node* N(POSITION p) { return static_cast<Node*>(p); }

 public:
  CMap() = default;
  explicit CMap(int /*blockSize*/) {}
  CMap(const CMap&) = delete;
  CMap& operator=(const CMap&) = delete;
  ~CMap() { RemoveAll(); }

  int GetCount() const { return static_cast<int>(index_.size()); }
  int GetSize() const { return GetCount(); }
  bool IsEmpty() const { return index_.empty(); }
  // Does nothing: lookup uses an ordered tree, so there is no table to size. KEY needs operator<
  // instead of a hash.
  void InitHashTable(UINT, bool = true) {}

  // Leaves out untouched when the key is missing. KEY(key) makes an owned key for the search, so a
  // string map compares text and not addresses.
  bool Lookup(ARG_KEY key, VALUE& out) const {
    const auto it = index_.find(KEY(key));
    if (it == index_.end()) return false;
    out = it->second->value;
    return true;
  }
  // Adds the key when it is missing, so use Lookup for a pure test. The reference stays valid
  // until that key is removed, because nodes do not move.
  VALUE& operator[](ARG_KEY key) {
    const KEY k(key);
    auto it = index_.find(k);
    if (it != index_.end()) return it->second->value;
    Node* n = new Node(k);
    // New nodes go to the tail. Overwriting an existing key keeps its place, while a key removed
    // and added again moves to the end.
    n->prev = tail_;
    if (tail_) tail_->next = n;
    else head_ = n;
    tail_ = n;
    index_.emplace(k, n);
    return n->value;
  }
  void SetAt(ARG_KEY key, ARG_VALUE v) { (*this)[key] = v; }
  bool RemoveKey(ARG_KEY key) {
    const auto it = index_.find(KEY(key));
    if (it == index_.end()) return false;
    Node* n = it->second;
    // The index entry and the chain links both go before the node is freed, so neither is left
    // pointing at it.
    index_.erase(it);
    if (n->prev) n->prev->next = n->next;
    else head_ = n->next;
    if (n->next) n->next->prev = n->prev;
    else tail_ = n->prev;
    delete n;
    return true;
  }
  void RemoveAll() {
    for (Node* n = head_; n;) {
      // The next pointer is saved because n is gone after the delete.
      Node* nx = n->next;
      delete n;
      n = nx;
    }
    head_ = tail_ = nullptr;
    index_.clear();
  }
  POSITION GetStartPosition() const { return head_; }
  // Copies the pair out and moves p on, so the key just returned may be removed during the walk. p
  // must not be null: test GetStartPosition first, which is null for an empty map.
  void GetNextAssoc(POSITION& p, KEY& key, VALUE& value) const {
    Node* n = N(p);
    key = n->key;
    value = n->value;
    p = n->next;
  }

 private:
  std::map<KEY, Node*> index_;
  Node* head_ = nullptr;
  Node* tail_ = nullptr;
};

using CMapStringToPtr = CMap<CString, const wchar_t*, void*, void*>;
using CMapStringToOb = CMap<CString, const wchar_t*, CObject*, CObject*>;
using CMapStringToString = CMap<CString, const wchar_t*, CString, const wchar_t*>;
using CMapWordToPtr = CMap<WORD, WORD, void*, void*>;
using CMapWordToOb = CMap<WORD, WORD, CObject*, CObject*>;
using CMapPtrToPtr = CMap<void*, void*, void*, void*>;
using CMapPtrToWord = CMap<void*, void*, WORD, WORD>;

// Typed view of a pointer map. BASE has to be a CMap type itself, as the traits below match only
// that and have no general definition.
template <class BASE, class KEY, class VALUE>
class CTypedPtrMap : public BASE {
 public:
  bool Lookup(KEY key, VALUE& out) const {
    // The base fills a reference to its own value type, which cannot bind to VALUE, so the result
    // passes through a local and is cast afterwards.
    typename BaseValue<BASE>::type v{};
    if (!BASE::Lookup(key, v)) return false;
    out = static_cast<VALUE>(v);
    return true;
  }
  // As in the base, a missing key is added with a null value.
  VALUE& operator[](KEY key) { return reinterpret_cast<VALUE&>(BASE::operator[](key)); }
  void SetAt(KEY key, VALUE v) { BASE::SetAt(key, v); }
  bool RemoveKey(KEY key) { return BASE::RemoveKey(key); }
  void GetNextAssoc(POSITION& p, KEY& key, VALUE& value) const {
    typename BaseKey<BASE>::type k{};
    typename BaseValue<BASE>::type v{};
    BASE::GetNextAssoc(p, k, v);
    key = static_cast<KEY>(k);
    value = static_cast<VALUE>(v);
  }

 private:
  // Picks the value type out of a CMap; BaseKey does the same for the key type.
  template <class M>
  struct BaseValue;
  template <class K, class AK, class V, class AV>
  struct BaseValue<CMap<K, AK, V, AV>> {
    using type = V;
  };
  template <class M>
  struct BaseKey;
  template <class K, class AK, class V, class AV>
  struct BaseKey<CMap<K, AK, V, AV>> {
    using type = K;
  };
};
