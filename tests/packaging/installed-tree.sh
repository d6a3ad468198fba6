#!/usr/bin/env bash
# Installs the build into a temporary root (DESTDIR) with its configured prefix (the package's is /usr) and checks
# the installed form:
#   - systemd-analyze verify accepts both units, and they keep the settings the service relies on;
#   - the manual pages render without warnings, and sorvactl(1) names every command `sorvactl --help` lists;
#   - the desktop entry is valid and its icon is installed;
#   - the bus activation files are what the servers' own registration writes for /usr/bin;
#   - installed programs find their share folder and never keep data beside themselves (even as root).
#   installed-tree.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build="$1"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
root="$tmp/root"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# The paths inside the units and activation files are those of the configured prefix.
prefix="$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$build/CMakeCache.txt")"
[ -n "$prefix" ] || { echo "no CMAKE_INSTALL_PREFIX in $build/CMakeCache.txt" >&2; exit 1; }
DESTDIR="$root" cmake --install "$build" >"$tmp/install.log" 2>&1 || { cat "$tmp/install.log" >&2; exit 1; }
usr="$root$prefix"
bin="$usr/bin"
for exe in Sorva_VX sorvactl zn_o nuv_o sorva_web; do
  [ -x "$bin/$exe" ] || fail "$exe is not installed in $prefix/bin"
done
for f in lng/SvVX.lng help/en/1_1.htm help/ru/1_1.htm icons/sorva.svg; do
  [ -f "$usr/share/sorvane-vx/$f" ] || fail "share/sorvane-vx/$f is missing"
done

# --- units
system_unit="$usr/lib/systemd/system/sorvane-vx.service"
user_unit="$usr/lib/systemd/user/sorvane-vx.service"
mkdir -p "$tmp/run" "$tmp/verify/system" "$tmp/verify/user"
# verify_unit UNIT: systemd-analyze verify of an installed unit (system or user, by its folder). verify wants the
# program of ExecStart to exist: a copy names the one installed here (the callers check the real path). The
# manual pages are checked on their own further down. False when the unit is missing.
verify_unit() {
  local unit="$1" kind copy scope=--system
  [ -f "$unit" ] || { fail "$unit is missing"; return 1; }
  kind="$(basename "$(dirname "$unit")")"
  copy="$tmp/verify/$kind/$(basename "$unit")"
  sed "s|^ExecStart=$prefix/bin/|ExecStart=$bin/|" "$unit" > "$copy"
  [ "$kind" = user ] && scope=--user
  if ! XDG_RUNTIME_DIR="$tmp/run" SYSTEMD_LOG_LEVEL=warning systemd-analyze "$scope" verify --man=no "$copy" \
      >"$tmp/verify.log" 2>&1 || grep -q . "$tmp/verify.log"; then
    fail "systemd-analyze verify of the $kind unit $(basename "$unit"):"
    cat "$tmp/verify.log" >&2
  fi
}
for unit in "$system_unit" "$user_unit"; do
  verify_unit "$unit" || continue
  for line in "Type=notify" "ExecStart=$prefix/bin/Sorva_VX --headless" "Restart=on-failure" "NoNewPrivileges=yes"; do
    grep -qx "$line" "$unit" || fail "$unit lacks $line"
  done
  grep -qE '^WatchdogSec=[1-9]' "$unit" || fail "$unit has no watchdog"
done
# The web service's units: verified the same way, and run as the recorder's user in its home.
web_system_unit="$usr/lib/systemd/system/sorvane-vx-web.service"
web_user_unit="$usr/lib/systemd/user/sorvane-vx-web.service"
for unit in "$web_system_unit" "$web_user_unit"; do
  verify_unit "$unit" || continue
  grep -qx "ExecStart=$prefix/bin/sorva_web" "$unit" || fail "$unit does not start sorva_web"
done
for line in "User=sorvane" "ProtectSystem=strict" "RuntimeDirectory=sorvane-vx" "RuntimeDirectoryPreserve=yes"; do
  grep -qx "$line" "$web_system_unit" || fail "the web service's system unit lacks $line"
done
for line in "User=sorvane" "SupplementaryGroups=audio" "ProtectSystem=strict" "ReadWritePaths=/var/lib/sorvane-vx" \
            "ProtectHome=yes" "PrivateTmp=yes" "RuntimeDirectory=sorvane-vx"; do
  grep -qx "$line" "$system_unit" || fail "the system unit lacks $line"
done
grep -q '^Environment=.*SORVA_HOME=/var/lib/sorvane-vx/' "$system_unit" || fail "the system unit sets no SORVA_HOME"

# --- manual pages
for page in man1/Sorva_VX.1 man1/sorvactl.1 man1/zn_o.1 man1/nuv_o.1 man1/sorva_web.1 man5/sorva-vx.CFQ.5; do
  file="$usr/share/man/$page"
  [ -f "$file" ] || { fail "manual page $page is missing"; continue; }
  warnings="$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$file" 2>&1 >/dev/null || true)"
  [ -z "$warnings" ] || fail "$page: $warnings"
done
commands="$("$bin/sorvactl" --help | sed -nE 's/^  ([a-z]+) .*/\1/p')"
[ -n "$commands" ] || fail "sorvactl --help lists no command"
page="$(LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$usr/share/man/man1/sorvactl.1" 2>/dev/null)"
for c in $commands; do
  grep -qE "^ +sorvactl $c( |$)" <<<"$page" || fail "sorvactl(1) does not describe \"sorvactl $c\""
done

# --- desktop entry and icon
desktop="$usr/share/applications/sorvane-vx.desktop"
desktop-file-validate "$desktop" >"$tmp/desktop.log" 2>&1 || { fail "desktop entry:"; cat "$tmp/desktop.log" >&2; }
icon="$(sed -n 's/^Icon=//p' "$desktop")"
[ -f "$usr/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "icon $icon.svg is not in the hicolor theme"
exe="$(sed -n 's/^Exec=//p' "$desktop" | cut -d' ' -f1)"
[ -x "$bin/$exe" ] || fail "the desktop entry starts $exe, which is not installed"

# --- bus activation: the servers register themselves with the same text (their path then is $bin)
data="$tmp/data"
for server in zn_o nuv_o; do
  XDG_DATA_HOME="$data" QT_QPA_PLATFORM=offscreen "$bin/$server" /REGSERVER >/dev/null 2>&1 \
    || fail "$server /REGSERVER failed"
done
for service in zn_o.Main zn_o.PavexSrv NUV.NuvOLE; do
  installed="$usr/share/dbus-1/services/$service.service"
  registered="$data/dbus-1/services/$service.service"
  [ -f "$installed" ] || { fail "$service.service is not installed"; continue; }
  if ! diff <(sed "s|$bin/|$prefix/bin/|" "$registered") "$installed" >"$tmp/diff.log"; then
    fail "$service.service differs from what registration writes:"; cat "$tmp/diff.log" >&2
  fi
done

# --- data never beside the installed programs, even where they may write (root and /usr/bin)
before="$(ls -A "$bin" | sort)"
env -u SORVA_HOME XDG_DATA_HOME="$tmp/userdata" XDG_CONFIG_HOME="$tmp/config" XDG_RUNTIME_DIR="$tmp" \
  "$bin/sorvactl" status >/dev/null 2>&1 || true
[ "$(ls -A "$bin" | sort)" = "$before" ] || fail "sorvactl left files in $prefix/bin: $(ls -A "$bin" | tr '\n' ' ')"
[ -d "$tmp/userdata/Sorvane-VX" ] || fail "the installed sorvactl did not take \$XDG_DATA_HOME/Sorvane-VX/ as its home"
"$bin/Sorva_VX" --version | grep -qE '^Sorvane-VX ver\.[0-9]+\.[0-9]{2}$' || fail "Sorva_VX --version"

if [ "$failures" -ne 0 ]; then
  echo "$failures failed" >&2
  exit 1
fi
echo "installed tree: all checks passed"
