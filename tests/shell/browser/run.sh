#!/usr/bin/env bash
# The home page in headless Chromium: writes the page with the given dump program, then
# runs the Node tests against it (installing the driver from the lock file if missing).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d /tmp/hj-home-page-XXXXXX)"
trap 'rm -rf "$work"' EXIT
"$1" "$work/home.html"
cd "$here"
if [ ! -d node_modules/playwright-core ]; then
  npm ci --no-audit --no-fund >/dev/null
fi
HJ_HOME_PAGE="$work/home.html" HJ_BROWSER_PROFILE="$work/profile" node --test home_page.test.mjs
