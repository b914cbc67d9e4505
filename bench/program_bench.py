#!/usr/bin/python3
"""Figures for build/zyphgen run as a person runs it, in a pseudo-terminal read back through
pyte (the black-box tests' harness):

  start-up       spawn to the music prompt's text on the screen, with a terminal that
                 answers the start-up probe and with one that never answers; beside it,
                 in the same run and the same pseudo-terminal, `dialog --form` to its
                 form's first label on the screen, runs taken turn about; and on raw
                 bytes, no emulator in the way: spawn to the last byte of each program's
                 whole first screen (the output then stays quiet), --raw-starts runs of
                 each taken turn about, with the ratio of the medians in each quarter of
                 the runs to show it is stable
  peak memory    VmHWM at the first screen and through a run without music (prompt,
                 intro, menu), against dialog's at its form
  key to echo    in the first field of the member form: a key written to the terminal to
                 the bytes that show it on the screen (first byte, and the whole echo),
                 keys spaced as a quick typist spaces them
  CPU            at the menu's key read, idle: user + system time of every thread over the
                 wait, without music and with the demo module playing
  memory         VmHWM, the most the process ever had resident

  bench/program_bench.py [--zyphgen PATH] [--module-maker PATH] [--keys N] [--idle S]

It prints figures; it asserts nothing."""

import argparse
import os
import select
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests"))  # the tests' support package

from support import harness  # noqa: E402
from support.harness import Session  # noqa: E402

PROMPT = "want some muzic :"
MENU_LINE = "[ 1 ]  member application"
MODULE_NAME = b"\xff.\xff"


def percentile(values, fraction):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(fraction * (len(ordered) - 1))))]


def read_until(s, predicate, timeout):
    """Reads the program's output until `predicate` holds; gives the time.perf_counter() at
    which the chunk that made it hold arrived, and that of the first chunk, or None."""
    first = None
    end = time.perf_counter() + timeout
    while not predicate():
        left = end - time.perf_counter()
        if left <= 0:
            return None, first
        ready, _, _ = select.select([s.master], [], [], left)
        if not ready:
            continue
        try:
            data = os.read(s.master, 65536)
        except OSError:
            return None, first
        arrived = time.perf_counter()
        if not data:
            return None, first
        if first is None:
            first = arrived
        s.raw += data
        s.stream.feed(data)
        if predicate():
            return arrived, first
    return time.perf_counter(), first


def start_up(runs, answer):
    times = []
    for _ in range(runs):
        began = time.perf_counter()
        with Session(answer=answer) as s:
            shown, _ = read_until(s, lambda: s.text(26, 5, len(PROMPT)) == PROMPT, 10.0)
            if shown is not None:
                times.append((shown - began) * 1000.0)
    return times


DIALOG_LABEL = "Handle:"
DIALOG_ARGV = ["dialog", "--form", "zyph member application", "20", "60", "4",
               DIALOG_LABEL, "1", "1", "", "1", "12", "30", "0",
               "Group:", "2", "1", "", "2", "12", "30", "0"]


def first_screen(argv, seen, runs):
    """Spawn to the first screen for `argv`: start-up times in ms and the VmHWM (KiB) of
    each process while that screen shows."""
    times, peaks = [], []
    for _ in range(runs):
        began = time.perf_counter()
        with Session(argv=argv) as s:
            shown, _ = read_until(s, lambda: seen(s), 10.0)
            if shown is not None:
                times.append((shown - began) * 1000.0)
                s.pump(0.2)
                peaks.append(vm_kib(s.proc.pid, "VmHWM"))
    return times, peaks


def start_up_beside_dialog(runs):
    """zyphgen and dialog --form taken turn about, so both meet the same machine load."""
    dialog = shutil.which("dialog")
    ours, theirs = ([], []), ([], [])
    for _ in range(runs):
        for argv, seen, into in (
                ([harness.ZYPHGEN], lambda s: s.text(26, 5, len(PROMPT)) == PROMPT, ours),
                ([dialog] + DIALOG_ARGV[1:] if dialog else None, lambda s: DIALOG_LABEL in "".join(s.screen.display),
                 theirs)):
            if argv is None:
                continue
            times, peaks = first_screen(argv, seen, 1)
            into[0].extend(times)
            into[1].extend(peaks)
    return ours, theirs


# What xterm answers to the start-up probe: the cursor's place, its version, its secondary
# and primary device attributes, and palette entry 1.
XTERM_ANSWERS = {b"\x1b[6n": b"\x1b[3;2R", b"\x1b[>0q": b"\x1bP>|XTerm(388)\x1b\\", b"\x1b[>c": b"\x1b[>41;388;0c",
                 b"\x1b]4;1;?": b"\x1b]4;1;rgb:cdcd/0000/0000\x1b\\", b"\x1b[c": b"\x1b[?64;1;2;6;9;15;18;21;22c"}


def whole_first_screen(argv, peak=False):
    """Spawn to the last byte of the first screen, read raw from the pseudo-terminal: the
    output until it has been quiet for 0.3 s. The start-up probe's requests are answered
    as xterm answers them (in this process, so no emulator's parsing is timed). With `peak`,
    the process's VmHWM (KiB) then as well."""
    import pty
    master, slave = pty.openpty()
    import fcntl, struct, termios
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    env = {"PATH": "/usr/bin:/bin", "TERM": "xterm-256color", "COLORTERM": "truecolor", "LANG": "C.UTF-8",
           "HOME": tempfile.gettempdir(), "SDL_AUDIODRIVER": "dummy"}
    folder = tempfile.mkdtemp(prefix="zyphgen-bench-")
    answers = XTERM_ANSWERS
    began = time.perf_counter()
    proc = subprocess.Popen(argv, stdin=slave, stdout=slave, stderr=slave, cwd=folder, env=env,
                            start_new_session=True)
    raw, last = b"", None
    while True:
        ready, _, _ = select.select([master], [], [], 0.3)
        if not ready:
            if last is not None:
                break
            continue
        data = os.read(master, 65536)
        last = time.perf_counter()
        for request, answer in answers.items():
            for _ in range((raw[-8:] + data).count(request) - raw[-8:].count(request)):
                os.write(master, answer)
        raw += data
    hwm = vm_kib(proc.pid, "VmHWM") if peak else None
    proc.kill()
    proc.wait()
    os.close(master)
    os.close(slave)
    shutil.rmtree(folder, ignore_errors=True)
    return ((last - began) * 1000.0, raw, hwm) if peak else ((last - began) * 1000.0, raw)


def raw_start_up_beside_dialog(runs):
    dialog = shutil.which("dialog")
    if not dialog:
        return [], []
    ours, theirs = [], []
    for _ in range(runs):
        ours.append(whole_first_screen([harness.ZYPHGEN])[0])
        theirs.append(whole_first_screen([dialog] + DIALOG_ARGV[1:])[0])
    return ours, theirs


def run_without_music():
    """VmHWM (KiB) at the end of a run through the prompt ("n"), the intro and the menu."""
    with Session() as s:
        s.wait_text(26, 5, PROMPT)
        s.send("n")
        s.send(" ")
        s.wait_text(16, 14, MENU_LINE)
        s.pump(1.0)
        hwm = vm_kib(s.proc.pid, "VmHWM")
        s.send("x")
        s.wait_exit()
    return hwm


def to_member_form(s):
    s.wait_text(26, 5, PROMPT)
    s.send("n")
    s.send(" ")
    s.wait_text(16, 14, MENU_LINE)
    s.send("1")
    s.wait_for(lambda: s.cursor() == (24, 8) and not s.cursor_hidden(), what="the cursor in the first field")
    s.pump(0.3)


def key_to_echo(keys, gap):
    """A letter, then Backspace, over and over in the first field: each shows on the screen
    (the letter in the field, then the blank fill again)."""
    first_byte, whole = [], []
    with Session() as s:
        to_member_form(s)
        for i in range(keys):
            letter = chr(ord("a") + (i // 2) % 26)
            typed = i % 2 == 0
            data = letter.encode() if typed else harness.KEYS["backspace"]
            want = letter if typed else " "
            s.pump(gap)
            sent = time.perf_counter()
            os.write(s.master, data)
            shown, first = read_until(s, lambda: s.text(24, 8, 1) == want, 2.0)
            if shown is None:
                print("  no echo for key %d (%r); screen:\n%s" % (i, data, s.dump()), file=sys.stderr)
                break
            whole.append((shown - sent) * 1000.0)
            first_byte.append((first - sent) * 1000.0)
        hwm = vm_kib(s.proc.pid, "VmHWM")
        s.send("\r")
    return first_byte, whole, hwm


def cpu_seconds(pid):
    """Run time of every thread of `pid`, in seconds, from the scheduler's nanosecond
    counts; the tick counts of /proc/PID/stat are 10 ms coarse."""
    total = 0
    task = "/proc/%d/task" % pid
    for tid in os.listdir(task):
        try:
            with open(os.path.join(task, tid, "schedstat")) as f:
                total += int(f.read().split()[0])
        except (OSError, ValueError, IndexError):
            pass
    return total / 1e9


def vm_kib(pid, field):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    return 0


def threads(pid):
    return vm_kib(pid, "Threads")


def idle_at_menu(music, idle, module_maker):
    folder = tempfile.mkdtemp(prefix="zyphgen-bench-")
    try:
        if music:
            subprocess.run([module_maker, os.path.join(folder.encode(), MODULE_NAME)], check=True)
        with Session(cwd=folder, env={"SDL_AUDIODRIVER": "dummy"}) as s:
            s.wait_text(26, 5, PROMPT)
            s.send("y" if music else "n")
            s.pump(0.3)
            refused = "Not a mod" in "".join(s.screen.display)
            s.send(" ")
            s.wait_text(16, 14, MENU_LINE)
            # The menu's fade has ended and the last frame is out before the wait is timed.
            s.pump(1.0)
            cpu_before, began = cpu_seconds(s.proc.pid), time.perf_counter()
            s.pump(idle)
            cpu_after, ended = cpu_seconds(s.proc.pid), time.perf_counter()
            hwm, count = vm_kib(s.proc.pid, "VmHWM"), threads(s.proc.pid)
            s.send("x")
            code = s.wait_exit()
        share = 100.0 * (cpu_after - cpu_before) / (ended - began)
        return share, hwm, count, refused, code
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def main():
    root = os.path.normpath(os.path.join(HERE, ".."))
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--zyphgen", default=os.path.join(root, "build", "zyphgen"))
    parser.add_argument("--module-maker", default=None,
                        help="make_demo_module (default: beside --zyphgen, in tools/demo-module)")
    parser.add_argument("--keys", type=int, default=400)
    parser.add_argument("--gap", type=float, default=0.03, help="seconds between keys")
    parser.add_argument("--idle", type=float, default=10.0, help="seconds idle at the menu")
    parser.add_argument("--starts", type=int, default=20)
    parser.add_argument("--raw-starts", type=int, default=60)
    args = parser.parse_args()
    harness.ZYPHGEN = os.path.abspath(args.zyphgen)
    maker = args.module_maker or os.path.join(os.path.dirname(harness.ZYPHGEN), "tools", "demo-module",
                                              "make_demo_module")

    row = "  %-46s %12s %12s %12s   %s"
    print(row % ("figure", "median", "p95", "max", "goal"))

    (answered, start_peaks), (dialog_times, dialog_peaks) = start_up_beside_dialog(args.starts)
    print(row % ("start-up to the prompt, ms (%d runs)" % len(answered), "%.1f" % statistics.median(answered),
                 "%.1f" % percentile(answered, 0.95), "%.1f" % max(answered), "no slower than dialog --form"))
    silent = start_up(3, False)
    print(row % ("  the same, terminal never answers (%d runs)" % len(silent), "%.1f" % statistics.median(silent),
                 "%.1f" % percentile(silent, 0.95), "%.1f" % max(silent), ""))
    if dialog_times:
        print(row % ("  dialog --form to its form, ms (%d runs)" % len(dialog_times),
                     "%.1f" % statistics.median(dialog_times), "%.1f" % percentile(dialog_times, 0.95),
                     "%.1f" % max(dialog_times), ""))
    else:
        print("  (dialog is not installed: apt-get install dialog, for the comparison)")
    raw_ours, raw_theirs = raw_start_up_beside_dialog(args.raw_starts)
    if raw_ours:
        print(row % ("whole first screen, raw bytes, ms (%d runs)" % len(raw_ours),
                     "%.1f" % statistics.median(raw_ours), "%.1f" % percentile(raw_ours, 0.95),
                     "%.1f" % max(raw_ours), "no slower than dialog --form"))
        print(row % ("  dialog --form's, ms (%d runs)" % len(raw_theirs), "%.1f" % statistics.median(raw_theirs),
                     "%.1f" % percentile(raw_theirs, 0.95), "%.1f" % max(raw_theirs), ""))
        quarter = max(1, len(raw_ours) // 4)
        ratios = [statistics.median(raw_ours[i:i + quarter]) / statistics.median(raw_theirs[i:i + quarter])
                  for i in range(0, len(raw_ours) - quarter + 1, quarter)]
        print("  %-46s %12.2f   %s" % ("  ratio of the medians, zyphgen / dialog",
                                       statistics.median(raw_ours) / statistics.median(raw_theirs),
                                       "by quarter: " + " ".join("%.2f" % r for r in ratios)))

    first, whole, form_hwm = key_to_echo(args.keys, args.gap)
    print(row % ("key to first echo byte, ms (%d keys)" % len(first), "%.3f" % statistics.median(first),
                 "%.3f" % percentile(first, 0.95), "%.3f" % max(first), ""))
    print(row % ("key to whole echo on screen, ms", "%.3f" % statistics.median(whole),
                 "%.3f" % percentile(whole, 0.95), "%.3f" % max(whole), "median at most 1"))

    quiet = idle_at_menu(False, args.idle, maker)
    loud = idle_at_menu(True, args.idle, maker)
    print("  %-46s %12s   %s" % ("CPU at the menu's key read, % of a core", "", ""))
    print("  %-46s %12.3f   %s" % ("  without music (threads: %d)" % quiet[2], quiet[0], "at most 0.5"))
    print("  %-46s %12.3f   %s" % ("  with music (threads: %d%s)" % (loud[2], ", NOT PLAYING: Not a mod" if loud[3] else ""),
                                   loud[0], "at most 3"))
    print("  %-46s %12s   %s" % ("resident memory, VmHWM, MiB", "", ""))
    whole = run_without_music()
    for label, kib, goal in (("  at the first screen (median)", statistics.median(start_peaks), "at most 4"),
                             ("  prompt, intro and menu, no music", whole, "at most 4"),
                             ("  menu idle, no music", quiet[1], "at most 4"),
                             ("  after %d keys in a form, no music" % len(first), form_hwm, "at most 4"),
                             ("  menu, music playing", loud[1], "as before: at most 16")):
        print("  %-46s %12.2f   %s" % (label, kib / 1024.0, goal))
    if dialog_peaks:
        print("  %-46s %12.2f   %s" % ("  dialog --form at its form (median)", statistics.median(dialog_peaks) / 1024.0, ""))
    if quiet[4] != 0 or loud[4] != 0:
        print("  note: exit codes %d and %d at the end of the idle runs" % (quiet[4], loud[4]))


if __name__ == "__main__":
    main()
