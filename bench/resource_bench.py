#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Resource benchmarks of the built program against a private Dovecot server.

    resource_bench.py BUILD [--before PROGRAM] [--boxes 1,50,200] [--window 60]
                            [--startup-runs 15] [--check-runs 5] [--only idle,startup,check]

BUILD is a build folder holding app/velmo and the bench programs
(bench_first_check, bench_bare_window, bench_map_watch). --before names a second
program (e.g. a build of an earlier commit) whose idle cost and start-up are
measured the same way, next to BUILD's.

One run does, in this order:
  * starts a private Dovecot (tools/dovecot_fixture.py) with the benchmark's own
    limits (more processes and clients than the defaults, so that 200 sessions at
    once are not queued; login processes that serve many connections each), one
    user per mailbox ("box001" ...), each holding
    LETTERS letters, and reads the unique id of each user's newest letter;
  * starts its own Xvfb and gives the program a private XDG_RUNTIME_DIR (its
    single-instance lock lives there);
  * idle: for each mailbox count, a settings folder with that many mailboxes,
    every "letter" set to the newest unique id of its maildrop (so every check
    finds no new letter and the tray does not blink) and a 60-minute interval;
    starts the program under Xvfb, waits until the server has logged every
    mailbox's first session out, lets 3 s pass, then measures over WINDOW
    seconds: CPU time (utime+stime from /proc/PID/stat, and the threads' run
    time from /proc/PID/task/*/schedstat), voluntary context switches summed
    over all threads (/proc/PID/task/*/status) and, at the end, VmRSS and VmHWM
    (RssAnon and RssFile split VmRSS; with 200 mailboxes it is set against the
    floor window's with 200 rows, measured the same way: mapped, SETTLE_S,
    WINDOW seconds);
  * check: bench_first_check, 200 check threads against the same 200 users;
  * startup: start to first top-level window mapped (bench_map_watch), for a
    bare Qt window (bench_bare_window), a Qt window showing one line of text
    (bench_bare_window text), the floor of the program's window with 1 and
    with 200 rows (bench_bare_window floor N), all of the program's window
    size, and for the program (and --before) with 0, 1 and 200 mailboxes, the
    kinds alternating with a 1 s pause before each start, one unmeasured round
    first; medians, and each kind's time over the bare window's of the same
    round; then the program's time over the floor window's of as many rows,
    medians and paired. Once on the bare Xvfb, once with openbox as window
    manager.
"""

import argparse
import contextlib
import io
import os
import poplib
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tools"))
import dovecot_fixture  # noqa: E402  (the tests' own server script)

PASSWORD = "bench"
LETTERS = 10
INTERVAL_MINUTES = 60
SETTLE_S = 3.0
FIRST_CHECKS_TIMEOUT_S = 120.0
POLL_S = 0.05
AUTH_ATTEMPTS = 5
FIRST_DISPLAY = 150
XVFB_START_S = 10.0
WINDOW_MANAGER_START_S = 10.0
PAUSE_S = 1.0
CLOCK_TICKS = os.sysconf("SC_CLK_TCK")
# Resident memory of the idle program with this many mailboxes, after their first checks.
RSS_GOAL_BOXES = 200
RSS_GOAL_MIB = 30.0
# The program against the floor of its window (bench_bare_window floor N):
# start to map with as many mailboxes as the floor has rows, and resident
# memory with RSS_GOAL_BOXES mailboxes, each at most this many times the floor's.
FLOOR_GOAL_RATIO = 1.10
FLOOR_ROWS = (1, 200)
# How many of the largest mappings the memory figure is broken down into.
RESIDENT_MAPPINGS_SHOWN = 16
# bench_bare_window's window title.
BARE_WINDOW_TITLE = "bare"
# The benchmark's own settings on top of the fixture's config: the defaults
# allow 100 processes per service, which would queue 200 sessions made at once;
# and login processes that serve many connections each (Dovecot's
# "high-performance" login mode) instead of a new process per connection, so
# the server spends less of the two cores on starting processes.
SERVER_LIMITS = ("default_process_limit = 500\ndefault_client_limit = 4000\n"
                 "service pop3-login {\n  service_count = 0\n  process_min_avail = 4\n}\n")


def user_name(number):
    return "box%03d" % number


# --- The server.

def start_server(folder, users):
    """Starts Dovecot in folder with users box001.. each holding LETTERS letters;
    returns (port, {user: newest unique id})."""
    plain_config = dovecot_fixture.config_text
    dovecot_fixture.config_text = lambda *args: plain_config(*args) + SERVER_LIMITS
    out = io.StringIO()
    with contextlib.redirect_stdout(out):
        dovecot_fixture.start(folder)
    port = int(out.getvalue().split()[-1])
    owner = dovecot_fixture.mail_owner()
    stamp = int(time.time())
    for number in range(1, users + 1):
        user = user_name(number)
        out = io.StringIO()
        with contextlib.redirect_stdout(out):
            dovecot_fixture.add_user(folder, user, PASSWORD)
        maildir = out.getvalue().strip()
        for letter in range(1, LETTERS + 1):
            deliver(maildir, stamp, letter, user, owner)
    return port, {user_name(n): newest_uid(port, user_name(n)) for n in range(1, users + 1)}


def newest_uid(port, user):
    """The unique id of the user's newest letter. A busy machine may make the
    server's authentication answer "temporary failure": asked again then."""
    for attempt in range(AUTH_ATTEMPTS):
        session = poplib.POP3("127.0.0.1", port, timeout=30)
        try:
            session.user(user)
            session.pass_(PASSWORD)
        except poplib.error_proto as refusal:
            session.close()
            if b"[SYS/TEMP]" not in refusal.args[0] or attempt + 1 == AUTH_ATTEMPTS:
                raise
            time.sleep(1.0)
            continue
        count, _ = session.stat()
        reply = session.uidl(count).decode()   # "+OK <number> <uid>"
        session.quit()
        return reply.split()[2]


def deliver(maildir, stamp, number, user, owner):
    """One letter, through tmp/ into new/; names sort in delivery order."""
    name = "%d.V%012d.bench" % (stamp, number)
    temporary = os.path.join(maildir, "tmp", name)
    with open(temporary, "w") as f:
        f.write("From: bench@example.com\r\nTo: %s@example.com\r\nSubject: letter %d\r\n\r\n"
                "Letter %d.\r\n" % (user, number, number))
    os.chown(temporary, owner.pw_uid, owner.pw_gid)
    os.rename(temporary, os.path.join(maildir, "new", name))


def sessions_logged_out(folder):
    try:
        with open(os.path.join(folder, "dovecot.log"), errors="replace") as f:
            return f.read().count("Disconnected: Logged out")
    except OSError:
        return 0


# --- The display.

def start_xvfb():
    """A private Xvfb on a free display from :150 up (clear of the displays
    that test scripts usually take); returns (process, DISPLAY)."""
    for number in range(FIRST_DISPLAY, FIRST_DISPLAY + 50):
        if os.path.exists("/tmp/.X%d-lock" % number) or os.path.exists("/tmp/.X11-unix/X%d" % number):
            continue
        server = subprocess.Popen(["Xvfb", ":%d" % number, "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset"],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + XVFB_START_S
        while time.monotonic() < deadline and server.poll() is None:
            if os.path.exists("/tmp/.X11-unix/X%d" % number):
                return server, ":%d" % number
            time.sleep(POLL_S)
        server.kill()
        server.wait()
    raise RuntimeError("no display for Xvfb")


# --- The program's settings and environment.

def make_settings(folder, port, newest, count):
    """A working folder whose velmo/ holds `count` mailboxes on the server."""
    if os.path.exists(folder):
        shutil.rmtree(folder)
    settings = os.path.join(folder, "velmo")
    os.makedirs(settings)
    for number in range(1, count + 1):
        user = user_name(number)
        box = os.path.join(settings, user)
        os.mkdir(box)
        text = ("[user]\r\nhost=127.0.0.1\r\nport=%d\r\nuser=%s\r\npassword=%s\r\ntime=%d\r\n"
                "letter=%s\r\nnamemail=%s\r\n" % (port, user, PASSWORD, INTERVAL_MINUTES,
                                                  newest[user], user))
        path = os.path.join(box, "options.velmo")
        with open(path, "wb") as f:
            f.write(text.encode("cp1251"))
        os.chmod(path, 0o600)
    return folder


def program_environment(display, runtime_dir):
    env = dict(os.environ)
    env["DISPLAY"] = display
    env["QT_QPA_PLATFORM"] = "xcb"
    env["XDG_RUNTIME_DIR"] = runtime_dir
    env.pop("WAYLAND_DISPLAY", None)
    return env


# --- /proc.

def proc_status(path):
    values = {}
    try:
        with open(path) as f:
            for line in f:
                key, _, value = line.partition(":")
                values[key] = value.strip()
    except OSError:
        pass
    return values


def threads_sample(pid):
    """Per thread: (name, voluntary switches, run time in ns); the main thread is
    named "main", the others keep their own names (check threads: the program's)."""
    sample = {}
    task_dir = "/proc/%d/task" % pid
    for tid in os.listdir(task_dir):
        status = proc_status(os.path.join(task_dir, tid, "status"))
        if "voluntary_ctxt_switches" not in status:
            continue
        try:
            with open(os.path.join(task_dir, tid, "schedstat")) as f:
                run_ns = int(f.read().split()[0])
        except OSError:
            run_ns = 0
        name = "main" if tid == str(pid) else status.get("Name", "?")
        sample[tid] = (name, int(status["voluntary_ctxt_switches"]), run_ns)
    return sample


def process_cpu_ticks(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    # After the name: state is field 3, utime 14 and stime 15 (1-based, whole line).
    return int(fields[11]) + int(fields[12])


def measure_idle(program, workdir, env, folder, expected_sessions, window_s):
    before_sessions = sessions_logged_out(folder)
    child = subprocess.Popen([program], cwd=workdir, env=env, stdin=subprocess.DEVNULL,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        deadline = time.monotonic() + FIRST_CHECKS_TIMEOUT_S
        while sessions_logged_out(folder) - before_sessions < expected_sessions:
            if child.poll() is not None:
                raise RuntimeError("%s ended early (status %s)" % (program, child.returncode))
            if time.monotonic() > deadline:
                raise RuntimeError("the first checks did not end within %d s" % FIRST_CHECKS_TIMEOUT_S)
            time.sleep(POLL_S)
        time.sleep(SETTLE_S)
        ticks_0 = process_cpu_ticks(child.pid)
        threads_0 = threads_sample(child.pid)
        wall_0 = time.monotonic()
        time.sleep(window_s)
        ticks_1 = process_cpu_ticks(child.pid)
        threads_1 = threads_sample(child.pid)
        wall_1 = time.monotonic()
        status = proc_status("/proc/%d/status" % child.pid)
        mappings = resident_mappings(child.pid)
        sessions_after = sessions_logged_out(folder) - before_sessions
    finally:
        child.send_signal(signal.SIGTERM)
        child.wait()
    wall = wall_1 - wall_0
    switches = 0
    run_ns = 0
    waking = {}
    for tid, (name, count, ns) in threads_1.items():
        _, count_0, ns_0 = threads_0.get(tid, (name, 0, 0))
        switches += count - count_0
        run_ns += ns - ns_0
        if count - count_0:
            waking[name] = waking.get(name, 0) + count - count_0
    return {
        "threads": len(threads_1),
        **memory_figures(status),
        "cpu_percent": 100.0 * (ticks_1 - ticks_0) / CLOCK_TICKS / wall,
        "run_percent": 100.0 * run_ns / 1e9 / wall,
        "wakeups": switches / wall,
        "waking": waking,
        "extra_sessions": sessions_after - expected_sessions,
        "wall": wall,
        "mappings": mappings,
    }


def memory_figures(status):
    """VmRSS, VmHWM, RssAnon and RssFile in KiB, from a /proc/PID/status read."""
    return {key: int(status[field].split()[0])
            for key, field in (("rss_kib", "VmRSS"), ("hwm_kib", "VmHWM"), ("anon_kib", "RssAnon"),
                               ("file_kib", "RssFile"))}


def bare_window_memory(build, kind, workdir, env, size, idle_s=0.0):
    """The memory figures of a bench_bare_window (its arguments `kind`), made
    `size`, SETTLE_S and then idle_s after it is on the screen."""
    bare = subprocess.Popen([os.path.join(build, "bench", "bench_bare_window")] + kind + ["%dx%d" % size],
                            cwd=workdir, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        deadline = time.monotonic() + FIRST_CHECKS_TIMEOUT_S
        while b"IsViewable" not in subprocess.run(["xwininfo", "-name", BARE_WINDOW_TITLE], env=env,
                                                  stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout:
            if bare.poll() is not None or time.monotonic() > deadline:
                raise RuntimeError("the bare window did not show")
            time.sleep(POLL_S)
        time.sleep(SETTLE_S + idle_s)
        return memory_figures(proc_status("/proc/%d/status" % bare.pid))
    finally:
        bare.terminate()
        bare.wait()


def resident_mappings(pid):
    """Resident KiB per mapped file ("[anon]" for the rest), largest first, from /proc/PID/smaps."""
    totals = {}
    name = None
    with open("/proc/%d/smaps" % pid) as f:
        for line in f:
            fields = line.split()
            if re.match(r"^[0-9a-f]+-[0-9a-f]+ ", line):
                name = fields[5] if len(fields) > 5 and fields[5].startswith("/") else "[anon]"
            elif fields[0] == "Rss:":
                totals[name] = totals.get(name, 0) + int(fields[1])
    return sorted(totals.items(), key=lambda item: -item[1])


def map_time(build, command, workdir, env):
    """(milliseconds from the start to the first window mapped, (width, height) of that window)."""
    watch = os.path.join(build, "bench", "bench_map_watch")
    done = subprocess.run([watch] + command, cwd=workdir, env=env, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, text=True)
    if done.returncode != 0:
        raise RuntimeError("bench_map_watch: " + done.stderr.strip())
    ms, width, height = done.stdout.split()
    return float(ms), (int(width), int(height))


@contextlib.contextmanager
def window_manager(env):
    """openbox on the display of env, from its first window on until the block ends."""
    manager = subprocess.Popen(["openbox", "--sm-disable"], env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    try:
        deadline = time.monotonic() + WINDOW_MANAGER_START_S
        while b"window id #" not in subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=env,
                                                   stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout:
            if manager.poll() is not None or time.monotonic() > deadline:
                raise RuntimeError("openbox did not come up")
            time.sleep(POLL_S)
        yield
    finally:
        manager.terminate()
        manager.wait()


def measure_startup(build, program, before, scratch, port, newest, env, size, runs, desktop):
    """Start to first window mapped, for each kind in turn in every round (one
    round unmeasured); prints the medians and, per kind, the median over the
    rounds of its time over the bare window's time of the same round."""
    bare_window = os.path.join(build, "bench", "bench_bare_window")
    size_argument = "%dx%d" % size
    kinds = [("bare Qt window", [bare_window, size_argument], None),
             ("Qt window with text", [bare_window, "text", size_argument], None)]
    for rows in FLOOR_ROWS:
        kinds.append((floor_name(rows), [bare_window, "floor", str(rows), size_argument], None))
    programs = [("velmo", program)] + ([("before", before)] if before else [])
    for count in (0, 1, 200):
        for label, path in programs:
            kinds.append(("%s, %d mailboxes" % (label, count), [path], count))
    times = {name: [] for name, _, _ in kinds}
    for run in range(runs + 1):
        for name, command, count in kinds:
            workdir = os.path.join(scratch, "start-%s" % (count if count is not None else "bare"))
            if run == 0:
                if count is None:
                    os.makedirs(workdir, exist_ok=True)
                else:
                    make_settings(workdir, port, newest, count)
            # Lets the server finish the sessions of the run before.
            time.sleep(PAUSE_S)
            elapsed = map_time(build, command, workdir, env)[0]
            if run > 0:
                times[name].append(elapsed)
    bare_times = times[kinds[0][0]]
    bare = statistics.median(bare_times)
    text = statistics.median(times[kinds[1][0]])
    print("\nstart to first window mapped under Xvfb, %s, %d runs each (load %s)" % (desktop, runs, load()))
    print("%-24s %10s %10s %10s %8s %8s %8s" % ("program", "median ms", "min ms", "max ms", "/ bare", "/ text",
                                               "paired"))
    for name, _, _ in kinds:
        values = times[name]
        median = statistics.median(values)
        paired = statistics.median(value / bare_time for value, bare_time in zip(values, bare_times))
        print("%-24s %10.1f %10.1f %10.1f %8.2f %8.2f %8.2f" % (name, median, min(values), max(values),
                                                               median / bare, median / text, paired))
    print("the program over the floor window of as many rows (goal at most %.2f×)" % FLOOR_GOAL_RATIO)
    print("%-24s %10s %10s %10s  %s" % ("program", "median ms", "floor ms", "/ floor", "paired (min-max of rounds)"))
    for rows in FLOOR_ROWS:
        floor_times = times[floor_name(rows)]
        floor = statistics.median(floor_times)
        for label, _ in programs:
            values = times["%s, %d mailboxes" % (label, rows)]
            ratios = [value / floor_time for value, floor_time in zip(values, floor_times)]
            median = statistics.median(values)
            verdict = ""
            if label == "velmo":
                verdict = ": met" if median / floor <= FLOOR_GOAL_RATIO else ": not met"
            print("%-24s %10.1f %10.1f %10.2f  %.2f (%.2f-%.2f)%s" % (
                "%s, %d mailboxes" % (label, rows), median, floor, median / floor, statistics.median(ratios),
                min(ratios), max(ratios), verdict))
    sys.stdout.flush()


def floor_name(rows):
    return "floor window, %d row%s" % (rows, "" if rows == 1 else "s")


def load():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("build")
    parser.add_argument("--before")
    parser.add_argument("--boxes", default="1,50,200")
    parser.add_argument("--window", type=float, default=60.0)
    parser.add_argument("--startup-runs", type=int, default=15)
    parser.add_argument("--check-runs", type=int, default=5)
    parser.add_argument("--only", default="idle,startup,check")
    args = parser.parse_args()

    build = os.path.abspath(args.build)
    program = os.path.join(build, "app", "velmo")
    counts = [int(c) for c in args.boxes.split(",")]
    parts = set(args.only.split(","))
    users = max(counts + [200])
    scratch = tempfile.mkdtemp(prefix="velmo-bench-")
    # The server's mail processes run as another user and must reach its folder.
    os.chmod(scratch, 0o755)
    server_dir = os.path.join(scratch, "dovecot")
    os.makedirs(server_dir)
    runtime_dir = os.path.join(scratch, "runtime")
    os.makedirs(runtime_dir, mode=0o700)
    xvfb = None
    try:
        print("started %s UTC, load %s" % (time.strftime("%Y-%m-%d %H:%M", time.gmtime()), load()))
        port, newest = start_server(server_dir, users)
        xvfb, display = start_xvfb()
        env = program_environment(display, runtime_dir)
        print("Dovecot on port %d with %d users of %d letters; Xvfb on %s" % (port, users, LETTERS, display))

        # The program's window size; the bare windows are made that size.
        if parts & {"idle", "startup"}:
            size = map_time(build, [program], make_settings(os.path.join(scratch, "start-size"), port, newest, 1),
                            env)[1]
        if "idle" in parts:
            bare = bare_window_memory(build, ["text"], scratch, env, size)
            print("\nthe bare Qt window with text, %dx%d: RSS %.1f MiB (%.1f MiB anonymous, %.1f MiB of mapped files)" % (
                size + (bare["rss_kib"] / 1024.0, bare["anon_kib"] / 1024.0, bare["file_kib"] / 1024.0)))
            programs = [("after", program)] + ([("before", os.path.abspath(args.before))] if args.before else [])
            print("\nidle over %.0f s after the first checks (load before each: 1/5/15 min)" % args.window)
            print("%-7s %6s %8s %9s %9s %10s %10s %9s  %s" % ("build", "boxes", "threads", "RSS MiB", "HWM MiB",
                                                        "cpu %", "run %", "wakeup/s", "load"))
            for count in counts:
                for label, path in programs:
                    workdir = make_settings(os.path.join(scratch, "work"), port, newest, count)
                    before_load = load()
                    result = measure_idle(path, workdir, env, server_dir, count, args.window)
                    print("%-7s %6d %8d %9.1f %9.1f %10.4f %10.4f %9.2f  %s" % (
                        label, count, result["threads"], result["rss_kib"] / 1024.0, result["hwm_kib"] / 1024.0,
                        result["cpu_percent"], result["run_percent"], result["wakeups"], before_load))
                    print("        waking threads (switches in the window): %s%s" % (
                        ", ".join("%s %d" % item for item in sorted(result["waking"].items())) or "none",
                        "; %d sessions beyond the first checks" % result["extra_sessions"]
                        if result["extra_sessions"] else ""))
                    print("        resident: %.1f MiB anonymous, %.1f MiB of mapped files (libraries, fonts)" % (
                        result["anon_kib"] / 1024.0, result["file_kib"] / 1024.0))
                    if label == "after" and count == RSS_GOAL_BOXES:
                        rss = result["rss_kib"] / 1024.0
                        print("        RSS with %d mailboxes: %.1f MiB, goal at most %.0f MiB: %s; %.2f× the bare "
                              "window's, %.1f MiB above it" % (
                                  count, rss, RSS_GOAL_MIB, "met" if rss <= RSS_GOAL_MIB else "not met",
                                  result["rss_kib"] / bare["rss_kib"], (result["rss_kib"] - bare["rss_kib"]) / 1024.0))
                        print("        largest resident mappings (KiB): %s" % ", ".join(
                            "%s %d" % (os.path.basename(path), kib)
                            for path, kib in result["mappings"][:RESIDENT_MAPPINGS_SHOWN]))
                        floor = bare_window_memory(build, ["floor", str(count)], scratch, env, size, args.window)
                        ratio = result["rss_kib"] / floor["rss_kib"]
                        print("        %s, idle %.0f s after it was mapped: RSS %.1f MiB (%.1f MiB anonymous, "
                              "%.1f MiB of mapped files); velmo / floor %.2f×, goal at most %.2f×: %s" % (
                                  floor_name(count), SETTLE_S + args.window, floor["rss_kib"] / 1024.0,
                                  floor["anon_kib"] / 1024.0, floor["file_kib"] / 1024.0, ratio, FLOOR_GOAL_RATIO,
                                  "met" if ratio <= FLOOR_GOAL_RATIO else "not met"))
                    sys.stdout.flush()

        if "check" in parts:
            listing = os.path.join(scratch, "mailboxes.txt")
            with open(listing, "w") as f:
                for number in range(1, 201):
                    f.write("%s %s %s\n" % (user_name(number), PASSWORD, newest[user_name(number)]))
            print("\nfirst check of 200 mailboxes (load %s)" % load())
            sys.stdout.flush()
            subprocess.run([os.path.join(build, "bench", "bench_first_check"), str(port), listing,
                            str(args.check_runs)], check=True)
        if "startup" in parts:
            before = os.path.abspath(args.before) if args.before else None
            print("\nthe program's window: %dx%d; the bare windows are made that size" % size)
            measure_startup(build, program, before, scratch, port, newest, env, size, args.startup_runs,
                            "no window manager")
            with window_manager(env):
                measure_startup(build, program, before, scratch, port, newest, env, size, args.startup_runs,
                                "openbox")

        print("\nended %s UTC, load %s" % (time.strftime("%Y-%m-%d %H:%M", time.gmtime()), load()))
    finally:
        if xvfb is not None:
            xvfb.terminate()
            xvfb.wait()
        dovecot_fixture.stop(server_dir)
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
