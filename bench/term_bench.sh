#!/usr/bin/env bash
# Runs bench_command_session with its terminal peers; installs tmux and GNU screen when missing
# (scripts/dev lists both; the app needs neither).   bench/term_bench.sh [BUILD_DIR] [extra driver args]
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-build}
shift || true
missing=()
for tool in tmux screen; do command -v "$tool" >/dev/null || missing+=("$tool"); done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=(); [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
cmake --build "$build_dir" --target bench_command_session -j2
QT_QPA_PLATFORM=offscreen "$build_dir/bench/bench_command_session" "$@"
