// The antenna table. Row 0 is the user-defined antenna. The calibration records and the L1 and
// L2 phase-centre heights come from the NGS absolute calibration file (ngs_abs.pcv) where it
// knows the antenna; the records of the makes it does not know are made here in its layout.
// Rows without a published measuring point are measured to the antenna reference point.
#include "app/gnssui/GPSTables.h"

namespace gnssui {
namespace {

const G2Antenna kAntennas[] = {
    // User-defined row: the offsets are the ones the surveyor types.
    {1, 0, L"User Defined", 0.0, 0.0, L"User Defined", 0.0, 0.0,
     L"USER_DEFINED                                                                    "},
    // record: made here (the code is not in ngs_abs.pcv); offsets: given row
    {0, 0x10000, L"Altus APS-3 (1)", 113.5, 94.1, L"Antenna reference point", 0.0, 0.0,
     L"APS_APS-3           Altus APS-3 (L1/L2)                     OWN                 "},
    // record: made here (the code is not in ngs_abs.pcv); offsets: given row
    {0, 0x10000, L"Altus APS-3 (2)", 113.5, 94.1, L"Bottom of grey cap", -60.6, 89.0,
     L"APS_APS-3           Altus APS-3 (L1/L2)                     OWN                 "},
    // no calibration record in ngs_abs.pcv
    {0, 0x10000, L"Septentrio PolaNt* GG", 0.0, 0.0, L"Antenna reference point", 0.0, 0.0, L""},
    // no calibration record in ngs_abs.pcv
    {0, 0x200000, L"ProMark 500 (1)", 0.0, 0.0, L"Antenna reference point", 0.0, 0.0, L""},
    // no calibration record in ngs_abs.pcv
    {0, 0x200000, L"ProMark 500 (2)", 0.0, 0.0, L"Antenna reference point", 0.0, 0.0, L""},
    // no calibration record in ngs_abs.pcv
    {0, 0x80000, L"Triumph-1 (1)", 0.0, 0.0, L"Antenna reference point", 0.0, 0.0, L""},
    // no calibration record in ngs_abs.pcv
    {0, 0x80000, L"Triumph-1 (2)", 0.0, 0.0, L"Antenna reference point", 0.0, 0.0, L""},
    // no calibration record in ngs_abs.pcv
    {0, 0x80000, L"Triumph-1 (3)", 0.0, 0.0, L"Antenna reference point", 0.0, 0.0, L""},
    // record and L1/L2 offsets: ngs_abs.pcv TPSHIPER_GGD
    {0, 0x4000000, L"HiPer GGD (1)", 87.2, 93.3, L"Antenna reference point", 0.0, 0.0,
     L"TPSHIPER_GGD         Integrated Antenna/Receiver GPS/GLONASS  NGS (  4) 02/01/23"},
    // record and L1/L2 offsets: ngs_abs.pcv TPSHIPER_GGD
    {0, 0x4000000, L"HiPer GGD (2)", 87.2, 93.3, L"Antenna reference point", 0.0, 0.0,
     L"TPSHIPER_GGD         Integrated Antenna/Receiver GPS/GLONASS  NGS (  4) 02/01/23"},
    // record and L1/L2 offsets: ngs_abs.pcv TPSHIPER_LITE
    {0, 0x4000000, L"HiPer Lite (1)", 87.3, 87.8, L"Antenna reference point", 0.0, 0.0,
     L"TPSHIPER_LITE        Integrated Ant/Rec with radio antenna    NGS (  3) 04/01/23"},
    // record and L1/L2 offsets: ngs_abs.pcv TPSHIPER_LITE
    {0, 0x4000000, L"HiPer Lite (2)", 87.3, 87.8, L"Antenna reference point", 0.0, 0.0,
     L"TPSHIPER_LITE        Integrated Ant/Rec with radio antenna    NGS (  3) 04/01/23"},
    // record and L1/L2 offsets: ngs_abs.pcv TPSHIPER_PLUS
    {0, 0x4000000, L"HiPer Plus (1)", 87.1, 89.2, L"Antenna reference point", 0.0, 0.0,
     L"TPSHIPER_PLUS        Integrated Ant/Rec with radio antenna    NGS (  3) 04/01/23"},
    // record and L1/L2 offsets: ngs_abs.pcv TPSHIPER_PLUS
    {0, 0x4000000, L"HiPer Plus (2)", 87.1, 89.2, L"Antenna reference point", 0.0, 0.0,
     L"TPSHIPER_PLUS        Integrated Ant/Rec with radio antenna    NGS (  3) 04/01/23"},
    // record and L1/L2 offsets: ngs_abs.pcv TPSLEGANT2
    {0, 0x4000000, L"LegAnt 2 (1)", 38.9, 57.0, L"Antenna reference point", 0.0, 0.0,
     L"TPSLEGANT2           L1/L2                                    NGS (  3) 03/05/30"},
    // record and L1/L2 offsets: ngs_abs.pcv TPSLEGANT2
    {0, 0x4000000, L"LegAnt 2 (2)", 38.9, 57.0, L"Antenna reference point", 0.0, 0.0,
     L"TPSLEGANT2           L1/L2                                    NGS (  3) 03/05/30"},
    // record and L1/L2 offsets: ngs_abs.pcv TPSODYSSEY_I
    {0, 0x4000000, L"Odyssey (1)", 69.7, 81.0, L"Antenna reference point", 0.0, 0.0,
     L"TPSODYSSEY_I         Integrated Antenna/Receiver              NGS (  1) 03/05/30"},
    // record and L1/L2 offsets: ngs_abs.pcv TPSODYSSEY_I
    {0, 0x4000000, L"Odyssey (2)", 69.7, 81.0, L"Antenna reference point", 0.0, 0.0,
     L"TPSODYSSEY_I         Integrated Antenna/Receiver              NGS (  1) 03/05/30"},
    // record and L1/L2 offsets: ngs_abs.pcv TPSPG_A1
    {0, 0x4000000, L"PGA-1 (1)", 35.5, 52.6, L"Antenna reference point", 0.0, 0.0,
     L"TPSPG_A1             L1/L2                                    NGS (  3) 03/07/08"},
    // record and L1/L2 offsets: ngs_abs.pcv TPSPG_A1
    {0, 0x4000000, L"PGA-1 (2)", 35.5, 52.6, L"Antenna reference point", 0.0, 0.0,
     L"TPSPG_A1             L1/L2                                    NGS (  3) 03/07/08"},
    // record and L1/L2 offsets: ngs_abs.pcv TPSGR3          NONE
    {0, 0x4000000, L"GR-3 (1)", 215.0, 217.3, L"Antenna reference point", 0.0, 0.0,
     L"TPSGR3          NONE Integrated, model GR-3,p/n: 01-050901-04 NGS (  3) 06/08/25"},
    // record and L1/L2 offsets: ngs_abs.pcv TPSGR3          NONE
    {0, 0x4000000, L"GR-3 (2)", 215.0, 217.3, L"Antenna reference point", 0.0, 0.0,
     L"TPSGR3          NONE Integrated, model GR-3,p/n: 01-050901-04 NGS (  3) 06/08/25"},
    // no calibration record in ngs_abs.pcv
    {0, 0x100000, L"AT501", 0.0, 0.0, L"Antenna reference point", 0.0, 0.0, L""},
    // no calibration record in ngs_abs.pcv; height hook 360 mm as the AT504 Tripod row
    {0, 0x100000, L"AT501 Tripod", 0.0, 0.0, L"Height hook", 360.0, 0.0, L""},
    // record and L1/L2 offsets: ngs_abs.pcv LEIAT502
    {0, 0x100000, L"AT502", 43.0, 57.5, L"Antenna reference point", 0.0, 0.0,
     L"LEIAT502             Aero element L1/L2, External             NGS (  2) 99/06/14"},
    // record and L1/L2 offsets: ngs_abs.pcv LEIAT502; height hook 360 mm as the AT504 Tripod row
    {0, 0x100000, L"AT502 Tripod", 43.0, 57.5, L"Height hook", 360.0, 0.0,
     L"LEIAT502             Aero element L1/L2, External             NGS (  2) 99/06/14"},
    // record and L1/L2 offsets: ngs_abs.pcv LEIAT503
    {0, 0x100000, L"AT503", 59.4, 86.0, L"Antenna reference point", 0.0, 0.0,
     L"LEIAT503             Micropulse chokering antenna -radome     NGS (  4) 98/07/22"},
    // record and L1/L2 offsets: ngs_abs.pcv LEIAT503; height hook 360 mm as the AT504 Tripod row
    {0, 0x100000, L"AT503 Tripod", 59.4, 86.0, L"Height hook", 360.0, 0.0,
     L"LEIAT503             Micropulse chokering antenna -radome     NGS (  4) 98/07/22"},
    // record and L1/L2 offsets: ngs_abs.pcv LEIAT504
    {0, 0x100000, L"AT504", 90.5, 120.3, L"Antenna reference point", 0.0, 0.0,
     L"LEIAT504             D/M element, chokerings, -radome         NGS (  2) 99/02/05"},
    // record and L1/L2 offsets: ngs_abs.pcv LEIAT504; offsets: given row
    {0, 0x100000, L"AT504 Tripod", 119.0, 119.0, L"Height hook", 360.0, 0.0,
     L"LEIAT504             D/M element, chokerings, -radome         NGS (  2) 99/02/05"},
    // no calibration record in ngs_abs.pcv
    {0, 0x100000, L"AX1201", 0.0, 0.0, L"Antenna reference point", 0.0, 0.0, L""},
    // no calibration record in ngs_abs.pcv; height hook 360 mm as the AT504 Tripod row
    {0, 0x100000, L"AX1201 Tripod", 0.0, 0.0, L"Height hook", 360.0, 0.0, L""},
    // record and L1/L2 offsets: ngs_abs.pcv LEIAX1202       NONE
    {0, 0x100000, L"AX1202", 66.7, 69.5, L"Antenna reference point", 0.0, 0.0,
     L"LEIAX1202       NONE L1/L2, H/ Rev. 1.04                      NGS (  2) 05/11/07"},
    // record and L1/L2 offsets: ngs_abs.pcv LEIAX1202       NONE; height hook 360 mm as the AT504 Tripod row
    {0, 0x100000, L"AX1202 Tripod", 66.7, 69.5, L"Height hook", 360.0, 0.0,
     L"LEIAX1202       NONE L1/L2, H/ Rev. 1.04                      NGS (  2) 05/11/07"},
    // record and L1/L2 offsets: ngs_abs.pcv LEIATX1230      NONE
    {0, 0x100000, L"SmartRover", 91.8, 97.0, L"Antenna reference point", 0.0, 0.0,
     L"LEIATX1230      NONE Internal Geodetic L1/L2, SmartTrack      NGS (  3) 06/08/22"},
    // record and L1/L2 offsets: ngs_abs.pcv NOV502
    {0, 0x800000, L"GPS502 (1)", 41.2, 59.1, L"Antenna reference point", 0.0, 0.0,
     L"NOV502               GPS-502 L1/L2                            NGS (  3) 99/02/05"},
    // record and L1/L2 offsets: ngs_abs.pcv NOV502
    {0, 0x800000, L"GPS502 (2)", 41.2, 59.1, L"Antenna reference point", 0.0, 0.0,
     L"NOV502               GPS-502 L1/L2                            NGS (  3) 99/02/05"},
    // record and L1/L2 offsets: ngs_abs.pcv NOV503+CR
    {0, 0x800000, L"GPS503 with Choke Ring", 67.7, 84.4, L"Antenna reference point", 0.0, 0.0,
     L"NOV503+CR            GPS-503 L1/L2, chokerings                NGS (  2) 00/08/22"},
    // record and L1/L2 offsets: ngs_abs.pcv NOV531
    {0, 0x800000, L"GPS531", 46.5, -7.9, L"Antenna reference point", 0.0, 0.0,
     L"NOV531               GPS-531 L1                               NGS (  3) 99/02/05"},
    // record and L1/L2 offsets: ngs_abs.pcv NOV600
    {0, 0x800000, L"GPS600", 71.7, 83.9, L"Antenna reference point", 0.0, 0.0,
     L"NOV600               GPS-600 L1/L2                            NGS (  3) 01/03/13"},
    // no calibration record in ngs_abs.pcv
    {0, 0x800000, L"GPS600LB", 0.0, 0.0, L"Antenna reference point", 0.0, 0.0, L""},
    // record and L1/L2 offsets: ngs_abs.pcv NOV702_2.02
    {0, 0x800000, L"GPS702", 64.9, 69.1, L"Antenna reference point", 0.0, 0.0,
     L"NOV702_2.02          GPS-702 Rev. 2.02 L1/L2                  NGS (  2) 03/07/25"},
    // record: made here (the code is not in ngs_abs.pcv)
    {0, 0x1000000, L"KRV5 (1)", 0.0, 0.0, L"Antenna reference point", 0.0, 0.0,
     L"VRNKRV5             Varnel KRV5 (L1/L2)                     OWN                 "},
    // record: made here (the code is not in ngs_abs.pcv)
    {0, 0x1000000, L"KRV5 (2)", 0.0, 0.0, L"Antenna reference point", 0.0, 0.0,
     L"VRNKRV5             Varnel KRV5 (L1/L2)                     OWN                 "},
    // record: made here (the code is not in ngs_abs.pcv)
    {0, 0x1000000, L"Corvex NT", 0.0, 0.0, L"Antenna reference point", 0.0, 0.0,
     L"VRN_CORVEX_NT       Varnel Corvex NT (L1/L2)                OWN                 "},
    // record: made here (the code is not in ngs_abs.pcv)
    {0, 0x1000000, L"Hadrix 40 NX (1)", 0.0, 0.0, L"Antenna reference point", 0.0, 0.0,
     L"VRN_HADRIX40NX      Varnel Hadrix 40 NX (L1/L2)             OWN                 "},
    // record: made here (the code is not in ngs_abs.pcv)
    {0, 0x1000000, L"Hadrix 40 NX (2)", 0.0, 0.0, L"Antenna reference point", 0.0, 0.0,
     L"VRN_HADRIX40NX      Varnel Hadrix 40 NX (L1/L2)             OWN                 "},
    // no calibration record in ngs_abs.pcv
    {0, 0x2000000, L"S8", 0.0, 0.0, L"Antenna reference point", 0.0, 0.0, L""},
    // no calibration record in ngs_abs.pcv
    {0, 0x10000000, L"nV3", 0.0, 0.0, L"Antenna reference point", 0.0, 0.0, L""},
    // record and L1/L2 offsets: ngs_abs.pcv TRM4800
    {0, 0x8000000, L"4800 (1)", 157.1, 171.0, L"Antenna reference point", 0.0, 0.0,
     L"TRM4800              Receiver+Internal microcentered antenna  NGS (  1) 99/01/12"},
    // record and L1/L2 offsets: ngs_abs.pcv TRM4800
    {0, 0x8000000, L"4800 (2)", 157.1, 171.0, L"Antenna reference point", 0.0, 0.0,
     L"TRM4800              Receiver+Internal microcentered antenna  NGS (  1) 99/01/12"},
    // record and L1/L2 offsets: ngs_abs.pcv TRM5800
    {0, 0x8000000, L"5800 (1)", 74.2, 77.0, L"Antenna reference point", 0.0, 0.0,
     L"TRM5800              Receiver+Antenna                         NGS (  3) 02/12/05"},
    // record and L1/L2 offsets: ngs_abs.pcv TRM5800
    {0, 0x8000000, L"5800 (2)", 74.2, 77.0, L"Antenna reference point", 0.0, 0.0,
     L"TRM5800              Receiver+Antenna                         NGS (  3) 02/12/05"},
    // record and L1/L2 offsets: ngs_abs.pcv TRM5800
    {0, 0x8000000, L"R8", 74.2, 77.0, L"Antenna reference point", 0.0, 0.0,
     L"TRM5800              Receiver+Antenna                         NGS (  3) 02/12/05"},
    // record and L1/L2 offsets: ngs_abs.pcv TRM_R8_GNSS
    {0, 0x8000000, L"R8 GNSS (1)", 85.1, 80.6, L"Antenna reference point", 0.0, 0.0,
     L"TRM_R8_GNSS          Integrated Antenna (R8) Model 2          NGS (  2) 06/05/22"},
    // record and L1/L2 offsets: ngs_abs.pcv TRM_R8_GNSS
    {0, 0x8000000, L"R8 GNSS (2)", 85.1, 80.6, L"Antenna reference point", 0.0, 0.0,
     L"TRM_R8_GNSS          Integrated Antenna (R8) Model 2          NGS (  2) 06/05/22"},
    // record and L1/L2 offsets: ngs_abs.pcv TRM39105.00
    {0, 0x8000000, L"Zephyr (1)", 52.4, 59.5, L"Antenna reference point", 0.0, 0.0,
     L"TRM39105.00          Trimble Zephyr without Ground Plane      NGS (  4) 01/04/11"},
    // record and L1/L2 offsets: ngs_abs.pcv TRM39105.00
    {0, 0x8000000, L"Zephyr (2)", 52.4, 59.5, L"Antenna reference point", 0.0, 0.0,
     L"TRM39105.00          Trimble Zephyr without Ground Plane      NGS (  4) 01/04/11"},
    // record and L1/L2 offsets: ngs_abs.pcv TRM55970.00
    {0, 0x8000000, L"Zephyr GNSS (1)", 62.5, 62.3, L"Antenna reference point", 0.0, 0.0,
     L"TRM55970.00          Zephyr GNSS (GPS/GLONASS)                NGS (  2) 06/03/31"},
    // record and L1/L2 offsets: ngs_abs.pcv TRM55970.00
    {0, 0x8000000, L"Zephyr GNSS (2)", 62.5, 62.3, L"Antenna reference point", 0.0, 0.0,
     L"TRM55970.00          Zephyr GNSS (GPS/GLONASS)                NGS (  2) 06/03/31"},
    // record and L1/L2 offsets: ngs_abs.pcv TRM41249.00
    {0, 0x8000000, L"Zephyr Geodetic (1)", 52.6, 60.3, L"Antenna reference point", 0.0, 0.0,
     L"TRM41249.00          Trimble Zephyr Geodetic with GP          NGS (  4) 01/04/11"},
    // record and L1/L2 offsets: ngs_abs.pcv TRM41249.00
    {0, 0x8000000, L"Zephyr Geodetic (2)", 52.6, 60.3, L"Antenna reference point", 0.0, 0.0,
     L"TRM41249.00          Trimble Zephyr Geodetic with GP          NGS (  4) 01/04/11"},
    // record and L1/L2 offsets: ngs_abs.pcv TRM33429.00+GP
    {0, 0x8000000, L"Micro-Centered L1/L2 (1)", 55.2, 62.4, L"Antenna reference point", 0.0, 0.0,
     L"TRM33429.00+GP       L1/L2 microcentered Geodetic +GP         NGS (  8) 97/10/27"},
    // record and L1/L2 offsets: ngs_abs.pcv TRM33429.00+GP
    {0, 0x8000000, L"Micro-Centered L1/L2 (2)", 55.2, 62.4, L"Antenna reference point", 0.0, 0.0,
     L"TRM33429.00+GP       L1/L2 microcentered Geodetic +GP         NGS (  8) 97/10/27"},
    // record and L1/L2 offsets: ngs_abs.pcv TRM33429.00+GP
    {0, 0x8000000, L"Micro-Centered L1/L2 (3)", 55.2, 62.4, L"Antenna reference point", 0.0, 0.0,
     L"TRM33429.00+GP       L1/L2 microcentered Geodetic +GP         NGS (  8) 97/10/27"},
    // record and L1/L2 offsets: ngs_abs.pcv TRM22020.00+GP
    {0, 0x8000000, L"Compact L1/L2 (1)", 55.4, 62.6, L"Antenna reference point", 0.0, 0.0,
     L"TRM22020.00+GP       Geodetic L1/L2 compact +groundplane      NGS (  4) 97/10/27"},
    // record and L1/L2 offsets: ngs_abs.pcv TRM22020.00+GP
    {0, 0x8000000, L"Compact L1/L2 (2)", 55.4, 62.6, L"Antenna reference point", 0.0, 0.0,
     L"TRM22020.00+GP       Geodetic L1/L2 compact +groundplane      NGS (  4) 97/10/27"},
    // record and L1/L2 offsets: ngs_abs.pcv TRM22020.00+GP
    {0, 0x8000000, L"Compact L1/L2 (3)", 55.4, 62.6, L"Antenna reference point", 0.0, 0.0,
     L"TRM22020.00+GP       Geodetic L1/L2 compact +groundplane      NGS (  4) 97/10/27"},
    // no calibration record in ngs_abs.pcv
    {0, 0x20000, L"A20 (1)", 0.0, 0.0, L"Antenna reference point", 0.0, 0.0, L""},
    // no calibration record in ngs_abs.pcv
    {0, 0x20000, L"A20 (2)", 0.0, 0.0, L"Antenna reference point", 0.0, 0.0, L""},
    // no calibration record in ngs_abs.pcv
    {0, 0x80000000, L"V30", 0.0, 0.0, L"Antenna reference point", 0.0, 0.0, L""},
    // no calibration record in ngs_abs.pcv
    {0, 0x20000000, L"SF-3040", 0.0, 0.0, L"Antenna reference point", 0.0, 0.0, L""},
};

}  // namespace

int GetAntennaCount() { return static_cast<int>(sizeof(kAntennas) / sizeof(kAntennas[0])); }

const G2Antenna* GetAntenna(int index) { return index >= 0 && index < GetAntennaCount() ? &kAntennas[index] : nullptr; }

}  // namespace gnssui
