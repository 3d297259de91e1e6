// The receiver table. The columns the program was specified with (code, name, modes, solution
// types, correction modes, post-processing, the terminal flag and the working baud rate) are
// exact for every row; the labels of the APS-3 family and the SF-3040 are the receivers'
// published ones. Every other cell offers nothing (an empty text, a zero mask) until the
// receiver's own data is taken over: the configuration pages then show no choice for it.
#include "app/gnssui/GPSTables.h"

namespace gnssui {
namespace {

// The terminal flag is the one unnamed column: it is 1 on the receivers with a command terminal.
const G2ReceiverModel kReceivers[] = {
    // Row 0: ports, batteries, versions, special solutions, radio models and mobile
    // modes as published for the APS-3 family.
    {
        .Code = 0x10002,
        .Name = L"APS-3 Rev 2",
        .ModeMask = 20,
        .Flag = 0,
        .PortLabel = {L"Serial 1", L"Serial 2", L"Internal Device"},
        .BatteryLabel = {L"Battery A (Right)", L"Battery B (Left)", L"External Battery"},
        .VersionLabel = {L"Hardware", L"Version", L"Serial Number"},
        .CorrectionModes = 0x60F,
        .RadioModels = 0x80A,
        .MobileModes = 0xC,
        .SpecialLabel = {L"PPP Fixed", L"PPP Float"},
        .SpecialCode = {4, 3},
        .PostProcessing = 1,
        .SolutionTypes = 0x8E28,
    },
    // Row 1: as row 0.
    {
        .Code = 0x10001,
        .Name = L"APS-3",
        .ModeMask = 20,
        .Flag = 0,
        .PortLabel = {L"Serial 1", L"Serial 2", L"Internal Device"},
        .BatteryLabel = {L"Battery A (Right)", L"Battery B (Left)", L"External Battery"},
        .VersionLabel = {L"Hardware", L"Version", L"Serial Number"},
        .CorrectionModes = 0x60F,
        .RadioModels = 0x80A,
        .MobileModes = 0xC,
        .SpecialLabel = {L"PPP Fixed", L"PPP Float"},
        .SpecialCode = {4, 3},
        .PostProcessing = 1,
        .SolutionTypes = 0x8E28,
    },
    // Row 2.
    {
        .Code = 0x40000002,
        .Name = L"SMT888-3G Rev 2",
        .ModeMask = 20,
        .Flag = 0,
        .CorrectionModes = 0x60F,
        .PostProcessing = 1,
        .SolutionTypes = 0x8E28,
    },
    // Row 3.
    {
        .Code = 0x40000001,
        .Name = L"SMT888-3G",
        .ModeMask = 20,
        .Flag = 0,
        .CorrectionModes = 0x60F,
        .PostProcessing = 1,
        .SolutionTypes = 0x8E28,
    },
    // Row 4.
    {
        .Code = 0x20001,
        .Name = L"A20 - Novatel (Beta)",
        .ModeMask = 20,
        .Flag = 0,
        .CorrectionModes = 0x40D,
        .PostProcessing = 0,
        .SolutionTypes = 0x8828,
    },
    // Row 5.
    {
        .Code = 0x20002,
        .Name = L"A20 - Trimble (Beta)",
        .ModeMask = 20,
        .Flag = 0,
        .CorrectionModes = 0x40D,
        .PostProcessing = 0,
        .SolutionTypes = 0x8828,
    },
    // Row 6.
    {
        .Code = 0x10000001,
        .Name = L"nV3 (Beta)",
        .ModeMask = 4,
        .Flag = 0,
        .CorrectionModes = 0x401,
        .PostProcessing = 0,
        .SolutionTypes = 0x8828,
    },
    // Row 7.
    {
        .Code = 0x40001,
        .Name = L"Crescent",
        .ModeMask = 4,
        .Flag = 0,
        .CorrectionModes = 0x31,
        .PostProcessing = 0,
        .SolutionTypes = 0x68,
    },
    // Row 8.
    {
        .Code = 0x80001,
        .Name = L"Triumph-1",
        .ModeMask = 20,
        .Flag = 1,
        .CorrectionModes = 0x40F,
        .PostProcessing = 1,
        .SolutionTypes = 0x8868,
    },
    // Row 9.
    {
        .Code = 0x100001,
        .Name = L"SmartRover",
        .ModeMask = 20,
        .Flag = 0,
        .CorrectionModes = 0xD,
        .PostProcessing = 1,
        .SolutionTypes = 0x8028,
    },
    // Row 10.
    {
        .Code = 0x100002,
        .Name = L"1200",
        .ModeMask = 20,
        .Flag = 0,
        .CorrectionModes = 0xD,
        .PostProcessing = 1,
        .SolutionTypes = 0x8028,
    },
    // Row 11.
    {
        .Code = 0x100004,
        .Name = L"GPS900",
        .ModeMask = 4,
        .Flag = 0,
        .CorrectionModes = 0x5,
        .PostProcessing = 1,
        .SolutionTypes = 0x8028,
    },
    // Row 12.
    {
        .Code = 0x100008,
        .Name = L"SR530",
        .ModeMask = 20,
        .Flag = 1,
        .CorrectionModes = 0xD,
        .PostProcessing = 1,
        .SolutionTypes = 0x8028,
    },
    // Row 13.
    {
        .Code = 0x100010,
        .Name = L"SR520",
        .ModeMask = 4,
        .Flag = 1,
        .CorrectionModes = 0xD,
        .PostProcessing = 1,
        .SolutionTypes = 0x28,
    },
    // Row 14.
    {
        .Code = 0x100020,
        .Name = L"SR510",
        .ModeMask = 4,
        .Flag = 1,
        .CorrectionModes = 0xD,
        .PostProcessing = 1,
        .SolutionTypes = 0x28,
    },
    // Row 15.
    {
        .Code = 0x200001,
        .Name = L"ProMark 500",
        .ModeMask = 20,
        .Flag = 0,
        .CorrectionModes = 0xF,
        .PostProcessing = 1,
        .SolutionTypes = 0x8828,
    },
    // Row 16.
    {
        .Code = 0x400001,
        .Name = L"Basic",
        .ModeMask = 4,
        .Flag = 0,
        .CorrectionModes = 0x1,
        .PostProcessing = 0,
        .SolutionTypes = 0x8868,
    },
    // Row 17.
    {
        .Code = 0x800001,
        .Name = L"DL4",
        .ModeMask = 20,
        .Flag = 1,
        .CorrectionModes = 0x7,
        .PostProcessing = 1,
        .SolutionTypes = 0x8868,
    },
    // Row 18.
    {
        .Code = 0x800002,
        .Name = L"OEM3",
        .ModeMask = 20,
        .Flag = 1,
        .CorrectionModes = 0x7,
        .PostProcessing = 0,
        .SolutionTypes = 0x8868,
    },
    // Row 19.
    {
        .Code = 0x800004,
        .Name = L"OEM4",
        .ModeMask = 20,
        .Flag = 0,
        .CorrectionModes = 0x7,
        .PostProcessing = 0,
        .SolutionTypes = 0x8868,
    },
    // Row 20.
    {
        .Code = 0x800008,
        .Name = L"ProPak-LB",
        .ModeMask = 20,
        .Flag = 0,
        .CorrectionModes = 0x127,
        .PostProcessing = 0,
        .SolutionTypes = 0x8EE8,
    },
    // Row 21.
    {
        .Code = 0x1000001,
        .Name = L"KRV5",
        .ModeMask = 20,
        .Flag = 1,
        .CorrectionModes = 0x40F,
        .PostProcessing = 1,
        .SolutionTypes = 0x8868,
    },
    // Row 22.
    {
        .Code = 0x1000002,
        .Name = L"Hadrix 40 NX",
        .ModeMask = 20,
        .Flag = 0,
        .CorrectionModes = 0xF,
        .PostProcessing = 1,
        .SolutionTypes = 0x8868,
    },
    // Row 23.
    {
        .Code = 0x1000004,
        .Name = L"Hadrix 30",
        .ModeMask = 20,
        .Flag = 0,
        .CorrectionModes = 0x7,
        .PostProcessing = 1,
        .SolutionTypes = 0x8868,
    },
    // Row 24.
    {
        .Code = 0x1000008,
        .Name = L"Corvex",
        .ModeMask = 20,
        .Flag = 1,
        .CorrectionModes = 0x7,
        .PostProcessing = 0,
        .SolutionTypes = 0x8868,
    },
    // Row 25.
    {
        .Code = 0x1000010,
        .Name = L"Corvex NT",
        .ModeMask = 20,
        .Flag = 0,
        .CorrectionModes = 0x7,
        .PostProcessing = 1,
        .SolutionTypes = 0x8868,
    },
    // Row 26.
    {
        .Code = 0x2000001,
        .Name = L"S8 (Beta)",
        .ModeMask = 4,
        .Flag = 0,
        .CorrectionModes = 0x9,
        .PostProcessing = 0,
        .SolutionTypes = 0x8828,
    },
    // Row 27.
    {
        .Code = 0x4000001,
        .Name = L"GR-3",
        .ModeMask = 20,
        .Flag = 1,
        .CorrectionModes = 0x7,
        .PostProcessing = 1,
        .SolutionTypes = 0x8868,
    },
    // Row 28.
    {
        .Code = 0x4000002,
        .Name = L"HiPer",
        .ModeMask = 20,
        .Flag = 1,
        .CorrectionModes = 0x7,
        .PostProcessing = 1,
        .SolutionTypes = 0x8868,
    },
    // Row 29.
    {
        .Code = 0x4000004,
        .Name = L"Legacy",
        .ModeMask = 20,
        .Flag = 1,
        .CorrectionModes = 0x7,
        .PostProcessing = 1,
        .SolutionTypes = 0x8868,
    },
    // Row 30.
    {
        .Code = 0x4000008,
        .Name = L"Odyssey",
        .ModeMask = 20,
        .Flag = 1,
        .CorrectionModes = 0x7,
        .PostProcessing = 1,
        .SolutionTypes = 0x8868,
    },
    // Row 31.
    {
        .Code = 0x8000001,
        .Name = L"5800/R8",
        .ModeMask = 20,
        .Flag = 1,
        .CorrectionModes = 0x7,
        .PostProcessing = 1,
        .SolutionTypes = 0x8868,
    },
    // Row 32.
    {
        .Code = 0x8000002,
        .Name = L"5700/R7",
        .ModeMask = 20,
        .Flag = 1,
        .CorrectionModes = 0x7,
        .PostProcessing = 1,
        .SolutionTypes = 0x8868,
    },
    // Row 33.
    {
        .Code = 0x8000004,
        .Name = L"4700/4800",
        .ModeMask = 20,
        .Flag = 1,
        .CorrectionModes = 0x7,
        .PostProcessing = 1,
        .SolutionTypes = 0x8828,
    },
    // Row 34: versions, options and special solutions as published for the receiver.
    {
        .Code = 0x20000001,
        .Name = L"SF-3040 (Beta)",
        .ModeMask = 20,
        .Flag = 1,
        .WorkingBaud = 115200,
        .VersionLabel = {L"H/W / Ser# / Rev#", L"NAV Version", L"  CorNav Version", L"BOOT1 Version", L"BOOT2 Version",
                         L"PIOBOOT Version", L"PIOAPP Version", L"BLUETOOTH Version"},
        .OptionLabel = {L"GPS License Options", L"GLONASS", L"Galileo", L"StarFire", L"Data/Nav Rate",
                        L"1 PPS Event Latch", L"SBAS Corrections", L"RTK-Base/MovingBase", L"RTK Rover/Extend",
                        L"Network RTK"},
        .CorrectionModes = 0xC05,
        .SpecialLabel = {nullptr, L"StarFire Single", L"StarFire Degrade"},
        .SpecialCode = {0, 6, 6},
        .FurtherLabel = {L"RTK-X", nullptr, L"StarFire Dual"},
        .FurtherCode = {3, 0, 3},
        .PostProcessing = 1,
        .SolutionTypes = 0xDB68,
    },
    // Row 35.
    {
        .Code = 0x80000001,
        .Name = L"V30 (Beta)",
        .ModeMask = 20,
        .Flag = 0,
        .CorrectionModes = 0xE,
        .PostProcessing = 0,
        .SolutionTypes = 0x8828,
    },
};

}  // namespace

// The count comes from the array itself, so a row added to kReceivers or taken out changes it with
// no second number to keep in step. Rows 0 to 35 give 36, and the valid indexes for GetReceiverRow
// end at 35.
int GetReceiverCount() { return static_cast<int>(sizeof(kReceivers) / sizeof(kReceivers[0])); }

// Rows are addressed by their place in kReceivers, so a row inserted in the middle shifts the
// index of those after it; the Code is what stays with a receiver. Index 0 gives APS-3 Rev 2 and
// 35 gives V30 (Beta). The pointer leads into the constant table: it stays valid for the whole run
// and must not be deleted.
const G2ReceiverModel* GetReceiverRow(int index) {
  // Both bounds are tested before the address is taken, so -1 and 36 come back as null and no
  // pointer outside the array is formed.
  return index >= 0 && index < GetReceiverCount() ? &kReceivers[index] : nullptr;
}

// Looks a receiver up by its full code, comparing all the bits: 0x10001 finds row 1, while
// 0x10000, the part it shares with row 0, finds nothing. The codes in the table differ from each
// other, so the order of the rows does not affect the result; a duplicated code would hide the
// later row. The parameter is unsigned because row 35 uses the top bit (0x80000001), which a
// signed 32-bit int cannot hold as a positive value.
const G2ReceiverModel* FindReceiverRow(uint32_t code) {
  // The loop variable has to be a reference: the address returned below is then that of the
  // table's own row. With a copy it would point to a local that is gone once the function returns.
  for (const G2ReceiverModel& row : kReceivers)
    if (row.Code == code) return &row;
  // A code that no row carries, such as 0, ends here. Null is the only sign of it, so a caller has
  // to test the pointer before reading a column.
  return nullptr;
}

// Reads a text as a row of flags, one character per position, counted from 0 at the left. With
// "0110", positions 1 and 2 give 1 and positions 0 and 3 give 0. This is not the numbering of a
// bit mask, where position 0 would be the rightmost digit.
int IsCharSet(const char* text, int pos) {
  // The null test must come before the loop, which reads text[0] at once. A negative position
  // would match no index anyway; it is answered here without walking the text.
  if (!text || pos < 0) return 0;
  // The text is walked from the start rather than read at text[pos], because its length is not
  // passed in: the terminator stops the loop before a position beyond the end is touched. Only the
  // character '1' counts as set, so '0', a blank or '2' gives 0.
  for (int i = 0; text[i] != 0; ++i)
    if (i == pos) return text[i] == '1' ? 1 : 0;
  // Reached when the text ends before the position, so a short text acts as if it were filled up
  // with zeros: "101" with position 5 stops at the terminator at index 3 and gives 0.
  return 0;
}

// Turns an index into a single mask bit. The shift starts from 2, so index 0 gives 2, index 3
// gives 16 and index 9 gives 1024. Bit 0 is left free, and the value 1 answers an index outside 0
// to 9, such as -1 or 10, so a caller can tell it from a valid one. The range test also keeps the
// shift count small and non-negative, as a negative count is undefined in C++.
int SolutionBitOfIndex(int index) { return index >= 0 && index <= 9 ? 2 << index : 1; }

}  // namespace gnssui
