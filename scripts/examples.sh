#!/usr/bin/env bash
# Builds the example databases from their SQL text when they are missing:
# examples/Lodex5.mdb (old), examples/MARDON.mdb (new) and
# examples/DEDuruvi.mdb (template). They are SQLite files; delete one to get
# it back in its first state.
set -euo pipefail
cd "$(dirname "$0")/../examples"
for name in Lodex5 MARDON DEDuruvi; do
  if [ ! -e "$name.mdb" ]; then
    rm -f "$name.mdb.part"
    sqlite3 "$name.mdb.part" < "$name.sql"
    mv "$name.mdb.part" "$name.mdb"
    echo "Built examples/$name.mdb"
  fi
done
