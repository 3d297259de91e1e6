// LandXML bytes under fuzzing: the reader and the element builder read them into a fresh
// document twice (the second read must add nothing below loaded elements), and the document
// built is written back out.
#include <cstddef>
#include <cstdint>

#include "app/jobdata/LandXML.h"
#include "app/jobdata/LandXMLFactory.h"
#include "tools/model/FStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tw::jobdata::LandXMLModelFactory factory;
  tw::jobdata::LandXML reader(factory);
  reader.SetShowMessages(false);
  const char* bytes = reinterpret_cast<const char*>(data);
  reader.LoadBytes(bytes, size);
  reader.LoadBytes(bytes, size);
  FStream out;
  factory.WriteDocument(out);
  return 0;
}
