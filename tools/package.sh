#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package of Velmo (Release, in build-package/) and prints its
# path.
#
#   bash tools/package.sh           build the package
#   bash tools/package.sh --check   build it, check its contents as Debian
#                                   does (lintian; desktop-file-validate on its
#                                   desktop entry, appstreamcli validate --no-net
#                                   on its AppStream metadata, man --warnings on
#                                   its manual pages: any error or warning fails
#                                   the check), then install it with apt-get (as
#                                   root or through sudo), start the desktop
#                                   entry's command on a virtual display with a
#                                   fresh home folder, wait until the program has
#                                   made its settings folder and mapped its
#                                   window, end it, make sure nothing of it is
#                                   left running, and remove the package again.
#                                   Any failed step fails the script.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-package"
# How long the installed program may take to make its settings folder and show
# its window.
start_timeout_s=60
# How long apt-get waits for another apt-get or dpkg to let go of its lock.
apt_lock_timeout_s=600

say() { printf 'package: %s\n' "$*"; }
die() { printf 'package: FAILED: %s\n' "$*" >&2; exit 1; }

check=false
case "${1:-}" in
  "") ;;
  --check) check=true ;;
  *) echo "usage: bash tools/package.sh [--check]" >&2; exit 2 ;;
esac

bash "$root/tools/install-deps.sh" package

launchers=()
if command -v ccache >/dev/null; then
  launchers=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
# Debian's build flags with all its hardening (fortified functions, stack
# protector, relocations read-only and bound at start), as Debian builds its
# packages; the paths in the debug information are made relative to the
# project root.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
build_flags() { (cd "$root" && dpkg-buildflags --get "$1"); }
# Release at -O2, as Debian builds its packages: GCC 12 at -O3 warns falsely
# (-Wrestrict, inside std::string) and warnings are errors.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
  -DCMAKE_CXX_FLAGS="$(build_flags CPPFLAGS) $(build_flags CXXFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(build_flags LDFLAGS)" \
  -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" "${launchers[@]}" >/dev/null
cmake --build "$build"
rm -f "$build"/velmo_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
debs=("$build"/velmo_*.deb)
[ -f "${debs[0]}" ] && [ ${#debs[@]} -eq 1 ] || die "cpack made no single velmo_*.deb in $build"
deb="${debs[0]}"
echo "$deb"
$check || exit 0

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
apt_get() {
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get -q -o DPkg::Lock::Timeout="$apt_lock_timeout_s" "$@"
}

scratch="" installed=false
finish() {
  local status=$?
  trap - EXIT
  if $installed; then
    apt_get remove -y velmo >/dev/null || { say "FAILED: apt-get remove -y velmo"; status=1; }
  fi
  [ -z "$scratch" ] || rm -rf "$scratch"
  exit "$status"
}
trap finish EXIT
scratch="$(mktemp -d)"

# --- the package's contents, checked as Debian checks them ---
# Runs a checker that says nothing when all is well: any message (error,
# warning or hint) or a failure fails the script.
say_nothing_or_die() {
  local what="$1" out
  shift
  if ! out="$("$@" 2>&1)" || [ -n "$out" ]; then
    printf '%s\n' "$out" >&2
    die "$what"
  fi
}

say "lintian $deb"
# Info tags are shown (each is explained in the README's package section);
# errors and warnings fail.
lintian --display-info --fail-on error,warning "$deb" || die "lintian: errors or warnings"

contents="$scratch/contents"
dpkg-deb -x "$deb" "$contents"
desktop_entries=("$contents"/usr/share/applications/*.desktop)
metainfo_files=("$contents"/usr/share/metainfo/*.metainfo.xml)
man_pages=("$contents"/usr/share/man/man*/*.gz)
for f in "${desktop_entries[0]}" "${metainfo_files[0]}" "${man_pages[0]}"; do
  [ -f "$f" ] || die "the package holds no $(basename "$f")"
done
for f in "${desktop_entries[@]}"; do
  say "desktop-file-validate ${f#"$contents"}"
  say_nothing_or_die "desktop-file-validate ${f#"$contents"}" desktop-file-validate "$f"
done
for f in "${metainfo_files[@]}"; do
  say "appstreamcli validate --no-net ${f#"$contents"}"
  # Exits non-zero on errors and on warnings.
  appstreamcli validate --no-net --explain "$f" || die "appstreamcli validate ${f#"$contents"}"
done
# The warnings of formatting a manual page as lintian formats it (UTF-8, for
# a terminal), without the formatted page.
man_warnings() {
  LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$1" 2>&1 >/dev/null
}
for f in "${man_pages[@]}"; do
  say "man --warnings ${f#"$contents"}"
  say_nothing_or_die "man --warnings ${f#"$contents"}" man_warnings "$f"
done

# --- the installed package, started as the desktop menu starts it ---
say "installing $deb"
apt_get install -y "$deb"
installed=true

desktop_file="$(dpkg -L velmo | grep '/applications/velmo\.desktop$')" \
  || die "the package holds no desktop entry"
# The Exec key without the field codes (%f, %u ...) the entry may carry.
exec_line="$(sed -n 's/^Exec=//p' "$desktop_file" | head -n 1 | sed 's/ *%[a-zA-Z]//g')"
[ -n "$exec_line" ] || die "$desktop_file has no Exec key"
program="$(dpkg -L velmo | grep '/bin/velmo$')" || die "the package holds no program"
say "desktop entry $desktop_file runs: $exec_line"

# A fresh home, data folder and runtime folder: a first start, and no lock of a
# copy that runs elsewhere on this machine.
mkdir -m 700 "$scratch/home" "$scratch/data" "$scratch/run"
export VELMO_CHECK_EXEC="$exec_line" VELMO_CHECK_DATA="$scratch/data"
export VELMO_CHECK_TIMEOUT="$start_timeout_s" VELMO_CHECK_PROGRAM="$program"
# Inside the virtual display: start the entry's command, wait for the settings
# folder and the mapped window, end the program and see that it has gone.
xvfb-run -a -s "-screen 0 1024x768x24" \
  env HOME="$scratch/home" XDG_DATA_HOME="$scratch/data" XDG_RUNTIME_DIR="$scratch/run" \
  bash -c '
    set -u
    settings="$VELMO_CHECK_DATA/velmo/velmo"
    sh -c "exec $VELMO_CHECK_EXEC" &
    pid=$!
    deadline=$((SECONDS + VELMO_CHECK_TIMEOUT))
    window=""
    until [ -d "$settings" ] && window="$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -n 1)" \
          && [ -n "$window" ]; do
      if ! kill -0 "$pid" 2>/dev/null; then
        echo "package: FAILED: the program ended before its window showed" >&2; exit 1
      fi
      if [ $SECONDS -ge $deadline ]; then
        echo "package: FAILED: no settings folder $settings and mapped window within ${VELMO_CHECK_TIMEOUT} s" >&2
        kill "$pid"; exit 1
      fi
      sleep 0.2
    done
    echo "package: settings folder $settings made, window $window \"$(xdotool getwindowname "$window")\" mapped (pid $pid, $(readlink /proc/$pid/exe))"
    kill "$pid"
    wait "$pid" 2>/dev/null
    kill -0 "$pid" 2>/dev/null && { echo "package: FAILED: the program (pid $pid) did not end" >&2; exit 1; }
    echo "package: the program has ended"
  '

# No process of the installed program may be left, however it was started.
left=()
for exe in /proc/[0-9]*/exe; do
  [ "$(readlink "$exe" 2>/dev/null)" = "$program" ] && left+=("${exe//[^0-9]/}")
done
[ ${#left[@]} -eq 0 ] || die "still running from $program: pid ${left[*]}"
say "nothing of $program is left running"

apt_get remove -y velmo
installed=false
! dpkg-query -W -f='${Status}' velmo 2>/dev/null | grep -q "install ok installed" \
  || die "velmo is still installed after apt-get remove"
[ ! -e "$program" ] || die "$program is still there after apt-get remove"
say "removed again; check passed"
