#!/usr/bin/env bash
# The real program under a virtual display, driven the way a user drives it.
# usage: run.sh HENGJIAN CLOSE_WINDOW [SCENARIO]   (default scenario.sh: the audit window)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d /tmp/hj-window-XXXXXX)"
keep="${HJ_KEEP_SCREENSHOTS:-}"
trap '[ -n "$keep" ] || rm -rf "$work"' EXIT
mkdir -p "$work/tmp" "$work/home" "$work/out"
export TMPDIR="$work/tmp" HOME="$work/home"
dbus-run-session -- xvfb-run -a -s "-screen 0 1280x1024x24" "$here/${3:-scenario.sh}" "$1" "$2" "$work"
