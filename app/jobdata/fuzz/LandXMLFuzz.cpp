// LandXML bytes under fuzzing: the reader and the element builder read them twice into a fresh
// document of the program (the second read must add nothing below loaded elements), and the
// program's writer writes the document built, every collection it keeps included (surfaces
// aside: their points are read from their file when written, which ProgramLandXMLFuzz covers).
#include <cstddef>
#include <cstdint>

#include "app/jobdata/LXDocLQ.h"
#include "app/jobdata/LandXML.h"
#include "app/jobdata/ProgramLandXMLFactory.h"
#include "tools/model/FStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* bytes = reinterpret_cast<const char*>(data);
  LXDocLQ doc;
  for (int read = 0; read < 2; ++read) {
    tw::jobdata::ProgramLandXMLFactory factory(&doc);
    tw::jobdata::LandXML reader(factory);
    reader.SetShowMessages(false);
    reader.LoadBytes(bytes, size);
  }
  for (int include : {static_cast<int>(LXDocLQ::kIncCgPoints), static_cast<int>(LXDocLQ::kIncAlignments),
                      static_cast<int>(LXDocLQ::kIncGradeModels), static_cast<int>(LXDocLQ::kIncParcels),
                      static_cast<int>(LXDocLQ::kIncPlanFeatures)})
    doc.setInclude(include, 1);
  FStream out;
  doc.toXml(out);
  return 0;
}
