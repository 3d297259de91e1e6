#pragma once
// The header elements of a LandXML document: Project and Application.

#include "platform/framework/values/CString.h"
#include "tools/model/LandXMLEnums.h"
#include "tools/model/ModelCollections.h"
#include "tools/model/Object.h"

#define TW_TEXT_QUAD(Name, member)                              \
  virtual CString get##Name() const { return member; }          \
  virtual void set##Name(CString v) {                           \
    member = v;                                                 \
    has_##member = true;                                        \
  }                                                             \
  virtual bool hasValue_##Name() const { return has_##member; } \
  virtual void resetValue_##Name() { has_##member = false; }

class Project : public Object {
 public:
  Project();
  Project(const Project&) = delete;
  Project& operator=(const Project&) = delete;
  ~Project() override;
  void toXml(FStream& stream) override;

  virtual const FeatureCollection& Feature() const { return *feature_; }
  virtual FeatureCollection& Feature() { return *feature_; }
  TW_TEXT_QUAD(Name, name_)
  TW_TEXT_QUAD(Desc, desc_)
  virtual EnumStateType::Values getState() const { return state_; }
  virtual void setState(EnumStateType::Values v) {
    state_ = v;
    has_state_ = true;
  }
  virtual bool hasValue_State() const { return has_state_; }
  virtual void resetValue_State() { has_state_ = false; }
  // The job folder; kept, never written.
  TW_TEXT_QUAD(Dir, dir_)

 private:
  CString name_, desc_, dir_;
  EnumStateType::Values state_ = 0;
  bool has_name_ = false, has_desc_ = false, has_dir_ = false, has_state_ = false;
  FeatureCollection* feature_;
};

class Application : public Object {
 public:
  Application();
  ~Application() override;
  void toXml(FStream& stream) override;

  TW_TEXT_QUAD(Name, name_)
  TW_TEXT_QUAD(Desc, desc_)
  TW_TEXT_QUAD(Manufacturer, manufacturer_)
  TW_TEXT_QUAD(Version, version_)
  TW_TEXT_QUAD(ManufacturerURL, manufacturerURL_)
  TW_TEXT_QUAD(TimeStamp, timeStamp_)

 private:
  CString name_, desc_, manufacturer_, version_, manufacturerURL_, timeStamp_;
  bool has_name_ = false, has_desc_ = false, has_manufacturer_ = false, has_version_ = false;
  bool has_manufacturerURL_ = false, has_timeStamp_ = false;
};

#undef TW_TEXT_QUAD
