#!/usr/bin/env bash
# Prints the Monitored Pages figures with 5,000 generated pages in the stand-in service:
#   bash bench/monitored-pages/run.sh
set -euo pipefail
cd "$(dirname "$0")/../.."
exec npx vitest run --config bench/monitored-pages/vitest.config.mjs --reporter=dot "$@"
