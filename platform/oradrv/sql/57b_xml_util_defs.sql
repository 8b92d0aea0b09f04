-- The definition procedures of the engine package xml_util: the rows of
-- ZEL_XML_COLUMNS, ZEL_XML_INDEXES and ZEL_XML_INDEX_TAGS of the instance
-- owner's schema (first on the search path of the calling block).
--
-- Engine error conditions reach the caller as application errors:
-- -20004 no such row.

CREATE DOMAIN xml_util.xml_columns_column_id_t AS integer;
CREATE DOMAIN xml_util.xml_indexes_owner_t AS text;
CREATE DOMAIN xml_util.xml_indexes_name_t AS text;
CREATE DOMAIN xml_util.xml_index_tags_index_id_t AS integer;

CREATE TYPE xml_util.xml_columns_record_t AS (
  column_id integer, registration_id integer, column_name text, index_id integer,
  minimum_id integer, config_keyword text, xflags integer
);

CREATE TYPE xml_util.xml_indexes_record_t AS (
  index_id integer, index_name text, owner text, index_type integer, description text
);

CREATE TYPE xml_util.xml_index_tags_record_t AS (
  tag_id integer, tag_name text, data_type integer, tag_alias integer, description text,
  is_excluded integer
);

CREATE PROCEDURE xml_util.xml_columns_def_insert(xml_column xml_util.xml_columns_record_t)
LANGUAGE plpgsql AS $$
BEGIN
  INSERT INTO zel_xml_columns (column_id, registration_id, column_name, index_id, minimum_id,
                               config_keyword, xflags)
  VALUES (xml_column.column_id, xml_column.registration_id, xml_column.column_name,
          NULLIF(xml_column.index_id, 0), xml_column.minimum_id, xml_column.config_keyword,
          coalesce(xml_column.xflags, 0));
END
$$;

-- An index id of -1 (or none) detaches the index; a minimum id of -1, an
-- empty keyword and xflags of -1 leave those values as they are.
CREATE PROCEDURE xml_util.xml_columns_def_update(xml_column xml_util.xml_columns_record_t)
LANGUAGE plpgsql AS $$
BEGIN
  UPDATE zel_xml_columns c
     SET index_id = CASE WHEN xml_column.index_id IS NULL OR xml_column.index_id <= 0 THEN NULL
                         ELSE xml_column.index_id END,
         minimum_id = CASE WHEN xml_column.minimum_id IS NULL OR xml_column.minimum_id = -1
                           THEN c.minimum_id ELSE xml_column.minimum_id END,
         config_keyword = coalesce(NULLIF(xml_column.config_keyword, ''), c.config_keyword),
         xflags = CASE WHEN xml_column.xflags IS NULL OR xml_column.xflags = -1 THEN c.xflags
                       ELSE xml_column.xflags END
   WHERE c.column_id = xml_column.column_id;
  IF NOT FOUND THEN
    RAISE EXCEPTION 'no XML column %', xml_column.column_id USING ERRCODE = 'Z0004';
  END IF;
END
$$;

CREATE PROCEDURE xml_util.xml_columns_def_delete(column_id xml_util.xml_columns_column_id_t)
LANGUAGE plpgsql AS $$
BEGIN
  DELETE FROM zel_xml_columns c WHERE c.column_id = xml_columns_def_delete.column_id;
  IF NOT FOUND THEN
    RAISE EXCEPTION 'no XML column %', column_id USING ERRCODE = 'Z0004';
  END IF;
END
$$;

CREATE PROCEDURE xml_util.xml_indexes_def_insert(xml_index xml_util.xml_indexes_record_t)
LANGUAGE plpgsql AS $$
BEGIN
  INSERT INTO zel_xml_indexes (index_id, index_name, owner, index_type, description)
  VALUES (xml_index.index_id, xml_index.index_name, xml_index.owner, xml_index.index_type,
          xml_index.description);
END
$$;

-- Deletes the index of that owner and name; its tags go with it (the tags
-- table's foreign key).
CREATE PROCEDURE xml_util.xml_indexes_def_delete(owner xml_util.xml_indexes_owner_t,
                                                 index_name xml_util.xml_indexes_name_t)
LANGUAGE plpgsql AS $$
DECLARE
  found_id integer;
BEGIN
  SELECT i.index_id INTO found_id FROM zel_xml_indexes i
   WHERE i.owner = xml_indexes_def_delete.owner
     AND i.index_name = xml_indexes_def_delete.index_name;
  IF found_id IS NULL THEN
    RAISE EXCEPTION 'no XML index %.%', owner, index_name USING ERRCODE = 'Z0334';
  END IF;
  DELETE FROM zel_xml_indexes WHERE index_id = found_id;
END
$$;

CREATE PROCEDURE xml_util.xml_index_tags_def_insert(index_id xml_util.xml_index_tags_index_id_t,
                                                    index_tag xml_util.xml_index_tags_record_t)
LANGUAGE plpgsql AS $$
BEGIN
  INSERT INTO zel_xml_index_tags (index_id, tag_id, tag_name, data_type, tag_alias, description,
                                  is_excluded)
  VALUES (xml_index_tags_def_insert.index_id, index_tag.tag_id, index_tag.tag_name,
          index_tag.data_type, index_tag.tag_alias, index_tag.description,
          coalesce(index_tag.is_excluded, 0));
END
$$;

-- Rewrites alias, description and excluded flag of the index's tag of that
-- name; -20004 when the index has no such tag.
CREATE PROCEDURE xml_util.xml_index_tags_def_update(index_id xml_util.xml_index_tags_index_id_t,
                                                    index_tag xml_util.xml_index_tags_record_t)
LANGUAGE plpgsql AS $$
BEGIN
  UPDATE zel_xml_index_tags t
     SET tag_alias = index_tag.tag_alias, description = index_tag.description,
         is_excluded = coalesce(index_tag.is_excluded, 0)
   WHERE t.index_id = xml_index_tags_def_update.index_id AND t.tag_name = index_tag.tag_name;
  IF NOT FOUND THEN
    RAISE EXCEPTION 'no tag % in XML index %', index_tag.tag_name, index_id
      USING ERRCODE = 'Z0004';
  END IF;
END
$$;

-- Removes the (index, tag) row of the tag; one that is gone already is no
-- failure.
CREATE PROCEDURE xml_util.xml_index_tags_def_delete(index_id numeric, tag_id numeric)
LANGUAGE plpgsql AS $$
BEGIN
  DELETE FROM zel_xml_index_tags t
   WHERE t.index_id = xml_index_tags_def_delete.index_id
     AND t.tag_id = xml_index_tags_def_delete.tag_id;
END
$$;

GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA xml_util TO PUBLIC;
GRANT EXECUTE ON ALL PROCEDURES IN SCHEMA xml_util TO PUBLIC;
