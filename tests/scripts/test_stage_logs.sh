#!/bin/sh
# The stages of scripts/setup.sh as scripts/test.sh runs them: all a stage
# writes reaches the script's own output as before and its log as well, and
# when a stage fails the script ends with the status of the command that
# failed, its last line on stderr naming that stage and its log. An install
# waits a bounded time for another's lock; a test stage's last line says
# how many tests were skipped; the Windows stage counts the packages that
# installing wine would upgrade, and its log names them. The demo names its
# logs wherever it is run.
#   test_stage_logs.sh <project sources> <folder to work in>
set -u
root="$1"
work="$2"
rm -rf "$work"
# The FIFOs the stages pass their output through are made here.
TMPDIR="$work/temporary files"
export TMPDIR
mkdir -p "$TMPDIR"

# Two stages, each writing to both streams, the second more than a pipe
# holds; the mode says which of them fails.
cat >"$work/stages.sh" <<'SCRIPT'
set -e
BRANTEL_ROOT="$1"
. "$BRANTEL_ROOT/scripts/setup.sh"
brantel_name_failures
brantel_stage "First" "$2/first/stage.log"
echo "out of first"
echo "err of first" >&2
[ "$3" != first ] || sh -c 'exit 7'
brantel_stage_done "passed"
brantel_stage "Second" "$2/second/stage.log"
awk 'BEGIN { for (i = 1; i <= 20000; i++) print "out of second " i }'
awk 'BEGIN { for (i = 1; i <= 20000; i++) print "err of second " i }' >&2
[ "$3" != second ] || sh -c 'exit 7'
brantel_stage_done "passed"
SCRIPT

second() {
  awk -v stream="$1" 'BEGIN { for (i = 1; i <= 20000; i++) print stream " of second " i }'
}
# The timings vary; the logs interleave the two streams as they come.
timeless() {
  sed 's/^==> passed in [0-9]* s/==> passed in N s/' "$1"
}

failures=0
# mode, the script's status, and the stage that fails (- for none).
for case in "passes 0 -" "first 7 First" "second 7 Second"; do
  set -- $case
  mode="$1"
  logs="$work/$mode"
  status=0
  sh "$work/stages.sh" "$root" "$logs" "$mode" >"$work/$mode.out" 2>"$work/$mode.err" || status=$?
  {
    echo "out of first"
    [ "$mode" = first ] || second out
  } >"$work/$mode.out.expected"
  {
    printf '==> First\nerr of first\n'
    case "$mode" in
      first) echo "==> First: failed (log: $logs/first/stage.log)" ;;
      second) printf '==> passed in N s\n==> Second\n'; second err; echo "==> Second: failed (log: $logs/second/stage.log)" ;;
      passes) printf '==> passed in N s\n==> Second\n'; second err; echo "==> passed in N s" ;;
    esac
  } >"$work/$mode.err.expected"
  {
    printf '==> First\nout of first\nerr of first\n'
    [ "$mode" = first ] || echo "==> passed in N s"
  } | sort >"$work/$mode.first.expected"
  {
    echo "==> Second"
    second out
    second err
    [ "$mode" != passes ] || echo "==> passed in N s"
  } | sort >"$work/$mode.second.expected"

  problems=""
  [ "$status" -eq "$2" ] || problems="$problems, exit status $status"
  timeless "$work/$mode.out" | cmp -s - "$work/$mode.out.expected" || problems="$problems, stdout"
  timeless "$work/$mode.err" | cmp -s - "$work/$mode.err.expected" || problems="$problems, stderr"
  timeless "$logs/first/stage.log" | sort | cmp -s - "$work/$mode.first.expected" || problems="$problems, the first log"
  if [ "$mode" = first ]; then
    [ ! -e "$logs/second" ] || problems="$problems, a second log"
  else
    timeless "$logs/second/stage.log" | sort | cmp -s - "$work/$mode.second.expected" || problems="$problems, the second log"
  fi
  [ "$(find "$logs" "$TMPDIR" ! -type d ! -name stage.log)" = "" ] || problems="$problems, FIFOs left behind"
  if [ -n "$problems" ]; then
    echo "$mode (stage failing: $3): wrong${problems#,}"
    failures=$((failures + 1))
  fi
done
# An install in a stage with a log: apt's and debconf's lines go to the log
# alone, the terminal has the stage's own; where apt fails, its last lines
# follow on stderr. Where another install holds apt's lock, the stage says
# so in one line and waits for it a bounded time: apt-get install in apt
# itself (the option that reaches it says how long), apt-get update again
# and again. Stand-ins first on PATH play apt and sudo, which clears the
# environment as sudo does; apt-get notes each call as "<command>:<wait>".
mkdir -p "$work/bin"
cat >"$work/bin/apt-get" <<'APT'
#!/bin/sh
[ "$1 ${2%%=*}" = "-o DPkg::Lock::Timeout" ] || { echo "E: no lock timeout given: $*" >&2; exit 100; }
wait="${2#*=}"
shift 2
echo "$1:$wait" >>"$APT_CALLS"
[ "$DEBIAN_FRONTEND $LC_ALL" = "noninteractive C" ] || { echo "E: DEBIAN_FRONTEND=$DEBIAN_FRONTEND LC_ALL=$LC_ALL" >&2; exit 100; }
# The first <n> calls of a command find its lock held ("always": every one).
locked="$(cat "$APT_LOCKED")"
case "$1 $locked" in
  "update update "* | "install install "*)
    set -- $locked
    if [ "$2" = always ] || [ "$2" -gt 0 ]; then
      [ "$2" = always ] || echo "$1 $(($2 - 1))" >"$APT_LOCKED"
      if [ "$1" = update ]; then
        echo "E: Could not get lock /var/lib/apt/lists/lock. It is held by process 812 (apt-get)" >&2
        echo "E: Unable to lock directory /var/lib/apt/lists/" >&2
      else
        echo "E: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 812 (unattended-upgr)" >&2
        echo "E: Unable to acquire the dpkg frontend lock (/var/lib/dpkg/lock-frontend), is another process using it?" >&2
      fi
      exit 100
    fi ;;
esac
[ "$1" = update ] && { echo "Reading package lists..."; exit 0; }
echo "Setting up $*"
echo "debconf: delaying package configuration, since apt-utils is not installed" >&2
[ -z "${APT_FAILS:-}" ] || { echo "E: Unable to locate package" >&2; exit 100; }
APT
cat >"$work/bin/sudo" <<'SUDO'
#!/bin/sh
exec env -i PATH="$PATH" APT_CALLS="$APT_CALLS" APT_LOCKED="$APT_LOCKED" APT_FAILS="${APT_FAILS:-}" "$@"
SUDO
chmod +x "$work/bin/apt-get" "$work/bin/sudo"
cat >"$work/install.sh" <<'SCRIPT'
set -e
BRANTEL_ROOT="$1"
. "$BRANTEL_ROOT/scripts/setup.sh"
SUDO=sudo
BRANTEL_APT_LOCK_WAIT="$3"
BRANTEL_APT_LOCK_RETRY=1
brantel_name_failures
brantel_stage "Installing" "$2/install.log"
brantel_apt_install a-package
brantel_stage_done "passed"
SCRIPT
lists="Could not get lock /var/lib/apt/lists/lock. It is held by process 812 (apt-get)"
dpkg="Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 812 (unattended-upgr)"
# The case, apt's failure other than a lock, the lock held (command and
# calls), the wait allowed, the calls apt-get sees (W: a wait of 1 s to the
# one allowed), the lock the line names (- for no line).
while IFS='|' read -r name fails locked allowed calls line; do
  logs="$work/install $name"
  printf '%s\n' "$locked" >"$logs.locked"
  : >"$logs.calls"
  status=0
  PATH="$work/bin:$PATH" APT_FAILS="$fails" APT_CALLS="$logs.calls" APT_LOCKED="$logs.locked" \
    sh "$work/install.sh" "$root" "$logs" "$allowed" >"$logs.out" 2>"$logs.err" || status=$?
  problems=""
  [ "$(cat "$logs.out")" = "Installing: a-package" ] || problems="$problems, stdout"
  seen="$(awk -v allowed="$allowed" -F: '{ printf "%s%s:%s", (NR > 1 ? " " : ""), $1, ($2 > 0 && $2 <= allowed ? "W" : $2) }' "$logs.calls")"
  printf '%s\n' "$seen" | grep -Eqx "$calls" || problems="$problems, apt-get's calls ($seen)"
  waiting="$(grep '^Waiting' "$logs.err")"
  if [ "$line" = - ]; then
    [ -z "$waiting" ] || problems="$problems, a line on waiting"
  else
    [ "$waiting" = "Waiting up to $allowed s for another install to finish: $line" ] || problems="$problems, the line on waiting"
    grep -qx "$waiting" "$logs/install.log" || problems="$problems, no line on waiting in the log"
  fi
  case "$name" in
    passes | *waited*)
      [ "$status" -eq 0 ] || problems="$problems, exit status $status"
      grep -q '^debconf: delaying' "$logs/install.log" || problems="$problems, no debconf line in the log"
      [ "$(timeless "$logs.err" | grep -v '^Waiting')" = "$(printf '==> Installing\n==> passed in N s')" ] ||
        problems="$problems, stderr" ;;
    *)
      [ "$status" -ne 0 ] || problems="$problems, exit status 0"
      case "$name" in
        fails) grep -q '^E: Unable to locate package$' "$logs.err" || problems="$problems, apt's error not on stderr" ;;
        *) grep -q '^E: Unable to acquire the dpkg frontend lock' "$logs.err" || problems="$problems, apt's error not on stderr" ;;
      esac
      [ "$(tail -n 1 "$logs.err")" = "==> Installing: failed (log: $logs/install.log)" ] || problems="$problems, last line" ;;
  esac
  if [ -n "$problems" ]; then
    echo "install, $name: wrong${problems#,}"
    failures=$((failures + 1))
  fi
done <<CASES
passes||-|300|update:0 install:0|-
fails|yes|-|300|update:0 install:0|-
update waited for||update 2|300|update:0 update:W update:W install:0|$lists
install waited for||install 1|300|update:0 install:0 install:W|$dpkg
lock held past the wait||install always|1|update:0 install:0( install:[W0])+|$dpkg
lock held, no wait allowed||install always|0|update:0 install:0|-
CASES
# A test stage's last line says how many tests were skipped, and its log
# lists each with the reason GoogleTest gave. A stand-in ctest writes the
# results a real one would, as JUnit XML where it is asked to: a test
# skipped with a reason of two lines, one whose reason has characters XML
# escapes, one under wine, whose lines end in CR LF, and one that exits with
# its skip code and gives no reason.
cat >"$work/bin/ctest" <<'CTEST'
#!/bin/sh
echo "$*" >"$CTEST_CALL"
while [ $# -gt 0 ]; do
  case "$1" in
    --test-dir) dir="$2"; shift ;;
    --output-junit) results="$2"; shift ;;
  esac
  shift
done
echo "100% tests passed, 0 tests failed out of 5"
{
  printf '<?xml version="1.0" encoding="UTF-8"?>\n<testsuite name="(empty)"\n\ttests="5"\n\tskipped="%s"\n\t>\n' "$CTEST_SKIPS"
  printf '\t<testcase name="Runs.Plainly" classname="Runs.Plainly" time="0.1" status="run">\n'
  printf '\t\t<system-out>[ RUN      ] Runs.Plainly\n[       OK ] Runs.Plainly (0 ms)\n</system-out>\n\t</testcase>\n'
  if [ "$CTEST_SKIPS" -gt 0 ]; then
    printf '\t<testcase name="Slabs.Counted" classname="Slabs.Counted" time="0.1" status="notrun">\n'
    printf '\t\t<skipped message="SKIP_REGULAR_EXPRESSION_MATCHED"/>\n'
    printf '\t\t<system-out>[ RUN      ] Slabs.Counted\n/src/test_slabs.cpp:51: Skipped\nthis build keeps no slabs:\nsmall blocks come from the heap\n[  SKIPPED ] Slabs.Counted (0 ms)\n</system-out>\n\t</testcase>\n'
    printf '\t<testcase name="Host.Limit" classname="Host.Limit" time="0.1" status="notrun">\n'
    printf '\t\t<skipped message="SKIP_REGULAR_EXPRESSION_MATCHED"/>\n'
    printf '\t\t<system-out>[ RUN      ] Host.Limit\n/src/test_host.cpp:848: Skipped\nthe limit &lt; what the &quot;sanitizer&quot; reserves &amp; more\n[  SKIPPED ] Host.Limit (0 ms)\n</system-out>\n\t</testcase>\n'
    printf '\t<testcase name="Wine.Runs" classname="Wine.Runs" time="0.1" status="notrun">\n'
    printf '\t\t<skipped message="SKIP_REGULAR_EXPRESSION_MATCHED"/>\n'
    printf '\t\t<system-out>[ RUN      ] Wine.Runs\r\nZ:\\src\\test_wine.cpp:9: Skipped\r\nno console here\r\n[  SKIPPED ] Wine.Runs (0 ms)\r\n</system-out>\n\t</testcase>\n'
    printf '\t<testcase name="exits_with_skip_code" classname="exits_with_skip_code" time="0.1" status="notrun">\n'
    printf '\t\t<skipped message="SKIP_RETURN_CODE=77"/>\n\t\t<system-out>nothing to do\n</system-out>\n\t</testcase>\n'
  fi
  printf '</testsuite>\n'
} >"$dir/$results"
CTEST
chmod +x "$work/bin/ctest"
cat >"$work/tests.sh" <<'SCRIPT'
set -e
BRANTEL_ROOT="$1"
. "$BRANTEL_ROOT/scripts/setup.sh"
brantel_name_failures
mkdir -p "$2/build"
brantel_stage "Testing" "$2/build/test.log"
brantel_ctest "$2/build"
brantel_stage_done "passed" "$(brantel_skipped "$2/build")"
SCRIPT
for skips in 0 4; do
  logs="$work/tests $skips skipped"
  status=0
  PATH="$work/bin:$PATH" CTEST_SKIPS="$skips" CTEST_CALL="$logs.call" CTEST_PARALLEL_LEVEL= \
    sh "$work/tests.sh" "$root" "$logs" >"$logs.out" 2>"$logs.err" || status=$?
  problems=""
  [ "$status" -eq 0 ] || problems="$problems, exit status $status"
  case "$(cat "$logs.call")" in
    "--test-dir $logs/build --output-on-failure --output-junit test-results.xml -j "[1-9]*) ;;
    *) problems="$problems, ctest's options" ;;
  esac
  if [ "$skips" -eq 0 ]; then
    note="none skipped"
    : >"$logs.skipped.expected"
  else
    note="4 skipped; reasons in $logs/build/test.log"
    cat >"$logs.skipped.expected" <<'SKIPPED'
Skipped:
  Slabs.Counted: this build keeps no slabs: small blocks come from the heap
  Host.Limit: the limit < what the "sanitizer" reserves & more
  Wine.Runs: no console here
  exits_with_skip_code: no reason given
SKIPPED
  fi
  [ "$(timeless "$logs.err")" = "$(printf '==> Testing\n==> passed in N s (%s)' "$note")" ] || problems="$problems, stderr"
  [ "$(timeless "$logs/build/test.log" | tail -n 1)" = "==> passed in N s ($note)" ] || problems="$problems, the log's last line"
  sed -n '/^Skipped:$/,/^[^ ]/p' "$logs.out" | grep -v '^==>' | cmp -s - "$logs.skipped.expected" ||
    problems="$problems, the reasons on stdout"
  sed -n '/^Skipped:$/,/^[^ ]/p' "$logs/build/test.log" | grep -v '^==>' | cmp -s - "$logs.skipped.expected" ||
    problems="$problems, the reasons in the log"
  if [ -n "$problems" ]; then
    echo "tests, $skips skipped: wrong${problems#,}"
    failures=$((failures + 1))
  fi
done
# Where installing wine would upgrade packages the machine has, the reason
# the Windows stage gives for skipping its tests counts them, and the
# stage's log names them, one a line: they run to a hundred. Stand-ins play
# dpkg, with the i386 architecture added and none of wine's packages
# installed, and apt, which would upgrade those of UPGRADES.
mkdir -p "$work/wine bin"
cat >"$work/wine bin/dpkg-query" <<'DPKG'
#!/bin/sh
exit 1
DPKG
cat >"$work/wine bin/dpkg" <<'DPKG'
#!/bin/sh
[ "$1" = --print-foreign-architectures ] && echo i386
DPKG
cat >"$work/wine bin/apt-get" <<'APT'
#!/bin/sh
case "$*" in
  "install -s "*) for p in $UPGRADES; do echo "Inst $p [2.36-9] (2.36-9+deb12u4 Debian:12/stable [i386])"; done ;;
  *" update "* | *" update") ;;
  *) echo "E: not expected: $*" >&2; exit 100 ;;
esac
APT
chmod +x "$work/wine bin/dpkg-query" "$work/wine bin/dpkg" "$work/wine bin/apt-get"
cat >"$work/wine.sh" <<'SCRIPT'
set -e
BRANTEL_ROOT="$1"
. "$BRANTEL_ROOT/scripts/setup.sh"
SUDO=""
brantel_name_failures
brantel_stage "Windows cross build" "$2/build.log"
if brantel_install_wine; then echo "installed" >&2; else echo "skipped, $BRANTEL_WINE_WHY" >&2; fi
brantel_stage_done "passed"
SCRIPT
# The packages apt would upgrade, and how the reason counts them.
while IFS='|' read -r upgrades counted; do
  logs="$work/wine $counted"
  status=0
  PATH="$work/wine bin:$PATH" UPGRADES="$upgrades" sh "$work/wine.sh" "$root" "$logs"     >"$logs.out" 2>"$logs.err" || status=$?
  problems=""
  [ "$status" -eq 0 ] || problems="$problems, exit status $status"
  [ ! -s "$logs.out" ] || problems="$problems, stdout"
  why="installing wine would upgrade $counted this machine has, named in $logs/build.log"
  [ "$(timeless "$logs.err")" = "$(printf '==> Windows cross build\nskipped, %s\n==> passed in N s' "$why")" ] ||
    problems="$problems, stderr"
  printf 'The packages installing wine would upgrade:\n' >"$logs.named.expected"
  printf '  %s\n' $upgrades >>"$logs.named.expected"
  grep -e '^The packages' -e '^  ' "$logs/build.log" | cmp -s - "$logs.named.expected" ||
    problems="$problems, the packages in the log"
  if [ -n "$problems" ]; then
    echo "wine, $counted to upgrade: wrong${problems#,}"
    failures=$((failures + 1))
  fi
done <<CASES
libc6|1 package
libc6 libc6:i386 libgcc-s1 libstdc++6 libgnutls30|5 packages
CASES
# The demo run from another folder names its build's log by its whole path.
# Its scripts lie in a project folder of their own, beside stand-ins:
# dpkg-query finds every package installed, cmake builds a host that says
# what it was given.
project="$work/demo project"
mkdir -p "$project/scripts" "$work/elsewhere"
cp "$root/scripts/demo.sh" "$root/scripts/setup.sh" "$project/scripts/"
cat >"$work/bin/dpkg-query" <<'DPKG'
#!/bin/sh
printf 'install ok installed'
DPKG
cat >"$work/bin/cmake" <<'CMAKE'
#!/bin/sh
[ "$1" = --build ] || exit 0
echo "[1/1] Linking CXX executable vqhost"
printf '#!/bin/sh\necho "the report of $*"\n' >"$2/vqhost"
chmod +x "$2/vqhost"
CMAKE
chmod +x "$work/bin/dpkg-query" "$work/bin/cmake"
status=0
(cd "$work/elsewhere" && PATH="$work/bin:$PATH" sh "../demo project/scripts/demo.sh" domain) \
  >"$work/demo.out" 2>"$work/demo.err" || status=$?
problems=""
[ "$status" -eq 0 ] || problems="$problems, exit status $status"
[ "$(cat "$work/demo.out")" = "the report of domain" ] || problems="$problems, stdout"
grep -qxF "==> Building the library and the host (log: $project/build-demo/build.log)" "$work/demo.err" ||
  problems="$problems, the build's log as the stage names it"
grep -qx '\[1/1\] Linking CXX executable vqhost' "$project/build-demo/build.log" || problems="$problems, the build's log"
if [ -n "$problems" ]; then
  echo "demo from another folder: wrong${problems#,}"
  failures=$((failures + 1))
fi
[ "$failures" -eq 0 ]
