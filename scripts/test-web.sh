#!/usr/bin/env bash
# The web build and its tests: installs what they need, builds build/web,
# installs the pinned Playwright and puppeteer-core from
# tests/web/package-lock.json (the libraries only: they drive Debian's
# chromium and firefox-esr and never download a browser) and runs the web
# tests through CTest in headless Chromium, Firefox ESR and WebKitGTK.
# Arguments go to that CTest run: test-web.sh -R states runs web.states alone.
set -uo pipefail
source "$(dirname "$0")/web-common.sh"
begin_run

prepare_web_tests || exit 1

echo "== web tests (headless Chromium $(/usr/lib/chromium/chromium --version 2>/dev/null | awk '{ print $2 }'), Firefox $(firefox-esr --version 2>/dev/null | awk '{ print $3 }'), WebKitGTK $(dpkg-query -W -f='${Version}' libwebkit2gtk-4.1-0 2>/dev/null | cut -d- -f1), Node $(node --version))"
start=$(date +%s)
run_step run_ctest "$WEB_DIR" -j "$JOBS" --output-on-failure "$@"
rc=$?
echo "test-web.sh: web tests took $(( $(date +%s) - start )) s"
exit $rc
