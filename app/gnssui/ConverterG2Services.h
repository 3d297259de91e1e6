#pragma once
// The GNSS manager's grid conversions on the coordinate converter: a receiver's positions
// become grid positions of the job's coordinate system (the one the job put in force), so the
// map's live position, and stake-out through it, follow the receiver. The program's services
// derive from this class and add the windows.

#include <functional>

#include "app/gnss/G2Services.h"

class CGPSPosition;

namespace gnssui {

class ConverterG2Services : public G2Services {
 public:
  // Null: the program's converter, looked up at each call.
  explicit ConverterG2Services(CGPSPosition* converter = nullptr) : m_converter(converter) {}
  // The converter asked for at each use (the program makes it on first use, after this object).
  explicit ConverterG2Services(std::function<CGPSPosition&()> converter) : m_lookup(std::move(converter)) {}

  // Manager thread and user-interface thread; the converter takes its own lock.
  int LlhToGrid(double latitude, double longitude, double height, double* northing, double* easting,
                double* elevation) override;
  CString GetConverterError() override;

 protected:
  CGPSPosition& Converter();

 private:
  CGPSPosition* m_converter = nullptr;
  std::function<CGPSPosition&()> m_lookup;
};

}  // namespace gnssui
