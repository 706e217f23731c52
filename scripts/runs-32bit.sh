#!/bin/sh
# runs-32bit.sh <dir>: exits 0 when this machine runs 32-bit x86 programs,
# else prints why in one line and exits 1. It asks the kernel itself, with
# nothing installed: it writes the smallest such program into <dir>, a
# static i386 executable whose only instructions are the system call
# exit(42), and runs it. A kernel without 32-bit execution refuses it
# ("Exec format error"). The scripts and the Windows build's CMake run it
# before anything is installed or built for wine.
set -u
dir="$1"
probe="$dir/runs-32bit"
mkdir -p "$dir" || exit 1
# ELF header (52 bytes), one loadable segment at 0x08048000 (32 bytes), then
# the code at its entry point 0x08048054: mov eax, 1; mov ebx, 42; int 0x80.
printf '\177ELF\001\001\001\000\000\000\000\000\000\000\000\000\002\000\003\000\001\000\000\000\124\200\004\010\064\000\000\000\000\000\000\000\000\000\000\000\064\000\040\000\001\000\000\000\000\000\000\000\001\000\000\000\000\000\000\000\000\200\004\010\000\200\004\010\140\000\000\000\140\000\000\000\005\000\000\000\000\020\000\000\270\001\000\000\000\273\052\000\000\000\315\200' \
  >"$probe" && chmod +x "$probe" || exit 1
status=0
"$probe" 2>"$probe.log" </dev/null || status=$?
why="$(tail -n 1 "$probe.log")"
rm -f "$probe" "$probe.log"
[ "$status" -eq 42 ] && exit 0
echo "a 32-bit program exited with $status${why:+: ${why##*: }}"
exit 1
