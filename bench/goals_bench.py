#!/usr/bin/python3
"""The goals of a caller's line, start-up, music and the page, each figure measured beside
its anchor in one run, as the caller or the machine sees it:

  slow line      a caller through telnetd as docs/door.md sets it up (socat running
                 `telnetd -h -E` the door script), Debian's `telnet -8` on a pseudo-terminal
                 read by pyte, with a modem's line between telnet and socat (56 kbit/s: 7,000
                 bytes a second each way, tests/support/slow_line.py), so that the program's
                 bytes wait in telnetd's buffers as they do in front of a real modem. An
                 answering caller answers as xterm does (its palette query too); a dumb one
                 answers nothing, neither device attributes nor the cursor's place nor its
                 version. Each screen change runs from its key to the last byte the caller
                 read, over the sum of its waits; the first screen from the call to the last
                 byte of the prompt's screen (the output then stays quiet for 3 s)
  start-up       spawn to the last byte of the whole first screen on a raw pseudo-terminal
                 (no emulator; the start-up probe answered as xterm answers it), beside
                 `dialog --form` with 30 label and field pairs, taken turn about; the ratio
                 of the medians and its range over the quarters of the runs
  peak memory    VmHWM of each at its whole first screen, in the same runs
  music          CPU of the whole program at the menu while the demo module plays in real
                 time (SDL's dummy output, which pulls at the real pace), beside xmp mixing
                 the same module at 48 kHz to a pipe read at the same pace (192,000 bytes a
                 second), windows taken turn about, from every thread's run time in
                 /proc/PID/task/*/schedstat (nanoseconds; /proc/PID/stat counts 10 ms ticks);
                 then both through a PulseAudio server of the bench's own on a null sink
  the tone       the speaker's refusal tone through that server: each Backspace's write to
                 the tone's first frame out of the sink, read back from the sink's monitor,
                 and how long each tone lasts
  the page       headless Chromium's CPU and wake-ups, every thread of every process of it
                 (schedstat again), waiting at the menu with nothing drawn, beside the same
                 browser on an empty page first, each over its first window and again from
                 30 s at rest

  bench/goals_bench.py [--zyphgen PATH] [--module-maker PATH] [--rounds N] [--window S]
                       [--beeps N] [--skip line,start,music,tone,page]

It prints figures; it asserts nothing."""

import argparse
import os
import random
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests"))  # the tests' support package
sys.path.insert(0, os.path.join(HERE, "..", "tests", "web"))  # the page's tests' own waits
sys.path.insert(0, HERE)

from support import harness  # noqa: E402
from support.harness import Session  # noqa: E402
from support.slow_line import SlowLine  # noqa: E402
import caller_bench  # noqa: E402
import program_bench  # noqa: E402

PROMPT = "want some muzic :"
MODULE_NAME = b"\xff.\xff"
MODEM = 56000
# The screen changes of a run, their keys and the sum of their waits, in seconds.
CHANGES = [("intro to menu", b" ", 2 * 64 * 0.003), ("menu to information", b"4", 64 * 0.005 + 64 * 0.003),
           ("information to menu", b" ", 2 * 64 * 0.003), ("closing screen", b"x", 64 * 0.012)]
ROW = "  %-58s %10s %10s %8s   %s"


def spread(values):
    return "%.3f (%.3f-%.3f)" % (statistics.median(values), min(values), max(values))


# --- the slow line

def call(argv, answering):
    """One call: the seconds to the whole first screen and to the end of each change."""
    began = time.monotonic()
    session = Session(argv=argv, identity="xterm", palette=True) if answering else Session(argv=argv, answer=False)
    with session as s:
        s.wait_text(26, 5, PROMPT, timeout=30)
        last = time.monotonic()
        while time.monotonic() - last < 3.0:
            before = len(s.raw)
            s.pump(0.005)
            if len(s.raw) != before:
                last = time.monotonic()
        figures = {"first screen": last - began}
        s.send("n")
        s.wait_text(56, 13, "zyph", timeout=30)
        for name, key, _ in CHANGES:
            figures[name] = caller_bench.key_to_last_byte(s, key)[0]
        s.wait_exit(timeout=30)
    return figures


def line_figures(rounds):
    results = {}
    with caller_bench.TelnetDoor() as argv:
        port = int(argv[-1])
        for answering in (True, False):
            runs = []
            for _ in range(rounds):
                with SlowLine(port, MODEM) as line:
                    runs.append(call(argv[:-1] + [str(line.port)], answering))
            results[answering] = {name: [r[name] for r in runs] for name in runs[0]}
    return results


def print_line(results):
    print(ROW % ("at 56 kbit/s through telnetd, the line's rate on the line", "median s", "nominal s", "ratio", "goal"))
    goals = {(True, "menu to information"): "at most 1.08", (True, "intro to menu"): "at most 1.40"}
    for answering, who in ((True, "answering caller"), (False, "dumb caller")):
        figures = results[answering]
        for name, _, nominal in CHANGES:
            seconds = statistics.median(figures[name])
            goal = goals.get((answering, name), "" if answering else "at most 2.0, the last frame exact")
            print(ROW % ("%s, %s" % (who, name), "%.3f" % seconds, "%.3f" % nominal, "%.2f" % (seconds / nominal),
                         goal + "   range %.2f-%.2f" % (min(figures[name]) / nominal, max(figures[name]) / nominal)))
        first = figures["first screen"]
        print(ROW % ("%s, the call to its whole first screen" % who, "%.3f" % statistics.median(first), "", "",
                     ("at most 0.5 s" if not answering else "") + "   range %.3f-%.3f" % (min(first), max(first))))


# --- start-up and peak memory

DIALOG_ARGV = ["dialog", "--form", "zyph member application", "40", "70", "30"]
for _i in range(30):
    DIALOG_ARGV += ["Field %d:" % (_i + 1), str(_i + 1), "1", "", str(_i + 1), "12", "30", "0"]


def start_figures(runs):
    dialog = shutil.which("dialog")
    if not dialog:
        return None
    ours, theirs = [], []
    for _ in range(runs):
        ours.append(program_bench.whole_first_screen([harness.ZYPHGEN], peak=True))
        theirs.append(program_bench.whole_first_screen([dialog] + DIALOG_ARGV[1:], peak=True))
    return ours, theirs


def by_quarter(ours, theirs):
    quarter = max(1, len(ours) // 4)
    return [statistics.median(ours[i:i + quarter]) / statistics.median(theirs[i:i + quarter])
            for i in range(0, len(ours) - quarter + 1, quarter)]


def print_start(figures):
    if figures is None:
        print("  (dialog is not installed: apt-get install -y --no-install-recommends dialog)")
        return
    ours, theirs = figures
    print(ROW % ("start-up and memory on a raw pty, %d runs each" % len(ours), "zyphgen", "dialog", "ratio", "goal"))
    for label, index, unit, scale in (("spawn to the last byte of the whole first screen, ms", 0, "%.2f", 1),
                                      ("peak memory (VmHWM) at the first screen, KiB", 2, "%.0f", 1)):
        a, b = [r[index] * scale for r in ours], [r[index] * scale for r in theirs]
        quarters = by_quarter(a, b)
        print(ROW % (label, unit % statistics.median(a), unit % statistics.median(b),
                     "%.3f" % (statistics.median(a) / statistics.median(b)),
                     "at most 0.75   by quarter %.3f-%.3f" % (min(quarters), max(quarters))))


# --- music

def wakes(pid):
    """Times every thread of `pid` has gone to sleep of its own accord: its wake-ups."""
    total = 0
    for tid in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/status" % (pid, tid)) as f:
                total += sum(int(line.split()[1]) for line in f if line.startswith("voluntary_ctxt_switches"))
        except OSError:
            pass
    return total


def window(pid, seconds, wait):
    """The share of a core `pid` used over `seconds`, and its wake-ups a second; `wait(s)`
    passes the time."""
    before, woken, began = program_bench.cpu_seconds(pid), wakes(pid), time.monotonic()
    wait(seconds)
    took = time.monotonic() - began
    return 100.0 * (program_bench.cpu_seconds(pid) - before) / took, (wakes(pid) - woken) / took


def throttled_reader(pipe, rate, stop):
    """Reads `pipe` at `rate` bytes a second, as a sound card takes its frames."""
    chunk = int(rate * 0.010)
    began, taken = time.monotonic(), 0
    while not stop.is_set():
        due = began + taken / rate
        wait = due - time.monotonic()
        if wait > 0:
            time.sleep(wait)
        data = os.read(pipe, chunk)
        if not data:
            return
        taken += len(data)


def xmp_window(module, seconds, rate=48000 * 4, server=None):
    """xmp's CPU over a window: mixing to a pipe read at `rate` bytes a second, or playing
    through the PulseAudio `server`."""
    if server:
        argv, env, out = ["-d", "pulseaudio", module], dict(os.environ, **server.env), subprocess.DEVNULL
    else:
        argv, env, out = ["-d", "file", "-o", "-", module], None, subprocess.PIPE
    proc = subprocess.Popen(["xmp", "-q", "-l", "-f", "48000"] + argv, env=env, stdin=subprocess.DEVNULL,
                            stdout=out, stderr=subprocess.DEVNULL)
    stop = threading.Event()
    reader = None
    if not server:
        reader = threading.Thread(target=throttled_reader, args=(proc.stdout.fileno(), rate, stop), daemon=True)
        reader.start()
    try:
        time.sleep(1.0)
        return window(proc.pid, seconds, time.sleep)
    finally:
        stop.set()
        proc.kill()
        proc.wait()
        if reader:
            reader.join(1)
            proc.stdout.close()


def thread_wakes(pid):
    """Each thread's wake-ups so far, by its name."""
    found = {}
    for tid in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/status" % (pid, tid)) as f:
                fields = dict(line.split(":", 1) for line in f if ":" in line)
        except OSError:
            continue
        name = "%s %s" % (fields["Name"].strip(), tid)
        found[name] = int(fields["voluntary_ctxt_switches"])
    return found


def zyphgen_window(folder, seconds, env=None, per_thread=None):
    with Session(cwd=folder, env=env or {"SDL_AUDIODRIVER": "dummy"}) as s:
        s.wait_text(26, 5, PROMPT)
        s.send("y")
        s.send(" ")
        s.wait_text(16, 14, "[ 1 ]  member application")
        s.pump(1.0)
        before = thread_wakes(s.proc.pid)
        share = window(s.proc.pid, seconds, s.pump)
        if per_thread is not None:
            after = thread_wakes(s.proc.pid)
            for name, count in after.items():
                per_thread.setdefault(" ".join(name.split()[:-1]), []).append((count - before.get(name, 0)) / seconds)
        s.send("x")
        s.wait_exit()
    return share


# SDL's dummy output waits whole milliseconds between pulls: 512 * 1000 / 48000 rounds down
# to 10, so it takes 51,200 frames a second where a sound card takes 48,000.
DUMMY_PACE = 512 * 100


def music_figures(maker, rounds, seconds):
    if not shutil.which("xmp"):
        return None
    folder = tempfile.mkdtemp(prefix="zyphgen-bench-")
    try:
        module = os.path.join(folder.encode(), MODULE_NAME)
        subprocess.run([maker, module], check=True)
        ours, theirs, paced, threads = [], [], [], {}
        for _ in range(rounds):
            ours.append(zyphgen_window(folder, seconds, per_thread=threads))
            theirs.append(xmp_window(module, seconds))
            paced.append(xmp_window(module, seconds, DUMMY_PACE * 4))
        # Both through a sound server, as a desktop plays them.
        pulse_ours, pulse_theirs = [], []
        if shutil.which("pulseaudio") and shutil.which("parec"):
            server = SoundServer()
            try:
                for _ in range(rounds):
                    pulse_ours.append(zyphgen_window(folder, seconds, dict(server.env, SDL_AUDIODRIVER="pulseaudio")))
                    pulse_theirs.append(xmp_window(module, seconds, server=server))
            finally:
                server.close()
        return ours, theirs, paced, threads, pulse_ours, pulse_theirs
    finally:
        shutil.rmtree(folder, ignore_errors=True)


# --- the speaker's tone through a sound server

def silent_module():
    """One pattern with no notes in it: the player runs, the output carries nothing but
    the tone, whose first sample is then plain to see."""
    header = b"zyphgen bench".ljust(20, b"\0")
    header += b"quiet".ljust(22, b"\0") + struct.pack(">HBBHH", 16, 0, 64, 0, 16)
    for _ in range(30):
        header += b"\0" * 22 + struct.pack(">HBBHH", 0, 0, 0, 0, 1)
    header += bytes([1, 0]) + bytes(128) + b"M.K."
    return header + bytes(1024) + bytes(32)


class SoundServer:
    """A PulseAudio server of its own, on a null sink at 48 kHz, and a recorder on that
    sink's monitor whose every block is stamped as it arrives."""

    def __init__(self):
        self.folder = tempfile.mkdtemp(prefix="zyphgen-pulse-")
        self.socket = os.path.join(self.folder, "native")
        env = dict(os.environ, HOME=self.folder, XDG_RUNTIME_DIR=self.folder)
        self.server = subprocess.Popen(
            ["pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
             "--load=module-null-sink sink_name=bench rate=48000",
             "--load=module-native-protocol-unix socket=%s auth-anonymous=1" % self.socket],
            env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.env = {"PULSE_SERVER": "unix:" + self.socket}
        deadline = time.monotonic() + 10
        while subprocess.run(["pactl", "info"], env=dict(env, **self.env), stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL).returncode != 0:
            if time.monotonic() > deadline:
                raise RuntimeError("the sound server did not start")
            time.sleep(0.1)
        self.recorder = subprocess.Popen(
            ["parec", "-d", "bench.monitor", "--raw", "--format=s16le", "--rate=48000", "--channels=2",
             "--latency-msec=2"], env=dict(env, **self.env), stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.blocks = []  # (arrival, frames so far)
        self.data = bytearray()
        self.reader = threading.Thread(target=self.read, daemon=True)
        self.reader.start()
        # The monitor carries nothing until something other than silence has played
        # through the sink: a blip of its own starts it.
        subprocess.run(["pacat", "-d", "bench", "--raw", "--format=s16le", "--rate=48000", "--channels=2"],
                       input=b"\x00\x10" * 48000, env=dict(env, **self.env), check=True)
        while not self.blocks and time.monotonic() < deadline + 10:
            time.sleep(0.05)

    def read(self):
        fd = self.recorder.stdout.fileno()
        while True:
            chunk = os.read(fd, 65536)
            if not chunk:
                return
            now = time.monotonic()
            self.data += chunk
            self.blocks.append((now, len(self.data) // 4))

    def frame_time(self, frame):
        """When `frame` came out of the sink: the block least held up on its way here
        dates the stream."""
        start = min(t - n / 48000 for t, n in self.blocks)
        return start + frame / 48000

    def close(self):
        for proc in (self.recorder, self.server):
            proc.terminate()
            try:
                proc.wait(5)
            except subprocess.TimeoutExpired:
                proc.kill()
                proc.wait()
        self.reader.join(2)
        shutil.rmtree(self.folder, ignore_errors=True)


def tone_onsets(data, level=1000, quiet=4800):
    """First and last frame of each burst of sound, bursts set apart by `quiet` silent
    frames."""
    count = len(data) // 4
    left = struct.unpack("<%dh" % (count * 2), bytes(data[:count * 4]))[0::2]
    bursts, start, last = [], None, None
    for i, v in enumerate(left):
        if abs(v) >= level:
            if start is None or i - last > quiet:
                if start is not None:
                    bursts.append((start, last))
                start = i
            last = i
    if start is not None:
        bursts.append((start, last))
    return bursts


def tone_figures(beeps):
    """Backspace in an empty field, `beeps` times: the key's write to the tone's first frame
    out of the sound server's sink, and how long each tone lasts (50 ms asked)."""
    if not (shutil.which("pulseaudio") and shutil.which("parec")):
        return None
    server = SoundServer()
    folder = tempfile.mkdtemp(prefix="zyphgen-bench-")
    try:
        with open(os.path.join(folder.encode(), MODULE_NAME), "wb") as f:
            f.write(silent_module())
        keys = []
        with Session(cwd=folder, env=dict(server.env, SDL_AUDIODRIVER="pulseaudio")) as s:
            s.wait_text(26, 5, PROMPT)
            s.send("y")
            s.send(" ")
            s.wait_text(16, 14, "[ 1 ]  member application")
            s.send("1")
            s.wait_text(13, 8, "alias    :")
            s.pump(1.0)
            for _ in range(beeps):
                keys.append(time.monotonic())
                os.write(s.master, b"\x7f")
                s.pump(0.25 + 0.05 * random.random())
            s.pump(0.5)
        bursts = tone_onsets(server.data)
    finally:
        server.close()
        shutil.rmtree(folder, ignore_errors=True)
    # A tone belongs to the last key before it; one that comes no tone before the next key
    # is a key left unheard.
    latencies, lengths = [], []
    for key, following in zip(keys, keys[1:] + [float("inf")]):
        heard = [b for b in bursts if key <= server.frame_time(b[0]) < following]
        if heard:
            latencies.append(1000 * (server.frame_time(heard[0][0]) - key))
            lengths.append(1000 * (heard[0][1] - heard[0][0] + 1) / 48000)
    return latencies, lengths, len(keys)


def print_tone(figures):
    if figures is None:
        print("  (no sound server: apt-get install -y pulseaudio pulseaudio-utils)")
        return
    latencies, lengths, keys = figures
    print(ROW % ("the speaker's tone through PulseAudio, %d Backspaces, %d tones heard" % (keys, len(latencies)),
                 "median ms", "range", "", ""))
    ordered = sorted(latencies)
    print(ROW % ("  the key to the tone's first frame out of the sink", "%.1f" % statistics.median(latencies),
                 "%.1f-%.1f" % (min(latencies), max(latencies)), "",
                 "9 in 10 within %.1f ms" % ordered[int(0.9 * (len(ordered) - 1))]))
    print(ROW % ("  the tone's length (50 ms asked)", "%.1f" % statistics.median(lengths),
                 "%.1f-%.1f" % (min(lengths), max(lengths)), "", ""))


def print_music(figures, seconds):
    if figures is None:
        print("  (xmp is not installed: apt-get install -y xmp)")
        return
    ours, theirs = [f[0] for f in figures[0]], [f[0] for f in figures[1]]
    ratios = [a / b for a, b in zip(ours, theirs)]
    print(ROW % ("music: the demo module in real time, %% of a core, %d windows of %.0f s" % (len(ours), seconds),
                 "zyphgen", "xmp", "ratio", "goal"))
    print(ROW % ("  the program at the menu / xmp to a pipe at 48 kHz", "%.3f" % statistics.median(ours),
                 "%.3f" % statistics.median(theirs), "%.2f" % (statistics.median(ours) / statistics.median(theirs)),
                 "at most 1.0   windows %s" % " ".join("%.2f" % r for r in ratios)))
    print(ROW % ("  wake-ups a second", "%.0f" % statistics.median(f[1] for f in figures[0]),
                 "%.0f" % statistics.median(f[1] for f in figures[1]), "", ""))
    paced = [f[0] for f in figures[2]]
    print(ROW % ("  xmp read at the dummy output's pace, 51,200 frames a second", "",
                 "%.3f" % statistics.median(paced), "%.2f" % (statistics.median(ours) / statistics.median(paced)),
                 "windows %s" % " ".join("%.2f" % (a / b) for a, b in zip(ours, paced))))
    print(ROW % ("  the program's wake-ups a second, by thread", "", "", "", "  ".join(
        "%s %.0f" % (name, statistics.median(counts)) for name, counts in sorted(figures[3].items()))))
    pulse_ours, pulse_theirs = figures[4], figures[5]
    if pulse_ours:
        a, b = [f[0] for f in pulse_ours], [f[0] for f in pulse_theirs]
        print(ROW % ("  both through PulseAudio (a null sink), % of a core", "%.3f" % statistics.median(a),
                     "%.3f" % statistics.median(b), "%.2f" % (statistics.median(a) / statistics.median(b)),
                     "windows %s" % " ".join("%.2f" % (x / y) for x, y in zip(a, b))))
        print(ROW % ("  the same, wake-ups a second", "%.0f" % statistics.median(f[1] for f in pulse_ours),
                     "%.0f" % statistics.median(f[1] for f in pulse_theirs), "", ""))


# --- the page

def tree_threads(pid):
    """Run time in seconds and wake-ups of every thread of `pid` and of its descendants,
    from the scheduler's nanosecond counts, and those of the threads that make the page's
    frames (the renderer's "Compositor"): a caret that blinks shows there first."""
    children = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open("/proc/%s/stat" % entry) as f:
                    children.setdefault(int(f.read().rsplit(")", 1)[1].split()[1]), []).append(int(entry))
            except OSError:
                continue
    seconds, woken, frames, stack = 0.0, 0, 0, [pid]
    while stack:
        one = stack.pop()
        try:
            seconds += program_bench.cpu_seconds(one)
            woken += wakes(one)
            for tid in os.listdir("/proc/%d/task" % one):
                with open("/proc/%d/task/%s/comm" % (one, tid)) as f:
                    if f.read().strip() == "Compositor":
                        with open("/proc/%d/task/%s/status" % (one, tid)) as status:
                            frames += sum(int(line.split()[1]) for line in status
                                          if line.startswith("voluntary_ctxt_switches"))
        except OSError:
            pass
        stack.extend(children.get(one, []))
    return seconds, woken, frames


def browser_cpu(browser, seconds):
    """The browser's share of a core over `seconds`, every process of it, with its wake-ups
    a second and those of the renderer's compositor."""
    before, began = tree_threads(browser.process.pid), time.monotonic()
    time.sleep(seconds)
    after, took = tree_threads(browser.process.pid), time.monotonic() - began
    return (100.0 * (after[0] - before[0]) / took, (after[1] - before[1]) / took, (after[2] - before[2]) / took)


# Either page, the empty one and ours, has a burst of the browser's own housekeeping (its
# garbage collector, its caches' writes) some 15 to 30 s after it starts or after the page's
# last work: each is taken over its first window and again once that is over.
SETTLE = 30.0


def at_rest(browser, seconds):
    """The browser's figures over its first window from now and over a window after SETTLE."""
    time.sleep(1.0)
    first = browser_cpu(browser, seconds)
    time.sleep(max(0.0, SETTLE - 1.0 - seconds))
    return first, browser_cpu(browser, seconds)


def page_figures(rounds, seconds):
    from support.browser import SITE, Browser, Page, Server
    import test_page
    if not os.path.exists(os.path.join(SITE, "index.html")):
        return None
    server = Server()
    empty, menu = [], []
    try:
        for _ in range(rounds):
            browser = Browser()
            try:
                # The empty page first: a renderer that a later navigation ends takes its time
                # out of the sum.
                empty.append(at_rest(browser, seconds))
                page = Page(browser, server.url + "?idle")
                test_page.to_menu(page)
                menu.append(at_rest(browser, seconds))
                if page.js("document.activeElement.id") != "keys":
                    print("  (the keys' box lost the focus at the menu: this round is a blurred page's)")
            finally:
                browser.close()
    finally:
        server.close()
    return menu, empty


def print_page(figures, seconds):
    if figures is None:
        print("  (the page is not built: scripts/web.sh build)")
        return
    menu, empty = figures

    def median(runs, window, at):
        return statistics.median(run[window][at] for run in runs)

    def each(runs, window):
        return " ".join("%.3f" % run[window][0] for run in runs)
    print(ROW % ("the page at the menu, nothing drawn, %% of a core, %d x %.0f s" % (len(menu), seconds),
                 "the page", "empty", "", "goal"))
    for window, name in ((1, "from %.0f s at rest" % SETTLE), (0, "its first %.0f s" % seconds)):
        print(ROW % ("  headless Chromium, every process, " + name, "%.3f" % median(menu, window, 0),
                     "%.3f" % median(empty, window, 0), "", "at most 0.1 %%   page %s, empty %s" % (
                         each(menu, window), each(empty, window))))
        print(ROW % ("    wake-ups a second, every thread", "%.1f" % median(menu, window, 1),
                     "%.1f" % median(empty, window, 1), "", ""))
        print(ROW % ("    the renderer's compositor's wake-ups a second", "%.1f" % median(menu, window, 2),
                     "%.1f" % median(empty, window, 2), "", "a blinking caret: about 10"))


def main():
    root = os.path.normpath(os.path.join(HERE, ".."))
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--zyphgen", default=os.path.join(root, "build-release", "zyphgen"))
    parser.add_argument("--module-maker", default=None)
    parser.add_argument("--rounds", type=int, default=3, help="calls of each caller on the slow line")
    parser.add_argument("--starts", type=int, default=40, help="start-ups of each program")
    parser.add_argument("--window", type=float, default=15.0, help="seconds of each CPU window")
    parser.add_argument("--windows", type=int, default=3, help="CPU windows of each")
    parser.add_argument("--beeps", type=int, default=40, help="refusal tones timed through the sound server")
    parser.add_argument("--skip", default="", help="comma-separated: line, start, music, tone, page")
    args = parser.parse_args()
    harness.ZYPHGEN = os.path.abspath(args.zyphgen)
    os.environ["ZYPHGEN"] = harness.ZYPHGEN
    maker = args.module_maker or os.path.join(os.path.dirname(harness.ZYPHGEN), "tools", "demo-module",
                                              "make_demo_module")
    skip = set(filter(None, args.skip.split(",")))
    if "line" not in skip:
        print_line(line_figures(args.rounds))
    if "start" not in skip:
        print_start(start_figures(args.starts))
    if "music" not in skip:
        print_music(music_figures(maker, args.windows, args.window), args.window)
    if "tone" not in skip:
        print_tone(tone_figures(args.beeps))
    if "page" not in skip:
        print_page(page_figures(max(1, args.windows - 1), args.window), args.window)


if __name__ == "__main__":
    main()
