#!/usr/bin/env bash
# Runs the demo from a release build folder: the local stack on a free
# loopback port (game server with the sample show starting shortly, bucket,
# IP-geolocation service, identity provider), the build's packages published
# into its bucket (signed with a key made for this run, kept in the run's
# temporary folder), and the launcher in release mode pointed at it: the
# splash's progress bar fills while it fetches and verifies the bootstrap and
# installs the packages, the main menu follows, then the show plays (screen
# lines start with "SCREEN"). It ends a few seconds after the game-end
# screen, or after DEMO_RUN_MS, and fails (exit status 1) unless the
# game-end screen was shown. A second start follows, which must fetch the
# bootstrap alone (the packages are current) and reach the main menu.
# Without a window the demo signs in the identity provider's test user
# through the main menu, visits the high scores and plays as that user
# (setting debug.autoPlay), answering each question itself (demo.autoAnswer);
# at the end it lists the answers that reached the local game server. In a
# window the person signs in on the approval page; Play follows.
#   tools/demo.sh <build dir> [--short] [--debug] [launcher options...]
#   --short            the quick show (shows/short.xml, under a minute) in place
#                      of the sample show (shows/sample.xml, about 3.5 min)
#   --debug            the debug mode: nothing is published or downloaded; the
#                      launcher runs everything from DebugDocs/ of its resources
#   DEMO_LEAD_SECONDS  seconds from now to the show's start (15; the sign-in
#                      and the high scores come first)
#   DEMO_RUN_MS        time limit of the launcher (300000; 120000 with --short)
#   DEMO_PORT          the server's port (a free one)
#   DEMO_SHOTS         where screenshots of every screen shown and the artwork's
#                      contact sheet go (<build>/demo-screenshots)
set -euo pipefail
build=$1; shift || true
show=tools/devserver/shows/sample.xml lead=15 run_ms=300000
debug=""
while [ $# -gt 0 ]; do
  case "$1" in
    --short) shift; show=tools/devserver/shows/short.xml lead=15 run_ms=120000 ;;
    --debug) shift; debug=yes ;;
    *) break ;;
  esac
done
fail() { echo "demo: $*" >&2; exit 1; }
# Without a sound card, sound goes to SDL's dummy driver (plays are still recorded).
[ -e /dev/snd ] || export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
data=$(mktemp -d)
server=""
launcher=""
stop() { # a process of ours: asked to end, then killed after 3 s
  kill "$1" 2>/dev/null || true
  for _ in $(seq 30); do kill -0 "$1" 2>/dev/null || break; sleep 0.1; done
  kill -9 "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}
cleanup() {
  local rc=$?
  for pid in $launcher $server; do stop "$pid"; done
  rm -rf "$data"
  exit "$rc"
}
trap cleanup EXIT

# Drawn before the server starts, so that it takes nothing from the lead.
shots=${DEMO_SHOTS:-$build/demo-screenshots}
rm -rf "$shots" && mkdir -p "$shots"
tools/artwork/contact_sheet.sh "$build" "$shots/contact-sheet.png" >/dev/null ||
  fail "the artwork's contact sheet could not be drawn"
echo "demo: the artwork's contact sheet is $shots/contact-sheet.png"

# The show's pictures, drawn for this run and served by the local server.
mkdir -p "$data/images"
font=$(python3 tools/artwork/fonts.py file sans-bold)
convert -size 1080x240 gradient:'#B125DE-#23C4E8' -gravity center -fill white -font "$font" -pointsize 72 \
  -annotate 0 'TONIGHT' "$data/images/banner_up.png"
convert -size 1080x240 gradient:'#23C4E8-#B125DE' "$data/images/banner_down.png"
convert -size 900x900 plasma:'#FFC93C-#FF5C7A' -seed 7 "$data/images/picture1.png" 2>/dev/null ||
  convert -size 900x900 gradient:'#FFC93C-#FF5C7A' "$data/images/picture1.png"

# Sign-in: in a window the system browser shows the local stack's approval
# page; without a display a stand-in browser follows the at-once approval of
# the test user.
if [ -n "${DISPLAY:-}" ]; then
  approval=page browser=xdg-open
else
  approval=auto browser=$(realpath "$build/fakebrowser")
fi

port=${DEMO_PORT:-$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')}

# Every address and key is a setting: the demo's settings with this port,
# the bucket's keys made for this run and (below) the publisher's public key.
# The file holds the bucket's secret: readable by this user alone.
umask 077
python3 tools/demo_settings.py "http://127.0.0.1:$port" "$browser" ${debug:+--debug} >"$data/settings.json" ||
  fail "the demo's settings could not be written"
umask 022

# The server reads the push service's key and app id from the settings too.
bucket_args=(--settings "$data/settings.json")
[ -n "$debug" ] || { mkdir -p "$data/bucket"; bucket_args+=(--bucket-dir "$data/bucket"); }
"$build/devserver" --port "$port" --db "$data/devserver.db" --show "$show" \
  --lead-seconds "${DEMO_LEAD_SECONDS:-$lead}" --images "$data/images" "${bucket_args[@]}" \
  --social-users tools/devserver/social/users.json --social-approval "$approval" >"$data/devserver.log" 2>&1 &
server=$!
for _ in $(seq 100); do
  grep -q "listening" "$data/devserver.log" 2>/dev/null && break
  kill -0 "$server" 2>/dev/null || { cat "$data/devserver.log" >&2; fail "the local game server did not start"; }
  sleep 0.1
done
grep -q "listening" "$data/devserver.log" || fail "the local game server is not listening"
cat "$data/devserver.log"

if [ -z "$debug" ]; then
  # The publisher's key pair, made for this run outside the repository.
  "$build/publish" --settings "$data/settings.json" --key "$data/publisher-key.txt" --work "$data/publish" ||
    fail "publishing into the local bucket failed"
  public=$("$build/publish" --key "$data/publisher-key.txt" --print-public-key)
  python3 - "$data/settings.json" "$public" <<'PY'
import json, sys
settings = json.load(open(sys.argv[1]))
settings.setdefault("publisher", {})["publicKey"] = sys.argv[2]
json.dump(settings, open(sys.argv[1], "w"), indent=2)
PY
fi

echo "demo: a screenshot of every screen shown goes to $shots"

"$build/launcher" --settings "$data/settings.json" --data "$data/app" --run-for-ms "${DEMO_RUN_MS:-$run_ms}" \
  --screenshots "$shots" "$@" \
  > >(tee "$data/launcher.log") 2>&1 &
launcher=$!
ended=""
while kill -0 "$launcher" 2>/dev/null; do
  if grep -q "SCREEN scenes/gameEndScreen shown" "$data/launcher.log" 2>/dev/null; then
    ended=yes
    sleep 3
    break
  fi
  kill -0 "$server" 2>/dev/null || fail "the local game server stopped"
  sleep 0.5
done
if [ -z "$ended" ]; then
  # The launcher stopped by itself, before the end of the show.
  rc=0
  wait "$launcher" || rc=$?
  launcher=""
  sleep 0.5 # the rest of its output through tee
  grep -q "SCREEN scenes/gameEndScreen shown" "$data/launcher.log" ||
    fail "the launcher stopped (exit status $rc) before the game-end screen"
  [ "$rc" -eq 0 ] || fail "the launcher failed (exit status $rc)"
fi
if [ -n "$ended" ]; then
  if kill -0 "$launcher" 2>/dev/null; then
    # Still playing (its restart after the game end): it ends here, before
    # the second start uses the same documents folder.
    stop "$launcher"
  else
    rc=0
    wait "$launcher" || rc=$?
    [ "$rc" -eq 0 ] || fail "the launcher failed (exit status $rc) after the game-end screen"
  fi
  launcher=""
fi
python3 - "$data/devserver.db" <<'PY' || echo "demo: the local game server's answers could not be read" >&2
import sqlite3, sys
rows = sqlite3.connect(sys.argv[1]).execute(
    "SELECT question_id, facebook_id, answer, score FROM answers ORDER BY id").fetchall()
print(f"demo: the local game server stored {len(rows)} answers")
for question, player, answer, score in rows:
    print(f"  question {question}: player {player}, answer {answer}, {score} points")
PY
echo "demo: the show is over ($(ls "$shots"/*.png 2>/dev/null | wc -l) screenshots in $shots)"
[ -n "$debug" ] && exit 0

# A second start: the packages are current, so only the bootstrap is fetched.
echo "demo: a second start"
"$build/launcher" --settings "$data/settings.json" --data "$data/app" --run-for-ms 60000 --renderer headless \
  > >(tee "$data/launcher2.log") 2>&1 &
launcher=$!
for _ in $(seq 600); do
  grep -q "STARTING FIRST SCENE:" "$data/launcher2.log" 2>/dev/null && break
  kill -0 "$launcher" 2>/dev/null || break
  sleep 0.1
done
grep -q "STARTING FIRST SCENE:" "$data/launcher2.log" || fail "the second start did not reach the main menu"
grep -q "^SUCCESS" "$data/launcher2.log" || fail "the second start did not fetch the bootstrap"
! grep -q "DOWNLOAD_ZIP" "$data/launcher2.log" || fail "the second start downloaded a package again"
echo "demo: the second start fetched the bootstrap alone and showed the main menu"
