#!/usr/bin/env bash
# Soak: plays the demo headless for a long time on random but valid input and checks that
# it neither crashes, logs an error of its own, nor grows in resident memory.
#
#   scripts/soak.sh [--duration 30m] [--seed N] [--driver d3d9|opengl]
#                   [--game-dir DIR] [--out DIR] [--sample SECONDS]
#
# --duration  how long the replayed input lasts: 90s, 5m, 1800 (seconds); 30m by default.
# --seed      seeds the input generator (the current time by default); the summary prints
#             it, and the same seed and duration give the same replay file.
# --driver    d3d9 (".DRIVER" 0, the default) or opengl (".DRIVER" 1).
# --game-dir  a built game folder to copy; without it the `game` preset is built first.
# --out       where the run's copy of the game, Game.log, input.replay and rss.csv stay
#             (a new folder under $TMPDIR by default; kept after the run).
# --sample    seconds between two resident memory samples (5).
#
# The input: mouse moves inside the 640 x 480 window, left clicks (mostly on the ground,
# so the Hero walks about), right clicks (the next verb), visits of the top row (the
# inventory bar) with clicks on it, Tab with typed console lines, Space (pause, and Space
# again), Escape (the quit box: the mouse first goes to a corner away from its buttons,
# and Return then presses the focused "stay" button; Return also does no harm when the
# Escape went to a box a script had opened instead).
#
# The checks, each printed in the summary:
# - the game runs until the replay is over, then SIGTERM ends it through its exit sequence:
#   exit status 0, no signal, "[VFS]: ShutDown" last in "Game.log";
# - no "ERROR" line in "Game.log" other than script-reported ones. A script's own failure
#   and a qm* function refusing its arguments are logged under the script manager's tags,
#   "[SCRIPT_MANAGER]:" and "[GAME_SCRIPT_MANAGER]:"; those are content faults random input
#   can provoke (a walk to a cursor on no cell) and are listed, not failed. Every other tag
#   is the engine's own and fails the soak;
# - resident memory flat: every sample after the first minute stays within 10 % of the
#   sample at minute 1 (the first minute holds the loading and the caches filling). Checked
#   for VmRSS and for its anonymous part RssAnon (the heap, where a leak grows): on a
#   machine short of memory the kernel drops the mapped libraries' clean pages from VmRSS,
#   which can hide a growing heap. A least-squares line through the samples after minute 1
#   is printed as well: its rise over the run tells a steady leak from a single step.
#
# Frames are counted by a small preload library built next to the run (cc), which counts
# the presents of either driver (SDL_UpdateWindowSurface, SDL_RenderPresent,
# SDL_GL_SwapWindow).
# The whole script is one block, read before it runs: an edit of the file while a soak
# runs does not change the running one.
{
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

duration=30m
seed=""
driver=d3d9
game_dir=""
out=""
sample=5
while [ $# -gt 0 ]; do
  case $1 in
    --duration) duration=$2; shift 2 ;;
    --seed) seed=$2; shift 2 ;;
    --driver) driver=$2; shift 2 ;;
    --game-dir) game_dir=$2; shift 2 ;;
    --out) out=$2; shift 2 ;;
    --sample) sample=$2; shift 2 ;;
    -h | --help) sed -n '2,/^# The whole script/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    *) echo "soak: unknown argument: $1" >&2; exit 2 ;;
  esac
done

case $duration in
  *m) seconds=$((${duration%m} * 60)) ;;
  *s) seconds=${duration%s} ;;
  *) seconds=$duration ;;
esac
if ! [[ $seconds =~ ^[0-9]+$ ]] || [ "$seconds" -lt 90 ]; then
  echo "soak: the duration must be at least 90 s (memory is compared after the first minute)" >&2
  exit 2
fi
case $driver in
  d3d9) driver_value=0; video=${SDL_VIDEODRIVER:-dummy} ;;
  opengl | gl) driver=opengl; driver_value=1; video=${SDL_VIDEODRIVER:-offscreen} ;;
  *) echo "soak: unknown driver: $driver (d3d9 or opengl)" >&2; exit 2 ;;
esac
[ -n "$seed" ] || seed=$(($(date +%s) % 32768))
if ! [[ $seed =~ ^[0-9]+$ ]]; then
  echo "soak: the seed must be a number" >&2
  exit 2
fi

if [ -z "$game_dir" ]; then
  (cd "$root" && cmake --preset default >/dev/null && cmake --build --preset game) || exit 1
  game_dir=$root/build/game
fi
if [ ! -x "$game_dir/Quenmoor" ] || [ ! -f "$game_dir/Game.cfg" ]; then
  echo "soak: no built game in $game_dir" >&2
  exit 1
fi
[ -n "$out" ] || out=$(mktemp -d "${TMPDIR:-/tmp}/quenmoor-soak.XXXXXX")
mkdir -p "$out"
out=$(cd "$out" && pwd)
rm -rf "$out/game" "$out/run"
cp -a "$game_dir" "$out/game" || exit 1
rm -f "$out/game/Game.log"
mkdir -p "$out/run"
chmod 700 "$out/run"
sed -i "s/^\( *\.DRIVER\) .*/\1 $driver_value/" "$out/game/Game.cfg"
scene=$(sed -n 's/^ *\.RUNSCENE *"\(.*\)".*/\1/p' "$out/game/Game.cfg")
scene=${scene:-Farm}

# ---------------------------------------------------------------------------- frame counter

cat >"$out/frames.c" <<'EOF'
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

static unsigned long frames;
static int fd = -2;

static void Write(void) {
  char text[32];
  int n = snprintf(text, sizeof text, "%020lu\n", frames);
  if (fd >= 0) (void)!pwrite(fd, text, (size_t)n, 0);
}

static void Count(void) {
  if (fd == -2) {
    const char* path = getenv("QM_SOAK_FRAMES");
    fd = path ? open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644) : -1;
  }
  if (++frames % 25 == 0) Write();
}

__attribute__((destructor)) static void Last(void) { Write(); }

void SDL_RenderPresent(void* renderer) {
  static void (*real)(void*);
  if (!real) real = (void (*)(void*))dlsym(RTLD_NEXT, "SDL_RenderPresent");
  Count();
  real(renderer);
}

int SDL_UpdateWindowSurface(void* window) {
  static int (*real)(void*);
  if (!real) real = (int (*)(void*))dlsym(RTLD_NEXT, "SDL_UpdateWindowSurface");
  Count();
  return real(window);
}

void SDL_GL_SwapWindow(void* window) {
  static void (*real)(void*);
  if (!real) real = (void (*)(void*))dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
  Count();
  real(window);
}
EOF
if ! cc -O2 -shared -fPIC -o "$out/frames.so" "$out/frames.c" -ldl; then
  echo "soak: cannot build the frame counter" >&2
  exit 1
fi

# ---------------------------------------------------------------------------- the input

RANDOM=$seed
# R = a number from $1 to $2, both included.
pick() { R=$(($1 + RANDOM % ($2 - $1 + 1))); }

t=0
mx=320
my=300
replay_end=$(((seconds - 5) * 1000))
lines=()
emit() { lines+=("$t $*"); }
wait_ms() { pick "$1" "$2"; t=$((t + R)); }
key() {
  emit keydown "$1"
  t=$((t + 50))
  emit keyup "$1"
}
# Moves the mouse to ($1, $2) in a few steps, as a hand would.
move_to() {
  local steps i
  pick 1 5
  steps=$R
  for ((i = 1; i <= steps; i++)); do
    t=$((t + 30 + RANDOM % 60))
    emit move $((mx + ($1 - mx) * i / steps)) $((my + ($2 - my) * i / steps))
  done
  mx=$1
  my=$2
}
click() {
  emit down "$1"
  t=$((t + 60 + RANDOM % 80))
  emit up "$1"
}

switches=(scene_showImageAreas scene_showPathPoints model_showSkeleton model_showWireframe model_useLOD
  model_showBSphere model_showQuad model_showCoModel engine_enableZBuffer engine_enableSkining
  engine_enableImage stats_showFps stats_showEngine scene_showGeometry)
commands=(help scene_info version driver get_timeFactor clear "set_timeFactor 2" "set_timeFactor 0.5"
  "set_timeFactor 1" "set_timeFactor x" "scene_setCamera 0" "scene_setCamera 1" "scene_setCamera 9"
  "no_such_command 1")

# The newest line of the console's history: Up recalls it, and a recalled "quit" would
# close the console behind the generator's back (the Escape meant for the console would
# then open the quit box).
last_line=""
console_line() {
  emit text "$1"
  last_line=$1
}

console_session() {
  local n i
  key Tab
  pick 1 4
  n=$R
  for ((i = 0; i < n; i++)); do
    wait_ms 300 1500
    pick 0 9
    if [ "$R" -lt 5 ]; then
      pick 0 $((${#switches[@]} - 1))
      console_line "${switches[R]} $((RANDOM % 3 == 0 ? 0 : 1))"
    elif [ "$R" -lt 9 ] || [ "$last_line" = quit ]; then
      pick 0 $((${#commands[@]} - 1))
      console_line "${commands[R]}"
    else
      key Up
      t=$((t + 100))
    fi
    t=$((t + 50))
    key Return
  done
  # The time factor goes back to 1 more often than not, so the game is not slowed for good.
  if [ $((RANDOM % 3)) -ne 0 ]; then
    wait_ms 200 600
    console_line "set_timeFactor 1"
    t=$((t + 50))
    key Return
  fi
  wait_ms 300 1500
  pick 0 2
  case $R in
    0) key Tab ;;
    1) key Escape ;;
    2)
      console_line quit
      t=$((t + 50))
      key Return
      ;;
  esac
}

quit_box_and_stay() {
  move_to $((RANDOM % 8)) $((472 + RANDOM % 8))
  wait_ms 100 300
  key Escape
  wait_ms 500 1500
  key Return
}

pause_and_resume() {
  local n i
  key Space
  pick 0 3
  n=$R
  for ((i = 0; i < n; i++)); do
    wait_ms 200 1200
    move_to $((RANDOM % 640)) $((RANDOM % 480))
  done
  wait_ms 500 3000
  key Space
}

inventory_visit() {
  local n i
  move_to $((RANDOM % 640)) $((RANDOM % 3))
  wait_ms 600 1500
  pick 0 3
  n=$R
  for ((i = 0; i < n; i++)); do
    move_to $((RANDOM % 640)) $((5 + RANDOM % 60))
    wait_ms 100 600
    [ $((RANDOM % 2)) -eq 0 ] && click left
  done
  move_to $((RANDOM % 640)) $((200 + RANDOM % 280))
}

# The intro video may still play when the replay starts (its first poll): no console
# there, and Escape ends it. So the input starts with Escape and Return after the video's
# few seconds: the Escape either ends a late video or opens the quit box, which the Return
# answers.
t=5000
quit_box_and_stay
wait_ms 500 1000
while [ "$t" -lt "$replay_end" ]; do
  pick 0 99
  if [ "$R" -lt 42 ]; then
    # A walk (or the current verb) on the ground.
    move_to $((RANDOM % 640)) $((140 + RANDOM % 340))
    wait_ms 50 300
    click left
    wait_ms 800 4000
  elif [ "$R" -lt 50 ]; then
    # A click anywhere: characters, image areas, the sky.
    move_to $((RANDOM % 640)) $((RANDOM % 480))
    click left
    wait_ms 300 2500
  elif [ "$R" -lt 60 ]; then
    click right
    wait_ms 200 1000
  elif [ "$R" -lt 70 ]; then
    inventory_visit
    wait_ms 200 1000
  elif [ "$R" -lt 78 ]; then
    move_to $((RANDOM % 640)) $((RANDOM % 480))
    wait_ms 50 800
  elif [ "$R" -lt 85 ]; then
    console_session
    wait_ms 300 1000
  elif [ "$R" -lt 89 ]; then
    quit_box_and_stay
    wait_ms 300 1000
  elif [ "$R" -lt 93 ]; then
    pause_and_resume
    wait_ms 300 1000
  else
    wait_ms 1000 5000
  fi
done
replay_last=$t
{
  echo "# soak input: seed $seed, $seconds s"
  printf '%s\n' "${lines[@]}"
} >"$out/input.replay"

# ---------------------------------------------------------------------------- the run

log=$out/game/Game.log
csv=$out/rss.csv
frames_file=$out/frames.txt
rm -f "$frames_file"
echo "seconds,rss_kb,anon_kb,frames" >"$csv"
echo "soak: seed $seed, $seconds s on $driver ($video), scene $scene, in $out"

cd "$out/game" || exit 1
SDL_VIDEODRIVER=$video ALSOFT_DRIVERS=${ALSOFT_DRIVERS:-null} QM_NO_MESSAGE_BOXES=1 \
  XDG_RUNTIME_DIR=$out/run QM_INPUT_REPLAY=$out/input.replay QM_SOAK_FRAMES=$frames_file \
  LD_PRELOAD=$out/frames.so ./Quenmoor '*windowed' '*scene' "$scene" >"$out/stdout.txt" 2>"$out/stderr.txt" &
pid=$!
cd "$out" || exit 1

frames_now() {
  local f
  f=$(head -c 20 "$frames_file" 2>/dev/null)
  [[ $f =~ ^[0-9]+$ ]] || f=0
  echo $((10#$f))
}

failures=()
started=$(date +%s)
# The replay counts from the game's first input poll, which comes once the scene has
# loaded: the time of the first frame stands for it.
while kill -0 "$pid" 2>/dev/null && [ ! -s "$frames_file" ] && [ $(($(date +%s) - started)) -lt 120 ]; do
  sleep 0.2
done
zero=$(date +%s)
end=$((zero + (replay_last + 999) / 1000 + 2))
next=$zero
ended_early=0
while :; do
  now=$(date +%s)
  if ! kill -0 "$pid" 2>/dev/null; then
    ended_early=1
    break
  fi
  [ "$now" -ge "$end" ] && break
  if [ "$now" -ge "$next" ]; then
    rss=$(awk '/^VmRSS:/ { r = $2 } /^RssAnon:/ { a = $2 } END { if (r != "") print r "," a }' \
      "/proc/$pid/status" 2>/dev/null)
    [ -n "$rss" ] && echo "$((now - zero)),$rss,$(frames_now)" >>"$csv"
    next=$((next + sample))
  fi
  sleep 1
done

if [ "$ended_early" -eq 0 ]; then
  kill -TERM "$pid"
  # A stop that hangs is a fault too: after a minute it is killed and counted.
  (
    for _ in $(seq 600); do
      kill -0 "$pid" 2>/dev/null || exit 0
      sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null
  ) &
  watchdog=$!
fi
wait "$pid"
status=$?
[ "$ended_early" -eq 0 ] && wait "$watchdog" 2>/dev/null
ran=$(($(date +%s) - zero))
frames=$(frames_now)

# ---------------------------------------------------------------------------- the checks

if [ "$ended_early" -eq 1 ]; then
  failures+=("the game ended after ${ran} s, before the replay was over (exit status $status)")
fi
if [ "$status" -gt 128 ]; then
  failures+=("ended by signal $((status - 128)) ($(kill -l $((status - 128)) 2>/dev/null))")
elif [ "$status" -ne 0 ]; then
  failures+=("exit status $status")
fi
grep -q '^input replay:' "$out/stderr.txt" && failures+=("the replay was refused: $(grep -m1 '^input replay:' "$out/stderr.txt")")
last_line=$(tail -n 1 "$log" 2>/dev/null | tr -d '\r')
[ "$last_line" = "[VFS]: ShutDown" ] || failures+=("\"Game.log\" does not end with the exit sequence: $last_line")

script_errors=$(grep -a 'ERROR' "$log" | tr -d '\r' | grep -a -E '^\[(GAME_)?SCRIPT_MANAGER\]: ' || true)
engine_errors=$(grep -a 'ERROR' "$log" | tr -d '\r' | grep -a -v -E '^\[(GAME_)?SCRIPT_MANAGER\]: ' || true)
count_lines() {
  if [ -z "$1" ]; then echo 0; else printf '%s\n' "$1" | wc -l; fi
}
n_script=$(count_lines "$script_errors")
n_engine=$(count_lines "$engine_errors")
[ "$n_engine" -eq 0 ] || failures+=("$n_engine ERROR line(s) of the engine's own")

# Memory, column $1 of the CSV: the sample at minute 1, the largest after it, the last
# one, and a line fitted through the samples after minute 1 (its rise from minute 1 to the
# last sample), each in percent of the minute-1 value. Fails the soak above 10 %.
memory() {
  local name=$2 base peak last rise samples growth fit
  read -r base peak last rise samples < <(awk -F, -v c="$1" 'NR > 1 && $1 >= 60 && $c != "" {
      if (n == 0) base = $c
      if ($c > peak) peak = $c
      last = $c; n++; sx += $1; sy += $c; sxx += $1 * $1; sxy += $1 * $c; t1 = $1
    }
    END {
      if (n == 0) { print 0, 0, 0, 0, 0; exit }
      d = n * sxx - sx * sx
      slope = (d > 0 ? (n * sxy - sx * sy) / d : 0)
      printf "%d %d %d %.0f %d\n", base, peak, last, slope * (t1 - 60), n
    }' "$csv")
  if [ "$samples" -lt 2 ] || [ "$base" -le 0 ]; then
    failures+=("too few $name samples after minute 1 ($samples)")
    return
  fi
  growth=$(awk -v b="$base" -v p="$peak" 'BEGIN { printf "%.1f", (p - b) * 100 / b }')
  fit=$(awk -v b="$base" -v r="$rise" 'BEGIN { printf "%+.1f", r * 100 / b }')
  awk -v b="$base" -v p="$peak" 'BEGIN { exit !(p > b * 1.10) }' &&
    failures+=("$name grew ${growth} % after minute 1 (limit 10 %)")
  memory_lines+=("$name: minute 1 $((base / 1024)) MB, max after $((peak / 1024)) MB (+${growth} %), end $((last / 1024)) MB; fitted line ${fit} % over the run ($samples samples)")
}
memory_lines=()
memory 2 VmRSS
memory 3 RssAnon
fps=$(awk -v f="$frames" -v s="$ran" 'BEGIN { printf "%.1f", (s > 0 ? f / s : 0) }')

echo "=== soak summary"
echo "seed $seed, driver $driver, replay $((replay_last / 1000)) s ($(($(wc -l <"$out/input.replay") - 1)) events), ran $ran s"
echo "frames $frames ($fps per second)"
echo "exit status $status, last log line: $last_line"
printf '%s\n' "${memory_lines[@]}"
echo "ERROR lines: $n_engine of the engine's own, $n_script script-reported"
[ "$n_engine" -eq 0 ] || printf '%s\n' "$engine_errors" | sort | uniq -c | sort -rn | head -20
[ "$n_script" -eq 0 ] || printf '%s\n' "$script_errors" | sort | uniq -c | sort -rn | head -10
echo "files: $out (Game.log in game/, input.replay, rss.csv, stderr.txt)"
if [ ${#failures[@]} -gt 0 ]; then
  echo "=== soak FAILED"
  printf -- '- %s\n' "${failures[@]}"
  [ "$ended_early" -eq 1 ] || [ "$status" -ne 0 ] && { echo "--- stderr (last lines)"; tail -n 20 "$out/stderr.txt"; }
  exit 1
fi
echo "=== soak passed"
exit 0
}
