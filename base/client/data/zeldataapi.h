// The data access calls of the client: select, from and where objects, shape
// sources, query descriptions, log-file and locator descriptions. Their
// records are in zeldata.h.
#pragma once

#include "zeldata.h"

int ZE_queryselect_create(ZE_QUERYSELECT* select);
void ZE_queryselect_free(ZE_QUERYSELECT select);
int ZE_queryselect_add_column(ZE_QUERYSELECT select, ZE_QUERYCOLUMN column);
int ZE_querycolumn_create(ZE_QUERYCOLUMN* column);
void ZE_querycolumn_free(ZE_QUERYCOLUMN column);
int ZE_querycolumn_set_name(ZE_QUERYCOLUMN column, const CHAR* name);
int ZE_querycolumn_set_nameW(ZE_QUERYCOLUMN column, const WCHAR* name);
int ZE_querytable_create(ZE_QUERYTABLE* table);
void ZE_querytable_free(ZE_QUERYTABLE table);
int ZE_querytable_set_name(ZE_QUERYTABLE table, const CHAR* name);
int ZE_querytable_set_nameW(ZE_QUERYTABLE table, const WCHAR* name);
int ZE_querytable_set_alias(ZE_QUERYTABLE table, const CHAR* alias);
int ZE_querytable_set_aliasW(ZE_QUERYTABLE table, const WCHAR* alias);
int ZE_queryfrom_create(ZE_QUERYFROM* from);
void ZE_queryfrom_free(ZE_QUERYFROM from);
int ZE_queryfrom_add_table(ZE_QUERYFROM from, ZE_QUERYTABLE table);
int ZE_queryfrom_add_join_type(ZE_QUERYFROM from, LONG join_type);
int ZE_queryfrom_add_attribute_join_constraint(ZE_QUERYFROM from, LONG constraint,
                                               const CHAR* constraint_spec);
int ZE_queryfrom_add_attribute_join_constraintW(ZE_QUERYFROM from, LONG constraint,
                                                const WCHAR* constraint_spec);
int ZE_querywhere_create(ZE_QUERYWHERE* where);
void ZE_querywhere_free(ZE_QUERYWHERE where);
int ZE_querywhere_set_attribute_constraint(ZE_QUERYWHERE where, ZE_ATTRIBUTECONSTRAINT constraint);
int ZE_querywhere_set_spatial_constraint(ZE_QUERYWHERE where, ZE_SPATIALCONSTRAINT constraint);
int ZE_querywhere_set_xml_constraint(ZE_QUERYWHERE where, ZE_XMLCONSTRAINT constraint);
int ZE_querywhere_set_raster_constraint(ZE_QUERYWHERE where, void* raster_constraint);
int ZE_attributeconstraint_create(ZE_ATTRIBUTECONSTRAINT* constraint);
void ZE_attributeconstraint_free(ZE_ATTRIBUTECONSTRAINT constraint);
int ZE_attributeconstraint_set_where_clause(ZE_ATTRIBUTECONSTRAINT constraint, const CHAR* where);
int ZE_attributeconstraint_set_where_clauseW(ZE_ATTRIBUTECONSTRAINT constraint, const WCHAR* where);
int ZE_attributeconstraint_set_dynamic_bind(ZE_ATTRIBUTECONSTRAINT constraint, SHORT position,
                                            LONG zel_type, LONG length, void* data,
                                            SHORT* indicator);
int ZE_spatialconstraint_create(ZE_SPATIALCONSTRAINT* constraint);
void ZE_spatialconstraint_free(ZE_SPATIALCONSTRAINT constraint);
int ZE_spatialconstraint_set_entity_type(ZE_SPATIALCONSTRAINT constraint, LONG entity_type);
int ZE_spatialconstraint_set_predicate(ZE_SPATIALCONSTRAINT constraint, LONG predicate,
                                       const CHAR* predicate_spec, ZE_SHAPESOURCE secondary);
int ZE_spatialconstraint_set_predicateW(ZE_SPATIALCONSTRAINT constraint, LONG predicate,
                                        const WCHAR* predicate_spec, ZE_SHAPESOURCE secondary);
int ZE_spatialconstraint_set_shapesource(ZE_SPATIALCONSTRAINT constraint, ZE_SHAPESOURCE primary);
int ZE_xmlconstraint_create(ZE_XMLCONSTRAINT* constraint);
void ZE_xmlconstraint_free(ZE_XMLCONSTRAINT constraint);
int ZE_xmlconstraint_set_xml_column(ZE_XMLCONSTRAINT constraint, const CHAR* table,
                                    const CHAR* column);
int ZE_xmlconstraint_set_xml_columnW(ZE_XMLCONSTRAINT constraint, const WCHAR* table,
                                     const WCHAR* column);
int ZE_xmlconstraint_set_xpath_constraint(ZE_XMLCONSTRAINT constraint, const CHAR* xpath);
int ZE_xmlconstraint_set_xpath_constraintW(ZE_XMLCONSTRAINT constraint, const WCHAR* xpath);
int ZE_shapesource_create(ZE_SHAPESOURCE* source);
void ZE_shapesource_free(ZE_SHAPESOURCE source);
int ZE_shapesource_set_column(ZE_SHAPESOURCE source, const CHAR* table, const CHAR* column);
int ZE_shapesource_set_columnW(ZE_SHAPESOURCE source, const WCHAR* table, const WCHAR* column);
int ZE_shapesource_set_id(ZE_SHAPESOURCE source, const CHAR* table, const CHAR* column,
                          LONG shape_id);
int ZE_shapesource_set_idW(ZE_SHAPESOURCE source, const WCHAR* table, const WCHAR* column,
                           LONG shape_id);
int ZE_shapesource_set_envelope(ZE_SHAPESOURCE source, const ZE_ENVELOPE* envelope);
int ZE_shapesource_set_shape(ZE_SHAPESOURCE source, const _ZE_ShapeRecord* shape);
int ZE_queryinfo_create(ZE_QUERYINFO* queryinfo);
void ZE_queryinfo_free(ZE_QUERYINFO queryinfo);
int ZE_queryinfo_duplicate(ZE_QUERYINFO source, ZE_QUERYINFO target);
int ZE_queryinfo_set_columns(ZE_QUERYINFO queryinfo, LONG num_columns, CHAR** columns);
int ZE_queryinfo_set_columnsW(ZE_QUERYINFO queryinfo, LONG num_columns, WCHAR** columns);
int ZE_queryinfo_get_columns(ZE_QUERYINFO queryinfo, LONG* num_columns, CHAR*** columns);
int ZE_queryinfo_get_columnsW(ZE_QUERYINFO queryinfo, LONG* num_columns, WCHAR*** columns);
void ZE_queryinfo_free_columns(LONG num_columns, CHAR** columns);
void ZE_queryinfo_free_columnsW(LONG num_columns, WCHAR** columns);
int ZE_queryinfo_set_tables(ZE_QUERYINFO queryinfo, LONG num_tables, CHAR** tables, CHAR** aliases);
int ZE_queryinfo_set_tablesW(ZE_QUERYINFO queryinfo, LONG num_tables, WCHAR** tables,
                             WCHAR** aliases);
int ZE_queryinfo_get_tables(ZE_QUERYINFO queryinfo, LONG* num_tables, CHAR*** tables);
int ZE_queryinfo_get_tablesW(ZE_QUERYINFO queryinfo, LONG* num_tables, WCHAR*** tables);
void ZE_queryinfo_free_tables(LONG num_tables, CHAR** tables);
void ZE_queryinfo_free_tablesW(LONG num_tables, WCHAR** tables);
int ZE_queryinfo_set_where_clause(ZE_QUERYINFO queryinfo, const CHAR* where);
int ZE_queryinfo_set_where_clauseW(ZE_QUERYINFO queryinfo, const WCHAR* where);
// The narrow getter's buffer holds capacity bytes (the whole text).
int ZE_queryinfo_get_where_clause(ZE_QUERYINFO queryinfo, CHAR* where, int capacity);
// The wide getter gives the held text (or an empty one) without copying.
int ZE_queryinfo_get_where_clauseW(ZE_QUERYINFO queryinfo, const WCHAR** where);
int ZE_queryinfo_set_by_clause(ZE_QUERYINFO queryinfo, const CHAR* by_clause);
int ZE_queryinfo_set_by_clauseW(ZE_QUERYINFO queryinfo, const WCHAR* by_clause);
int ZE_queryinfo_get_by_clauseW(ZE_QUERYINFO queryinfo, const WCHAR** by_clause);
int ZE_queryinfo_set_query_type(ZE_QUERYINFO queryinfo, LONG query_type);
int ZE_queryinfo_get_query_type(ZE_QUERYINFO queryinfo, LONG* query_type);
int ZE_queryinfo_set_entity_type(ZE_QUERYINFO queryinfo, LONG entity_type);
int ZE_queryinfo_get_entity_type(ZE_QUERYINFO queryinfo, LONG* entity_type);
int ZE_queryinfo_set_logfile(ZE_QUERYINFO queryinfo, const CHAR* logfile);
int ZE_queryinfo_set_logfileW(ZE_QUERYINFO queryinfo, const WCHAR* logfile);
int ZE_queryinfo_get_logfileW(ZE_QUERYINFO queryinfo, const WCHAR** logfile);
int ZE_queryinfo_set_keyset_parametersW(ZE_QUERYINFO queryinfo, LONG keyset_id,
                                        const WCHAR* keyset_column, const WCHAR* target_table,
                                        const WCHAR* target_column);
int ZE_queryinfo_set_xpath_constraintW(ZE_QUERYINFO queryinfo, const WCHAR* table,
                                       const WCHAR* column, const WCHAR* xpath);
int ZE_queryinfo_set_xml_doc_propertyW(ZE_QUERYINFO queryinfo, const WCHAR* table,
                                       const WCHAR* column, LONG doc_property);
int ZE_queryinfo_set_dynamic_bind(ZE_QUERYINFO queryinfo, SHORT position, LONG zel_type,
                                  LONG length, void* data, SHORT* indicator);
int ZE_queryinfo_set_dynamic_bindW(ZE_QUERYINFO queryinfo, SHORT position, LONG zel_type,
                                   LONG length, void* data, SHORT* indicator);
int ZE_queryinfo_set_select(ZE_QUERYINFO queryinfo, ZE_QUERYSELECT select);
int ZE_queryinfo_set_from(ZE_QUERYINFO queryinfo, ZE_QUERYFROM from);
int ZE_queryinfo_set_where(ZE_QUERYINFO queryinfo, ZE_QUERYWHERE where);
int ZE_queryinfo_set_groupbyW(ZE_QUERYINFO queryinfo, const WCHAR* text);
int ZE_queryinfo_set_havingW(ZE_QUERYINFO queryinfo, const WCHAR* text);
int ZE_queryinfo_set_orderbyW(ZE_QUERYINFO queryinfo, const WCHAR* text);
// Narrow forms. The by-clause getter's buffer holds capacity bytes; the
// log-file getter's 226.
int ZE_queryinfo_get_by_clause(ZE_QUERYINFO queryinfo, CHAR* by_clause, int capacity);
int ZE_queryinfo_get_logfile(ZE_QUERYINFO queryinfo, CHAR* logfile);
// A keyset id of 0 releases the held block.
int ZE_queryinfo_set_keyset_parameters(ZE_QUERYINFO queryinfo, LONG keyset_id,
                                       const CHAR* keyset_column, const CHAR* target_table,
                                       const CHAR* target_column);
int ZE_queryinfo_set_xpath_constraint(ZE_QUERYINFO queryinfo, const CHAR* table, const CHAR* column,
                                      const CHAR* xpath);
int ZE_queryinfo_set_xml_doc_property(ZE_QUERYINFO queryinfo, const CHAR* table, const CHAR* column,
                                      LONG doc_property);
int ZE_queryinfo_set_groupby(ZE_QUERYINFO queryinfo, const CHAR* text);
int ZE_queryinfo_set_having(ZE_QUERYINFO queryinfo, const CHAR* text);
int ZE_queryinfo_set_orderby(ZE_QUERYINFO queryinfo, const CHAR* text);
int ZE_loginfo_create(ZE_LOGINFO* loginfo);
void ZE_loginfo_free(ZE_LOGINFO loginfo);
int ZE_loginfo_duplicate(ZE_LOGINFO source, ZE_LOGINFO target);
void ZE_loginfo_free_list(ZE_LOGINFO* list, LONG count);
int ZE_loginfo_get_id(ZE_LOGINFO loginfo, LONG* id);
int ZE_loginfo_get_nameW(ZE_LOGINFO loginfo, WCHAR* name);
int ZE_loginfo_set_nameW(ZE_LOGINFO loginfo, const WCHAR* name);
int ZE_loginfo_get_name(ZE_LOGINFO loginfo, CHAR* name);
int ZE_loginfo_set_name(ZE_LOGINFO loginfo, const CHAR* name);
int ZE_loginfo_get_target_objectW(ZE_LOGINFO loginfo, LONG* target_type, WCHAR* table,
                                  WCHAR* column);
int ZE_loginfo_set_target_objectW(ZE_LOGINFO loginfo, LONG target_type, const WCHAR* table,
                                  const WCHAR* column);
int ZE_loginfo_is_persistent(ZE_LOGINFO loginfo);
int ZE_loginfo_set_persistence(ZE_LOGINFO loginfo, BOOL is_persistent);
int ZE_loginfo_get_delete_mode(ZE_LOGINFO loginfo, LONG* delete_mode);
int ZE_loginfo_set_delete_mode(ZE_LOGINFO loginfo, LONG delete_mode);
// Narrow forms: table 226 bytes, column 32.
int ZE_loginfo_get_target_object(ZE_LOGINFO loginfo, LONG* target_type, CHAR* table, CHAR* column);
int ZE_loginfo_set_target_object(ZE_LOGINFO loginfo, LONG target_type, const CHAR* table,
                                 const CHAR* column);
int ZE_locatorinfo_create(ZE_LOCATORINFO* locator);
void ZE_locatorinfo_free(ZE_LOCATORINFO locator);
int ZE_locatorinfo_duplicate(ZE_LOCATORINFO source, ZE_LOCATORINFO target);
int ZE_locatorinfo_get_id(ZE_LOCATORINFO locator, LONG* id);
int ZE_locatorinfo_get_type(ZE_LOCATORINFO locator, LONG* type);
int ZE_locatorinfo_get_nameW(ZE_LOCATORINFO locator, WCHAR* name);
int ZE_locatorinfo_get_ownerW(ZE_LOCATORINFO locator, WCHAR* owner);
int ZE_locatorinfo_get_categoryW(ZE_LOCATORINFO locator, WCHAR* category);
int ZE_locatorinfo_get_descriptionW(ZE_LOCATORINFO locator, WCHAR* description);
int ZE_locatorinfo_set_nameW(ZE_LOCATORINFO locator, const WCHAR* name);
int ZE_locatorinfo_set_categoryW(ZE_LOCATORINFO locator, const WCHAR* category);
int ZE_locatorinfo_set_descriptionW(ZE_LOCATORINFO locator, const WCHAR* description);
int ZE_locatorinfo_set_type(ZE_LOCATORINFO locator, LONG type);
int ZE_locatorinfo_get_property_valuesW(ZE_LOCATORINFO locator, LONG* num_props,
                                        WCHAR*** properties, WCHAR*** values);
void ZE_locatorinfo_free_property_valuesW(LONG num_props, WCHAR** properties, WCHAR** values);
int ZE_locatorinfo_set_property_valuesW(ZE_LOCATORINFO locator, LONG num_props, WCHAR** properties,
                                        WCHAR** values);
// Narrow forms: names, owners and categories in 32 bytes, descriptions in
// 64; property names and values as slot arrays (freed with the narrow free).
int ZE_locatorinfo_get_name(ZE_LOCATORINFO locator, CHAR* name);
int ZE_locatorinfo_get_owner(ZE_LOCATORINFO locator, CHAR* owner);
int ZE_locatorinfo_get_category(ZE_LOCATORINFO locator, CHAR* category);
int ZE_locatorinfo_get_description(ZE_LOCATORINFO locator, CHAR* description);
int ZE_locatorinfo_set_name(ZE_LOCATORINFO locator, const CHAR* name);
int ZE_locatorinfo_set_category(ZE_LOCATORINFO locator, const CHAR* category);
int ZE_locatorinfo_set_description(ZE_LOCATORINFO locator, const CHAR* description);
int ZE_locatorinfo_set_property_values(ZE_LOCATORINFO locator, LONG num_props, CHAR** properties,
                                       CHAR** values);
int ZE_locatorinfo_get_property_values(ZE_LOCATORINFO locator, LONG* num_props, CHAR*** properties,
                                       CHAR*** values);
void ZE_locatorinfo_free_property_values(LONG num_props, CHAR** properties, CHAR** values);
// A list as the locator list call gives it: one block of pointers (rounded
// up to an even count) and records; freed with the record's properties.
void ZE_locator_free_info_list(LONG count, ZE_LOCATORINFO* list);
