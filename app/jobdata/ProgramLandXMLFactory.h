#pragma once
// The program's LandXML import: the element builder (LandXML.h) reads into the job's document
// (theLXDoc) and makes the job model's own element classes, filed in the document's
// collections, so that what a file brings in is drawn, edited and saved like the job's own
// data.
//
// A surface's Definition is read lazily: the first import keeps its attributes but not its
// points and faces; SurfaceLQ::EnsureDefinitionLoaded marks it for loading and has the file
// read a second time through the job model's reader (LandXmlReaderSeam), which fills only what is marked (the rest
// of the document stays as it is).

#include <unordered_map>

#include "app/jobdata/LandXMLFactory.h"
#include "app/jobdata/ModelSeams.h"

class LXDocLQ;

namespace tw::jobdata {

class ProgramLandXMLFactory : public LandXMLModelFactory {
 public:
  // Reads into the given document; the program's one document when null. A re-read (a
  // surface's points) adds no unnamed elements. A background map's groups and the elements
  // it files in them are marked as the background's.
  explicit ProgramLandXMLFactory(LXDocLQ* document = nullptr, bool rereading = false, bool background = false);

  bool Background() const override { return background_; }

  Object* FindGroup(LandXMLElemType type, const CString& key) override;
  Object* MakeGroup(LandXMLElemType type, const CString& key) override;
  Object* FindMember(Object* owner, LandXMLElemType type, const CString& key) override;
  Object* MakeMember(Object* owner, LandXMLElemType type, const CString& key) override;
  Object* Append(Object* owner, LandXMLElemType type) override;
  Definition* NewDefinition(Surface* surface) override;
  CgPoint* NewPoint(Object* group) override;
  void FilePoint(Object* group, CgPoint* point, const CString& name) override;
  bool KeepFeature(Object* owner, const std::wstring& xml) override;
  bool KeepSourceData(Object* sourceData, const std::wstring& xml) override;
  void Start(Object* element, LandXMLElemType type, const wchar_t** attributes) override;
  void Finish(Object* element, LandXMLElemType type, const wchar_t* text) override;

 private:
  Object* MakeGroupOf(LandXMLElemType type, const CString& key);
  Object* MakeMemberOf(Object* owner, LandXMLElemType type, const CString& key);

  LXDocLQ& doc_;
  bool rereading_ = false;
  bool background_ = false;
  // The name each point of this import was filed under.
  std::unordered_map<const CgPoint*, CString> filed_;
};

// Imports a LandXML file into the job's document; 1 when the whole file was read. The job's
// own file becomes the document's source file (the one surfaces are re-read from, and that its
// saves guard); a background map (background true) stays apart from the job's elements: the
// job's saves leave out what it brought, and its maker is not taken as the job's.
int ImportLandXmlFile(const CString& path, bool showMessages = true, bool background = false);

}  // namespace tw::jobdata
