#!/usr/bin/env bash
# Runs the demo from a release build folder: the local game server on a free
# loopback port with the sample show starting shortly, and the launcher in
# debug mode pointed at it, which shows the main menu, then plays the show
# with the stand-in screens (their lines start with "SCREEN"). It ends a few
# seconds after the game-end screen, or after DEMO_RUN_MS.
#   DEMO_LEAD_SECONDS  seconds from now to the show's start (15)
#   DEMO_RUN_MS        time limit of the launcher (300000)
#   DEMO_PORT          the server's port (a free one)
set -euo pipefail
build=$1; shift || true
data=$(mktemp -d)
server=""
launcher=""
cleanup() {
  local rc=$?
  for pid in $launcher $server; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$data"
  exit "$rc"
}
trap cleanup EXIT

port=${DEMO_PORT:-$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')}
"$build/devserver" --port "$port" --db "$data/devserver.db" --show tools/devserver/shows/sample.xml \
  --lead-seconds "${DEMO_LEAD_SECONDS:-15}" >"$data/devserver.log" 2>&1 &
server=$!
for _ in $(seq 100); do
  grep -q "listening" "$data/devserver.log" 2>/dev/null && break
  kill -0 "$server" 2>/dev/null || { cat "$data/devserver.log" >&2; exit 1; }
  sleep 0.1
done
cat "$data/devserver.log"

# The game server's address is a setting: the demo's settings with this port.
python3 - settings/demo.json "http://127.0.0.1:$port" >"$data/settings.json" <<'PY'
import json, sys
settings = json.load(open(sys.argv[1]))
settings.setdefault("regions", {}).setdefault("IL", {})["hostName"] = sys.argv[2]
print(json.dumps(settings, indent=2))
PY

"$build/launcher" --settings "$data/settings.json" --data "$data/app" --run-for-ms "${DEMO_RUN_MS:-300000}" "$@" \
  > >(tee "$data/launcher.log") 2>&1 &
launcher=$!
while kill -0 "$launcher" 2>/dev/null; do
  if grep -q "SCREEN scenes/gameEndScreen shown" "$data/launcher.log" 2>/dev/null; then
    sleep 3
    echo "demo: the show is over"
    break
  fi
  sleep 0.5
done
