#!/bin/sh
# Build and run the host on its built-in default model. Standard output is
# the host's report alone; progress goes to stderr.
set -e
BRANTEL_ROOT="$(cd "$(dirname "$0")/.." && pwd)"
. "$BRANTEL_ROOT/scripts/setup.sh"
brantel_stage "Installing what the build needs" "$BRANTEL_ROOT/build-demo/install.log"
brantel_install $BRANTEL_BUILD_PACKAGES >&2
brantel_stage_done "installed"
# The build's progress on the terminal, all of it in the log; the status of
# the build, not of the pipe's last command, decides.
demo="$BRANTEL_ROOT/build-demo"
brantel_stage "Building the library and the host (log: $demo/build.log)"
mkdir -p "$demo"
rm -f "$demo/build.failed"
{ brantel_build "$demo" -DBRANTEL_TESTS=OFF -DBRANTEL_BENCH=OFF 2>&1 || touch "$demo/build.failed"; } |
  tee "$demo/build.log" | grep --line-buffered '^\[[0-9]*/[0-9]*\]' >&2 || true
if [ -e "$demo/build.failed" ]; then
  tail -n 40 "$demo/build.log" >&2
  exit 1
fi
brantel_stage_done "built"
brantel_stage "Running the host"
"$demo/vqhost" "$@"
