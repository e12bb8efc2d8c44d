#!/usr/bin/env bash
# Screenshots of the sample dashboard page for looking at the design system by eye:
#   tests/dashboards/screenshot.sh <render_ui_sample> <out-dir>
# writes light.png, dark.png (the system asking for a dark scheme) and narrow.png (760 px).
set -euo pipefail
render="$1"
out="$2"
mkdir -p "$out"
"$render" "$out"
shot() {
  local name="$1" size="$2"
  shift 2
  chromium --headless --no-sandbox --disable-gpu --hide-scrollbars --window-size="$size" \
    --screenshot="$out/$name.png" "$@" "file://$out/tabs.html" >/dev/null 2>&1
}
shot light 1400,1900
shot dark 1400,1900 --force-dark-mode --blink-settings=preferredColorScheme=0
shot narrow 760,1900
ls "$out"/*.png
