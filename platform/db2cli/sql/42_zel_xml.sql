-- The engine's procedures of the XML columns in schema ZEL: the column
-- records of ZEL_XML_COLUMNS, the index definitions of ZEL_XML_INDEXES with
-- their tags in ZEL_XML_INDEX_TAGS, and the text-index command runner. Each
-- ends with the status pair (msgCode, reserved): 0 (or NULL) is success; an
-- engine failure gives the engine code minus 20000 (-20334 no such index,
-- -20336 an index a column uses), a DB2 failure its SQLCODE (-803 a
-- duplicate, +100 no such row, -204 no table) and a message. Nothing here
-- commits: the caller ends the transaction.

-- A new column record; a second XML column of the same name on the same
-- registration is a duplicate.
CREATE PROCEDURE zel.zel_xmlcols_ins(in_regid integer, in_column varchar, in_indexid integer,
                                     in_minimum integer, in_config varchar, in_xflags integer,
                                     INOUT columnid integer, INOUT msgcode integer,
                                     INOUT reserved varchar)
LANGUAGE plpgsql AS $$
BEGIN
  msgcode := 0;
  reserved := NULL;
  columnid := NULL;
  IF EXISTS (SELECT 1 FROM zel.zel_xml_columns
              WHERE registration_id = in_regid AND upper(column_name) = upper(in_column)) THEN
    msgcode := -803;
    reserved := 'XML column ' || coalesce(in_column, '') || ' exists already';
    RETURN;
  END IF;
  INSERT INTO zel.zel_xml_columns (registration_id, column_name, index_id, minimum_id,
         config_keyword, xflags)
  VALUES (in_regid, in_column, in_indexid, in_minimum, in_config, coalesce(in_xflags, 0))
  RETURNING column_id INTO columnid;
EXCEPTION
  WHEN unique_violation THEN
    msgcode := -803;
    reserved := SQLERRM;
  WHEN foreign_key_violation THEN
    msgcode := -530;
    reserved := SQLERRM;
  WHEN not_null_violation THEN
    msgcode := -407;
    reserved := SQLERRM;
  WHEN undefined_table THEN
    msgcode := -204;
    reserved := SQLERRM;
END $$;

-- The column record; a missing one is no error.
CREATE PROCEDURE zel.zel_xmlcols_del(in_colid integer, INOUT msgcode integer,
                                     INOUT reserved varchar)
LANGUAGE plpgsql AS $$
BEGIN
  msgcode := 0;
  reserved := NULL;
  DELETE FROM zel.zel_xml_columns WHERE column_id = in_colid;
EXCEPTION
  WHEN undefined_table THEN
    msgcode := -204;
    reserved := SQLERRM;
END $$;

-- The index id always; the minimum id and the flags unless -1, the keyword
-- unless NULL or empty.
CREATE PROCEDURE zel.zel_xmlcols_upd(in_colid integer, in_indexid integer, in_minimum integer,
                                     in_config varchar, in_xflags integer,
                                     INOUT msgcode integer, INOUT reserved varchar)
LANGUAGE plpgsql AS $$
BEGIN
  msgcode := 0;
  reserved := NULL;
  UPDATE zel.zel_xml_columns
     SET index_id = in_indexid,
         minimum_id = CASE WHEN in_minimum IS NULL OR in_minimum = -1 THEN minimum_id
                           ELSE in_minimum END,
         config_keyword = CASE WHEN coalesce(in_config, '') = '' THEN config_keyword
                               ELSE in_config END,
         xflags = CASE WHEN in_xflags IS NULL OR in_xflags = -1 THEN xflags ELSE in_xflags END
   WHERE column_id = in_colid;
  IF NOT FOUND THEN
    msgcode := 100;
    reserved := 'XML column ' || coalesce(in_colid::text, 'NULL') || ' not found';
  END IF;
EXCEPTION
  WHEN foreign_key_violation THEN
    msgcode := -530;
    reserved := SQLERRM;
  WHEN undefined_table THEN
    msgcode := -204;
    reserved := SQLERRM;
END $$;

-- A new index definition (its tags follow through zel_xmlidxtag_ins).
CREATE PROCEDURE zel.zel_xmlidx_ins(in_owner varchar, in_name varchar, in_type integer,
                                    in_description varchar, INOUT indexid integer,
                                    INOUT msgcode integer, INOUT reserved varchar)
LANGUAGE plpgsql AS $$
BEGIN
  msgcode := 0;
  reserved := NULL;
  indexid := NULL;
  INSERT INTO zel.zel_xml_indexes (index_name, owner, index_type, description)
  VALUES (in_name, in_owner, in_type, nullif(in_description, ''))
  RETURNING index_id INTO indexid;
EXCEPTION
  WHEN unique_violation THEN
    msgcode := -803;
    reserved := 'XML index ' || coalesce(in_owner, '') || '.' || coalesce(in_name, '')
                || ' exists already';
  WHEN not_null_violation THEN
    msgcode := -407;
    reserved := SQLERRM;
  WHEN undefined_table THEN
    msgcode := -204;
    reserved := SQLERRM;
END $$;

-- The index definition with its tags (by the cascading key); -20334 when
-- there is none, -20336 while a column uses it.
CREATE PROCEDURE zel.zel_xmlidx_del(in_owner varchar, in_name varchar, INOUT msgcode integer,
                                    INOUT reserved varchar)
LANGUAGE plpgsql AS $$
BEGIN
  msgcode := 0;
  reserved := NULL;
  DELETE FROM zel.zel_xml_indexes WHERE owner = in_owner AND index_name = in_name;
  IF NOT FOUND THEN
    msgcode := -20334;
    reserved := 'XML index ' || coalesce(in_owner, '') || '.' || coalesce(in_name, '')
                || ' not found';
  END IF;
EXCEPTION
  WHEN foreign_key_violation THEN
    msgcode := -20336;
    reserved := 'XML index ' || coalesce(in_owner, '') || '.' || coalesce(in_name, '')
                || ' is used by an XML column';
  WHEN undefined_table THEN
    msgcode := -204;
    reserved := SQLERRM;
END $$;

-- A tag of an index; its new id comes back.
CREATE PROCEDURE zel.zel_xmlidxtag_ins(in_indexid integer, in_tagname varchar,
                                       in_data_type integer, in_alias integer,
                                       in_description varchar, in_excluded integer,
                                       INOUT tagid integer, INOUT msgcode integer,
                                       INOUT reserved varchar)
LANGUAGE plpgsql AS $$
BEGIN
  msgcode := 0;
  reserved := NULL;
  tagid := NULL;
  INSERT INTO zel.zel_xml_index_tags (index_id, tag_name, data_type, tag_alias, description,
         is_excluded)
  VALUES (in_indexid, in_tagname, in_data_type, nullif(in_alias, 0), nullif(in_description, ''),
          coalesce(in_excluded, 0))
  RETURNING tag_id INTO tagid;
EXCEPTION
  WHEN unique_violation THEN
    msgcode := -803;
    reserved := SQLERRM;
  WHEN foreign_key_violation THEN
    msgcode := -530;
    reserved := SQLERRM;
  WHEN not_null_violation THEN
    msgcode := -407;
    reserved := SQLERRM;
  WHEN undefined_table THEN
    msgcode := -204;
    reserved := SQLERRM;
END $$;

-- Alias, description and excluded flag of the named tag of an index.
CREATE PROCEDURE zel.zel_xmlidxtag_upd(in_indexid integer, in_tagname varchar, in_alias integer,
                                       in_description varchar, in_excluded integer,
                                       INOUT tagid integer, INOUT msgcode integer,
                                       INOUT reserved varchar)
LANGUAGE plpgsql AS $$
BEGIN
  msgcode := 0;
  reserved := NULL;
  tagid := NULL;
  UPDATE zel.zel_xml_index_tags
     SET tag_alias = nullif(in_alias, 0), description = nullif(in_description, ''),
         is_excluded = coalesce(in_excluded, 0)
   WHERE index_id = in_indexid AND tag_name = in_tagname
  RETURNING tag_id INTO tagid;
  IF NOT FOUND THEN
    msgcode := 100;
    reserved := 'XML tag ' || coalesce(in_tagname, '') || ' not found';
  END IF;
EXCEPTION
  WHEN undefined_table THEN
    msgcode := -204;
    reserved := SQLERRM;
END $$;

-- The listed tags (decimal ids separated by commas) of an index.
CREATE PROCEDURE zel.zel_xmlidxtag_del(in_indexid integer, in_tag_list varchar,
                                       INOUT msgcode integer, INOUT reserved varchar)
LANGUAGE plpgsql AS $$
BEGIN
  msgcode := 0;
  reserved := NULL;
  IF coalesce(in_tag_list, '') !~ '^\s*-?\d+(\s*,\s*-?\d+)*\s*$' THEN
    msgcode := -104;
    reserved := 'Invalid tag list';
    RETURN;
  END IF;
  DELETE FROM zel.zel_xml_index_tags
   WHERE index_id = in_indexid
     AND tag_id = ANY (string_to_array(regexp_replace(in_tag_list, '\s', '', 'g'), ',')::integer[]);
EXCEPTION
  WHEN undefined_table THEN
    msgcode := -204;
    reserved := SQLERRM;
END $$;

-- The text-index commands of the XML columns. "CREATE INDEX s.name FOR TEXT
-- ON owner.table("COLUMN") ..." makes a full-text (GIN) index of that name
-- over the column beside the table; "DROP INDEX s.name FOR TEXT" drops it
-- (132 when there is none); "UPDATE INDEX s.name FOR TEXT" has nothing to
-- do (the index follows every change; 132 when there is none). The clauses
-- after the column and the closing CONNECT clause are not needed here.
-- Success leaves msgCode NULL; 184 for a text the runner does not know.
CREATE PROCEDURE zel.zel_txtidx_cmd(in_command varchar, INOUT msgcode integer,
                                    INOUT reserved varchar)
LANGUAGE plpgsql AS $$
DECLARE
  m text[];
  idx_schema name;
  tab_schema text;
  tab_name text;
BEGIN
  msgcode := NULL;
  reserved := NULL;
  m := regexp_match(coalesce(in_command, ''),
                    '^\s*db2text\s+CREATE\s+INDEX\s+"?(\w+)"?\.("?)(\w+)\2\s+FOR\s+TEXT\s+ON\s+'
                    || '("?)([\w$#@]+)\4\.("?)([\w$#@]+)\6\s*\(\s*"?(\w+)"?\s*\)', 'i');
  IF m IS NOT NULL THEN
    tab_schema := CASE WHEN m[4] = '"' THEN m[5] ELSE lower(m[5]) END;
    tab_name := CASE WHEN m[6] = '"' THEN m[7] ELSE lower(m[7]) END;
    EXECUTE format('CREATE INDEX %I ON %I.%I USING gin (to_tsvector(''simple'', '
                   || 'coalesce(%I::text, '''')))', lower(m[3]), tab_schema, tab_name, lower(m[8]));
    RETURN;
  END IF;
  m := regexp_match(coalesce(in_command, ''),
                    '^\s*db2text\s+(DROP|UPDATE)\s+INDEX\s+"?(\w+)"?\.("?)(\w+)\3\s+FOR\s+TEXT\M',
                    'i');
  IF m IS NULL THEN
    msgcode := 184;
    reserved := 'Unknown text index command';
    RETURN;
  END IF;
  SELECT n.nspname INTO idx_schema FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace
   WHERE c.relkind = 'i' AND c.relname = lower(m[4]) LIMIT 1;
  IF idx_schema IS NULL THEN
    msgcode := 132;
    reserved := 'Text index ' || lower(m[4]) || ' does not exist';
    RETURN;
  END IF;
  IF upper(m[1]) = 'DROP' THEN
    EXECUTE format('DROP INDEX %I.%I', idx_schema, lower(m[4]));
  END IF;
EXCEPTION
  WHEN duplicate_table OR duplicate_object THEN
    msgcode := 184;
    reserved := SQLERRM;
  WHEN undefined_table OR undefined_column OR insufficient_privilege OR invalid_schema_name THEN
    msgcode := 184;
    reserved := SQLERRM;
END $$;

GRANT EXECUTE ON PROCEDURE zel.zel_xmlcols_ins, zel.zel_xmlcols_del, zel.zel_xmlcols_upd,
  zel.zel_xmlidx_ins, zel.zel_xmlidx_del, zel.zel_xmlidxtag_ins, zel.zel_xmlidxtag_upd,
  zel.zel_xmlidxtag_del, zel.zel_txtidx_cmd TO PUBLIC;

-- The text search of the XML columns' text indexes: CONTAINS(column,
-- query) is 1 when the text holds the query, else 0. The query is quoted
-- words and phrases ("sea", "sea tales") joined by "&" or "|" (or AND, OR;
-- "&" binding tighter); words side by side form a phrase. Case is ignored.
-- The text indexes made by zel_txtidx_cmd are GIN indexes of the same
-- words.
CREATE FUNCTION sysibm.text_search_query(query text) RETURNS tsquery
LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
  words text[] := regexp_split_to_array(btrim(coalesce(query, '')), '\s+');
  w text;
  word text;
  out text := '';
  pending text := '';
BEGIN
  FOREACH w IN ARRAY words LOOP
    IF w = '' THEN
      CONTINUE;
    ELSIF upper(w) IN ('AND', '&') THEN
      IF pending <> '' THEN out := out || '(' || pending || ') & '; pending := ''; END IF;
    ELSIF upper(w) IN ('OR', '|') THEN
      IF pending <> '' THEN out := out || '(' || pending || ') | '; pending := ''; END IF;
    ELSE
      word := lower(regexp_replace(w, '[^[:alnum:]_]', '', 'g'));
      IF word <> '' THEN
        pending := pending || CASE WHEN pending <> '' THEN ' <-> ' ELSE '' END ||
                   quote_literal(word);
      END IF;
    END IF;
  END LOOP;
  IF pending <> '' THEN
    out := out || '(' || pending || ')';
  ELSE
    out := regexp_replace(out, '\s*[&|]\s*$', '');
  END IF;
  IF out = '' THEN
    RETURN NULL;
  END IF;
  RETURN to_tsquery('simple', out);
END
$$;

CREATE FUNCTION sysibm.contains(doc text, query text) RETURNS integer
LANGUAGE sql IMMUTABLE AS $$
  SELECT CASE WHEN doc IS NOT NULL AND sysibm.text_search_query(query) IS NOT NULL AND
                   to_tsvector('simple', doc) @@ sysibm.text_search_query(query)
              THEN 1 ELSE 0 END
$$;

GRANT EXECUTE ON FUNCTION sysibm.text_search_query(text), sysibm.contains(text, text) TO PUBLIC;
