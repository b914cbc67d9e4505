"""A listener's desk: an X server (Xvfb), a D-Bus session, the accessibility bus, Orca
speaking through speech-dispatcher's espeak-ng, and a shown Chromium with its accessibility
on, all in a PID namespace of their own, so that Orca, which allows one of itself per user
and ends the others it finds, sees only this desk's. What Orca says is read from its debug
log, its SPEECH OUTPUT lines."""

import collections
import os
import re
import shutil
import subprocess
import tempfile
import time

from support import processes
from support.browser import Browser

ORCA = shutil.which("orca")
# espeak-ng's default rate, 175 words a minute, as characters a second: how long a text
# takes to hear.
CHARACTERS_A_SECOND = 175 * 6 / 60

Utterance = collections.namedtuple("Utterance", "time text echo")

DESK = r"""
set -eu
Xvfb -displayfd 5 -screen 0 1280x900x24 -nolisten tcp 5>"$DESK/display" >/dev/null 2>&1 &
while [ ! -s "$DESK/display" ]; do sleep 0.05; done
export DISPLAY=":$(cat "$DESK/display")"
dbus-daemon --session --fork --print-address=3 3>"$DESK/bus"
export DBUS_SESSION_BUS_ADDRESS="$(cat "$DESK/bus")"
/usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
for i in $(seq 100); do
  dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
    org.freedesktop.DBus.Properties.Set string:org.a11y.Status string:IsEnabled variant:boolean:true \
    >/dev/null 2>&1 && break
  sleep 0.05
done
# Speech goes to espeak-ng through speech-dispatcher, and its sound nowhere: ALSA's null
# device (no sound card, no sound server here; without a device the speech waits for one).
mkdir -p "$XDG_CONFIG_HOME/speech-dispatcher"
printf 'pcm.!default { type null }\n' >"$HOME/.asoundrc"
printf 'AudioOutputMethod "alsa"\nDefaultModule espeak-ng\nAddModule "espeak-ng" "sd_espeak-ng" "espeak-ng.conf"\n' \
  >"$XDG_CONFIG_HOME/speech-dispatcher/speechd.conf"
# Orca's debug file is written through a buffer it never flushes: opened line-buffered
# here, each utterance is in the file as it is said.
python3 -c '
import builtins, runpy, sys
log = sys.argv[1]
real = builtins.open
builtins.open = lambda f, mode="r", *a, **k: real(f, mode, 1) if f == log else real(f, mode, *a, **k)
sys.argv = ["orca", "-d", "braille", "--debug-file=" + log]
runpy.run_path("/usr/bin/orca", run_name="__main__")
' "$DESK/orca.log" >"$DESK/orca.out" 2>&1 &
echo ready >"$DESK/ready"
wait
"""


class Desk:
    def __init__(self):
        self.home = tempfile.mkdtemp(prefix="zyphgen-listener-")
        run = os.path.join(self.home, "run")
        os.mkdir(run, 0o700)
        self.env = {"PATH": "/usr/bin:/bin", "HOME": self.home, "DESK": self.home, "XDG_RUNTIME_DIR": run,
                    "XDG_CONFIG_HOME": os.path.join(self.home, "config"),
                    "XDG_DATA_HOME": os.path.join(self.home, "data"), "XDG_CACHE_HOME": os.path.join(self.home, "cache"),
                    "LANG": "C.UTF-8"}
        script = os.path.join(self.home, "desk.sh")
        with open(script, "w") as f:
            f.write(DESK)
        self.process = subprocess.Popen(["unshare", "--pid", "--fork", "--mount-proc", "--kill-child",
                                         "bash", script], env=self.env, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        self.browser = None
        try:
            self._wait_for(lambda: os.path.exists(os.path.join(self.home, "ready")), "the desk")
            with open(os.path.join(self.home, "display")) as f:
                self.env["DISPLAY"] = ":" + f.read().strip()
            with open(os.path.join(self.home, "bus")) as f:
                self.env["DBUS_SESSION_BUS_ADDRESS"] = f.read().strip()
            self.log = os.path.join(self.home, "orca.log")
            self._wait_for(lambda: os.path.exists(self.log) and self.said_since(0), "Orca's first words")
            inside = self._inside()
            # Entering a mount namespace puts a process at that namespace's own root: --root and
            # --wd keep the desk's, which in a chroot (a fresh debootstrap system) is the chroot.
            enter = ["nsenter", "--target", str(inside), "--pid", "--mount", "--root", "--wd", "--"]
            self.browser = Browser(desk=(enter, self.env))
        except Exception:
            self.close()
            raise

    def _inside(self):
        """The host's id of the desk's first process, to start more inside its namespace."""
        with open("/proc/%d/task/%d/children" % (self.process.pid, self.process.pid)) as f:
            return int(f.read().split()[0])

    def _wait_for(self, ready, what, timeout=60):
        deadline = time.monotonic() + timeout
        while not ready():
            if self.process.poll() is not None or time.monotonic() > deadline:
                raise RuntimeError("%s did not come up" % what)
            time.sleep(0.1)

    def mark(self):
        return os.path.getsize(self.log)

    def said_since(self, mark):
        """What Orca said after `mark`, each utterance as (time in seconds, text, echo): echo
        is whether Orca said it while handling a key press itself (its key echo), not for
        something the page or the browser did."""
        out = []
        echo = False
        with open(self.log, encoding="utf-8", errors="replace") as f:
            f.seek(mark)
            for line in f:
                if line.startswith(("vvvvv PROCESS ATSPI_KEY_PRESSED_EVENT", "^^^^^ PROCESS ATSPI_KEY_PRESSED_EVENT")):
                    echo = line.startswith("v")
                    continue
                # A key's echo is logged as its name, a blank and the voice ('M ' {...});
                # other speech as the text with the voice right after it ('...'{...}), or
                # a list of voices.
                m = re.match(r"(\d\d):(\d\d):(\d\d\.\d+) - SPEECH OUTPUT: '(.*)' ?(?:\{.*\}|\[.*\])?\s*$", line)
                if m:
                    h, mi, s, text = m.groups()
                    out.append(Utterance(int(h) * 3600 + int(mi) * 60 + float(s), text.strip(), echo))
        return out

    def keys_since(self, mark):
        """The keys Orca was told were pressed after `mark`, by their names (M, 1, BackSpace):
        what reaches it from the keyboard through the accessibility bus."""
        with open(self.log, encoding="utf-8", errors="replace") as f:
            f.seek(mark)
            return re.findall(r"^vvvvv PROCESS ATSPI_KEY_PRESSED_EVENT: '(.*)' \(\d+\) vvvvv$", f.read(), re.M)

    def xdotool(self, *args):
        subprocess.run(["xdotool", *args], env=self.env, check=True, stdout=subprocess.DEVNULL)

    def close(self):
        try:
            if self.browser:
                self.browser.close()
        finally:
            # The desk's first process ends every other in its namespace with it; unshare
            # itself waits for it and pays no heed to a plain terminate.
            try:
                os.kill(self._inside(), 9)
                asked = True
            except (OSError, IndexError, ValueError):
                asked = False
            processes.stop(self.process, 20, asked)
            shutil.rmtree(self.home, ignore_errors=True)


def seconds_to_hear(texts):
    return sum(len(t) for t in texts) / CHARACTERS_A_SECOND


# One walk through the page, as docs/listening.md gives it: each step's title and its keys
# (xdotool's names), typed a quarter of a second apart, or slowly where a person types so.
WALK = [("n (no music)", ["n"]), ("space (to the menu)", ["space"]), ("3 (the modding request)", ["3"]),
        ("M, 1 typed slowly", ["M", "1"]), ("Backspace", ["BackSpace"]), ("Enter (next field)", ["Return"]),
        ("the other answers, each ended with Enter", ["Return"] * 7),
        ("Esc at the menu (the closing screen)", ["Escape"])]
SLOWLY = ("M, 1 typed slowly",)


def hear(desk, keys, delay=250, settle=2.5):
    """What Orca says from typing `keys` until it has been quiet for `settle` seconds (15 at
    most), as Utterance."""
    mark = desk.mark()
    for key in keys:
        desk.xdotool("key", "--delay", str(delay), key)
    deadline = time.monotonic() + 15
    heard = []
    while time.monotonic() < deadline:
        time.sleep(settle)
        now = desk.said_since(mark)
        if now == heard and now:
            break
        heard = now
    return heard


def transcript():
    """The walk's transcript in docs/listening.md's form, for the page in build-web/site or
    in ZYPHGEN_SITE (the page as it was, built elsewhere)."""
    from support.browser import Page, Server
    desk = Desk()
    server = None
    try:
        server = Server()
        Page(desk.browser, server.url)
        desk.xdotool("mousemove", "500", "300", "click", "1")
        time.sleep(1.5)
        for title, keys in WALK:
            heard = hear(desk, keys, 700 if title in SLOWLY else 250)
            print("**%s**\n" % title)
            for u in heard:
                print("    + %.2f s  %s%s" % (u.time - heard[0].time, u.text, "  (key echo)" if u.echo else ""))
            print("" if heard else "    (nothing)\n", flush=True)
    finally:
        if server:
            server.close()
        desk.close()


if __name__ == "__main__":
    transcript()
