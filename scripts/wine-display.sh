# Sourced by scripts/run-app and scripts/screenshots: a Wine prefix that draws on an X
# display, and a virtual X display for machines without one.

# run_prefix PREFIX: makes PREFIX on first use, drawing through X11 into a Wine desktop
# named "shell", which has a task bar.
run_prefix() {
  [ -f "$1/.run-ready" ] && return 0
  VELMORAN_WINE_GRAPHICS=x11 "$runner" "$1" cmd /c exit </dev/null >/dev/null 2>&1
  printf 'REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Wine\\Explorer]\r\n"Desktop"="shell"\r\n\r\n[HKEY_CURRENT_USER\\Software\\Wine\\Explorer\\Desktops]\r\n"shell"="1024x768"\r\n\r\n' \
    >"$1/velmoran-run.reg"
  "$runner" "$1" regedit /S "$1/velmoran-run.reg" </dev/null >/dev/null 2>&1
  "$runner" "$1" --stop
  touch "$1/.run-ready"
}

# wait_for COMMAND TENTHS: waits up to TENTHS tenths of a second for COMMAND to succeed.
wait_for() {
  tries=0
  until eval "$1" >/dev/null 2>&1; do
    tries=$((tries + 1))
    [ "$tries" -lt "$2" ] || return 1
    sleep 0.1
  done
}

# start_xvfb: starts Xvfb on a free display, exports DISPLAY and sets xvfb_pid.
start_xvfb() {
  number=90
  while [ -e "/tmp/.X11-unix/X$number" ] || [ -e "/tmp/.X$number-lock" ]; do number=$((number + 1)); done
  Xvfb ":$number" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  export DISPLAY=":$number"
  wait_for xdpyinfo 100 || { echo "$0: Xvfb did not start" >&2; return 1; }
}
