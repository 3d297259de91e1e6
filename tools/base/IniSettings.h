#pragma once
// The settings-file API: one settings file at a time, held in a process-wide cache of groups
// and their item lines. Loading copies groups from the file into the cache, getters and
// setters work on the cache, and writing replaces the file with cached groups.
//
// File syntax: "[name]" starts a group; "item=value" is one setting of it; ";" starts a
// comment anywhere, unless the value is enclosed in double quotes; lines before the first
// group are ignored, and so are the items of a group line without a name ("[]"). A value
// that the plain form could not carry back (one holding ";", starting or ending with a blank
// or tab, or itself enclosed in double quotes) is written enclosed in double quotes, and the
// reader takes the quotes off again, so every value that can be stored reads back as it was
// set.
//
// A save is atomic: config_openIniFileForWrite only checks that the file can be written;
// the text is gathered in memory and replaces the old file when the file is closed
// (config_closeFile, config_freeAll, or opening another one), through a temporary file that
// is renamed over it once complete. A failed save leaves the old file as it was and is
// reported by the closing call.
//
// Not thread-safe: one thread at a time, one open-to-free sequence at a time.

#include <string>
#include <utility>
#include <vector>

#include "platform/framework/values/NullValue.h"
#include "platform/framework/values/WinTypes.h"

// Longest line, without its line end, read or written. A longer physical line in a file is
// skipped whole, never split (a group line with the items under it); see
// config_skippedLongLines.
constexpr int CONFIG_MAX_LINE = 1999;
// Longest value handed out by config_getItemCharValue.
constexpr int CONFIG_MAX_CHAR_VALUE = 999;

// Sets the file name (null: the default "TARNWELL.INI"); the cache and an open file stay.
int config_setIniFileName(LPCTSTR path);
// Opens the named file for reading; it must exist. 1 / 0. A file that begins with the UTF-8
// (or UTF-16LE) byte-order mark is read in that encoding, any other as Windows-1252: the
// encoding the file was saved in.
int config_openIniFile();
// Opens the named file for writing (created when missing); 0 when it cannot be written.
// The old contents stay on disk until the file is closed with the new ones.
int config_openIniFileForWrite();

// Reads every group of the open file into the cache, in time proportional to the file's
// size. 0 when no file is open.
int config_loadAllGroups();
// Makes the group current (created in the cache when absent) and reads its items from the
// open file, searching from the reading position and then once more from the start.
int config_loadGroup(LPCTSTR group);
// The same for a group already in the cache only; 0 when it is not cached.
int config_loadGroupTest(LPCTSTR group);

int config_ItemValid(LPCTSTR group, LPCTSTR item);
// The value ("" when missing); valid until the item is set again or the cache is freed.
LPCTSTR config_getItemValue(LPCTSTR group, LPCTSTR item);
// The value's low bytes, at most CONFIG_MAX_CHAR_VALUE of them, in a buffer that the next
// call overwrites.
const char* config_getItemCharValue(LPCTSTR group, LPCTSTR item);
// Copies at most n characters into dest and sets dest[n] to 0 (dest holds n + 1). 1.
int config_getItemStrValue(wchar_t* dest, int n, LPCTSTR group, LPCTSTR item);
int config_getItemIntValue(LPCTSTR group, LPCTSTR item);     // 0 when missing
double config_getItemDblValue(LPCTSTR group, LPCTSTR item);  // kNullValue when missing or empty
// 1 for YES, ON, OK or TRUE in any letter case or OKAY in capitals anywhere; -1 when missing
// or empty; else 0.
int config_getItemBoolValue(LPCTSTR group, LPCTSTR item);

// Setters store item=value in the group (created at the end when absent), replacing the
// item's line. They answer 1 when stored and 0 when refused, the cache then unchanged: a
// value holding a line break, an item name that is empty, holds "=", ";" or a line break,
// starts with "[" or starts or ends with a blank or tab, a group name that is empty, holds
// ";" or a line break, or whose group line is longer than CONFIG_MAX_LINE, or an item line
// longer than CONFIG_MAX_LINE as written. Loading a group refuses the same group names.
int config_setItemValue(LPCTSTR group, LPCTSTR item, LPCTSTR value);
// Each byte becomes the character of the same value (0 to 255).
int config_setItemCharValue(LPCTSTR group, LPCTSTR item, const char* value);
int config_setItemIntValue(LPCTSTR group, LPCTSTR item, int value);     // "%d"
int config_setItemBoolValue(LPCTSTR group, LPCTSTR item, int value);    // "YES" / "NO"
int config_setItemDblValue(LPCTSTR group, LPCTSTR item, double value);  // "%lf", always "."

// Adds a cached group, or every cached group in order, to the file opened for writing. The
// file is saved in Windows-1252 when that code page defines every character of it, else in
// UTF-8 with its byte-order mark.
int config_wrtGroupToIniFile(LPCTSTR group);
int config_wrtAllGroupsToIniFile();

// The physical lines of the file last opened for reading that were longer than
// CONFIG_MAX_LINE and so skipped: their number, and the line number (from 1) of the first in
// *firstLine when it is given (0 when none). Kept until another file is opened for reading
// or the cache is freed.
int config_skippedLongLines(int* firstLine);

// Damage in the file last opened for reading, as far as its text shows it: the kind (0 when
// none is seen) and the line number (from 1) of the first damaged line in *line when it is
// given. A file this interface wrote shows none of these: every line ends with a line end, is
// a group line, an item line, a comment or blank, and holds no control character. Kept until
// another file is opened for reading or the cache is freed.
enum ConfigDamage {
  CONFIG_SOUND = 0,
  CONFIG_DAMAGE_BYTES = 1,  // a control character (a zero byte, say) or bytes its encoding does not define
  CONFIG_DAMAGE_CUT = 2,    // the last line stops without its line end: the file was cut short
  CONFIG_DAMAGE_LONG = 3,   // a line longer than CONFIG_MAX_LINE, skipped when read
  CONFIG_DAMAGE_LINE = 4,   // a line that is no group line, item, comment or blank line
};
int config_damage(int* line);

// Damage to a group line of the file last opened for reading, which the syntax alone may not
// show ("[SETTINGS]" read as "[SETTIXGS]" or as the comment ";SETTINGS]" is a sound line): the
// line number (from 1) of the first line that is one byte away from the group's line "[group]"
// (a byte changed, lost or added; letter case aside), while the file holds no group of that
// name. 0 when there is none, or no file is open for reading.
int config_damagedGroupLine(LPCTSTR group);

// The cache's groups, in the order they were first read or made.
std::vector<std::wstring> config_groupNames();
// A group's items in the order of their lines, as the getters see them: of each line with a
// key, the key (the text before its first "=", blanks before the "=" not counted) and the text
// after the "=". Empty for a group the cache does not hold.
std::vector<std::pair<std::wstring, std::wstring>> config_items(LPCTSTR group);

// Closes the open file, replacing the file on disk when it was opened for writing; the cache
// stays. 0 when that save failed (the old file is then unchanged), else 1.
int config_closeFile();
// Closes the file as config_closeFile does, frees the cache and forgets the file name.
int config_freeAll();

// Reading the same file several times over, each time into an empty cache (a start reads its
// settings file for the damage check, the settings and each kind of instrument profile):
// while reads are kept, a file whose bytes are those read last is not decoded again, and
// loading all its groups into an empty cache copies what the first loading made of it. The
// file is read each time and compared, so a changed file is read as it is now. Calls nest;
// the last config_keepReads(0) forgets what was kept.
void config_keepReads(int keep);
class ConfigKeptReads {
 public:
  ConfigKeptReads() { config_keepReads(1); }
  ~ConfigKeptReads() { config_keepReads(0); }
  ConfigKeptReads(const ConfigKeptReads&) = delete;
  ConfigKeptReads& operator=(const ConfigKeptReads&) = delete;
};
