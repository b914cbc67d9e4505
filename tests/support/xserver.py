"""An X server of the test's own: Xvfb on a display number it picks itself, reached through
an abstract socket alone (-nolisten unix), so that no socket or lock file is left in
/tmp/.X11-unix even when the server is killed; with `window_manager`, Openbox on it, which
does what a desktop's manager does: frames, focus, full screen."""

import os
import shutil
import subprocess
import tempfile
import time

from support import processes, xwindow


class XServer:
    """`keys`: keysyms put on keys of their own from the start (support.xwindow.add_keys),
    for the characters outside the US keymap that tests type."""

    def __init__(self, size="1024x768", window_manager=False, keys=()):
        self.manager = None
        self.home = None
        read, write = os.pipe()
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", size + "x24", "-nolisten", "tcp", "-nolisten", "unix",
             "-noreset"], pass_fds=[write], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as f:
            number = f.readline().strip()
        if not number:
            self.stop()
            raise RuntimeError("Xvfb did not start")
        self.display = ":" + number
        if keys:
            xwindow.add_keys(self.display, keys)
        if window_manager:
            self._start_window_manager()

    def _start_window_manager(self):
        # Openbox keeps a cache and reads its settings under HOME: a home of its own, gone
        # with the server.
        self.home = tempfile.mkdtemp(prefix="zyphgen-openbox-")
        env = {"DISPLAY": self.display, "PATH": "/usr/bin:/bin", "HOME": self.home,
               "XDG_CACHE_HOME": os.path.join(self.home, ".cache"), "XDG_CONFIG_HOME": os.path.join(self.home, ".config")}
        self.manager = subprocess.Popen(["openbox", "--sm-disable"], env=env, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 60
        while not xwindow.window_manager_running(self.display):
            if time.monotonic() > deadline or self.manager.poll() is not None:
                self.stop()
                raise RuntimeError("the window manager did not start")
            time.sleep(0.05)
        # Running is not yet managing: only once it frames a window of ours is the program's
        # own window sure to be shown.
        if not xwindow.window_manager_frames_windows(self.display, max(deadline - time.monotonic(), 1)):
            self.stop()
            raise RuntimeError("the window manager did not frame a window within 60 s")

    def stop(self):
        for proc in (self.manager, self.proc):
            if proc and proc.poll() is None:
                processes.stop(proc)
        if self.home:
            shutil.rmtree(self.home, ignore_errors=True)
            self.home = None
