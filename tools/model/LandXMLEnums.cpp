#include "tools/model/LandXMLEnums.h"

#include "tools/model/FStream.h"

void LandXMLEnumWrite(const wchar_t* text, FStream& stream) { stream.write(text); }

#define TW_TABLE(Name) const wchar_t* const Name::m_arrValues[Name::m_kNumValues]

TW_TABLE(EnumStateType) = {L"null", L"abandoned", L"destroyed", L"existing", L"proposed"};
TW_TABLE(EnuvOzudedRoleType) = {L"null",       L"measured",         L"to stake out",       L"staked out",
                                L"calculated", L"assistance point", L"user entered point", L"control point"};
TW_TABLE(EnumPointGeometryType) = {L"null", L"point", L"curve"};
TW_TABLE(EnumDTMAttributeType) = {
    L"null",      L"determinebyfeature", L"donotinclude", L"spot",     L"spotandbreak", L"void",
    L"drapevoid", L"breakvoid",          L"island",       L"boundary", L"contour",      L"feature",
    L"ground",    L"xsection",           L"user"};
TW_TABLE(EnumClockwise) = {L"null", L"cw", L"ccw"};
TW_TABLE(EnumCurveType) = {L"null", L"arc", L"chord"};
TW_TABLE(EnumZoneSurfaceType) = {L"null", L"finalSurface", L"subgrade"};
TW_TABLE(EnumXsVolCalcMethodType) = {L"null", L"AverageEndArea", L"Prismoidal"};
TW_TABLE(EnumSpiralType) = {L"null",     L"biquadratic",    L"bloss",    L"clothoid",  L"cosine",     L"cubic",
                            L"sinusoid", L"revBiquadratic", L"revBloss", L"revCosine", L"revSinusoid"};
TW_TABLE(EnumSurfTypeEnum) = {L"null", L"TIN", L"grid"};
TW_TABLE(EnumZoneVertType) = {L"null", L"slope", L"vertical distance"};
TW_TABLE(EnumZoneHingeType) = {L"null", L"center", L"left_edge", L"right_edge"};
// The schema's words (with blanks; "road curb-gutter" with a hyphen).
TW_TABLE(EnumZoneCategoryType) = {L"null",
                                  L"road surface",
                                  L"road subsurface",
                                  L"road shoulder",
                                  L"road foreSlope",
                                  L"road backSlope",
                                  L"road curb-gutter",
                                  L"bridge surface",
                                  L"bridge body",
                                  L"sidewalk",
                                  L"ground",
                                  L"ditch",
                                  L"wall",
                                  L"channel",
                                  L"bike facilities",
                                  L"obstruction offset",
                                  L"longitudinal barrier",
                                  L"sound barrier",
                                  L"bridge abutment",
                                  L"vertical pillar"};
TW_TABLE(EnumSideofRoadType) = {L"null", L"right", L"left", L"both"};
TW_TABLE(EnumSurvPntType) = {L"null", L"monument", L"control", L"sideShot"};
TW_TABLE(EnumAngularType) = {L"null", L"radians", L"grads", L"decimal degrees", L"decimal dd.mm.ss"};
TW_TABLE(EnumImpLinear) = {L"null", L"foot", L"USSurveyFoot", L"inch", L"mile"};
TW_TABLE(EnumImpArea) = {L"null", L"acre", L"squareFoot", L"squareInch", L"squareMiles"};
// Index 6 is acre-feet, as in the LandXML schema's list of imperial volume units.
TW_TABLE(EnumImpVolume) = {L"null", L"US_gallon", L"IMP_gallon", L"cubicInch", L"cubicFeet", L"cubicYard", L"acreFeet"};
TW_TABLE(EnumImpTemperature) = {L"null", L"fahrenheit", L"kelvin"};
TW_TABLE(EnumImpPressure) = {L"null", L"inchHG", L"inHG"};
TW_TABLE(EnumImpDiameter) = {L"null", L"foot", L"USSurveyFoot", L"inch"};
TW_TABLE(EnumImpWidth) = {L"null", L"foot", L"USSurveyFoot", L"inch"};
TW_TABLE(EnumImpHeight) = {L"null", L"foot", L"USSurveyFoot", L"inch"};
TW_TABLE(EnumMetLinear) = {L"null", L"millimeter", L"centimeter", L"meter", L"kilometer"};
TW_TABLE(EnumMetArea) = {L"null", L"hectare", L"squareMeter", L"squareMillimeter", L"squareCentimeter"};
TW_TABLE(EnumMetVolume) = {L"null", L"cubicMeter", L"liter", L"hectareMeter"};
TW_TABLE(EnumMetTemperature) = {L"null", L"celsius", L"kelvin"};
TW_TABLE(EnumMetPressure) = {L"null", L"HPA", L"milliBars", L"mmHG", L"millimeterHG"};
TW_TABLE(EnumMetDiameter) = {L"null", L"millimeter", L"centimeter", L"meter", L"kilometer"};
TW_TABLE(EnumMetWidth) = {L"null", L"millimeter", L"centimeter", L"meter", L"kilometer"};
TW_TABLE(EnumMetHeight) = {L"null", L"millimeter", L"centimeter", L"meter", L"kilometer"};
TW_TABLE(EnumMonumentStateType) = {L"null", L"adopted", L"disturbed", L"replaced", L"original", L"new"};
TW_TABLE(EnumBeaconType) = {L"null",          L"cairn", L"chimney",           L"large quadripod", L"lighthouse",
                            L"marine beacon", L"mast",  L"mast with targets", L"no beacon",       L"other",
                            L"pillar",        L"post",  L"small quadripod",   L"tower",           L"tripod",
                            L"unknown"};
TW_TABLE(EnumBeaconProtectionType) = {L"null",          L"cover", L"cover and box", L"fence enclosure", L"marker post",
                                      L"no protection", L"other", L"quadripod",     L"unknown"};
TW_TABLE(EnumMonumentConditionType) = {L"null",      L"damaged",       L"destroyed", L"disturbed", L"not accessible",
                                       L"not found", L"not specified", L"reliable",  L"removed",   L"submerged",
                                       L"temporary", L"threatened",    L"unstable"};
TW_TABLE(EnuvOzudedFormatType) = {L"null", L"compiled", L"computed", L"surveyed"};
TW_TABLE(EnuvOzudedClassType) = {
    L"null", L"benchmark", L"central", L"reference", L"rural", L"standard traverse", L"urban standard traverse"};
TW_TABLE(EnumEquipmentType) = {L"null", L"theodolite EDM", L"theodolite tape", L"GPS", L"scale", L"other", L"unknown"};
TW_TABLE(EnumObservationPurposeType) = {L"null",      L"normal",       L"check",           L"backsight",
                                        L"foresight", L"traverse",     L"sideshot",        L"resection",
                                        L"levelLoop", L"digitalLevel", L"remoteElevation", L"recipricalObservation",
                                        L"topo",      L"cutSheets",    L"asbuilt"};
TW_TABLE(EnumDataFormatType) = {L"null", L"measured", L"calculated", L"scaled", L"adopted"};
TW_TABLE(EnumMonumentType) = {L"null",   L"disk", L"nail", L"not monumented", L"other", L"peg",    L"pin",
                              L"plaque", L"plug", L"post", L"spike",          L"tube",  L"unknown"};

#undef TW_TABLE
