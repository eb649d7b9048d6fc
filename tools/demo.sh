#!/usr/bin/env bash
# Runs the demo from a release build folder: the launcher in debug mode,
# against the local stack on loopback (once it exists).
set -euo pipefail
build=$1; shift || true
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
"$build/launcher" --settings settings/demo.json --data "$data" --run-for-ms "${DEMO_RUN_MS:-3000}" "$@"
