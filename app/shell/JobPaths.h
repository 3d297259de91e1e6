#pragma once
// Rules for names and paths that reach the program from outside (typed job names, the recent
// job of the settings file, file paths inside a job settings file).

#include "platform/framework/values/CString.h"

// A job name may be used as one folder of the data folder: not empty, no separator, no ".."
// and nothing a file system would refuse.
bool job_isValidName(const CString& name);

// The path a job settings file names, confined to the job folder or the data folder: a bare
// file name is taken inside the job folder; a path is taken when, once resolved, it lies in
// one of the two folders. False (out untouched) for any other path; an empty value gives an
// empty result and true.
bool job_confinePath(const CString& value, const CString& jobFolder, const CString& dataFolder, CString& out);

// The longest job name whose files all fit in a data folder (ending in "\\"): every file
// of a job, data folder + name + "\\" + name + its longest ending ("_automap.csv"), stays
// within the controller's path limit of 259 characters, and each file name within the 255
// bytes a host file system allows. 0 when even a one-character job does not fit.
int job_maxNameLength(const CString& dataFolder);
// Whether a job of that name fits in the data folder (see job_maxNameLength).
bool job_nameFits(const CString& dataFolder, const CString& name);

// The last component of a path ("" for a path that ends in a separator).
CString job_lastComponent(const CString& path);
