# Sourced by scripts/run-app and scripts/screenshots: a Wine prefix that draws on an X
# display, and a virtual X display (with a Wine desktop) for machines without one.

# run_prefix PREFIX: makes PREFIX on first use, drawing through X11. Its windows are
# ordinary windows of the X desktop (see virtual_desktop for the other way).
run_prefix() {
  [ -f "$1/.run-ready-x11" ] && return 0
  VELMORAN_WINE_GRAPHICS=x11 "$runner" "$1" cmd /c exit </dev/null >/dev/null 2>&1
  # A prefix of an earlier version may still name a desktop for every program.
  printf 'REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Wine\\Drivers]\r\n"Graphics"="x11"\r\n\r\n[HKEY_CURRENT_USER\\Software\\Wine\\Explorer]\r\n"Desktop"=-\r\n\r\n' \
    >"$1/velmoran-run.reg"
  "$runner" "$1" regedit /S "$1/velmoran-run.reg" </dev/null >/dev/null 2>&1
  "$runner" "$1" --stop
  touch "$1/.run-ready-x11"
}

# For the virtual display, where no window manager draws frames or a task bar: a program
# started as  "$runner" PREFIX $virtual_desktop "$(windows_path PROGRAM)" ARGS...  runs in
# a 1024x768 Wine desktop named "shell", which has a task bar.
virtual_desktop="explorer /desktop=shell,1024x768"
windows_path() { printf 'Z:%s' "$1" | tr / '\\'; }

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
