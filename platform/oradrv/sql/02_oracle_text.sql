-- Oracle Text's CONTAINS(column, query) over a text index made as a GIN
-- index of the column's words (CREATE INDEX ... INDEXTYPE IS
-- CTXSYS.CONTEXT): 100 when the text holds the query's words, else 0. The
-- query is words joined by AND, OR, "&" or "|" (AND binding tighter);
-- words side by side form a phrase. Case is ignored.
CREATE FUNCTION oracompat.text_query(query text) RETURNS tsquery
LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
  words text[] := regexp_split_to_array(btrim(coalesce(query, '')), '\s+');
  w text;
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
      pending := pending || CASE WHEN pending <> '' THEN ' <-> ' ELSE '' END ||
                 quote_literal(lower(regexp_replace(w, '[^[:alnum:]_]', '', 'g')));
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

CREATE FUNCTION oracompat.contains(doc text, query text) RETURNS integer
LANGUAGE sql IMMUTABLE AS $$
  SELECT CASE WHEN doc IS NOT NULL AND oracompat.text_query(query) IS NOT NULL AND
                   to_tsvector('simple', doc) @@ oracompat.text_query(query)
              THEN 100 ELSE 0 END
$$;

GRANT EXECUTE ON FUNCTION oracompat.text_query(text), oracompat.contains(text, text) TO PUBLIC;

-- CTX_DDL.SYNC_INDEX(index [, memory]): the GIN index follows every change
-- by itself; there is nothing to catch up with.
CREATE SCHEMA IF NOT EXISTS ctx_ddl;
GRANT USAGE ON SCHEMA ctx_ddl TO PUBLIC;
CREATE PROCEDURE ctx_ddl.sync_index(idx_name text, memory text DEFAULT NULL)
LANGUAGE plpgsql AS $$
BEGIN
  NULL;
END
$$;
GRANT EXECUTE ON PROCEDURE ctx_ddl.sync_index(text, text) TO PUBLIC;

-- CTX_DDL.OPTIMIZE_INDEX(index, optlevel [, maxtime, token, part_name,
-- token_type]) over the text index's GIN index: FAST (and TOKEN, whose
-- token's entries are among them) merges the entries waiting in the index's
-- pending list into its tree; FULL and REBUILD build the index again from
-- the table. maxtime bounds nothing: each level runs to its end. The index
-- is named as the database names it, [owner.]name (unquoted parts upper
-- case); one that is no text index, or a level of another name, is refused
-- as the database refuses it (ORA-20000).
CREATE PROCEDURE ctx_ddl.optimize_index(idx_name text, optlevel text,
                                        maxtime integer DEFAULT NULL,
                                        token text DEFAULT NULL, part_name text DEFAULT NULL,
                                        token_type integer DEFAULT NULL)
LANGUAGE plpgsql AS $$
DECLARE
  parts text[] := regexp_split_to_array(btrim(coalesce(idx_name, '')), '\.');
  iowner text := oracompat.ora_name(current_user::text);
  iname text;
  lvl text := upper(btrim(coalesce(optlevel, '')));
  ix oid;
BEGIN
  IF array_length(parts, 1) = 2 THEN
    iowner := CASE WHEN parts[1] LIKE '"%"' THEN btrim(parts[1], '"') ELSE upper(parts[1]) END;
  END IF;
  iname := parts[array_length(parts, 1)];
  iname := CASE WHEN iname LIKE '"%"' THEN btrim(iname, '"') ELSE upper(iname) END;
  IF array_length(parts, 1) NOT IN (1, 2) OR iname = '' THEN
    RAISE EXCEPTION 'DRG-10502: index % does not exist', coalesce(idx_name, 'NULL')
      USING ERRCODE = 'Z0000';
  END IF;
  SELECT d.oid INTO ix FROM oracompat.dict_rel d
   WHERE d.relkind = 'i' AND d.owner = iowner AND d.object_name = iname
     AND oracompat.text_index(d.oid);
  IF ix IS NULL THEN
    RAISE EXCEPTION 'DRG-10502: index %.% does not exist', iowner, iname USING ERRCODE = 'Z0000';
  END IF;
  IF lvl IN ('FAST', 'TOKEN') THEN
    PERFORM pg_catalog.gin_clean_pending_list(ix::regclass);
  ELSIF lvl IN ('FULL', 'REBUILD') THEN
    EXECUTE format('REINDEX INDEX %s', ix::regclass);
  ELSE
    RAISE EXCEPTION 'DRG-10763: the optimization level % is not valid', optlevel
      USING ERRCODE = 'Z0000';
  END IF;
END
$$;
GRANT EXECUTE ON PROCEDURE ctx_ddl.optimize_index(text, text, integer, text, text, integer)
  TO PUBLIC;
