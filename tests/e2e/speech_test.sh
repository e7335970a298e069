#!/usr/bin/env bash
# Ilvea speaking for real: a PulseAudio null sink stands in for the sound card,
# a real speech-dispatcher is autospawned by Ilvea, and the window runs under
# Xvfb + openbox. Every daemon started here is stopped again, whatever happens.
#
# usage: speech_test.sh <ilvea> <window_ping> <data-fixture-dir> <start-up picture>
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d /tmp/ilvea-speech.XXXXXX)"
export XDG_RUNTIME_DIR="$work/run" HOME="$work/home"
mkdir -p "$XDG_RUNTIME_DIR" "$HOME"
chmod 700 "$XDG_RUNTIME_DIR"
unset SPEECHD_CMD SPEECHD_ADDRESS PULSE_SERVER

stop_daemons() {
  # speech-dispatcher by its pid file and by its socket (its modules end with it).
  local socket="$XDG_RUNTIME_DIR/speech-dispatcher/speechd.sock"
  # One stuck on a module that waits for audio ignores SIGTERM.
  local pids
  pids="$(cat "$XDG_RUNTIME_DIR"/speech-dispatcher/pid/*.pid 2>/dev/null || true)
$(pgrep -f -- "--socket-path $socket" 2>/dev/null || true)"
  for pid in $pids; do kill "$pid" 2>/dev/null || true; done
  sleep 0.5
  for pid in $pids; do kill -9 "$pid" 2>/dev/null || true; done
  if [ -f "$XDG_RUNTIME_DIR/pulse/pid" ]; then
    kill "$(cat "$XDG_RUNTIME_DIR/pulse/pid")" 2>/dev/null || true
  fi
}
cleanup() {
  stop_daemons
  sleep 0.3
  rm -rf "$work"
}
trap cleanup EXIT

pulseaudio --daemonize=yes --exit-idle-time=-1 -n \
  --load="module-null-sink sink_name=nul" --load=module-native-protocol-unix \
  --log-target=file:"$work/pulse.log" 2>/dev/null
for _ in $(seq 100); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
pactl set-default-sink nul

export ILVEA_SPEECH_WORK="$work"
timeout 240 bash "$here/run_in_x.sh" /usr/bin/python3 "$here/speech_test.py" "$@"
