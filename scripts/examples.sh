#!/usr/bin/env bash
# Builds the example databases when they are missing: examples/Lodex5.mdb
# (old), examples/MARDON.mdb (new) and examples/DEDuruvi.mdb (template), from
# the schemas in examples/schema/ and the example rows beside them. They are
# SQLite files; delete one to get it back in its first state.
set -euo pipefail
cd "$(dirname "$0")/../examples"
build() {  # name, SQL files...
  local name=$1; shift
  [ -e "$name.mdb" ] && return 0
  rm -f "$name.mdb.part"
  cat "$@" | sed "s#@PHOTOS@#$PWD/photos#g" | sqlite3 "$name.mdb.part"
  mv "$name.mdb.part" "$name.mdb"
  echo "Built examples/$name.mdb"
}
build Lodex5 schema/old.sql Lodex5.sql
build MARDON schema/new.sql MARDON.sql
build DEDuruvi schema/new.sql schema/template.sql
