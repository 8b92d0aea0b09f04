// The ST_GEOMETRY installation's administration: the metadata schema
// (coordinate systems, spatial references, geometry columns, their indexes
// and units of measure, with their sequences, triggers, views, grants and
// synonyms), the public synonyms and grants of the types, the relation and
// geometry operators, the domain index type with its statistics, the
// external library, and the removal of an installation. Each operation
// takes the set-up's connection (the administrative schema's session) and
// returns 0 or the code of the statement layer; the creation steps undo
// what they made on a failure; drops and the removal never fail (the
// removal answers the outcome of its last statement).
#pragma once

#include "zeldbtune.h"

struct _DB_ConnectionRecord;
typedef ZES_DBTUNE_SYSCONFIG _DB_SystemStorageConfig;

// Makes the metadata schema with the storage record's index and table
// clauses; the ST_GEOMETRY owner becomes the administrative schema. A
// failure drops the schema again and is returned.
int db_stgeom_create_metadata_tables(_DB_ConnectionRecord* conn,
                                     const _DB_SystemStorageConfig* storage);
int db_stgeom_drop_metadata_tables(_DB_ConnectionRecord* conn);

// The types' synonyms and grants, then the relation operators, then the
// geometry operators, each with synonyms and grants; and their pieces.
int db_stgeom_create_grants_synonyms(_DB_ConnectionRecord* conn);
int db_stgeom_drop_synonyms(_DB_ConnectionRecord* conn);
int db_stgeom_create_rel_synonyms(_DB_ConnectionRecord* conn);
int db_stgeom_drop_rel_synonyms(_DB_ConnectionRecord* conn);
int db_stgeom_create_geomoper_synonyms(_DB_ConnectionRecord* conn);
int db_stgeom_drop_geomoper_synonyms(_DB_ConnectionRecord* conn);

// The ST_EnvIntersects operator, the ST_SPATIAL_INDEX index type and the
// statistics associations; the creation ends with the load of the standard
// coordinate systems (db_stgeom_coordinate_ref_load).
int db_stgeom_create_domain_index(_DB_ConnectionRecord* conn);
int db_stgeom_drop_domain_index(_DB_ConnectionRecord* conn);

// Drops every object of an installation in the administrative schema.
int db_stgeom_remove_all(_DB_ConnectionRecord* conn);

// The external library st_vexlib of the engine home's lib, and its drop.
int db_stgeom_create_library(_DB_ConnectionRecord* conn);
int db_stgeom_drop_library(_DB_ConnectionRecord* conn);
