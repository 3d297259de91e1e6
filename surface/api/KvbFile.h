#pragma once
// The binary surface file (".kvb"): any number of named surfaces, each a complete record with
// its arrays and parts. Written in the processor's byte order; read in either order and in
// the two older header layouts.
#include "surface/engine/SurfaceRecord.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

constexpr uint32_t KVB_VERSION = 0x0A000B05u;
constexpr uint32_t KVB_VERSION_B14 = 0x0A000B14u;
constexpr uint32_t KVB_VERSION_B04 = 0x0A000B04u;

// Writes the named surface ("*": every surface, with filter nonzero only those with any of
// bits 28-31 set) to path. The file is written beside the target and renamed over it only
// when every write succeeded, so a failure never truncates an existing file.
// Returns 1 when the file was written, 0 otherwise.
int kvb_write_file(char* name, const char* path, int filter, const char* store_name);
int kvb_write_record(FILE* f, SurfaceRecord* s, int32_t* out_start, const char* store_name);

// Reads every record of the file into the engine's list. Returns the number of records placed,
// or -1 when the file could not be read at all.
int kvb_read_file(const char* path, int prompt);
// Reads one record starting at start. 1 loaded, -1 skipped, 0 failed (record left empty).
int kvb_read_record(FILE* f, SurfaceRecord* s, uint32_t version, int swapped, int32_t start, int prompt);
// Loads the record named name from the file into the engine's list (replacing a surface of that
// name). 1 when loaded.
int LoadKVBsurf(const char* path, const char* name);

// The names of the records of a surface file, without loading them ("." for the working
// surface). 1 when the file is a surface file of a known version.
int kvb_list_names(const char* path, std::vector<std::string>& names);
void swap16(void* p);
void swap32(void* p);
void swap64(void* p);
