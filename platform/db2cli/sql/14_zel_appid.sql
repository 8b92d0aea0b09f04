-- GetAppId of the engine's function library (zelsrvfn, 90_zelsrvsp.sql;
-- registered by the instance set-up): the calling session's
-- application id, as CURRENT_STATE_LINEAGE.AppID and the process
-- information rows hold it.
CREATE FUNCTION zel.getappid() RETURNS varchar
LANGUAGE sql STABLE AS $$
  SELECT zel.zel_session_app_id(pid, backend_start)::varchar(32) FROM pg_stat_activity
   WHERE pid = pg_backend_pid()
$$;

GRANT EXECUTE ON FUNCTION zel.getappid TO PUBLIC;
