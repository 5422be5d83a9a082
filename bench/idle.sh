#!/usr/bin/env bash
# Processor time of the real app while nobody touches it (see idle.mjs): the
# empty canvas, 20 edges, the node palette; focused, unfocused and hidden.
# Usage: bench/idle.sh [[label=]path/to/varqo ...]   (default build/varqo)
#        ROUNDS=2 IDLE_S=60 CASES=empty,edges,palette bench/idle.sh ...
set -euo pipefail
echo "load before: $(uptime | sed 's/.*load average: //')"
"$(dirname "$0")/app-run.sh" bench/idle.mjs "$@"
echo "load after: $(uptime | sed 's/.*load average: //')"
