#pragma once
// The map's 256-entry colour table (8-bit RGB); DXF layers and entities use the same numbers.

namespace tw::mapview {

struct MapColor {
  unsigned char r, g, b;
};
extern const MapColor kMapColors[256];

}  // namespace tw::mapview
