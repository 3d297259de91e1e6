#pragma once
// Getting a file name for an engine command started without one, and cutting a path down to
// its base name.

// Nonzero: names come from the host's file dialog (the engine's file_name hook); 0: the name
// in the buffer is taken and completed with the default extension. Engine start leaves it 1.
extern int g_file_dialog;

// Fills name (a buffer of size bytes, read as the default name) with the chosen file name. 0
// when it holds the name; -1 when there is none, or when the name (with the extension it gets)
// does not fit the buffer, which is then left unchanged.
int GetFileName(char* name, int size, const char* ext, const char* title, int flags);

// Writes the base name of path (no folders, drive or last extension; trailing blanks ignored)
// into result, which must hold at least strlen(path) + 1 bytes. 0 when written, 1 when there is
// none (no path or buffer, or a path of blanks only).
int path_base_name(const char* path, char* result);
