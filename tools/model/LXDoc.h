#pragma once
// The root of a job's LandXML document: the LandXML element's attributes, the units,
// project, application and roadway collections, and the switches that choose which parts
// of the document the program writes. The program's document derives from it, adds its
// own collections and writes the root element.

#include "platform/framework/values/CString.h"
#include "tools/model/ModelCollections.h"
#include "tools/model/Object.h"

class LXDoc : public Object {
 public:
  static constexpr int kIncludeCount = 16;
  enum Include { kIncUnits = 0, kIncRoadways, kIncProject, kIncApplication, kIncFifth, kIncCgPoints };

  LXDoc();
  LXDoc(const LXDoc&) = delete;
  LXDoc& operator=(const LXDoc&) = delete;
  // The collections are deleted by DeleteInternals, which the program's document calls.
  ~LXDoc() override;

  // Deletes the units, project, application and roadway collections; harmless twice.
  virtual void DeleteInternals();

  virtual const UnitsCollection& units() const { return *units_; }
  virtual UnitsCollection& units() { return *units_; }
  virtual const ProjectCollection& project() const { return *project_; }
  virtual ProjectCollection& project() { return *project_; }
  virtual const ApplicationCollection& application() const { return *application_; }
  virtual ApplicationCollection& application() { return *application_; }
  virtual const RoadwaysCollection& roadways() const { return *roadways_; }
  virtual RoadwaysCollection& roadways() { return *roadways_; }
  bool hasCollections() const { return units_ && project_ && application_ && roadways_; }

  virtual CString getDate() const { return date_; }
  virtual void setDate(CString v) {
    date_ = v;
    hasDate_ = true;
  }
  virtual bool hasValue_Date() const { return hasDate_; }
  virtual void resetValue_Date() { hasDate_ = false; }
  virtual CString getTime() const { return time_; }
  virtual void setTime(CString v) {
    time_ = v;
    hasTime_ = true;
  }
  virtual bool hasValue_Time() const { return hasTime_; }
  virtual void resetValue_Time() { hasTime_ = false; }
  virtual CString getVersion() const { return version_; }
  virtual void setVersion(CString v) {
    version_ = v;
    hasVersion_ = true;
  }
  virtual bool hasValue_Version() const { return hasVersion_; }
  virtual void resetValue_Version() { hasVersion_ = false; }
  virtual CString getLanguage() const { return language_; }
  virtual void setLanguage(CString v) {
    language_ = v;
    hasLanguage_ = true;
  }
  virtual bool hasValue_Language() const { return hasLanguage_; }
  virtual void resetValue_Language() { hasLanguage_ = false; }
  virtual bool getReadOnly() const { return readOnly_; }
  virtual void setReadOnly(bool v) {
    readOnly_ = v;
    hasReadOnly_ = true;
  }
  virtual bool hasValue_ReadOnly() const { return hasReadOnly_; }
  virtual void resetValue_ReadOnly() { hasReadOnly_ = false; }
  virtual int getLandXMLId() const { return landXMLId_; }
  virtual void setLandXMLId(int v) {
    landXMLId_ = v;
    hasLandXMLId_ = true;
  }
  virtual bool hasValue_LandXMLId() const { return hasLandXMLId_; }
  virtual void resetValue_LandXMLId() { hasLandXMLId_ = false; }
  virtual int getCrc() const { return crc_; }
  virtual void setCrc(int v) {
    crc_ = v;
    hasCrc_ = true;
  }
  virtual bool hasValue_Crc() const { return hasCrc_; }
  virtual void resetValue_Crc() { hasCrc_ = false; }

  void setIncCgPoints(int on) { include_[kIncCgPoints] = on; }
  int getInclude(int index) const { return (index >= 0 && index < kIncludeCount) ? include_[index] : 0; }
  void setInclude(int index, int on) {
    if (index >= 0 && index < kIncludeCount) include_[index] = on;
  }

 protected:
  // Gives the document fresh, empty collections (replacing any it has).
  virtual void lowInit();

 private:
  UnitsCollection* units_ = nullptr;
  RoadwaysCollection* roadways_ = nullptr;
  ProjectCollection* project_ = nullptr;
  ApplicationCollection* application_ = nullptr;
  int include_[kIncludeCount] = {1, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  CString date_, time_, version_ = L"1.0", language_ = L"English";
  bool hasDate_ = false, hasTime_ = false, hasVersion_ = true, hasLanguage_ = false;
  bool readOnly_ = false, hasReadOnly_ = false;
  int landXMLId_ = 0, crc_ = 0;
  bool hasLandXMLId_ = false, hasCrc_ = false;
};
