#!/bin/sh
# Runs one test with the xcb platform on a private X server; where xvfb-run is missing the test
# is skipped (exit 77).
if ! command -v xvfb-run >/dev/null 2>&1; then
    echo "SKIP: xvfb-run is missing; no X server can be started"
    exit 77
fi
exec xvfb-run -a -s "-screen 0 1024x768x24" env QT_QPA_PLATFORM=xcb "$@"
