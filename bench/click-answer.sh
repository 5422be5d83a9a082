#!/usr/bin/env bash
# Click to answer on the real app against its own loopback mock (see
# click-answer.mjs); several executables are measured in interleaved rounds.
# Usage: bench/click-answer.sh [[label=]path/to/varqo ...]   (default build/varqo)
#        ROUNDS=5 CLICKS=60 GAP_MS=100 bench/click-answer.sh ...
set -euo pipefail
echo "load before: $(uptime | sed 's/.*load average: //')"
"$(dirname "$0")/app-run.sh" bench/click-answer.mjs "$@"
echo "load after: $(uptime | sed 's/.*load average: //')"
