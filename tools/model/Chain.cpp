#include "tools/model/Chain.h"

#include "tools/model/AttrIO.h"
#include "tools/model/PointType.h"

using namespace tw::model;

Chain::Chain(Object* parent) : CoordGeomType(parent) {
  setType(eChain);
  setLoadFlag(static_cast<int>(kDefaultFlags));
}

Chain::~Chain() { delete end_; }

void Chain::setEndPoint(End* end) {
  if (end_ != end) delete end_;
  end_ = end;
}

void Chain::Copy(const Chain* source) {
  if (!source || source == this) return;
  setParent(source->getParent());
  names_.RemoveAll();
  for (POSITION pos = source->names_.GetHeadPosition(); pos;) names_.AddTail(source->names_.GetNext(pos));
  if (source->hasValue_Name()) setName(source->getName());
  if (source->hasValue_Code()) setCode(source->getCode());
  if (source->hasValue_DTMAttribute()) setDTMAttribute(source->getDTMAttribute());
  if (source->hasValue_PointGeometry()) setPointGeometry(source->getPointGeometry());
  if (source->hasValue_Role()) setRole(source->getRole());
}

void Chain::toStream(FStream& stream) {
  for (POSITION pos = names_.GetHeadPosition(); pos;) {
    StringObject::streamOut(names_.GetNext(pos), stream);
    stream.write(L" ");
  }
}

void Chain::toXml(FStream& stream) {
  stream.write(L"<Chain");
  if (has_name_) WriteAttr(stream, L"name", name_);
  if (has_desc_) WriteAttr(stream, L"desc", desc_);
  if (has_code_) WriteAttr(stream, L"code", code_);
  if (has_state_) WriteEnumAttr<EnumStateType>(stream, L"state", state_);
  if (has_pointGeometry_) WriteEnumAttr<EnumPointGeometryType>(stream, L"pointGeometry", pointGeometry_);
  if (has_dtmAttribute_) WriteEnumAttr<EnumDTMAttributeType>(stream, L"DTMAttribute", dtmAttribute_);
  if (has_timeStamp_) WriteAttr(stream, L"timeStamp", timeStamp_);
  if (has_role_) WriteEnumAttr<EnuvOzudedRoleType>(stream, L"role", role_);
  stream.write(L">");
  toStream(stream);
  stream.write(L"</Chain>");
}

void Chain::OnStartElement(const wchar_t** a) {
  ReadTextAttr(a, L"name", [this](const CString& v) { setName(v); });
  ReadTextAttr(a, L"desc", [this](const CString& v) { setDesc(v); });
  ReadTextAttr(a, L"code", [this](const CString& v) { setCode(v); });
  ReadTextAttr(a, L"timeStamp", [this](const CString& v) { setTimeStamp(v); });
  ReadEnumAttr<EnumPointGeometryType>(a, L"pointGeometry", [this](int v) { setPointGeometry(v); });
  ReadEnumAttr<EnumDTMAttributeType>(a, L"DTMAttribute", [this](int v) { setDTMAttribute(v); });
  ReadEnumAttr<EnuvOzudedRoleType>(a, L"role", [this](int v) { setRole(v); });
  ReadEnumAttr<EnumStateType>(a, L"state", [this](int v) { setState(v); });
}
