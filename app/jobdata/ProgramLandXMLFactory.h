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
  // surface's points) adds no unnamed elements.
  explicit ProgramLandXMLFactory(LXDocLQ* document = nullptr, bool rereading = false);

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

 private:
  LXDocLQ& doc_;
  bool rereading_ = false;
  // The name each point of this import was filed under.
  std::unordered_map<const CgPoint*, CString> filed_;
};

// Imports a LandXML file into the job's document; the file becomes the document's source
// file (the one surfaces are re-read from). 1 when the whole file was read.
int ImportLandXmlFile(const CString& path, bool showMessages = true);

}  // namespace tw::jobdata
