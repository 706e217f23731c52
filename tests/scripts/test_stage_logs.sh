#!/bin/sh
# The stages of scripts/setup.sh as scripts/test.sh runs them: all a stage
# writes reaches the script's own output as before and its log as well, and
# when a stage fails the script ends with the status of the command that
# failed, its last line on stderr naming that stage and its log.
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
  sed 's/^==> passed in [0-9]* s$/==> passed in N s/' "$1"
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
# follow on stderr. A stand-in apt-get, first on PATH, plays apt.
mkdir -p "$work/bin"
cat >"$work/bin/apt-get" <<'APT'
#!/bin/sh
[ "$1" = update ] && { echo "Reading package lists..."; exit 0; }
echo "Setting up $*"
echo "debconf: delaying package configuration, since apt-utils is not installed" >&2
[ -z "${APT_FAILS:-}" ] || { echo "E: Unable to locate package" >&2; exit 100; }
APT
chmod +x "$work/bin/apt-get"
cat >"$work/install.sh" <<'SCRIPT'
set -e
BRANTEL_ROOT="$1"
. "$BRANTEL_ROOT/scripts/setup.sh"
SUDO=""
brantel_name_failures
brantel_stage "Installing" "$2/install.log"
brantel_apt_install a-package
brantel_stage_done "passed"
SCRIPT
for fails in "" yes; do
  logs="$work/install${fails:+-failing}"
  status=0
  PATH="$work/bin:$PATH" APT_FAILS="$fails" sh "$work/install.sh" "$root" "$logs" >"$logs.out" 2>"$logs.err" || status=$?
  problems=""
  [ "$(cat "$logs.out")" = "Installing: a-package" ] || problems="$problems, stdout"
  grep -q '^debconf: delaying' "$logs/install.log" || problems="$problems, no debconf line in the log"
  if [ -z "$fails" ]; then
    [ "$status" -eq 0 ] || problems="$problems, exit status $status"
    [ "$(timeless "$logs.err")" = "$(printf '==> Installing\n==> passed in N s')" ] || problems="$problems, stderr"
  else
    [ "$status" -ne 0 ] || problems="$problems, exit status 0"
    grep -q '^E: Unable to locate package$' "$logs.err" || problems="$problems, apt's error not on stderr"
    [ "$(tail -n 1 "$logs.err")" = "==> Installing: failed (log: $logs/install.log)" ] || problems="$problems, last line"
  fi
  if [ -n "$problems" ]; then
    echo "install${fails:+ failing}: wrong${problems#,}"
    failures=$((failures + 1))
  fi
done
[ "$failures" -eq 0 ]
