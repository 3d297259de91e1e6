#pragma once
// The LandXML Feature element (user properties of an element) and OffsetVals.
//
// A Feature read from a file (another program's extension data: Property, DocFileRef and
// nested Feature elements, or anything else) is kept as the file's own XML text and written
// back as it came.

#include <string>

#include "platform/framework/values/CString.h"
#include "tools/model/Object.h"

class LXFeature : public Object {
 public:
  explicit LXFeature(Object* parent) : Object(parent) {}
  ~LXFeature() override;
  void toXml(FStream& stream) override;

  virtual CString getCode() const { return code_; }
  virtual void setCode(CString v) {
    code_ = v;
    hasCode_ = true;
  }
  virtual bool hasValue_Code() const { return hasCode_; }
  virtual void resetValue_Code() { hasCode_ = false; }
  virtual CString getSource() const { return source_; }
  virtual void setSource(CString v) {
    source_ = v;
    hasSource_ = true;
  }
  virtual bool hasValue_Source() const { return hasSource_; }
  virtual void resetValue_Source() { hasSource_ = false; }

  // The Feature elements as a file held them (XML text, one or more elements); written in
  // place of the code and source when not empty.
  const std::wstring& Xml() const { return xml_; }
  void AppendXml(const std::wstring& xml) { xml_ += xml; }

 private:
  CString code_;
  CString source_;
  std::wstring xml_;
  bool hasCode_ = false;
  bool hasSource_ = false;
};

namespace tw::model {
// Keeps a Feature element's XML text with the element of the model it belongs to (in its list
// of Features); false when the element keeps no Features.
bool KeepFeatureXml(Object* owner, const std::wstring& xml);
}  // namespace tw::model

class OffsetVals : public Object {
 public:
  OffsetVals() : Object(nullptr) {}
  ~OffsetVals() override;
  void toXml(FStream& stream) override;

  virtual double getOffsetInOut() const { return inOut_; }
  virtual void setOffsetInOut(double v) {
    inOut_ = v;
    hasInOut_ = true;
  }
  virtual bool hasValue_OffsetInOut() const { return hasInOut_; }
  virtual void resetValue_OffsetInOut() { hasInOut_ = false; }
  virtual double getOffsetLeftRight() const { return leftRight_; }
  virtual void setOffsetLeftRight(double v) {
    leftRight_ = v;
    hasLeftRight_ = true;
  }
  virtual bool hasValue_OffsetLeftRight() const { return hasLeftRight_; }
  virtual void resetValue_OffsetLeftRight() { hasLeftRight_ = false; }
  virtual double getOffsetUpDown() const { return upDown_; }
  virtual void setOffsetUpDown(double v) {
    upDown_ = v;
    hasUpDown_ = true;
  }
  virtual bool hasValue_OffsetUpDown() const { return hasUpDown_; }
  virtual void resetValue_OffsetUpDown() { hasUpDown_ = false; }

 private:
  double inOut_ = 0.0;
  double leftRight_ = 0.0;
  double upDown_ = 0.0;
  bool hasInOut_ = false;
  bool hasLeftRight_ = false;
  bool hasUpDown_ = false;
};
