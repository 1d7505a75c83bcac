#!/usr/bin/env bash
# Builds the web page (web/build.sh) and runs its browser tests in headless Chromium, serving the
# page on 127.0.0.1 only. Exits non-zero when the build or a test fails.
# Needs, besides what web/build.sh needs: Debian's chromium. playwright-core comes from the npm
# registry the first time, at the last release that still runs on Debian 12's Node.js (18); later
# ones stop at once there. Screenshots of the run are left in web/test/artifacts/.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)

command -v chromium >/dev/null 2>&1 || {
    echo "web/test/run.sh: 'chromium' is missing (Debian package: chromium)" >&2
    exit 1
}

bash "$root/web/build.sh"

if [ ! -d "$here/node_modules/playwright-core" ] ||
   [ "$here/package-lock.json" -nt "$here/node_modules/.package-lock.json" ]; then
    (cd "$here" && npm ci --no-audit --no-fund --loglevel=error)
fi

cd "$here"
# One file after the other: each drives a browser whose frames keep time, and the videos made in
# one would slow the paced runs of another.
status=0
for file in page.test.mjs device.test.mjs video.test.mjs; do
    node --test "$file" || status=1
done
exit $status
