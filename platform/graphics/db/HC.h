#pragma once
// The graphics kit's call interface: a retained database of segments with inherited
// attributes, geometry, cameras, selection and output windows. The map, the surface previews,
// the section views and the model's tools all draw through these calls.
//
// Threads: every call may be made from any thread. One process-wide recursive lock guards the
// database; the open-segment stack, the searches in progress and the selection result belong
// to the calling thread, so a worker's open/close never disturbs the user-interface thread.
//
// Keys are negative 32-bit numbers handed out by the database and never reused in a run;
// 0 means "none". Calls on a dead key, without an open segment or with an option string that
// cannot be read report through the error handler and change nothing.
//
// Text written into caller buffers: the array forms know the buffer's size; the pointer forms
// take it explicitly. Output is truncated (always terminated) rather than overrun.

#include <cstddef>
#include <cstdint>

using HC_KEY = std::int32_t;

struct HPoint {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
};

struct HPlane {
  float a = 0.0f;
  float b = 0.0f;
  float c = 0.0f;
  float d = 0.0f;
};

struct HRGB {
  float red = 0.0f;
  float green = 0.0f;
  float blue = 0.0f;
};

// category, specific code, severity (0 info, 1 warning, 2 error, 3 fatal), message lines,
// routine names.
using HC_Error_Handler = void (*)(int category, int specific, int severity, int msgc, const char* const* msgv,
                                  int stackc, const char* const* stackv);

// ---------------------------------------------------------------------------------------------
// Draw callbacks (intermediate mode). A callback receives device points: pixels from the
// upper left corner of the window, z = depth (0 near .. 1 far). From inside it the HIC_ routines
// draw with the current attributes or read and change the rendition.
struct HIC_Rendition;
struct HIC_DC_Point {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
};
using HIC_Polyline_Callback = void (*)(HIC_Rendition* nr, int count, const HIC_DC_Point* points);
using HIC_Marker_Callback = void (*)(HIC_Rendition* nr, const HIC_DC_Point* point);

void HIC_Draw_DC_Polyline(HIC_Rendition* nr, int count, const HIC_DC_Point* points);
void HIC_Draw_DC_Polygon(HIC_Rendition* nr, int count, const HIC_DC_Point* points);
void HIC_Draw_DC_Marker(HIC_Rendition* nr, const HIC_DC_Point* point);
int HIC_Show_Device_Width(const HIC_Rendition* nr);
int HIC_Show_Device_Height(const HIC_Rendition* nr);
// Marker size as a factor of the nominal marker, like HC_Set_Marker_Size.
float HIC_Show_Marker_Size(const HIC_Rendition* nr);
void HIC_Set_Marker_Size(HIC_Rendition* nr, float size);
// Pixels per unit of marker size on this device.
float HIC_Show_Device_Marker_Scale(const HIC_Rendition* nr);

// ---------------------------------------------------------------------------------------------
// System, errors
void HC_Define_System_Options(const char* options);
void HC_Define_Error_Handler(HC_Error_Handler handler);
void HC_Report_Error(int category, int specific, int severity, int msgc, const char* const* msgv, int stackc,
                     const char* const* stackv);
void HC_Define_Callback_Name(const char* name, HIC_Polyline_Callback callback);
void HC_Define_Callback_Name(const char* name, HIC_Marker_Callback callback);

// ---------------------------------------------------------------------------------------------
// Segments
void HC_Open_Segment(const char* segment);
HC_KEY HC_KOpen_Segment(const char* segment);
void HC_Open_Segment_By_Key(HC_KEY key);
void HC_Close_Segment();
HC_KEY HC_KCreate_Segment(const char* segment);
void HC_Create_Segment(const char* segment);
void HC_Delete_Segment(const char* segment);
void HC_Delete_By_Key(HC_KEY key);
void HC_Flush_Contents(const char* segment, const char* kinds);
void HC_Rename_Segment(const char* old_segment, const char* new_segment);
int HC_QShow_Existence(const char* segment, const char* filter);
int HC_Show_Existence(const char* filter);
int HC_Show_Existence_By_Key(HC_KEY key, const char* filter);
void HC_Bring_To_Front(const char* segment);
HC_KEY HC_Include_Segment(const char* segment);
HC_KEY HC_Include_Segment_By_Key(HC_KEY segment);
HC_KEY HC_Style_Segment(const char* segment);
HC_KEY HC_Style_Segment_By_Key(HC_KEY segment);
HC_KEY HC_Show_Include_Segment(HC_KEY include);  // the included segment's key
void HC_Renumber_Key(HC_KEY old_key, HC_KEY new_key, const char* scope);
HC_KEY HC_KRenumber_Key(HC_KEY old_key, HC_KEY new_key, const char* scope);

void HC_Show_Segment(HC_KEY key, char* path, std::size_t size);
void HC_Show_Owner_By_Key(HC_KEY key, char* path, std::size_t size);
HC_KEY HC_Show_Owner_Key(HC_KEY key);
void HC_Show_Key_Type(HC_KEY key, char* type, std::size_t size);
void HC_Show_Key_Status(HC_KEY key, char* status, std::size_t size);
void HC_Show_Pathname_Expansion(const char* segment, char* path, std::size_t size);

void HC_Begin_Segment_Search(const char* pattern);
bool HC_Find_Segment(char* segment, std::size_t size);
void HC_End_Segment_Search();
// Not in the original kit: the keys of every geometry item in a segment (".": the open one) and
// all its sub-segments, appended in one pass; the count appended.
long HC_Show_Tree_Geometry_Keys(const char* segment, HC_KEY* keys, long capacity);
long HC_Count_Tree_Geometry(const char* segment);
void HC_Begin_Contents_Search(const char* segment, const char* filter);
bool HC_Find_Contents(char* type, std::size_t size, HC_KEY* key);
void HC_End_Contents_Search();

void HC_Set_User_Index(int index, const void* value);
void HC_Set_User_Index(int index, std::intptr_t value);
bool HC_Show_One_User_Index(int index, std::intptr_t* value);
bool HC_Show_One_Net_User_Index(int index, std::intptr_t* value);
bool HC_Show_One_Net_User_Index(int index, void** value);
void HC_UnSet_One_User_Index(int index);
void HC_Set_User_Options(const char* options);
void HC_Show_User_Options(char* options, std::size_t size);

// ---------------------------------------------------------------------------------------------
// Attributes on the open segment
void HC_Set_Visibility(const char* list);
void HC_UnSet_Visibility();
void HC_UnSet_One_Visibility(const char* type);
void HC_Show_Visibility(char* list, std::size_t size);
void HC_Set_Selectability(const char* list);
void HC_UnSet_Selectability();
void HC_Show_Selectability(char* list, std::size_t size);
void HC_Set_Color(const char* list);
void HC_Set_Color_By_Index(const char* types, int index);
void HC_UnSet_Color();
void HC_Set_Color_Map_By_Value(const char* color_space, int count, const HRGB* values);
void HC_Set_Marker_Symbol(const char* symbol);
void HC_Set_Marker_Size(double size);
void HC_Show_Marker_Size(float* size);  // local value, else the net one
void HC_Set_Line_Pattern(const char* pattern);
void HC_Set_Line_Weight(double weight);
void HC_Set_Text_Font(const char* font);
void HC_Set_Text_Alignment(const char* alignment);
void HC_Set_Handedness(const char* handedness);
void HC_Set_Rendering_Options(const char* options);
void HC_UnSet_Rendering_Options();
void HC_Set_Heuristics(const char* heuristics);
void HC_Set_Driver_Options(const char* options);
void HC_Set_Callback(const char* callbacks);
void HC_UnSet_Callback();
// The open segment's own callbacks as "draw dc polyline = name, draw dc marker = name" (empty
// when it has none).
void HC_Show_Callback(char* callbacks, std::size_t size);
void HC_Define_Texture(const char* name, const char* definition);
void HC_UnDefine_Texture(const char* name);

// Modelling matrix of the open segment; each call acts after the matrix already there.
void HC_Translate_Object(double x, double y, double z);
void HC_Rotate_Object(double theta_x, double theta_y, double theta_z);  // degrees
void HC_Scale_Object(double x, double y, double z);
void HC_UnSet_Modelling_Matrix();

// ---------------------------------------------------------------------------------------------
// Geometry into the open segment (the QK forms into a named segment)
void HC_Restart_Ink();
void HC_Insert_Ink(double x, double y, double z);
HC_KEY HC_KInsert_Ink(double x, double y, double z);
HC_KEY HC_QKInsert_Ink(const char* segment, double x, double y, double z);
void HC_Insert_Polyline(int count, const HPoint* points);
HC_KEY HC_KInsert_Polyline(int count, const HPoint* points);
HC_KEY HC_QKInsert_Polyline(const char* segment, int count, const HPoint* points);
void HC_Insert_Line(double xa, double ya, double za, double xb, double yb, double zb);
HC_KEY HC_KInsert_Line(double xa, double ya, double za, double xb, double yb, double zb);
void HC_Insert_Marker(double x, double y, double z);
HC_KEY HC_KInsert_Marker(double x, double y, double z);
HC_KEY HC_QKInsert_Marker(const char* segment, double x, double y, double z);
void HC_Insert_Text(double x, double y, double z, const char* text);
HC_KEY HC_KInsert_Text(double x, double y, double z, const char* text);
HC_KEY HC_KInsert_Circular_Arc(const HPoint* start, const HPoint* middle, const HPoint* end);
HC_KEY HC_QKInsert_Circular_Arc(const char* segment, const HPoint* start, const HPoint* middle, const HPoint* end);
HC_KEY HC_KInsert_Circle(const HPoint* first, const HPoint* second, const HPoint* third);
void HC_Insert_Polygon(int count, const HPoint* points);
HC_KEY HC_KInsert_Polygon(int count, const HPoint* points);
// face_list: for each face its vertex count n followed by n vertex indices.
HC_KEY HC_KInsert_Shell(int point_count, const HPoint* points, int face_list_length, const int* face_list);
HC_KEY HC_KInsert_Grid(const char* type, const HPoint* origin, const HPoint* ref1, const HPoint* ref2, int count1,
                       int count2);
// format "rgb" (3 bytes a pixel, rows from the top) with an optional ",name=..." that makes
// the image usable as a texture source.
void HC_Insert_Image(double x, double y, double z, const char* format, int width, int height, const void* data);
HC_KEY HC_KInsert_Image(double x, double y, double z, const char* format, int width, int height, const void* data);
HC_KEY HC_KInsert_Distant_Light(double di, double dj, double dk);
void HC_Move_Distant_Light(HC_KEY key, double di, double dj, double dk);

// Per-face and per-edge attributes of a shell: open the shell, then a face or an edge, and
// set its colour.
void HC_Open_Geometry(HC_KEY key);
void HC_Close_Geometry();
void HC_Open_Face(int face);
void HC_Close_Face();
void HC_Open_Edge(int vertex1, int vertex2);
void HC_Close_Edge();
void HC_MSet_Vertex_Parameters(HC_KEY key, int offset, int count, int number_parameters, const float* parameters);

void HC_Show_Polyline_Count(HC_KEY key, int* count);
void HC_Show_Polyline(HC_KEY key, int* count, HPoint* points);  // points may be null
bool HC_Show_Circular_Arc(HC_KEY key, HPoint* start, HPoint* middle, HPoint* end);
void HC_Show_Marker(HC_KEY key, double* x, double* y, double* z);
void HC_Show_Text(HC_KEY key, double* x, double* y, double* z, char* text, std::size_t size);

// ---------------------------------------------------------------------------------------------
// Cameras
void HC_Set_Camera(const HPoint* position, const HPoint* target, const HPoint* up, double width, double height,
                   const char* projection);
void HC_Set_Camera_By_Volume(const char* projection, double xmin, double xmax, double ymin, double ymax);
void HC_Set_Camera_Position(double x, double y, double z);
void HC_Set_Camera_Target(double x, double y, double z);
void HC_Set_Camera_Up_Vector(double x, double y, double z);
void HC_Set_Camera_Field(double width, double height);
void HC_Set_Camera_Projection(const char* projection);
void HC_UnSet_Camera();
void HC_Show_Camera_Position(HPoint* position);
void HC_Show_Camera_Target(HPoint* target);
void HC_Show_Camera_Up_Vector(HPoint* up);
void HC_Show_Camera_Field(float* width, float* height);
void HC_Show_Camera_Projection(char* projection, std::size_t size);
void HC_Show_Net_Camera_Position(HPoint* position);
void HC_Show_Net_Camera_Target(HPoint* target);
void HC_Show_Net_Camera_Up_Vector(HPoint* up);
void HC_Show_Net_Camera_Field(float* width, float* height);
void HC_Show_Net_Camera_Projection(char* projection, std::size_t size);
void HC_Orbit_Camera(double theta, double phi);
void HC_Roll_Camera(double theta);
void HC_Zoom_Camera(double zoom);

// ---------------------------------------------------------------------------------------------
// Computation
bool HC_Compute_Coordinates(const char* segment, const char* in_system, const HPoint* in, const char* out_system,
                            HPoint* out);
bool HC_Compute_Coordinates_By_Key(HC_KEY segment, const char* in_system, const HPoint* in, const char* out_system,
                                   HPoint* out);
bool HC_Compute_Circumcuboid(const char* segment, HPoint* min, HPoint* max);
bool HC_Compute_Circumcuboid_By_Key(HC_KEY key, HPoint* min, HPoint* max);
bool HC_Compute_Polygon_Plane(int count, const HPoint* points, const char* handedness, HPlane* plane);
double HC_Compute_Vector_Length(const HPoint* vector);
bool HC_Compute_Normalized_Vector(const HPoint* vector, HPoint* out);
void HC_Show_Device_Info(const char* driver, const char* item, char* data, std::size_t size);

// ---------------------------------------------------------------------------------------------
// Selection: display is the driver segment, start the segment whose draw path is searched
// (window coordinates -1..1, y up).
int HC_Compute_Selection(const char* display, const char* start, const char* action, double x, double y);
int HC_Compute_Selection_By_Area(const char* display, const char* start, const char* action, double left, double right,
                                 double bottom, double top);
void HC_Show_Selection_Element(HC_KEY* key, int* offset1, int* offset2, int* offset3);
bool HC_Find_Related_Selection();
void HC_Show_Selection_Position(float* window_x, float* window_y, float* window_z, float* world_x, float* world_y,
                                float* world_z);
int HC_Show_Selection_Count();

// ---------------------------------------------------------------------------------------------
// Update
void HC_Control_Update_By_Key(HC_KEY key, const char* options);
void HC_Update_Display();

// ---------------------------------------------------------------------------------------------
// Array forms of the text outputs: the buffer's size comes with it.
template <std::size_t N>
void HC_Show_Segment(HC_KEY key, char (&path)[N]) {
  HC_Show_Segment(key, path, N);
}
template <std::size_t N>
void HC_Show_Owner_By_Key(HC_KEY key, char (&path)[N]) {
  HC_Show_Owner_By_Key(key, path, N);
}
template <std::size_t N>
void HC_Show_Key_Type(HC_KEY key, char (&type)[N]) {
  HC_Show_Key_Type(key, type, N);
}
template <std::size_t N>
void HC_Show_Key_Status(HC_KEY key, char (&status)[N]) {
  HC_Show_Key_Status(key, status, N);
}
template <std::size_t N>
bool HC_Find_Segment(char (&segment)[N]) {
  return HC_Find_Segment(segment, N);
}
template <std::size_t N>
bool HC_Find_Contents(char (&type)[N], HC_KEY* key) {
  return HC_Find_Contents(type, N, key);
}
template <std::size_t N>
void HC_Show_Device_Info(const char* driver, const char* item, char (&data)[N]) {
  HC_Show_Device_Info(driver, item, data, N);
}
template <std::size_t N>
void HC_Show_Visibility(char (&list)[N]) {
  HC_Show_Visibility(list, N);
}
template <std::size_t N>
void HC_Show_Selectability(char (&list)[N]) {
  HC_Show_Selectability(list, N);
}
template <std::size_t N>
void HC_Show_User_Options(char (&options)[N]) {
  HC_Show_User_Options(options, N);
}
template <std::size_t N>
void HC_Show_Camera_Projection(char (&projection)[N]) {
  HC_Show_Camera_Projection(projection, N);
}
template <std::size_t N>
void HC_Show_Net_Camera_Projection(char (&projection)[N]) {
  HC_Show_Net_Camera_Projection(projection, N);
}
