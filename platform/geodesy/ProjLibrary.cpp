// PROJ, loaded when it is first used (or when LoadProjLibrary asks for it), not when the program
// starts: with it come some thirty libraries (network, security and image formats) that a
// program's first screen has no use for, and their loading and linking took about half of the
// time to the first window. Each PROJ function this library calls is defined here and forwards
// to the function of that name in the library, found once. The definitions follow proj.h's own
// declarations, so the compiler checks each against PROJ's header.

#include <proj.h>

#include <string>

#include "platform/geodesy/Geodesy.h"
#include "platform/system/LibraryByName.h"

#ifndef TW_PROJ_LIBRARY
#define TW_PROJ_LIBRARY "libproj.so"
#endif

namespace {
// Without the library nothing can go on: the program checks for it at its start
// (LoadProjLibrary), so a forwarding function that finds no library ends the program.
TW_LIBRARY_BY_NAME(ProjLibrary, TW_PROJ_LIBRARY, "coordinate-system")
}  // namespace

namespace tw::geo {

bool LoadProjLibrary(std::string* error) { return ProjLibrary().Load(error); }

}  // namespace tw::geo

#define TW_PROJ_FORWARD(ret, name, params, args) TW_FORWARD_TO_LIBRARY(ProjLibrary(), ret, name, params, args)

TW_PROJ_FORWARD(const char*, proj_as_proj_string,
                (PJ_CONTEXT * ctx, const PJ* obj, PJ_PROJ_STRING_TYPE type, const char* const* options),
                (ctx, obj, type, options))
TW_PROJ_FORWARD(PJ_CONTEXT*, proj_context_create, (void), ())
TW_PROJ_FORWARD(PJ_CONTEXT*, proj_context_destroy, (PJ_CONTEXT * ctx), (ctx))
TW_PROJ_FORWARD(int, proj_context_errno, (PJ_CONTEXT * ctx), (ctx))
TW_PROJ_FORWARD(const char*, proj_context_errno_string, (PJ_CONTEXT * ctx, int err), (ctx, err))
TW_PROJ_FORWARD(const char*, proj_context_get_database_path, (PJ_CONTEXT * ctx), (ctx))
TW_PROJ_FORWARD(int, proj_context_set_enable_network, (PJ_CONTEXT * ctx, int enabled), (ctx, enabled))
TW_PROJ_FORWARD(void, proj_context_set_search_paths, (PJ_CONTEXT * ctx, int count, const char* const* paths),
                (ctx, count, paths))
TW_PROJ_FORWARD(PJ_COORD, proj_coord, (double x, double y, double z, double t), (x, y, z, t))
TW_PROJ_FORWARD(double, proj_coordoperation_get_accuracy, (PJ_CONTEXT * ctx, const PJ* obj), (ctx, obj))
TW_PROJ_FORWARD(int, proj_coordoperation_get_grid_used,
                (PJ_CONTEXT * ctx, const PJ* op, int index, const char** shortName, const char** fullName,
                 const char** packageName, const char** url, int* directDownload, int* openLicense, int* available),
                (ctx, op, index, shortName, fullName, packageName, url, directDownload, openLicense, available))
TW_PROJ_FORWARD(int, proj_coordoperation_get_grid_used_count, (PJ_CONTEXT * ctx, const PJ* op), (ctx, op))
TW_PROJ_FORWARD(int, proj_coordoperation_get_method_info,
                (PJ_CONTEXT * ctx, const PJ* op, const char** name, const char** authName, const char** code),
                (ctx, op, name, authName, code))
TW_PROJ_FORWARD(int, proj_coordoperation_has_ballpark_transformation, (PJ_CONTEXT * ctx, const PJ* op), (ctx, op))
TW_PROJ_FORWARD(int, proj_coordoperation_is_instantiable, (PJ_CONTEXT * ctx, const PJ* op), (ctx, op))
TW_PROJ_FORWARD(PJ*, proj_create, (PJ_CONTEXT * ctx, const char* definition), (ctx, definition))
TW_PROJ_FORWARD(PJ*, proj_create_crs_to_crs_from_pj,
                (PJ_CONTEXT * ctx, const PJ* source, const PJ* target, PJ_AREA* area, const char* const* options),
                (ctx, source, target, area, options))
TW_PROJ_FORWARD(PJ_OPERATION_FACTORY_CONTEXT*, proj_create_operation_factory_context,
                (PJ_CONTEXT * ctx, const char* authority), (ctx, authority))
TW_PROJ_FORWARD(PJ_OBJ_LIST*, proj_create_operations,
                (PJ_CONTEXT * ctx, const PJ* source, const PJ* target, const PJ_OPERATION_FACTORY_CONTEXT* factory),
                (ctx, source, target, factory))
TW_PROJ_FORWARD(PJ*, proj_crs_get_coordinate_system, (PJ_CONTEXT * ctx, const PJ* crs), (ctx, crs))
TW_PROJ_FORWARD(PJ*, proj_crs_get_coordoperation, (PJ_CONTEXT * ctx, const PJ* crs), (ctx, crs))
TW_PROJ_FORWARD(PJ*, proj_crs_get_geodetic_crs, (PJ_CONTEXT * ctx, const PJ* crs), (ctx, crs))
TW_PROJ_FORWARD(int, proj_cs_get_axis_count, (PJ_CONTEXT * ctx, const PJ* cs), (ctx, cs))
TW_PROJ_FORWARD(PJ*, proj_destroy, (PJ * p), (p))
TW_PROJ_FORWARD(int, proj_errno, (const PJ* p), (p))
TW_PROJ_FORWARD(int, proj_errno_reset, (const PJ* p), (p))
TW_PROJ_FORWARD(PJ_FACTORS, proj_factors, (PJ * p, PJ_COORD lp), (p, lp))
TW_PROJ_FORWARD(int, proj_get_area_of_use,
                (PJ_CONTEXT * ctx, const PJ* obj, double* west, double* south, double* east, double* north,
                 const char** name),
                (ctx, obj, west, south, east, north, name))
TW_PROJ_FORWARD(const char*, proj_get_name, (const PJ* obj), (obj))
TW_PROJ_FORWARD(PJ_TYPE, proj_get_type, (const PJ* obj), (obj))
TW_PROJ_FORWARD(void, proj_list_destroy, (PJ_OBJ_LIST * list), (list))
TW_PROJ_FORWARD(PJ*, proj_list_get, (PJ_CONTEXT * ctx, const PJ_OBJ_LIST* list, int index), (ctx, list, index))
TW_PROJ_FORWARD(int, proj_list_get_count, (const PJ_OBJ_LIST* list), (list))
TW_PROJ_FORWARD(PJ_LOG_LEVEL, proj_log_level, (PJ_CONTEXT * ctx, PJ_LOG_LEVEL level), (ctx, level))
TW_PROJ_FORWARD(PJ*, proj_normalize_for_visualization, (PJ_CONTEXT * ctx, const PJ* obj), (ctx, obj))
TW_PROJ_FORWARD(void, proj_operation_factory_context_destroy, (PJ_OPERATION_FACTORY_CONTEXT * ctx), (ctx))
TW_PROJ_FORWARD(void, proj_operation_factory_context_set_grid_availability_use,
                (PJ_CONTEXT * ctx, PJ_OPERATION_FACTORY_CONTEXT* factory, PROJ_GRID_AVAILABILITY_USE use),
                (ctx, factory, use))
TW_PROJ_FORWARD(void, proj_operation_factory_context_set_spatial_criterion,
                (PJ_CONTEXT * ctx, PJ_OPERATION_FACTORY_CONTEXT* factory, PROJ_SPATIAL_CRITERION criterion),
                (ctx, factory, criterion))
TW_PROJ_FORWARD(double, proj_torad, (double degrees), (degrees))
TW_PROJ_FORWARD(PJ_COORD, proj_trans, (PJ * p, PJ_DIRECTION direction, PJ_COORD coord), (p, direction, coord))
TW_PROJ_FORWARD(int, proj_trans_array, (PJ * p, PJ_DIRECTION direction, size_t n, PJ_COORD* coord),
                (p, direction, n, coord))
