#pragma once
// The enumerated attribute values of LandXML, each kept as the index of its text in a fixed
// table. Index 0 of every table is "null", the absence of a value. Texts compare exactly
// (letter case and blanks included).

#include "platform/framework/values/CString.h"

class FStream;

template <class Table>
class LandXMLEnum {
 public:
  using Values = int;

  // The index of the text, or -1 when it is not in the table.
  static Values parseString(CString text) {
    for (int i = 0; i < Table::m_kNumValues; ++i) {
      if (text == Table::m_arrValues[i]) return i;
    }
    return -1;
  }
  // The text of an index; an empty text for an index outside the table.
  static const wchar_t* String(Values value) {
    return (value >= 0 && value < Table::m_kNumValues) ? Table::m_arrValues[value] : L"";
  }
  static void streamOut(Values value, FStream& stream);
  static int getCount() { return Table::m_kNumValues; }
};

void LandXMLEnumWrite(const wchar_t* text, FStream& stream);

template <class Table>
void LandXMLEnum<Table>::streamOut(Values value, FStream& stream) {
  LandXMLEnumWrite(String(value), stream);
}

#define TW_LANDXML_ENUM(Name, Count)                \
  class Name : public LandXMLEnum<Name> {           \
   public:                                          \
    static constexpr int m_kNumValues = Count;      \
    static const wchar_t* const m_arrValues[Count]; \
  };

TW_LANDXML_ENUM(EnumStateType, 5)
TW_LANDXML_ENUM(EnuvOzudedRoleType, 8)
TW_LANDXML_ENUM(EnumPointGeometryType, 3)
TW_LANDXML_ENUM(EnumDTMAttributeType, 15)
TW_LANDXML_ENUM(EnumClockwise, 3)
TW_LANDXML_ENUM(EnumCurveType, 3)
TW_LANDXML_ENUM(EnumZoneSurfaceType, 3)
TW_LANDXML_ENUM(EnumXsVolCalcMethodType, 3)
TW_LANDXML_ENUM(EnumSpiralType, 11)
TW_LANDXML_ENUM(EnumSurfTypeEnum, 3)
TW_LANDXML_ENUM(EnumZoneVertType, 3)
TW_LANDXML_ENUM(EnumZoneHingeType, 4)
TW_LANDXML_ENUM(EnumZoneCategoryType, 20)
TW_LANDXML_ENUM(EnumSideofRoadType, 4)
TW_LANDXML_ENUM(EnumSurvPntType, 4)
TW_LANDXML_ENUM(EnumAngularType, 5)
TW_LANDXML_ENUM(EnumImpLinear, 5)
TW_LANDXML_ENUM(EnumImpArea, 5)
TW_LANDXML_ENUM(EnumImpVolume, 7)
TW_LANDXML_ENUM(EnumImpTemperature, 3)
TW_LANDXML_ENUM(EnumImpPressure, 3)
TW_LANDXML_ENUM(EnumImpDiameter, 4)
TW_LANDXML_ENUM(EnumImpWidth, 4)
TW_LANDXML_ENUM(EnumImpHeight, 4)
TW_LANDXML_ENUM(EnumMetLinear, 5)
TW_LANDXML_ENUM(EnumMetArea, 5)
TW_LANDXML_ENUM(EnumMetVolume, 4)
TW_LANDXML_ENUM(EnumMetTemperature, 3)
TW_LANDXML_ENUM(EnumMetPressure, 5)
TW_LANDXML_ENUM(EnumMetDiameter, 5)
TW_LANDXML_ENUM(EnumMetWidth, 5)
TW_LANDXML_ENUM(EnumMetHeight, 5)
TW_LANDXML_ENUM(EnumMonumentStateType, 6)
TW_LANDXML_ENUM(EnumBeaconType, 16)
TW_LANDXML_ENUM(EnumBeaconProtectionType, 9)
TW_LANDXML_ENUM(EnumMonumentConditionType, 13)
TW_LANDXML_ENUM(EnuvOzudedFormatType, 4)
TW_LANDXML_ENUM(EnuvOzudedClassType, 7)
TW_LANDXML_ENUM(EnumEquipmentType, 7)
TW_LANDXML_ENUM(EnumObservationPurposeType, 15)
TW_LANDXML_ENUM(EnumDataFormatType, 5)
TW_LANDXML_ENUM(EnumMonumentType, 13)

#undef TW_LANDXML_ENUM

// Value types of accessors that no element reads or writes as text.
struct EnumImpVelocity {
  using Values = int;
};
struct EnumImpFlow {
  using Values = int;
};
struct EnumMetVelocity {
  using Values = int;
};
struct EnumMetFlow {
  using Values = int;
};
struct EnumZoneMaterialType {
  using Values = int;
};
struct EnumRoadTerrainType {
  using Values = int;
};
struct EnumParcelClass {
  using Values = int;
};
struct EnumParcelStateType {
  using Values = int;
};
