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
