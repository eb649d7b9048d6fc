#!/usr/bin/env bash
# Memory over a long show: the local server plays a generated programme of
# 300 events (questions and polls of 12 seconds, results and texts of 4) and the
# launcher runs it offscreen, with a screenshot of every screen. The
# launcher's RSS is read at every screen shown; the figure is the RSS at the
# end against the RSS after the first 20 screens (the goal: within 10 %).
#   bench/long_show_rss.sh [build folder (build/release)]
#   RSS_EVENTS  events in the show (300)    RSS_LOG  a file for the samples
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
events=${RSS_EVENTS:-300}
[ -e /dev/snd ] || export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
data=$(mktemp -d)
server="" launcher=""
cleanup() {
  for pid in $launcher $server; do kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
  rm -rf "$data"
}
trap cleanup EXIT

mkdir -p "$data/images"
convert -size 1080x240 gradient:'#B125DE-#23C4E8' "$data/images/banner_up.png"
convert -size 1080x240 gradient:'#23C4E8-#B125DE' "$data/images/banner_down.png"
convert -size 900x900 gradient:'#FFC93C-#FF5C7A' "$data/images/picture1.png"

# The show, in make_long.py's form, with short events. Seconds: a question or
# poll (long enough to be shown after the text before it), its results, a text.
ask=12 show=4 say=4
python3 - "$events" "$ask" "$show" "$say" >"$data/show.xml" <<'PY'
import importlib.util, sys
spec = importlib.util.spec_from_file_location("make_long", "tools/devserver/shows/make_long.py")
m = importlib.util.module_from_spec(spec); spec.loader.exec_module(m)
n = int(sys.argv[1]); events = []; t = 20; q = 0
ask, show, say = (int(a) for a in sys.argv[2:5])
for cycle in range(n // 3):
    first = 1000 + 3 * cycle + 1
    answers = [(f"answer{k}", f"Answer {k}", f"{first}{k}") for k in range(1, 5)]
    if cycle % 5 == 2:
        events.append(m.event(first, t, ask, 5, 1, [("question", f"Poll {cycle}", None)] + answers))
        events.append(m.event(first + 1, t + ask, show, 3, 7, [("poll event id", first, None)]))
    else:
        q += 1
        events.append(m.event(first, t, ask, 1, 1, [("question number", q, None), ("question", f"Question {q}", None)]
                              + answers + [("right answer", 1 + cycle % 4, None), ("score", 100, None)]))
        events.append(m.event(first + 1, t + ask, show, 3, 4))
    events.append(m.event(first + 2, t + ask + show, say, 2, 1, [("text message", f"Break {cycle + 1}", None)]))
    t += ask + show + say
print('<?xml version="1.0" encoding="utf-8"?>\n<root>')
print(f'  <Game Id="9003" XmlVersion="1" Name="Long show" GameType="1" StartTime="{{{{T+0}}}}" EndTime="{{{{T+{t + 5}}}}}">')
print('    <GameOptions GameProperty="banner_up_image" PropertyValue="{{HOST}}/images/banner_up.png"/>')
print("\n".join(events)); print("  </Game>\n</root>")
PY

port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
"$build/devserver" --port "$port" --db "$data/devserver.db" --show "$data/show.xml" --lead-seconds 15 \
  --images "$data/images" --social-users tools/devserver/social/users.json --social-approval auto \
  >"$data/devserver.log" 2>&1 &
server=$!
for _ in $(seq 100); do grep -q "listening" "$data/devserver.log" 2>/dev/null && break; sleep 0.1; done
# The demo's player signs in through the local identity provider (its
# stand-in browser approves at once) and presses Play.
python3 tools/demo_settings.py "http://127.0.0.1:$port" "$(realpath "$build/fakebrowser")" --debug >"$data/settings.json"
seconds=$((15 + 20 + events / 3 * (ask + show + say) + 30))
"$build/launcher" --settings "$data/settings.json" --data "$data/app" --renderer offscreen \
  --run-for-ms $((seconds * 1000)) --screenshots "$data/shots" >"$data/launcher.log" 2>&1 &
launcher=$!
samples=${RSS_LOG:-$data/rss.log}
: >"$samples"
seen=0
while kill -0 "$launcher" 2>/dev/null; do
  shown=$(grep -c "^SCREEN .* shown" "$data/launcher.log" 2>/dev/null || true)
  if [ "$shown" -gt "$seen" ]; then
    seen=$shown
    rss=$(awk '/VmRSS/ {print $2}' "/proc/$launcher/status" 2>/dev/null || echo 0)
    echo "$seen $rss" >>"$samples"
  fi
  grep -q "SCREEN scenes/gameEndScreen shown" "$data/launcher.log" 2>/dev/null && { sleep 3; break; }
  sleep 0.2
done
end=$(awk '/VmRSS/ {print $2}' "/proc/$launcher/status" 2>/dev/null || tail -1 "$samples" | cut -d' ' -f2)
at20=$(awk '$1 >= 20 {print $2; exit}' "$samples")
echo "long show: $events events, $seen screens shown, $(ls "$data/shots" 2>/dev/null | wc -l) screenshots"
echo "screenshots by screen: $(ls "$data/shots" 2>/dev/null | sed 's/^[0-9]*-//; s/\.png$//' | sort | uniq -c | awk '{printf "%s %s, ", $2, $1}')"
if [ -n "$at20" ] && [ -n "$end" ]; then
  awk -v a="$at20" -v e="$end" 'BEGIN {
    r = e / a; printf "RSS after 20 screens %.1f MiB, at the end %.1f MiB: %.3f x; goal within 10%%: %s\n",
      a / 1024, e / 1024, r, (r <= 1.10 && r >= 0.90) ? "met" : "NOT met" }'
else
  echo "long show: too few screens for a figure"; tail -20 "$data/launcher.log"
  exit 1
fi
