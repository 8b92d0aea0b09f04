-- The engine package archive_util: the archives of the instance's registered
-- tables.
--
-- The package answers its release, which an installation checks; its
-- procedures come with the code that calls them.
CREATE SCHEMA IF NOT EXISTS archive_util;
GRANT USAGE ON SCHEMA archive_util TO PUBLIC;

CREATE FUNCTION archive_util.c_package_release() RETURNS integer
LANGUAGE sql IMMUTABLE AS 'SELECT 1003';

-- One row of ZEL_archives, as the engine's call blocks fill it.
CREATE TYPE archive_util.archive_record_t AS (
  archiving_regid integer,
  history_regid integer,
  from_date text,
  to_date text,
  archive_date bigint,
  archive_flags integer
);

-- The definition of a new archive: the archiving (business) table's and the
-- history table's registrations, the history table's date columns and the
-- time it was filled. The table's keys refuse a second archive of either.
CREATE PROCEDURE archive_util.insert_archive(archive archive_util.archive_record_t)
LANGUAGE plpgsql AS $$
BEGIN
  INSERT INTO zel_archives (archiving_regid, history_regid, from_date, to_date, archive_date,
                            archive_flags)
  VALUES (archive.archiving_regid, archive.history_regid, archive.from_date, archive.to_date,
          archive.archive_date, COALESCE(archive.archive_flags, 0));
END
$$;

-- Removes the archive of an archiving table (none: nothing to remove).
CREATE PROCEDURE archive_util.delete_archive(archiving_regid numeric)
LANGUAGE plpgsql AS $$
BEGIN
  DELETE FROM zel_archives a WHERE a.archiving_regid = delete_archive.archiving_regid;
END
$$;

GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA archive_util TO PUBLIC;
GRANT EXECUTE ON ALL PROCEDURES IN SCHEMA archive_util TO PUBLIC;
