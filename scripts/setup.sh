# Shared by demo.sh and test.sh: install the Debian packages a stage needs,
# only those that are missing, announce the stages, and offer build and test
# functions.

# The build itself; the demo needs nothing more.
BRANTEL_BUILD_PACKAGES="g++ cmake ninja-build"
# The tests and benchmarks of the Linux builds.
BRANTEL_TEST_PACKAGES="libgtest-dev libgmock-dev libbenchmark-dev"
# The Windows cross build: compiler and windres, then wine (32-bit) and the
# GoogleTest sources to run its unit tests.
BRANTEL_WINDOWS_PACKAGES="g++-mingw-w64-i686 binutils-mingw-w64-i686"
BRANTEL_WINE_PACKAGES="wine wine32:i386 googletest"
# clang, the second compiler, and its runtime libraries (the sanitizers and
# libFuzzer) for the fuzz build; the runtime package carries clang's version.
BRANTEL_CLANG_PACKAGES="clang"

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"

# brantel_stage <what> [<log>]: announces a stage in one line on stderr (the
# demo's standard output is the host's report). With a log, all the script
# writes from here to the next stage is kept there as well.
BRANTEL_STAGE=""
BRANTEL_STAGE_LOG=""
BRANTEL_STAGE_START=""
brantel_stage() {
  brantel_unlog
  BRANTEL_STAGE="$1"
  BRANTEL_STAGE_LOG="${2:-}"
  echo "==> $1" >&2
  if [ -n "$BRANTEL_STAGE_LOG" ]; then
    mkdir -p "$(dirname "$BRANTEL_STAGE_LOG")"
    echo "==> $1" >"$BRANTEL_STAGE_LOG"
    brantel_log
  fi
  BRANTEL_STAGE_START="$(date +%s)"
}

# brantel_stage_done <what> [<note>]: says in one line, as the stage ends,
# what it did and how long it took ("built in 74 s"), and the note in
# brackets after.
brantel_stage_done() {
  brantel_unlog
  line="==> $1 in $(($(date +%s) - BRANTEL_STAGE_START)) s${2:+ ($2)}"
  echo "$line" >&2
  if [ -n "$BRANTEL_STAGE_LOG" ]; then
    echo "$line" >>"$BRANTEL_STAGE_LOG"
    brantel_log
  fi
}

# brantel_tee: passes its input on and appends it to the stage's log, a
# whole line a write, so that the lines of the two streams stand whole in
# the log however they interleave (tee writes what it happens to read).
brantel_tee() {
  BRANTEL_TEE_LOG="$BRANTEL_STAGE_LOG" awk '{ print; fflush(); print >>ENVIRON["BRANTEL_TEE_LOG"]; fflush(ENVIRON["BRANTEL_TEE_LOG"]) }'
}

# brantel_log: the script's standard output and error go on through a tee
# each, which also appends them to the stage's log. A pipe would hide the
# status of what writes into it; set -e sees every command's own. The stage
# lines bypass the tees (brantel_unlog waits for them first), so that they
# stand where they did among the other lines. The FIFOs lie in a temporary
# folder, as the build's file system may have none, and go once open.
BRANTEL_TEES=""
brantel_log() {
  fifos="$(mktemp -d "${TMPDIR:-/tmp}/brantel-log.XXXXXX")"
  mkfifo "$fifos/out" "$fifos/err"
  exec 8>&1 9>&2
  brantel_tee <"$fifos/out" >&8 &
  BRANTEL_TEES="$!"
  brantel_tee <"$fifos/err" >&9 &
  BRANTEL_TEES="$BRANTEL_TEES $!"
  exec >"$fifos/out" 2>"$fifos/err"
  rm -r "$fifos"
}

# brantel_unlog: the script writes to its own standard output and error
# again, once the tees have passed on all they were given.
brantel_unlog() {
  [ -n "$BRANTEL_TEES" ] || return 0
  exec >&8 2>&9 8>&- 9>&-
  wait $BRANTEL_TEES || true
  BRANTEL_TEES=""
}

# brantel_name_failures: when the script fails, its last line on stderr
# names the stage that failed and its log.
brantel_name_failures() {
  trap 'brantel_failed $?' EXIT
}
brantel_failed() {
  status="$1"
  brantel_unlog
  if [ "$status" -ne 0 ] && [ -n "$BRANTEL_STAGE" ]; then
    echo "==> $BRANTEL_STAGE: failed${BRANTEL_STAGE_LOG:+ (log: $BRANTEL_STAGE_LOG)}" >&2
  fi
  exit "$status"
}

# brantel_missing <package>...: prints those not installed.
brantel_missing() {
  for pkg in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
      printf ' %s' "$pkg"
    fi
  done
}

# How long the scripts wait for another install to finish (a fresh machine
# runs its own updates at boot), and how often apt-get update tries again
# meanwhile.
BRANTEL_APT_LOCK_WAIT=300
BRANTEL_APT_LOCK_RETRY=5

# brantel_apt_get <argument>...: apt-get as root, noninteractive, its two
# streams as one on standard output. Should another install hold a lock it
# needs, it says so once on stderr and waits up to BRANTEL_APT_LOCK_WAIT
# seconds for that install to finish: apt-get install waits in apt itself
# (DPkg::Lock::Timeout; not on the first try, so that the line comes
# first), apt-get update, which ignores that for the package lists' lock,
# is run again. apt speaks the C locale, so that its lock messages can be
# told; sudo would drop variables set before it.
brantel_apt_get() {
  attempt="$(mktemp "${TMPDIR:-/tmp}/brantel-apt.XXXXXX")"
  lock_wait=0
  deadline=""
  while :; do
    status=0
    $SUDO env LC_ALL=C DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout="$lock_wait" "$@" \
      >"$attempt" 2>&1 </dev/null || status=$?
    cat "$attempt"
    held="$(sed -n 's/^E: \(Could not get lock .*\|Unable to acquire the dpkg frontend lock.*\)/\1/p' "$attempt" | head -n 1)"
    [ "$status" -ne 0 ] && [ -n "$held" ] || break
    now="$(date +%s)"
    if [ -z "$deadline" ]; then
      deadline=$((now + BRANTEL_APT_LOCK_WAIT))
      [ "$BRANTEL_APT_LOCK_WAIT" -le 0 ] ||
        echo "Waiting up to $BRANTEL_APT_LOCK_WAIT s for another install to finish: $held" >&2
    fi
    [ "$now" -lt "$deadline" ] || break
    sleep "$((deadline - now < BRANTEL_APT_LOCK_RETRY ? deadline - now : BRANTEL_APT_LOCK_RETRY))"
    lock_wait=$((deadline - $(date +%s)))
    [ "$lock_wait" -gt 0 ] || lock_wait=0
  done
  rm -f "$attempt"
  return "$status"
}

# brantel_apt_install <package>...: installs the ones given, and upgrades
# none of those the machine has. What apt and debconf write goes to the
# stage's log alone, where the stage keeps one; should they fail, their last
# lines follow on stderr.
brantel_apt_install() {
  echo "Installing: $*"
  if [ -z "$BRANTEL_STAGE_LOG" ]; then
    brantel_apt_get update -q
    brantel_apt_get install -y -q --no-install-recommends --no-upgrade "$@"
    return
  fi
  if ! { brantel_apt_get update -q &&
    brantel_apt_get install -y -q --no-install-recommends --no-upgrade "$@"; } >>"$BRANTEL_STAGE_LOG"; then
    tail -n 20 "$BRANTEL_STAGE_LOG" >&2
    return 1
  fi
}

# brantel_upgrades <package>...: prints the installed packages that
# installing the ones given would upgrade (a dependency of one version only).
brantel_upgrades() {
  apt-get install -s -q --no-install-recommends --no-upgrade "$@" 2>/dev/null |
    sed -n 's/^Inst \([^ ]*\) \[.*/ \1/p' | tr -d '\n'
}

# brantel_install <package>...: installs the ones given that are missing.
brantel_install() {
  missing="$(brantel_missing "$@")"
  [ -z "$missing" ] || brantel_apt_install $missing
}

brantel_install_clang() {
  brantel_install $BRANTEL_CLANG_PACKAGES
  brantel_install "libclang-rt-$(clang++ -dumpversion | cut -d. -f1)-dev"
}

# brantel_runs_32bit <dir>: returns 0 when this machine runs 32-bit
# programs, asking the kernel with a program of the project's own and with
# nothing installed. Sets BRANTEL_WINE_WHY to the reason when it does not.
brantel_runs_32bit() {
  BRANTEL_WINE_WHY="$(sh "$BRANTEL_ROOT/scripts/runs-32bit.sh" "$1")"
}

# Wine runs 32-bit programs when Debian gives it with the i386 architecture;
# returns 1, with the reason in BRANTEL_WINE_WHY, when it cannot be had here
# without upgrading packages the machine has (the i386 libraries must be of
# the same version as the machine's own), and then leaves no architecture
# added.
brantel_install_wine() {
  missing="$(brantel_missing $BRANTEL_WINE_PACKAGES)"
  [ -z "$missing" ] && return 0
  added=""
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    $SUDO dpkg --add-architecture i386 || { BRANTEL_WINE_WHY="the i386 architecture cannot be added"; return 1; }
    added=i386
  fi
  brantel_apt_get update -q >/dev/null || true
  upgrades="$(brantel_upgrades $missing)"
  if [ -n "$upgrades" ]; then
    # They run to a hundred: the reason counts them, the stage's log names them.
    count=$(($(echo $upgrades | wc -w)))
    BRANTEL_WINE_WHY="installing wine would upgrade $count package$([ "$count" -eq 1 ] || echo s) this machine has"
    if [ -n "$BRANTEL_STAGE_LOG" ]; then
      { echo "The packages installing wine would upgrade:"; printf '  %s\n' $upgrades; } >>"$BRANTEL_STAGE_LOG"
      BRANTEL_WINE_WHY="$BRANTEL_WINE_WHY, named in $BRANTEL_STAGE_LOG"
    else
      BRANTEL_WINE_WHY="$BRANTEL_WINE_WHY:$upgrades"
    fi
  elif brantel_apt_install $missing; then
    return 0
  else
    BRANTEL_WINE_WHY="wine cannot be installed here"
  fi
  [ -z "$added" ] || $SUDO dpkg --remove-architecture i386 || true
  return 1
}

# brantel_wine_runs <build-dir>: runs a small 32-bit Windows program under
# wine, in the wine prefix the build's tests use, and returns 0 when it ran
# and returned what it should. A kernel without 32-bit execution refuses
# wine's loader at once ("Exec format error"); otherwise this takes a few
# seconds, spent mostly on the prefix the tests need anyway. Sets
# BRANTEL_WINE_WHY to the reason when it fails.
brantel_wine_runs() {
  dir="$1"
  probe="$dir/wine-probe"
  mkdir -p "$probe"
  printf 'int main(void) { return 42; }\n' >"$probe/probe.c"
  if ! i686-w64-mingw32-gcc -o "$probe/probe.exe" "$probe/probe.c" 2>"$probe/log"; then
    BRANTEL_WINE_WHY="the probe program cannot be compiled: $(tail -n 1 "$probe/log")"
    return 1
  fi
  status=0
  WINEPREFIX="$dir/wine-prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" \
    timeout 120 wine "$probe/probe.exe" >"$probe/log" 2>&1 </dev/null || status=$?
  [ "$status" -eq 42 ] && return 0
  reason="$(grep -v '^wine: \(created\|configuration\)' "$probe/log" | tail -n 1)"
  BRANTEL_WINE_WHY="a 32-bit Windows program under wine exited with $status${reason:+: $reason}"
  # The tests would make their own prefix; leave none half-made.
  rm -rf "$dir/wine-prefix"
  return 1
}

# brantel_build <build-dir> [extra cmake args...]: configures and builds,
# in parallel as CMAKE_BUILD_PARALLEL_LEVEL says, else on every core.
brantel_build() {
  dir="$1"; shift
  cmake -S "$BRANTEL_ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
  if [ -n "${CMAKE_BUILD_PARALLEL_LEVEL:-}" ]; then
    cmake --build "$dir"
  else
    cmake --build "$dir" -j "$(nproc)"
  fi
}

# brantel_ctest <build-dir> [ctest args...]: runs a build's tests, in
# parallel as CTEST_PARALLEL_LEVEL says, else on every core. Their results
# are kept in <build-dir>/test-results.xml; when they pass, the skipped ones
# follow, each with the reason GoogleTest gave.
brantel_ctest() {
  dir="$1"; shift
  parallel="-j $(nproc)"
  [ -z "${CTEST_PARALLEL_LEVEL:-}" ] || parallel=""
  rm -f "$dir/test-results.xml"
  ctest --test-dir "$dir" --output-on-failure --output-junit test-results.xml $parallel "$@"
  # A skipped test's output has GoogleTest's "<file>:<line>: Skipped", the
  # reason's lines, then "[  SKIPPED ] <test>".
  awk '
    function text(s) {
      gsub(/&lt;/, "<", s); gsub(/&gt;/, ">", s); gsub(/&quot;/, "\"", s); gsub(/&apos;/, "\047", s); gsub(/&amp;/, "\\&", s)
      return s
    }
    { sub(/\r$/, "") }  # the lines of a test under wine
    /<testcase / { name = $0; sub(/.*<testcase name="/, "", name); sub(/".*/, "", name); skipped = 0; reading = 0; reason = "" }
    /<skipped / { skipped = 1 }
    reading && /^\[  SKIPPED \]/ { reading = 0 }
    reading { reason = reason (reason == "" ? "" : " ") $0 }
    skipped && !reading && reason == "" && /: Skipped$/ { reading = 1 }
    /<\/testcase>/ && skipped {
      if (!listed++) print "Skipped:"
      print "  " text(name) ": " (reason == "" ? "no reason given" : text(reason))
    }
  ' "$dir/test-results.xml"
}

# brantel_skipped <build-dir>: how many of its tests the last brantel_ctest
# skipped, and where their reasons are: the note of the stage's last line.
brantel_skipped() {
  count="$(grep -c '<skipped ' "$1/test-results.xml" || true)"
  if [ "$count" -eq 0 ]; then
    echo "none skipped"
  else
    echo "$count skipped; reasons in ${BRANTEL_STAGE_LOG:-the output above}"
  fi
}

# brantel_fuzz <build-dir> <seconds>: runs the host's fuzz target of a
# BRANTEL_FUZZ build from the seed corpus for that long; fails on any
# finding, which it leaves in <build-dir>/fuzz-findings.
brantel_fuzz() {
  dir="$1"; seconds="$2"
  mkdir -p "$dir/fuzz-corpus" "$dir/fuzz-findings"
  echo "Fuzzing the host for $seconds s (log: $dir/fuzz.log)"
  if ! ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
      "$dir/tests/fuzz/fuzz_host" -max_total_time="$seconds" -timeout=25 -max_len=1024 -close_fd_mask=2 \
        -dict="$BRANTEL_ROOT/tests/fuzz/host.dict" -artifact_prefix="$dir/fuzz-findings/" \
        "$dir/fuzz-corpus" "$BRANTEL_ROOT/tests/fuzz/corpus" >"$dir/fuzz.log" 2>&1; then
    tail -n 60 "$dir/fuzz.log"
    echo "The fuzzer found a fault; the input is in $dir/fuzz-findings."
    return 1
  fi
  tail -n 1 "$dir/fuzz.log"
}
