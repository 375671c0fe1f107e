#!/usr/bin/env bash
# The program's screen-reader walk (tst_screen_reader aScreenReaderFollowsAShopDay) with Qt's own
# AT-SPI bridge on a private accessibility bus and a screen reader's client (bus_client.py) that
# counts, lets the program move on, then asks by what it counted; on a virtual X display of
# 1920x1080, in a D-Bus session of its own.
#
#   on_the_bus.sh <tst_screen_reader> [seconds] [seed]
#
# Fails when the program fails or dies (a crash while the client asks ends it), when the client
# asked nothing, and when the client never took its turn at the home page and a module (the walk's
# cue). CTest runs it as `screen_reader_bus`; scripts/screen-reader-bus runs it by hand.
set -euo pipefail
program=${1:?usage: on_the_bus.sh <tst_screen_reader> [seconds] [seed]}
seconds=${2:-60}
seed=${3:-}
here=$(cd "$(dirname "$0")" && pwd)
for tool in xvfb-run dbus-run-session busctl /usr/libexec/at-spi-bus-launcher /usr/bin/python3; do
  command -v "$tool" >/dev/null || { echo "on_the_bus: needs $tool (scripts/install-deps installs it)"; exit 1; }
done
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || { echo "on_the_bus: needs python3-pyatspi (scripts/install-deps installs it)"; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/cues"
export SHOP_SCREEN_READER_SECONDS=$seconds SHOP_SCREEN_READER_CUES=$work/cues
[[ -n $seed ]] && export SHOP_SCREEN_READER_SEED=$seed
export ON_THE_BUS_PROGRAM=$program ON_THE_BUS_CLIENT=$here/bus_client.py ON_THE_BUS_WORK=$work

status=0
dbus-run-session -- bash -c '
  set -uo pipefail
  /usr/libexec/at-spi-bus-launcher --launch-immediately &
  launcher=$!
  for _ in $(seq 100); do
    busctl --user --no-pager status org.a11y.Bus >/dev/null 2>&1 && break
    sleep 0.1
  done
  # The bus says that assistive technology is on, as a desktop with a screen reader does.
  busctl --user set-property org.a11y.Bus /org/a11y/bus org.a11y.Status IsEnabled b true
  busctl --user set-property org.a11y.Bus /org/a11y/bus org.a11y.Status ScreenReaderEnabled b true
  /usr/bin/python3 "$ON_THE_BUS_CLIENT" --cues "$SHOP_SCREEN_READER_CUES" --report "$ON_THE_BUS_WORK/client.json" \
    --ready "$ON_THE_BUS_WORK/ready" ${ON_THE_BUS_TRACE:+--trace} &
  client=$!
  for _ in $(seq 300); do
    [[ -f $ON_THE_BUS_WORK/ready ]] && break
    kill -0 $client 2>/dev/null || break
    sleep 0.1
  done
  status=0
  SHOP_SCREEN_READER_BUS=1 SHOP_TEST_KEEP_PLATFORM=1 QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 \
    ASAN_OPTIONS=detect_leaks=0:abort_on_error=1:detect_stack_use_after_return=0:intercept_tls_get_addr=0:max_free_fill_size=4096 \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 QT_LOGGING_RULES="qt.qpa.*=false" OMP_THREAD_LIMIT=1 \
    xvfb-run -a -s "-screen 0 1920x1080x24" "$ON_THE_BUS_PROGRAM" aScreenReaderFollowsAShopDay || status=$?
  kill -TERM $client 2>/dev/null
  wait $client 2>/dev/null
  kill $launcher 2>/dev/null
  exit $status
' || status=$?

if [[ $status -ne 0 ]]; then
  echo "on_the_bus: FAIL: the program ended with status $status while the client asked"
  exit 1
fi
[[ -f $work/client.json ]] || { echo "on_the_bus: FAIL: the client left no counts"; exit 1; }
/usr/bin/python3 - "$work/client.json" <<'EOF'
import json, sys
c = json.load(open(sys.argv[1]))
problems = []
if c["answered"] == 0 or c["questions"] == 0:
    problems.append("the client asked no object that answered: it proved nothing")
if c["turns_asked"] == 0 or c["turn_objects"] == 0:
    problems.append("the client never counted and asked at the walk's cue")
for p in problems:
    print("on_the_bus: FAIL: " + p)
sys.exit(1 if problems else 0)
EOF
