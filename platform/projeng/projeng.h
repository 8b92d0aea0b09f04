// libprojeng: the projection engine under the coordinate-system library.
//
// Objects are opaque handles (pointers), created by the factory and text
// functions and freed by the matching delete function. Handles handed out by
// the part accessors (pe_projcs_geogcs, pe_geogcs_unit, pe_projcs_parameters,
// ...) belong to their parent: they live as long as the parent and the delete
// functions ignore them.
//
// Codes: geographic and projected systems and transformations are numbered
// by their EPSG codes; codes of 100000 and up are the codes of the second
// authority of the engine's database; a code below 100000 that EPSG
// does not define is looked up there too. A code the database does not hold
// gives no handle (0). Projection codes are the engine's own (43xxx, see
// PE_PRJ_ below).
//
// Coordinates: geographic points are (longitude, latitude) in the unit of the
// geographic system, longitudes counted from its own prime meridian;
// projected points are (easting, northing) in the projected system's linear
// unit. Conversions work in place on arrays of (x, y) doubles; a point that
// cannot be converted becomes (NaN, NaN) and the functions return the number
// of points converted (count minus the failed ones), or -1 for a bad handle
// or a null array.
//
// Threads: every function may be called from any thread; a handle may be
// used by several threads at once. Each thread computes with its own engine
// context.
//
// No function throws; text and name functions never write past the buffer
// sizes given below.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

typedef struct pe_object* PE_OBJECT;
typedef PE_OBJECT PE_COORDSYS;
typedef PE_OBJECT PE_GEOGCS;
typedef PE_OBJECT PE_PROJCS;
typedef PE_OBJECT PE_GEOGTRAN;
typedef PE_OBJECT PE_PROJECTION;
typedef PE_OBJECT PE_PRIMEM;
typedef PE_OBJECT PE_UNIT;
typedef PE_OBJECT PE_PARAMETER;

// Buffer sizes (bytes, terminating zero included).
#define PE_NAME_LEN 128  // names (pe_..._name)
#define PE_TEXT_LEN 1024 // text forms (pe_coordsys_to_string, pe_geogtran_to_string)
#define PE_PARM_MAX 16   // entries filled by pe_projcs_parameters

// Slots of the parameter array of pe_projcs_parameters. Angular values are
// in the unit of the geographic system, linear ones in the projected
// system's unit. A slot the projection does not use holds a null handle
// (whose pe_parameter_value is 0).
#define PE_PARM_X0 0       // false easting
#define PE_PARM_Y0 1       // false northing
#define PE_PARM_LAM0 2     // central meridian (longitude of origin)
#define PE_PARM_PHI1 3     // standard parallel 1
#define PE_PARM_PHI2 4     // standard parallel 2
#define PE_PARM_K 5        // scale factor
#define PE_PARM_PHI0 6     // latitude of origin
#define PE_PARM_LAMC 7     // longitude of centre
#define PE_PARM_PHIC 8     // latitude of centre
#define PE_PARM_AZIMUTH 13 // azimuth of the central line
#define PE_PARM_ALPHA 14   // rectified grid angle
#define PE_PARM_HEIGHT 15  // viewpoint height (perspective views)

// Projection codes (pe_factory_code of pe_projcs_projection).
#define PE_PRJ_OTHER 43000
#define PE_PRJ_PLATE_CARREE 43001
#define PE_PRJ_MERCATOR 43002
#define PE_PRJ_TRANSVERSE_MERCATOR 43003
#define PE_PRJ_LAMBERT_CONFORMAL_CONIC 43004
#define PE_PRJ_ORTHOGRAPHIC 43005
#define PE_PRJ_PERSPECTIVE 43006
#define PE_PRJ_STEREOGRAPHIC 43007
#define PE_PRJ_POLAR_STEREOGRAPHIC 43008
#define PE_PRJ_GNOMONIC 43009
#define PE_PRJ_LAMBERT_AZIMUTHAL 43010
#define PE_PRJ_AZIMUTHAL_EQUIDISTANT 43011
#define PE_PRJ_ALBERS 43012
#define PE_PRJ_EQUIDISTANT_CONIC 43013
#define PE_PRJ_CYLINDRICAL_EQUAL_AREA 43014
#define PE_PRJ_MILLER 43015
#define PE_PRJ_ROBINSON 43016
#define PE_PRJ_MOLLWEIDE 43017
#define PE_PRJ_SINUSOIDAL 43018
#define PE_PRJ_ECKERT_IV 43019
#define PE_PRJ_ECKERT_VI 43020
#define PE_PRJ_WINKEL_TRIPEL 43021
#define PE_PRJ_EQUAL_EARTH 43022
#define PE_PRJ_NATURAL_EARTH 43023
#define PE_PRJ_CASSINI 43024
#define PE_PRJ_PSEUDO_MERCATOR 43025
#define PE_PRJ_HOTINE 43026
#define PE_PRJ_KROVAK 43027
#define PE_PRJ_POLYCONIC 43028
#define PE_PRJ_VAN_DER_GRINTEN 43029
#define PE_PRJ_HAMMER_AITOFF 43030
#define PE_PRJ_AITOFF 43031
#define PE_PRJ_GALL_STEREOGRAPHIC 43032
#define PE_PRJ_BONNE 43033
#define PE_PRJ_GOODE 43034
#define PE_PRJ_ECKERT_I 43035
#define PE_PRJ_ECKERT_II 43036
#define PE_PRJ_ECKERT_III 43037
#define PE_PRJ_ECKERT_V 43038
#define PE_PRJ_QUARTIC_AUTHALIC 43039
#define PE_PRJ_LOXIMUTHAL 43040
#define PE_PRJ_TIMES 43041
#define PE_PRJ_KAVRAYSKIY_VII 43042
#define PE_PRJ_NATURAL_EARTH_II 43043
#define PE_PRJ_PATTERSON 43044
#define PE_PRJ_COMPACT_MILLER 43045
#define PE_PRJ_WAGNER 43046

// ---- creation, copies, deletion -------------------------------------------
PE_GEOGCS pe_factory_geogcs(int code);
PE_PROJCS pe_factory_projcs(int code);
PE_GEOGTRAN pe_factory_geogtran(int code);
// Any WKT of a geographic or projected system (WKT1 in either dialect, WKT2).
// A system bound to a datum shift (TOWGS84) gives its base system.
PE_COORDSYS pe_coordsys_from_string(const char* text);
// The GEOGTRAN text of pe_geogtran_to_string, or a WKT2 coordinate operation.
PE_GEOGTRAN pe_geogtran_from_string(const char* text);
PE_COORDSYS pe_coordsys_clone(PE_COORDSYS cs);
PE_GEOGTRAN pe_geogtran_clone(PE_GEOGTRAN gt);
void pe_coordsys_del(PE_COORDSYS cs);
void pe_geogtran_del(PE_GEOGTRAN gt);

// ---- kind ------------------------------------------------------------------
int pe_coordsys_p(PE_OBJECT obj);
int pe_geogcs_p(PE_OBJECT obj);
int pe_projcs_p(PE_OBJECT obj);
int pe_geogtran_p(PE_OBJECT obj);

// ---- description -----------------------------------------------------------
// The code of a system, transformation, projection, unit or prime meridian;
// 0 when it has none (a system read from text that the database does not
// hold) or for a bad handle. A code named in a text (AUTHORITY) is kept only
// when the database's object of that code is the same object; otherwise the
// database object that fully matches gives the code.
int pe_factory_code(PE_OBJECT obj);
// Text forms: write at most PE_TEXT_LEN bytes into buf (zero-terminated) and
// return the length, or -1 (buf then holds "") when there is no text form
// that fits or for a bad handle. Systems are written as WKT1 (the compact
// dialect with underscore names where the database has one, else the
// classic one) followed by the code's AUTHORITY; transformations as GEOGTRAN
// (see pe_geogtran_text.cpp); a transformation of several steps, or with a
// method GEOGTRAN does not name, has no text form.
int pe_coordsys_to_string(PE_COORDSYS cs, char* buf);
int pe_geogtran_to_string(PE_GEOGTRAN gt, char* buf);
// Names: at most PE_NAME_LEN bytes (longer names are cut); return buf, which
// holds "" for a bad handle.
char* pe_geogcs_name(PE_GEOGCS gcs, char* buf);
char* pe_projcs_name(PE_PROJCS pcs, char* buf);
char* pe_geogtran_name(PE_GEOGTRAN gt, char* buf);
char* pe_projection_name(PE_PROJECTION prj, char* buf);
char* pe_primem_name(PE_PRIMEM pm, char* buf);
char* pe_unit_name(PE_UNIT unit, char* buf);
char* pe_parameter_name(PE_PARAMETER par, char* buf);

// ---- parts -------------------------------------------------------------------
// pe_projcs_geogcs of a geographic system gives the system itself.
PE_GEOGCS pe_projcs_geogcs(PE_PROJCS pcs);
PE_PROJECTION pe_projcs_projection(PE_PROJCS pcs);
PE_PRIMEM pe_geogcs_primem(PE_GEOGCS gcs);
// Longitude of the prime meridian east of Greenwich, in degrees.
double pe_primem_longitude(PE_PRIMEM pm);
PE_UNIT pe_geogcs_unit(PE_GEOGCS gcs);
PE_UNIT pe_projcs_unit(PE_PROJCS pcs);
// Radians per unit for an angular unit, meters per unit for a linear one;
// 0 for a bad handle.
double pe_unit_factor(PE_UNIT unit);
// Fills array[0 .. PE_PARM_MAX - 1] (slots PE_PARM_...; unused slots 0);
// returns the number of parameters set, -1 for a bad handle.
int pe_projcs_parameters(PE_PROJCS pcs, PE_PARAMETER* array);
double pe_parameter_value(PE_PARAMETER par); // 0 for a null handle
PE_GEOGCS pe_geogtran_geogcs1(PE_GEOGTRAN gt);
PE_GEOGCS pe_geogtran_geogcs2(PE_GEOGTRAN gt);

// ---- conversions (in place, see above) ---------------------------------------
int pe_geog_to_proj(PE_PROJCS pcs, int count, double (*points)[2]);
int pe_proj_to_geog(PE_PROJCS pcs, int count, double (*points)[2]);
// heights: null, or count ellipsoidal heights converted with the points.
int pe_geog1_to_geog2(PE_GEOGTRAN gt, int count, double (*points)[2], double* heights);
int pe_geog2_to_geog1(PE_GEOGTRAN gt, int count, double (*points)[2], double* heights);

// Nonzero when the transformation can convert points here: every grid file
// it needs is installed (in the data or object-edit directory or the engine's
// own data). A transformation whose grid is missing turns every point into
// NaN. 0 for a bad handle.
int pe_geogtran_usable(PE_GEOGTRAN gt);

// ---- equality: nonzero when equal --------------------------------------------
// Systems are equal when they describe the same datum, projection,
// parameters and units, whatever their names and axis order.
int pe_coordsys_eq(PE_COORDSYS a, PE_COORDSYS b);
int pe_geogtran_eq(PE_GEOGTRAN a, PE_GEOGTRAN b);

// ---- vertical coordinate systems ----------------------------------------------
// Systems of heights or depths, by their EPSG codes. They describe values
// only (nothing converts them); a vertical system is no coordinate system for
// the functions above (pe_coordsys_p answers 0, pe_coordsys_del ignores it).
typedef PE_OBJECT PE_VERTCS;
PE_VERTCS pe_factory_vertcs(int code);
// The WKT1 text of a vertical system, as pe_coordsys_to_string writes one.
PE_VERTCS pe_vertcs_from_string(const char* text);
PE_VERTCS pe_vertcs_clone(PE_VERTCS vcs);
void pe_vertcs_del(PE_VERTCS vcs);
int pe_vertcs_p(PE_OBJECT obj);
// Text form and name as for coordinate systems (PE_TEXT_LEN, PE_NAME_LEN).
int pe_vertcs_to_string(PE_VERTCS vcs, char* buf);
char* pe_vertcs_name(PE_VERTCS vcs, char* buf);
// Meters per unit of the system's axis; 0 for a bad handle.
double pe_vertcs_unit_factor(PE_VERTCS vcs);

// ---- horizons ------------------------------------------------------------------
// One record of a horizon array. The first record's count gives the number of
// records. coord holds size (x, y) points: a rectangle (kind 0) gives
// xmin, ymin, xmax, ymax as two points; a polygon (kind 1) gives a closed
// clockwise ring (the first point repeated at the end).
typedef struct pe_horizon {
    int count;     // number of records (meaningful in the first)
    int kind;      // PE_HORIZON_RECT or PE_HORIZON_POLY
    int inclusive; // 1: the region is valid; 0: the region is excluded
    int replicate; // PE_HORIZON_REPLICATE_...: copies at -360 and/or +360
    int size;      // number of points in coord
    double (*coord)[2];
} PE_HORIZON;

#define PE_HORIZON_RECT 0
#define PE_HORIZON_POLY 1
#define PE_HORIZON_REPLICATE_NONE 0
#define PE_HORIZON_REPLICATE_LEFT 1
#define PE_HORIZON_REPLICATE_RIGHT 2
#define PE_HORIZON_REPLICATE_BOTH 3

// Geographic horizon (in the geographic system's unit) of a geographic or
// projected system; projected horizon (in the projected unit) of a projected
// system. Freed with pe_horizon_del; 0 for a bad handle.
PE_HORIZON* pe_generate_horizon(PE_COORDSYS cs);
PE_HORIZON* pe_horizon_pcs_generate(PE_COORDSYS cs);
void pe_horizon_del(PE_HORIZON* horizon);

// Projected-system information. flags: bits 0-1 north-pole state, bits 2-3
// north-pole type, bits 4-5 south-pole state, bits 6-7 south-pole type;
// flags2: bit 2 world.
// Pole state: 0 outside the projection's domain, 1 on its rim (the pole maps
// onto the outline), 2 inside (the pole is an inner point of the map).
// Pole type: 0 none, 1 point, 2 straight line, 3 curve.
// World: every point of the globe but at most a small excluded cap projects.
typedef struct pe_pcsinfo {
    double central_meridian; // in the geographic system's unit
    unsigned char flags;
    unsigned char flags2;
} PE_PCSINFO;

#define PE_POLE_OUTSIDE 0
#define PE_POLE_RIM 1
#define PE_POLE_INSIDE 2
#define PE_POLE_TYPE_NONE 0
#define PE_POLE_TYPE_POINT 1
#define PE_POLE_TYPE_LINE 2
#define PE_POLE_TYPE_CURVE 3
#define PE_PCSINFO_NORTH_STATE(i) ((i)->flags & 3)
#define PE_PCSINFO_NORTH_TYPE(i) (((i)->flags >> 2) & 3)
#define PE_PCSINFO_SOUTH_STATE(i) (((i)->flags >> 4) & 3)
#define PE_PCSINFO_SOUTH_TYPE(i) (((i)->flags >> 6) & 3)
#define PE_PCSINFO_WORLD(i) (((i)->flags2 >> 2) & 1)

PE_PCSINFO* pe_pcsinfo_generate(PE_COORDSYS cs);
void pe_pcsinfo_del(PE_PCSINFO* info);

// ---- data directories -----------------------------------------------------------
// The callback returns a directory searched before the engine's own data
// directory (for its database and grid files); the object-edit directory is
// searched after it for grid files. Null restores the default. Setting either
// (again) makes every thread apply the directories on its next call.
typedef const char* (*PE_HOME_FUNC)(void);
void pe_datahome_setfunc(PE_HOME_FUNC func);
void pe_objedithome_setfunc(PE_HOME_FUNC func);

#ifdef __cplusplus
}
#endif
