#pragma once
// Shell shortcuts as the desktop's application entries.
//
// The controller's shell keeps shortcuts as ".lnk" files in its folders; this system writes a
// desktop entry (freedesktop.org Desktop Entry format) into the user's own folders instead:
//   "\Windows\Start Menu\"           -> $XDG_DATA_HOME/applications/ (~/.local/share/applications/)
//   "\Windows\Start Menu\Programs\"  -> its sub-folder programs/
//   "\Windows\Desktop\"              -> the desktop folder ($XDG_DESKTOP_DIR, else the one
//                                       ~/.config/user-dirs.dirs names, else ~/Desktop), only
//                                       when it exists
// Other shell folders ("\Windows\Programs\", "\Program Files\") have no counterpart here: the
// calls answer FALSE with ERROR_NOT_SUPPORTED and write nothing. No folder outside the user's
// own is ever written.
//
// A shortcut "<folder><name>.lnk" becomes the entry "<name>.desktop": Type=Application, Name
// <name>, Exec the target's host path (quoted and escaped as the Desktop Entry format asks) and
// TryExec the same path, so desktops hide the entry once the target has gone. The entry is
// written beside its final name and renamed over it.

#include <string>

#include "platform/framework/values/WinTypes.h"

// target is a controller path, optionally in double quotes (the way the shell takes it): a
// program beside this one is found as tw::ResolveProgram finds it.
BOOL SHCreateShortcut(LPCWSTR shortcut, LPCWSTR target);

namespace tw {

// Removes the entry that SHCreateShortcut would write for shortcut; FALSE when there was none.
BOOL DeleteShortcut(LPCWSTR shortcut);

// The host path of the entry for shortcut, empty (with ERROR_NOT_SUPPORTED) when its folder
// has no counterpart here or does not exist.
std::string ShortcutEntryPath(std::wstring_view shortcut);

// The text of a desktop entry named name that starts the program at hostPath (no arguments).
std::string DesktopEntryText(const std::string& name, const std::string& hostPath, const std::string& icon);

// One argument of an Exec line: quoted and escaped by the Desktop Entry format's rules (the
// quoting rule, "%" doubled, then the string-value escapes).
std::string DesktopExecArgument(const std::string& argument);

}  // namespace tw
