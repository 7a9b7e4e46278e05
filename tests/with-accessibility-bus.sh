#!/bin/sh
# Runs one test as a screen reader would meet the program: the xcb platform on a private X
# server, with a private session bus and the accessibility bus. Where these tools are missing
# the test is skipped (exit 77), so the suite still runs without a display.
for tool in xvfb-run dbus-run-session /usr/libexec/at-spi-bus-launcher; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "SKIP: $tool is missing; the accessibility bridge cannot be started"
        exit 77
    fi
done
exec xvfb-run -a dbus-run-session -- sh -c '
    /usr/libexec/at-spi-bus-launcher --launch-immediately &
    launcher=$!
    QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$@"
    rc=$?
    kill "$launcher"
    wait "$launcher"
    exit $rc
' sh "$@"
