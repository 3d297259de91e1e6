#pragma once
// What the LandXML import builds into: the target document, the model objects it makes for
// each element and where it files them. The element builder (LandXML.h) decides which
// element is built under which parent and with which name; the factory makes the objects
// and keeps them in the document's collections, so one builder serves the program's own
// element classes and the plain model classes alike.
//
// LandXMLModelFactory, the default below, makes the plain model classes and keeps the groups
// and named members in collections of its own; it owns everything it made.

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/framework/values/CString.h"
#include "tools/model/Object.h"

class LXDoc;
class CgPoint;
class Units;
class Definition;
class Surface;

namespace tw::jobdata {

class LandXMLFactory {
 public:
  virtual ~LandXMLFactory() = default;

  // The document the import reads into (its Units, Application and Roadways collections).
  virtual LXDoc& Document() = 0;
  // The job's units, which a file's units must match; null when the job has none (metres,
  // decimal degrees).
  virtual const Units* JobUnits();

  // Groups of the document: Alignments, CgPoints, Surfaces, PlanFeatures, Parcels. Find
  // answers the group filed under the key, or null; Make makes one, files it under the key
  // and answers it (the document owns it).
  virtual Object* FindGroup(LandXMLElemType type, const CString& key) = 0;
  virtual Object* MakeGroup(LandXMLElemType type, const CString& key) = 0;
  // Named members of an element: an Alignment of an Alignments group, a Surface of a
  // Surfaces group, a Parcel, a PlanFeature, a Profile of an Alignment, a ProfAlign or
  // ProfSurf of a Profile, the CoordGeom of a Parcel (key empty). Make sets the member's name
  // to the key where the element has one.
  virtual Object* FindMember(Object* owner, LandXMLElemType type, const CString& key) = 0;
  virtual Object* MakeMember(Object* owner, LandXMLElemType type, const CString& key) = 0;
  // Unnamed members appended in document order: the CoordGeoms of an Alignment or a
  // PlanFeature; the Line, Curve, Spiral and Chain elements of a CoordGeom; a GradeModel of
  // the document (owner null).
  virtual Object* Append(Object* owner, LandXMLElemType type) = 0;

  // A surface's definition. Whether its points and faces are read now is the factory's
  // choice (its load-into-cache flag): the program's surfaces read them when first needed,
  // through a second load of the same file.
  virtual Definition* NewDefinition(Surface* surface) = 0;

  // Points of a CgPoints group. NewPoint makes an unfiled point with the group as parent;
  // FilePoint files it under the name. A point filed earlier under that name is taken out of
  // the group and deleted (with its marker); filing the same point under a new name moves it.
  virtual CgPoint* NewPoint(Object* group) = 0;
  virtual void FilePoint(Object* group, CgPoint* point, const CString& name) = 0;

  // Whether the file is a background map beside the job's own file: what it brings is marked
  // as the background's (Object::isBackground), and its Application element is not taken as
  // the job's.
  virtual bool Background() const { return false; }

  // Elements the reader keeps as the file's XML text (LandXML::Verbatim): a Feature element
  // with the element it stands in (true when that element keeps Features), the break lines and
  // other parts of a surface's source data with the source data (true when it keeps them).
  virtual bool KeepFeature(Object* owner, const std::wstring& xml);
  virtual bool KeepSourceData(Object* sourceData, const std::wstring& xml) {
    (void)sourceData;
    (void)xml;
    return false;
  }

  // The start tag of an element the builder made: the element reads its attributes.
  virtual void Start(Object* element, LandXMLElemType type, const wchar_t** attributes) = 0;
  // The end tag of an element the builder made current: the element reads its text and
  // does its end-of-element work (marks itself loaded, draws itself).
  virtual void Finish(Object* element, LandXMLElemType type, const wchar_t* text) = 0;
};

// The default factory: plain model classes, filed in its own collections. The names of the
// groups and members keep the order they came in.
class LandXMLModelFactory : public LandXMLFactory {
 public:
  // Reads into the given document (not owned), or into one of its own.
  explicit LandXMLModelFactory(LXDoc* document = nullptr);
  ~LandXMLModelFactory() override;
  LandXMLModelFactory(const LandXMLModelFactory&) = delete;
  LandXMLModelFactory& operator=(const LandXMLModelFactory&) = delete;

  LXDoc& Document() override { return *document_; }
  Object* FindGroup(LandXMLElemType type, const CString& key) override;
  Object* MakeGroup(LandXMLElemType type, const CString& key) override;
  Object* FindMember(Object* owner, LandXMLElemType type, const CString& key) override;
  Object* MakeMember(Object* owner, LandXMLElemType type, const CString& key) override;
  Object* Append(Object* owner, LandXMLElemType type) override;
  Definition* NewDefinition(Surface* surface) override;
  CgPoint* NewPoint(Object* group) override;
  void FilePoint(Object* group, CgPoint* point, const CString& name) override;
  void Start(Object* element, LandXMLElemType type, const wchar_t** attributes) override;
  void Finish(Object* element, LandXMLElemType type, const wchar_t* text) override;

  // What was built, for callers that walk it: the groups of a kind and the members of an
  // element, in the order they came; the key each was filed under. (The program's document
  // writes what its factory builds: LXDocLQ::toXml.)
  std::vector<Object*> Groups(LandXMLElemType type) const;
  std::vector<Object*> Members(const Object* owner) const;
  CString KeyOf(const Object* item) const;

 private:
  struct Node {
    std::vector<Object*> order;
    std::unordered_map<std::wstring, Object*> byName;
  };
  Node& NodeOf(const Object* owner);
  void Remove(Node& node, Object* item);
  void DeleteTree(Object* item);

  std::unique_ptr<LXDoc> ownDocument_;
  LXDoc* document_ = nullptr;
  std::map<LandXMLElemType, Node> groups_;
  std::unordered_map<const Object*, Node> members_;
  std::unordered_map<const Object*, CString> keys_;
};

}  // namespace tw::jobdata
