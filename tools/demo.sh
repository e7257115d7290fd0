#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Shows Velmo at work against a real POP3 server on this machine.
#
#   bash tools/demo.sh               installs what is missing, builds the program,
#                                    starts a private POP3 server on 127.0.0.1 with
#                                    three accounts, and starts the program in a
#                                    scratch folder whose settings hold three
#                                    mailboxes: a green row (new letters), a black
#                                    row (every letter read) and a red row (the
#                                    server refuses the password); the tray icon
#                                    blinks at once. Every mailbox is checked once
#                                    a minute. It prints the server's accounts, for
#                                    mailboxes of your own. Closing the program (or
#                                    Ctrl+C here) stops the server and removes the
#                                    scratch folder.
#   bash tools/demo.sh deliver [N]   while the demo runs: drops N new letters
#                                    (default 1) into the green mailbox's account;
#                                    the program sees them at its next check.
#
# Without a display, run it on a virtual one: xvfb-run -a bash tools/demo.sh
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
fixture="$root/tools/dovecot_fixture.py"
program="$root/build/app/velmo"

# The three accounts: server user, server password, the password the mailbox
# settings hold (the refused one's is wrong), letters at start, and the mailbox
# name (UTF-8 here; the options file holds it in Windows-1251).
new_user=anna read_user=boris refused_user=vera
new_password=anna-secret read_password=boris-secret refused_password=vera-secret
wrong_password=wrong-password
# The folders load in the byte order of their names, and the first row starts
# as the current (selected) one: the refused mailbox comes first, so that the
# green and the black row show their own colours from the start.
refused_name="Вход запрещён" new_name="Новые письма" read_name="Старые письма"
new_letters=3 read_letters=2
interval_minutes=1

say() { printf 'demo: %s\n' "$*"; }
die() { printf 'demo: %s\n' "$*" >&2; exit 1; }

# The caller's runtime folder if the program would keep its lock there (an
# absolute path to a folder of the user's own that the group and others may
# not enter, and the user may write in), else nothing.
runtime_folder() {
  local runtime="${XDG_RUNTIME_DIR:-}"
  if [[ "$runtime" == /* && -d "$runtime" && -O "$runtime" && -w "$runtime" && -x "$runtime" ]] &&
    (( (8#$(stat -L -c %a "$runtime") & 8#077) == 0 )); then
    echo "$runtime"
  fi
}

temp_folder() {
  echo "${TMPDIR:-${TMP:-${TEMP:-${TEMPDIR:-/tmp}}}}"
}

# The file the single-instance lock of a program started by this user lives in
# (as the program picks it, from the caller's environment).
lock_file() {
  local runtime
  runtime="$(runtime_folder)"
  if [ -n "$runtime" ]; then
    echo "$runtime/MYPROGRAM_CHECKEXIST.lock"
  else
    echo "$(temp_folder)/velmo-$(id -u)/MYPROGRAM_CHECKEXIST.lock"
  fi
}

# Where a running demo leaves the path of its scratch folder, for "deliver".
pointer="$(runtime_folder)"
pointer="${pointer:-$(temp_folder)}/velmo-demo-$(id -u).path"

# True when the caller's runtime folder is one Qt takes without a warning: the
# user's own, with mode 0700.
runtime_fits_qt() {
  local runtime="${XDG_RUNTIME_DIR:-}"
  [[ "$runtime" == /* && -d "$runtime" && -O "$runtime" && -w "$runtime" && -x "$runtime" ]] &&
    [ "$(stat -c %a "$runtime")" = 700 ]
}

program_runs() {
  local lock
  lock="$(lock_file)"
  [ -e "$lock" ] && ! flock -n "$lock" true
}

deliver() {
  local count="${1:-1}" work
  [[ "$count" =~ ^[0-9]+$ ]] || die "usage: bash tools/demo.sh deliver [N]   (N: a number of letters)"
  work="$(cat "$pointer" 2>/dev/null)" || die "no demo is running (start one with: bash tools/demo.sh)"
  [ -d "$work/server/run" ] || die "no demo is running (start one with: bash tools/demo.sh)"
  local total
  total="$(python3 "$fixture" deliver "$work/server" "$new_user" "$count")"
  say "$count new letter(s) delivered to \"$new_name\" (the account now holds $total);"
  say "the row turns green and the tray icon blinks at the next check (within $interval_minutes minute,"
  say "or at once with \"Проверить сейчас...\" on the row's right-click menu)."
}

# The unique id of the account's newest letter, as the program stores it when
# the letters are marked as read.
newest_uid() {
  python3 - "$1" "$2" "$3" <<'EOF'
import poplib, sys
port, user, password = int(sys.argv[1]), sys.argv[2], sys.argv[3]
session = poplib.POP3("127.0.0.1", port, timeout=10)
session.user(user)
session.pass_(password)
count = session.stat()[0]
print(session.uidl(count).split()[2].decode() if count else "0")
session.quit()
EOF
}

# Writes a mailbox's options file: Windows-1251 text, CR LF line ends, keys in
# the order the program writes them, readable by the owner alone (it holds a
# password).
write_mailbox() {
  local settings="$1" name="$2" port="$3" user="$4" password="$5" letter="$6"
  mkdir -p "$settings/$name"
  printf '[user]\r\nhost=127.0.0.1\r\nport=%s\r\nuser=%s\r\npassword=%s\r\ntime=%s\r\nletter=%s\r\nnamemail=%s\r\n' \
    "$port" "$user" "$password" "$interval_minutes" "$letter" "$name" \
    | iconv -f UTF-8 -t CP1251 >"$settings/$name/options.velmo"
  chmod 600 "$settings/$name/options.velmo"
}

work="" program_pid="" server_started=false held_lock=""
cleanup() {
  # Deaf to further signals until all is stopped: an impatient second Ctrl+C,
  # or timeout(1), which signals the command and then its whole group, would
  # otherwise end the script midway and leave the server running.
  trap - EXIT
  trap '' INT TERM HUP
  if [ -n "$program_pid" ] && kill -0 "$program_pid" 2>/dev/null; then
    kill "$program_pid" 2>/dev/null || true
    wait "$program_pid" 2>/dev/null || true
  fi
  if $server_started; then
    python3 "$fixture" stop "$work/server" || true
  fi
  if [ -n "$work" ]; then
    [ "$(cat "$pointer" 2>/dev/null)" = "$work" ] && rm -f "$pointer"
    rm -rf "$work"
  fi
  say "stopped: the program and the POP3 server have ended, the scratch folder is gone."
}

# Holds the lock a copy of the program started by this user would take, until
# the demo ends; fails at once when another copy holds it. The program inherits
# the descriptor, so the lock stays held while it runs even if this script is
# killed.
hold_lock() {
  local lock
  lock="$(lock_file)"
  [ -e "$(dirname "$lock")" ] || mkdir -m 700 "$(dirname "$lock")"
  [ -e "$lock" ] || (umask 077 && : >>"$lock")
  exec {held_lock}<"$lock"
  flock -n "$held_lock"
}

run_demo() {
  if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    cat >&2 <<EOF
demo: there is no display (DISPLAY and WAYLAND_DISPLAY are both unset), so the
demo cannot show its window. Run it on a virtual X display instead:

    xvfb-run -a bash tools/demo.sh

(there the window is invisible; press Ctrl+C to end it), or start it from a
terminal inside a desktop session.
EOF
    exit 1
  fi
  local already_runs
  already_runs="Velmo already runs for this user (its lock $(lock_file) is held): only one copy may run at a time. Close it first, then start the demo again."
  if program_runs; then
    die "$already_runs"
  fi

  bash "$root/tools/install-deps.sh"
  say "building the program (the first build takes a few minutes)…"
  cmake -S "$root" -B "$root/build" -G Ninja >/dev/null
  cmake --build "$root/build" --target velmo

  trap cleanup EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM
  trap 'exit 129' HUP
  work="$(mktemp -d "$(temp_folder)/velmo-demo.XXXXXX")"
  # Run as root, the server's mail processes run as "nobody" and must reach
  # their folders below this one.
  chmod 755 "$work"
  mkdir "$work/server" "$work/desk"

  local port
  port="$(python3 "$fixture" start "$work/server")"
  server_started=true
  python3 "$fixture" add-user "$work/server" "$new_user" "$new_password" >/dev/null
  python3 "$fixture" add-user "$work/server" "$read_user" "$read_password" >/dev/null
  python3 "$fixture" add-user "$work/server" "$refused_user" "$refused_password" >/dev/null
  python3 "$fixture" deliver "$work/server" "$new_user" "$new_letters" >/dev/null
  python3 "$fixture" deliver "$work/server" "$read_user" "$read_letters" >/dev/null

  local settings="$work/desk/velmo"
  mkdir "$settings"
  write_mailbox "$settings" "$new_name" "$port" "$new_user" "$new_password" 0
  write_mailbox "$settings" "$read_name" "$port" "$read_user" "$read_password" \
    "$(newest_uid "$port" "$read_user" "$read_password")"
  write_mailbox "$settings" "$refused_name" "$port" "$refused_user" "$wrong_password" 0
  # The icon blinks for new letters only, not for the refused mailbox, so the
  # blinking stops once the new letters are marked as read.
  printf '[interface]\r\ntaskbar=0\r\niconerror=0\r\n' >"$settings/globaloptions.velmo"

  # Qt warns on start unless the caller has a runtime folder it takes; then
  # the program gets a private one here. Its lock then lies where no other copy
  # looks, so the demo holds the caller's lock in its stead: a second demo and
  # a copy started by hand see that one copy runs, and "deliver" finds the
  # pointer, which stays in the caller's folders. Either way the lock is asked
  # again, since another copy may have started during the build.
  local program_env=()
  if runtime_fits_qt; then
    if program_runs; then
      die "$already_runs"
    fi
  else
    mkdir -m 700 "$work/runtime"
    program_env=(XDG_RUNTIME_DIR="$work/runtime")
    hold_lock || die "$already_runs"
  fi
  echo "$work" >"$pointer"

  cat <<EOF
demo: POP3 server on 127.0.0.1:$port, program working folder $work/desk
demo: three mailboxes, each checked every $interval_minutes minute:
demo:   green  $new_letters new letters, so the tray icon blinks   "$new_name"
demo:   black  $read_letters letters, all marked as read         "$read_name"
demo:   red    the server refuses the password     "$refused_name"
demo: Mark "$new_name" as read (right-click its row: "Пометить как прочитанный"):
demo: the row turns black and the icon stops blinking. Then, in another terminal,
demo:     bash tools/demo.sh deliver 2
demo: and at the next check the row is green again and the icon blinks.
demo: To add a mailbox of your own ("Ящик" → "Создать новый..."), use
demo:   Сервер POP3: 127.0.0.1   Порт: $port
demo:   Пользователь: $new_user    Пароль: $new_password    (the letters of "$new_name")
demo:   Пользователь: $read_user   Пароль: $read_password   (the letters of "$read_name")
demo:   Пользователь: $refused_user    Пароль: $refused_password    (an empty maildrop)
demo: "$refused_name" is refused: its settings hold the password $wrong_password.
demo: Close the program window (or press Ctrl+C here) to end the demo.
EOF
  (cd "$work/desk" && exec env "${program_env[@]}" "$program") &
  program_pid=$!
  local status=0
  wait "$program_pid" || status=$?
  program_pid=""
  [ "$status" -eq 0 ] || say "the program ended with status $status"
}

case "${1:-}" in
  "") run_demo ;;
  deliver) shift; deliver "$@" ;;
  *) die "usage: bash tools/demo.sh [deliver [N]]" ;;
esac
