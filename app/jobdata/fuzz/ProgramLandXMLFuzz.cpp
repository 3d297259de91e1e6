// LandXML bytes under fuzzing through the program's own import: the element builder makes the
// job model's classes in a fresh document, the surfaces' definitions are read a second time
// as a lazy load does, and the document is written out as LandXML.
#include <cstddef>
#include <cstdint>

#include "app/jobdata/LXDocLQ.h"
#include "app/jobdata/LandXML.h"
#include "app/jobdata/ProgramLandXMLFactory.h"
#include "tools/model/FStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* bytes = reinterpret_cast<const char*>(data);
  LXDocLQ doc;
  {
    tw::jobdata::ProgramLandXMLFactory factory(&doc);
    tw::jobdata::LandXML reader(factory);
    reader.SetShowMessages(false);
    if (!reader.LoadBytes(bytes, size)) return 0;
  }
  {
    tw::jobdata::ProgramLandXMLFactory factory(&doc, true);
    tw::jobdata::LandXML reader(factory);
    reader.SetShowMessages(false);
    reader.LoadBytes(bytes, size);
  }
  FStream out;
  doc.toXml(out);
  return 0;
}
