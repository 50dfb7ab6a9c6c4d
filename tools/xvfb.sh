# Sourced: starts a private Xvfb display for the programs run by a script.
# start_private_display sets DISPLAY; stop_private_display ends it.

# Xvfb picks a free display number itself and writes it to the descriptor
# given by -displayfd, so that two runs never take the same one.
start_private_display() {
  local numberfile
  numberfile=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$numberfile" >/dev/null 2>&1 &
  XVFB_PID=$!
  local i
  for i in $(seq 1 100); do
    [ -s "$numberfile" ] && break
    kill -0 "$XVFB_PID" 2>/dev/null || break
    sleep 0.05
  done
  local number
  number=$(tr -dc 0-9 <"$numberfile")
  rm -f "$numberfile"
  if [ -z "$number" ] || ! kill -0 "$XVFB_PID" 2>/dev/null; then
    echo "xvfb: Xvfb did not start" >&2
    XVFB_PID=
    return 1
  fi
  export DISPLAY=":$number"
}

stop_private_display() {
  if [ -n "${XVFB_PID:-}" ]; then
    kill "$XVFB_PID" 2>/dev/null || true
    wait "$XVFB_PID" 2>/dev/null || true
    XVFB_PID=
  fi
}
