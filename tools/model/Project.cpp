#include "tools/model/Project.h"

#include "tools/model/FStream.h"
#include "tools/model/LXFeature.h"
#include "tools/model/ValueObject.h"

Project::Project() : Object(nullptr), feature_(new FeatureCollection) {}

Project::~Project() { delete feature_; }

void Project::toXml(FStream& stream) {
  stream.write(L"<Project");
  if (has_name_) WriteAttr(stream, L"name", name_);
  if (has_desc_) WriteAttr(stream, L"desc", desc_);
  if (has_state_) {
    WriteAttrOpen(stream, L"state");
    EnumStateType::streamOut(state_, stream);
    WriteAttrClose(stream);
  }
  stream.write(L">");
  if (feature_) feature_->toXml(stream);
  stream.write(L"</Project>");
}

Application::Application() : Object(nullptr) {}

Application::~Application() = default;

void Application::toXml(FStream& stream) {
  stream.write(L"<Application");
  if (has_name_) WriteAttr(stream, L"name", name_);
  if (has_desc_) WriteAttr(stream, L"desc", desc_);
  if (has_manufacturer_) WriteAttr(stream, L"manufacturer", manufacturer_);
  if (has_version_) WriteAttr(stream, L"version", version_);
  if (has_manufacturerURL_) WriteAttr(stream, L"manufacturerURL", manufacturerURL_);
  // An empty time stamp (as exporters write one) is no date and time: it is left out.
  if (has_timeStamp_ && !timeStamp_.IsEmpty()) WriteAttr(stream, L"timeStamp", timeStamp_);
  stream.write(L"></Application>");
}
