#!/usr/bin/env python3
"""Writes the datum transformation table (GeogtranTbl.cpp) from the engine's
database.

One row per geographic transformation between two geographic 2D systems that
the engine can create by code and run with the data installed here:
(transformation code, source system code, target system code), in increasing
code order, ended by a row of zeros. Codes are the engine's: EPSG codes, and
codes of 100000 and up from the database's second authority (one of its codes
below 100000 only where EPSG has no object of that code). Deprecated operations, operations
between deprecated systems and operations that need a grid file missing from
the data directory are left out (use --all-grids to keep the last ones).

Regenerate (from the repository root):
    python3 platform/projeng/tools/gen_geogtran_tbl.py \
        --db /usr/share/proj/proj.db > platform/projeng/GeogtranTbl.cpp
"""
import argparse
import os
import sqlite3
import sys

TABLES = ("helmert_transformation", "grid_transformation",
          "other_transformation", "concatenated_operation")


def second_authority(db):
    """The authority besides EPSG whose projected systems carry codes of
    100000 and up (the most of them)."""
    best, best_count = "", 0
    rows = db.execute("SELECT auth_name, code FROM projected_crs WHERE auth_name != 'EPSG'")
    counts = {}
    for auth, code in rows:
        try:
            if int(code) >= 100000:
                counts[auth] = counts.get(auth, 0) + 1
        except (TypeError, ValueError):
            pass
    for auth, n in counts.items():
        if n > best_count:
            best, best_count = auth, n
    return best


SECOND = None


def engine_code(auth, code, epsg_codes):
    try:
        n = int(code)
    except (TypeError, ValueError):
        return 0
    if n <= 0:
        return 0
    if auth == "EPSG":
        return n if n < 100000 else 0
    if auth == SECOND:
        if n >= 100000:
            return n
        return 0 if n in epsg_codes else n
    return 0


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--db", default="/usr/share/proj/proj.db")
    ap.add_argument("--data-dir", default=None,
                    help="directory of grid files (default: the database's)")
    ap.add_argument("--all-grids", action="store_true",
                    help="keep operations whose grid files are missing")
    args = ap.parse_args()
    data_dir = args.data_dir or os.path.dirname(os.path.abspath(args.db))
    db = sqlite3.connect("file:%s?mode=ro" % args.db, uri=True)

    global SECOND
    SECOND = second_authority(db)
    meta = dict(db.execute("SELECT key, value FROM metadata"))
    geog2d = set(db.execute(
        "SELECT auth_name, code FROM geodetic_crs "
        "WHERE type = 'geographic 2D' AND deprecated = 0"))
    epsg_crs = {int(c) for (c,) in db.execute(
        "SELECT code FROM crs_view WHERE auth_name = 'EPSG'")}
    epsg_ops = {int(c) for (c,) in db.execute(
        "SELECT code FROM coordinate_operation_view WHERE auth_name = 'EPSG'")}

    alternatives = {}
    for orig, proj_name, old in db.execute(
            "SELECT original_grid_name, proj_grid_name, old_proj_grid_name "
            "FROM grid_alternatives"):
        alternatives[orig] = [n for n in (proj_name, old) if n]

    def grid_present(name):
        if not name:
            return True
        for n in [name] + alternatives.get(name, []):
            if os.path.exists(os.path.join(data_dir, n)):
                return True
        return False

    grids = {}
    for auth, code, g1, g2 in db.execute(
            "SELECT auth_name, code, grid_name, grid2_name FROM grid_transformation"):
        grids[(auth, str(code))] = (g1, g2)
    steps = {}
    for auth, code, step_auth, step_code in db.execute(
            "SELECT operation_auth_name, operation_code, step_auth_name, step_code "
            "FROM concatenated_operation_step ORDER BY step_number"):
        steps.setdefault((auth, str(code)), []).append((step_auth, str(step_code)))

    def usable(auth, code, depth=0):
        if args.all_grids or depth > 8:
            return depth <= 8
        key = (auth, str(code))
        if key in grids:
            return all(grid_present(g) for g in grids[key])
        if key in steps:
            return all(usable(a, c, depth + 1) for a, c in steps[key])
        return True

    rows = []
    for table, auth, code, sa, sc, ta, tc, dep in db.execute(
            "SELECT table_name, auth_name, code, source_crs_auth_name, source_crs_code, "
            "target_crs_auth_name, target_crs_code, deprecated "
            "FROM coordinate_operation_view"):
        if table not in TABLES or dep:
            continue
        if (sa, sc) not in geog2d or (ta, tc) not in geog2d:
            continue
        op = engine_code(auth, code, epsg_ops)
        src = engine_code(sa, sc, epsg_crs)
        tgt = engine_code(ta, tc, epsg_crs)
        if not op or not src or not tgt or src == tgt:
            continue
        if not usable(auth, code):
            continue
        rows.append((op, src, tgt))
    rows = sorted(set(rows))

    out = sys.stdout
    out.write("// Generated by tools/gen_geogtran_tbl.py; do not edit.\n")
    out.write("// Source: the engine database (PROJ %s, EPSG %s, data %s).\n" % (
        meta.get("PROJ.VERSION", "?"), meta.get("EPSG.VERSION", "?"),
        meta.get("PROJ_DATA.VERSION", "?")))
    out.write("// Regenerate from the repository root with (one command line):\n")
    out.write("//   python3 platform/projeng/tools/gen_geogtran_tbl.py --db /usr/share/proj/proj.db\n")
    out.write("//       > platform/projeng/GeogtranTbl.cpp\n")
    out.write("// %d rows, %d of them to 4326.\n" % (
        len(rows), sum(1 for r in rows if r[2] == 4326)))
    out.write('#include "GeogtranTbl.h"\n\n')
    out.write("// clang-format off\n")
    out.write("extern \"C\" {\n\n")
    out.write("const PeGeogtranRow GeogtranTbl[] = {\n")
    for r in rows:
        out.write("    {%d, %d, %d},\n" % r)
    out.write("    {0, 0, 0},\n};\n\n")
    out.write("const int GeogtranTblCount = %d;\n\n} // extern \"C\"\n" % len(rows))
    out.write("// clang-format on\n")


if __name__ == "__main__":
    main()
