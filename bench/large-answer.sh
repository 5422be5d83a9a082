#!/usr/bin/env bash
# A large answer shown in the side panel of the real app (see large-answer.mjs);
# several executables are measured in interleaved rounds.
# Usage: bench/large-answer.sh [[label=]path/to/varqo ...]   (default build/varqo)
#        ROUNDS=2 CASES=4-lines,16-line,64-line TIMEOUT_S=150 bench/large-answer.sh ...
set -euo pipefail
echo "load before: $(uptime | sed 's/.*load average: //')"
"$(dirname "$0")/app-run.sh" bench/large-answer.mjs "$@"
echo "load after: $(uptime | sed 's/.*load average: //')"
