"""The door systemd runs: zyphgen installed as `cmake --install` installs it, its service's
ExecStart read from the installed unit and run through systemd's own socket activation
(systemd-socket-activate, as the socket unit's Accept=yes does, without systemd as PID 1)
as the unit's account, and a caller on Debian's telnet client filling in a form. The
answers must be in the unit's state folder, the door account's alone; with the music
setting of a drop-in, the sysop's module waits in the caller's folder for the call."""

import os
import re
import shlex
import subprocess
import unittest

import test_doors
from support.harness import Session, ZYPHGEN, read_bytes
from test_doors import REQUEST_FILE, TOOLS

BUILD = os.path.dirname(os.path.abspath(ZYPHGEN))
ACTIVATE = "/usr/bin/systemd-socket-activate"
MODULE_NAME = b"\xff.\xff"
# A uid of the range systemd hands out to DynamicUser= services (61184-65519) and no account
# of this machine has: the door's account as systemd would make it.
DYNAMIC_UID = 61184 + os.getpid() % 4000


def unit_settings(path, section):
    """A unit file's settings of one section, in order, as (name, value) pairs, with the
    continuation lines joined."""
    settings, current = [], None
    with open(path, encoding="utf-8") as f:
        text = re.sub(r"\\\n", " ", f.read())
    for line in text.splitlines():
        line = line.strip()
        if not line or line[0] in "#;":
            continue
        if line.startswith("["):
            current = line
        elif current == "[%s]" % section:
            name, _, value = line.partition("=")
            settings.append((name.strip(), value.strip()))
    return settings


def environment_of(settings):
    """Environment= as systemd reads it: quoted assignments, the later ones winning."""
    env = {}
    for name, value in settings:
        if name == "Environment":
            for word in shlex.split(value):
                key, _, val = word.partition("=")
                env[key] = val
    return env


def exec_start(value, env, state):
    """ExecStart's command line as systemd runs it: its words, then %S, %% and ${NAME}
    expanded in each."""
    words = []
    for word in shlex.split(value):
        word = re.sub(r"%[S%]", lambda m: state if m.group(0) == "%S" else "%", word)
        word = re.sub(r"\$\{(\w+)\}", lambda m: env.get(m.group(1), ""), word)
        words.append(word)
    return words


class SocketActivatedDoor(test_doors.DoorFolder):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        if not os.access(ACTIVATE, os.X_OK):
            raise AssertionError("missing %s: scripts/install-deps.sh installs systemd" % ACTIVATE)

    def setUp(self):
        super().setUp()
        # The door's account must reach what is installed here, as it reaches /usr.
        os.chmod(self.folder, 0o755)
        self.prefix = os.path.join(self.folder, "prefix")
        # A component of its own, so that the build folder's install_manifest.txt stays.
        subprocess.run(["cmake", "--install", BUILD, "--prefix", self.prefix, "--component", "Unspecified"],
                       check=True, stdout=subprocess.DEVNULL)
        self.units = os.path.join(self.prefix, "lib", "systemd", "system")
        self.service = unit_settings(os.path.join(self.units, "zyphgen-door@.service"), "Service")
        self.socket = unit_settings(os.path.join(self.units, "zyphgen-door.socket"), "Socket")

    def setting(self, name, settings=None):
        values = [value for key, value in (settings or self.service) if key == name]
        self.assertEqual(len(values), 1, "the unit has %d %s=" % (len(values), name))
        return values[0]

    def start_door(self, drop_in=""):
        """The socket and service as systemd would run them, on this test's port: the state
        folder made as StateDirectory= makes it, for the account the unit names."""
        self.assertEqual(self.setting("Accept", self.socket), "yes")
        self.assertEqual(self.setting("DynamicUser"), "yes")
        self.assertEqual(self.setting("StandardInput"), "socket")
        if os.geteuid() == 0:
            self.uid = DYNAMIC_UID
            run_as = ["/usr/bin/setpriv", "--reuid=%d" % self.uid, "--regid=%d" % self.uid, "--clear-groups",
                      "--no-new-privs", "--"]
        else:
            # Not root, the test can be no other account than its own: still not root's.
            self.uid, run_as = os.getuid(), []
        state = os.path.join(self.folder, "state")
        os.mkdir(state)
        self.state = os.path.join(state, self.setting("StateDirectory"))
        os.mkdir(self.state, int(self.setting("StateDirectoryMode"), 8))
        os.chown(self.state, self.uid, self.uid)
        env = environment_of(self.service + [("Environment", drop_in)] if drop_in else self.service)
        argv = exec_start(self.setting("ExecStart"), env, state)
        self.assertEqual(argv[0], "/usr/sbin/telnetd")
        # The unit's umask, in the listener for its callers to inherit.
        old = os.umask(int(self.setting("UMask"), 8))
        try:
            self.serve([ACTIVATE, "--accept", "--inetd", "-l", "127.0.0.1:%d" % self.port] + run_as + argv)
        finally:
            os.umask(old)

    def caller_folders(self):
        return [os.path.join(self.state, name) for name in sorted(os.listdir(self.state))]

    def expect_owned_by_the_door(self, path, mode):
        info = os.lstat(path)
        self.assertEqual((info.st_uid, oct(info.st_mode & 0o7777)), (self.uid, oct(mode)), path)
        self.assertNotEqual(info.st_uid, 0)

    def test_a_telnet_caller_fills_in_the_request_and_the_answers_are_the_doors(self):
        self.start_door()
        with Session(argv=[TOOLS["telnet"], "-8", "-E", "127.0.0.1", str(self.port)]) as s:
            test_doors.Door.fill_request_form(self, s)
            s.wait_exit(timeout=10)
        folders = self.caller_folders()
        self.assertEqual(len(folders), 1, folders)
        self.assertEqual(os.listdir(folders[0]), ["zyph_bbs.req"])
        self.assertEqual(read_bytes(os.path.join(folders[0], "zyph_bbs.req")), REQUEST_FILE)
        self.expect_owned_by_the_door(folders[0], 0o700)
        self.expect_owned_by_the_door(os.path.join(folders[0], "zyph_bbs.req"), 0o600)

    def test_the_music_of_a_drop_in_waits_in_each_callers_folder(self):
        demo = os.path.join(self.prefix, "share", "zyphgen", "demo.mod")
        self.start_door(drop_in="ZYPHGEN_DOOR_MUSIC=%s" % demo)
        with Session(argv=[TOOLS["telnet"], "-8", "-E", "127.0.0.1", str(self.port)]) as s:
            s.wait_text(26, 5, "want some muzic :", timeout=15)
            folders = self.caller_folders()
            self.assertEqual(len(folders), 1, folders)
            module = os.path.join(folders[0].encode(), MODULE_NAME)
            self.assertEqual(read_bytes(module), read_bytes(demo))
            self.expect_owned_by_the_door(module, 0o600)
            self.assertFalse(os.path.islink(module))
            s.send("y")
            s.send(" ")
            s.wait_text(16, 14, "[ 1 ]  member application")
            s.send("x")
            s.wait_exit(timeout=10)
        # The copy goes with the call; a caller who answered nothing leaves no folder.
        self.assertEqual(self.caller_folders(), [])


if __name__ == "__main__":
    unittest.main()
