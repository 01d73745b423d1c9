# Sourced by the scripts that run Windows programs under Wine: a UTF-8 locale, one virtual X
# display (Xvfb) for the whole run, and the order in which it ends (the Wine server first: a Wine
# server that outlives its display makes Direct3DCreate9 fail in the next process).
#
#   start_virtual_display      picks a free display number, starts Xvfb, exports DISPLAY
#   stop_virtual_display       ends the Wine server of $WINEPREFIX, then the display
#   prepare_wine_prefix        creates $WINEPREFIX for the tests (see below)

virtual_display_pid=""

# Wine turns Windows file names into Unix ones in the C library's character set: with no locale
# (a minimal image, a container, an ssh session forwarding a locale the machine never generated)
# that is ASCII and a name such as "café.bin" cannot be made. C.UTF-8 ships with libc.
case "$(locale charmap 2>/dev/null)" in
  UTF-8 | utf8) ;;
  *) export LC_ALL=C.UTF-8 ;;
esac

start_virtual_display() {
  local n
  for n in $(seq 90 160); do
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    virtual_display_pid=$!
    for _ in $(seq 1 50); do
      [ -e "/tmp/.X11-unix/X$n" ] && break
      kill -0 "$virtual_display_pid" 2>/dev/null || break
      sleep 0.1
    done
    # Another run may have taken the same number at the same moment: then try the next one.
    if kill -0 "$virtual_display_pid" 2>/dev/null && [ -e "/tmp/.X11-unix/X$n" ]; then
      export DISPLAY=":$n"
      return 0
    fi
    virtual_display_pid=""
  done
  echo "no free X display number" >&2
  return 1
}

stop_virtual_display() {
  wineserver -k >/dev/null 2>&1 || true
  wineserver -w >/dev/null 2>&1 || true
  if [ -n "$virtual_display_pid" ]; then
    kill "$virtual_display_pid" >/dev/null 2>&1 || true
    wait "$virtual_display_pid" 2>/dev/null || true
    virtual_display_pid=""
  fi
}

# Creates $WINEPREFIX when it is missing, and lets a crashing program end at once instead of
# waiting for Wine's debugger (a test that crashes then fails in seconds, not at its time-out).
prepare_wine_prefix() {
  mkdir -p "$WINEPREFIX"
  WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" wineboot -i >/dev/null 2>&1 || true
  WINEDEBUG=-all wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' \
    /v Debugger /t REG_SZ /d false /f >/dev/null 2>&1 || true
}
