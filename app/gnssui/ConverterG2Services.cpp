/*
 * Grid conversions and their error texts are forwarded to one converter, chosen afresh at each
 * call.
 */
#include "app/gnssui/ConverterG2Services.h"

#include "app/gnssui/GPSPosition.h"

namespace gnssui {

// A converter given by pointer wins over the lookup; with neither, TheConverter() serves.
CGPSPosition& ConverterG2Services::Converter() {
  return m_converter ? *m_converter : m_lookup ? m_lookup() : TheConverter();
}

int ConverterG2Services::LlhToGrid(double latitude, double longitude, double height, double* northing, double* easting,
                                   double* elevation) {
  return Converter().LlhToGrid(latitude, longitude, height, northing, easting, elevation);
}

CString ConverterG2Services::GetConverterError() { return Converter().GetLastError(); }

}  // namespace gnssui
