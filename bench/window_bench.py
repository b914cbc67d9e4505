#!/usr/bin/python3
"""Figures for build/zyphgen in a desktop window, on an X server of its own (Xvfb, with
Openbox), drawn each of the two ways it can draw:

  framebuffer    the X server's own (shared memory), only the changed areas sent (the default)
  GL texture     a renderer's streaming texture, only the changed areas uploaded
                 (SDL_FRAMEBUFFER_ACCELERATION=1; on Xvfb, Mesa's software GL)

and, beside them, the same window on a Wayland desktop (weston on its X11 backend, software
rendering, with Xwayland), drawn the default way there:

  wayland shm    shared-memory buffers on the Wayland surface, only the changed areas
                 damaged; no GL driver

For each, at the music prompt, whose cursor blinks 8.75 times a second, and at the menu,
where nothing moves: the program's CPU (all its threads' run time) and the X
server's (or the compositor's) over the wait, the program's threads and its peak memory (VmHWM).

  bench/window_bench.py [--zyphgen PATH] [--idle S]

It prints figures; it asserts nothing."""

import argparse
import os
import shutil
import signal
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests"))  # the tests' support package
sys.path.insert(0, os.path.join(HERE, "..", "tests", "window"))  # the window tests' desktop

WAYS = [("framebuffer", {}), ("GL texture", {"SDL_FRAMEBUFFER_ACCELERATION": "1"})]


def idle(cpu_seconds, pids, seconds):
    """Each process's CPU over `seconds`, in per cent of a core."""
    before = [cpu_seconds(pid) for pid in pids]
    start = time.monotonic()
    time.sleep(seconds)
    elapsed = time.monotonic() - start
    return [100 * (cpu_seconds(pid) - b) / elapsed for pid, b in zip(pids, before)]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--zyphgen", default=os.environ.get("ZYPHGEN") or
                        os.path.join(HERE, "..", "build-release", "zyphgen"))
    parser.add_argument("--idle", type=float, default=10.0)
    args = parser.parse_args()
    os.environ["ZYPHGEN"] = os.path.abspath(args.zyphgen)

    # These take the program from ZYPHGEN.
    from desktop import WaylandRun, Weston, WindowRun, XServer
    from program_bench import cpu_seconds, vm_kib
    import test_window

    print("== the window at 720 x 540 on Xvfb, and on weston in Xvfb, %.0f s each" % args.idle)
    ways = WAYS + ([("wayland shm", None)] if shutil.which("weston") else [])
    for name, env in ways:
        server = XServer("1600x1200")
        weston = Weston(server) if env is None else None
        home = tempfile.mkdtemp(prefix="zyphgen-window-bench-")
        try:
            with (WaylandRun(weston, home) if weston else WindowRun(server, home, env=env)) as w:
                w.wait_window()
                w.wait_for_screen("0-music-prompt.xb", skip={test_window.PROMPT_CURSOR})
                time.sleep(1.0)
                display = weston.proc.pid if weston else server.proc.pid
                program, xserver = idle(cpu_seconds, [w.proc.pid, display], args.idle)
                threads = vm_kib(w.proc.pid, "Threads")
                print("  %-12s at the prompt (cursor blinking): the program %.2f %% of a core, the display"
                      " %.2f %%; %d threads, peak %.1f MiB   (goal: at most 1 %%, 40 MiB)"
                      % (name, program, xserver, threads, vm_kib(w.proc.pid, "VmHWM") / 1024))
                w.type("n")
                w.key("space")
                w.wait_for_screen("2-menu.xb")
                time.sleep(1.0)
                program, xserver = idle(cpu_seconds, [w.proc.pid, display], args.idle)
                print("  %-12s at the menu (nothing moves):      the program %.2f %% of a core, the display"
                      " %.2f %%; peak %.1f MiB" % (name, program, xserver, vm_kib(w.proc.pid, "VmHWM") / 1024))
                w.proc.send_signal(signal.SIGHUP)
                w.wait_exit()
        finally:
            if weston:
                weston.stop()
            server.stop()
            shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    main()
