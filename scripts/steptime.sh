#!/bin/sh
# Compiler and linker launcher for build measurements: runs the command and appends
# "<user s> <sys s> <wall s> <output>" to the log named by HX_STEPTIME_LOG.
# Configure with -DCMAKE_CXX_COMPILER_LAUNCHER=<this> (and the C and linker launchers).
out=-
prev=
for a in "$@"; do
  [ "$prev" = "-o" ] && out=$a
  prev=$a
done
exec /usr/bin/time -a -o "${HX_STEPTIME_LOG:?}" -f "%U %S %e $out" "$@"
