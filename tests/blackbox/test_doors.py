"""zyphgen offered to callers as docs/door.md says, on 127.0.0.1: Debian's telnet client
against telnetd running the door script (from inetd and from a socket listener), ssh against
a throwaway sshd with a forced command, and a raw client on a raw TCP line. In each a whole
form is typed as a person would, and the caller's answer file is checked byte for byte.
And the picture on the terminals callers come with: the 16 colours as the Linux console and
the ANSI.SYS-class clients of bulletin boards read them, and block art in TrueType fonts."""

import getpass
import os
import random
import re
import shlex
import shutil
import signal
import socket
import subprocess
import tempfile
import time
import unittest
from concurrent.futures import ThreadPoolExecutor

from support.harness import Session, ZYPHGEN, read_bytes
from support.vga import vga_hex
from test_files import THREE_LINES, three_fields_ended
from support.flows import to_menu

TOP = os.path.join(os.path.dirname(__file__), "..", "..")
MENU_IMAGE = os.path.join(TOP, "src", "program", "screens", "images", "2-menu.xb")
TOOLS = {"telnet": "/usr/bin/telnet", "telnetd": "/usr/sbin/telnetd", "inetd": "/usr/sbin/inetutils-inetd",
         "socat": "/usr/bin/socat", "ssh": "/usr/bin/ssh", "sshd": "/usr/sbin/sshd",
         "ssh-keygen": "/usr/bin/ssh-keygen"}

# The request form as a person fills it in, and the file that must come of it. The é is
# typed as the caller's UTF-8 terminal sends it and stored as its CP437 byte.
ANSWERS = ["THE GRID \u00e9", "OPERATOR", "5551234567", "", "HOMEBREW", "NEW MENU SET", "", ""]
REQUEST_FILE = (b" zyph  [ReQueSTS]\r\n\r\n"
                b"bbs name       : THE GRID \x82\r\n"
                b"sops name      : OPERATOR\r\n"
                b"bbss #        : [555]123-4567\r\n"
                b"nup / affils   : \r\n"
                b"bbs program    : HOMEBREW\r\n"
                b"request : NEW MENU SET\r\n"
                b"        : \r\n"
                b"        : \r\n")


DOOR_SCRIPT = os.path.join(TOP, "packaging", "zyphgen-door")


def door_script(callers, music=""):
    """The shipped door script, its settings made for this test as a sysop would edit them:
    the callers' folder, the music, and the program (which the install writes in)."""
    with open(DOOR_SCRIPT, encoding="utf-8") as f:
        script = f.read()
    for name, value in (("callers", callers), ("music", music), ("program", os.path.abspath(ZYPHGEN))):
        script, count = re.subn(r"^%s=.*$" % name, "%s=%s" % (name, shlex.quote(value)), script, flags=re.M)
        assert count == 1, "packaging/zyphgen-door has no one %s= setting" % name
    return script


def free_port():
    """A port free now, below the kernel's ephemeral range: a port the kernel handed out
    could meanwhile be a client's own end of a connection (the tests' telnet and ssh callers
    run side by side), and the server's bind would then fail."""
    with open("/proc/sys/net/ipv4/ip_local_port_range") as f:
        ephemeral = int(f.read().split()[0])
    while True:
        port = random.randrange(10000, max(ephemeral, 10001))
        with socket.socket() as s:
            try:
                s.bind(("127.0.0.1", port))
            except OSError:
                continue
            return port


class DoorFolder(unittest.TestCase):
    """A folder for the door: its script, its callers' folders and whatever the servers
    need, all removed again, with every server started here stopped."""

    @classmethod
    def setUpClass(cls):
        missing = [path for path in TOOLS.values() if not os.access(path, os.X_OK)]
        if missing:
            raise AssertionError("missing %s: scripts/install-deps.sh installs them" % ", ".join(missing))

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="zyphgen-door-")
        self.addCleanup(shutil.rmtree, self.folder, True)
        self.callers = os.path.join(self.folder, "callers")
        os.mkdir(self.callers)
        self.door = os.path.join(self.folder, "zyphgen-door")
        with open(self.door, "w") as f:
            f.write(door_script(self.callers))
        os.chmod(self.door, 0o755)
        self.port = free_port()

    def serve(self, argv, env=None):
        """Starts a server in a process group of its own; stops the group at the end."""
        log = open(os.path.join(self.folder, os.path.basename(argv[0]) + ".log"), "wb")
        self.addCleanup(log.close)
        server = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                                  env=env or {"PATH": "/usr/bin:/bin:/usr/sbin:/sbin"}, start_new_session=True)
        self.addCleanup(self.stop, server)
        end = time.monotonic() + 10
        while time.monotonic() < end:
            if server.poll() is not None:
                self.fail("%s ended at once:\n%s" % (argv[0], self.log_of(argv[0])))
            if self.listening():
                return server
            time.sleep(0.05)
        self.fail("%s never listened on port %d" % (argv[0], self.port))

    def listening(self):
        """Whether something listens on the port, found without connecting: a connection
        would be a caller, and start a door."""
        with open("/proc/net/tcp") as f:
            for line in f.readlines()[1:]:
                local, state = line.split()[1], line.split()[3]
                if state == "0A" and int(local.split(":")[1], 16) == self.port:
                    return True
        return False

    @staticmethod
    def stop(server):
        try:
            os.killpg(server.pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
        try:
            server.wait(5)
        except subprocess.TimeoutExpired:
            os.killpg(server.pid, signal.SIGKILL)
            server.wait()

    def log_of(self, program):
        try:
            return read_bytes(os.path.join(self.folder, os.path.basename(program) + ".log")).decode("utf-8", "replace")
        except OSError:
            return ""



class Door(DoorFolder):
    def fill_request_form(self, s, enter=b"\r"):
        to_menu(s)
        s.send("3")
        s.wait_text(13, 8, "BBS Name    :")
        s.wait_for(lambda: s.cursor() == (27, 8), what="the cursor in the first field")
        for answer in ANSWERS:
            s.send(list(answer), pause=0.01)
            s.send(enter, pause=0.05)
        s.wait_text(16, 14, "[ 1 ]  member application", timeout=10)
        s.send("x")
        s.wait_text(4, 10, "Renaming :", timeout=10)

    def caller_folders(self):
        return [os.path.join(self.callers, name) for name in sorted(os.listdir(self.callers))]

    def expect_one_caller_with_the_request(self):
        folders = self.caller_folders()
        self.assertEqual(len(folders), 1, folders)
        self.assertEqual(os.listdir(folders[0]), ["zyph_bbs.req"])
        self.assertEqual(read_bytes(os.path.join(folders[0], "zyph_bbs.req")), REQUEST_FILE)

    # Telnet: telnetd gives the door a terminal of its own and speaks telnet to the caller.

    def telnet_caller(self):
        with Session(argv=[TOOLS["telnet"], "-8", "-E", "127.0.0.1", str(self.port)]) as s:
            self.fill_request_form(s)
            s.wait_exit(timeout=10)
            self.assertIn("Connection closed by foreign host.", s.dump())
        self.expect_one_caller_with_the_request()

    def test_telnet_to_telnetd_from_inetd(self):
        conf = os.path.join(self.folder, "inetd.conf")
        with open(conf, "w") as f:
            f.write("127.0.0.1:%d stream tcp nowait %s %s telnetd -h -E %s\n"
                    % (self.port, getpass.getuser(), TOOLS["telnetd"], self.door))
        self.serve([TOOLS["inetd"], "-d", "-p", os.path.join(self.folder, "inetd.pid"), conf])
        self.telnet_caller()

    def test_telnet_to_telnetd_from_a_socket_listener(self):
        self.serve([TOOLS["socat"], "TCP-LISTEN:%d,bind=127.0.0.1,reuseaddr,fork" % self.port,
                    "EXEC:'%s -h -E %s',nofork" % (TOOLS["telnetd"], self.door)])
        self.telnet_caller()

    def doors_running(self):
        """The door's processes still at work: those whose folder is a caller's."""
        running = []
        for pid in filter(str.isdigit, os.listdir("/proc")):
            try:
                if os.readlink("/proc/%s/cwd" % pid).startswith(self.callers + "/"):
                    running.append(pid)
            except OSError:
                pass
        return running

    def callers_hang_up(self, client, count):
        """`count` callers, ten at a time, each dropping the line at some point of the run:
        at the prompt, on the menu, or three fields into the request form. None may leave
        an empty folder, and each ended answer must be on disk."""
        def caller(n):
            with Session(argv=client) as s:
                s.wait_text(26, 5, "want some muzic :", timeout=15)
                if n % 3 >= 1:
                    to_menu(s)
                if n % 3 == 2:
                    three_fields_ended(s)
                s.proc.kill()  # the client's end of the line goes

        with ThreadPoolExecutor(10) as pool:
            list(pool.map(caller, range(count)))
        end = time.monotonic() + 20
        while self.doors_running() and time.monotonic() < end:
            time.sleep(0.1)
        self.assertEqual(self.doors_running(), [])
        folders = self.caller_folders()
        self.assertEqual([f for f in folders if not os.listdir(f)], [], "empty caller folders were left")
        self.assertEqual(len(folders), len(range(2, count, 3)))
        for folder in folders:
            self.assertEqual(read_bytes(os.path.join(folder, "zyph_bbs.req")), THREE_LINES)

    def test_fifty_telnet_callers_hanging_up(self):
        self.serve([TOOLS["socat"], "TCP-LISTEN:%d,bind=127.0.0.1,reuseaddr,fork" % self.port,
                    "EXEC:'%s -h -E %s',nofork" % (TOOLS["telnetd"], self.door)])
        self.callers_hang_up([TOOLS["telnet"], "-8", "-E", "127.0.0.1", str(self.port)], 50)

    def test_ssh_callers_hanging_up(self):
        self.callers_hang_up(self.ssh_argv(self.start_sshd("key")), 12)

    # SSH: a throwaway sshd whose every login runs the door.

    def start_sshd(self, forced_by):
        """forced_by "config": the door is the forced command of a Match block for the
        caller's account; "key": of the caller's key, in authorized_keys."""
        keys = {}
        for name in ("host", "caller"):
            keys[name] = os.path.join(self.folder, name)
            subprocess.check_call([TOOLS["ssh-keygen"], "-q", "-t", "ed25519", "-N", "", "-f", keys[name]])
        caller_key = read_bytes(keys["caller"] + ".pub").decode()
        with open(os.path.join(self.folder, "authorized_keys"), "w") as f:
            f.write(caller_key if forced_by == "config" else 'restrict,pty,command="%s" %s' % (self.door, caller_key))
        with open(os.path.join(self.folder, "known_hosts"), "w") as f:
            f.write("[127.0.0.1]:%d %s" % (self.port, read_bytes(keys["host"] + ".pub").decode()))
        conf = os.path.join(self.folder, "sshd_config")
        lines = [
            "ListenAddress 127.0.0.1:%d" % self.port,
            "HostKey " + keys["host"],
            "PidFile " + os.path.join(self.folder, "sshd.pid"),
            "AuthorizedKeysFile " + os.path.join(self.folder, "authorized_keys"),
            # Keys only; root may log in (the test runs as root in CI) with this config alone.
            "AuthenticationMethods publickey",
            "PasswordAuthentication no",
            "KbdInteractiveAuthentication no",
            "PermitRootLogin prohibit-password",
            "UsePAM no",
            "StrictModes no",  # the keys sit under the world-writable /tmp
            "LogLevel ERROR",
        ]
        if forced_by == "config":
            lines += ["Match User " + getpass.getuser(), "    ForceCommand " + self.door, "    PermitTTY yes",
                      "    DisableForwarding yes", "    PermitUserRC no"]
        with open(conf, "w") as f:
            f.write("\n".join(lines) + "\n")
        if os.geteuid() == 0:
            # sshd's privilege separation needs it, empty. It stays: /run is cleared at boot,
            # and other sshd runs on this machine (tests side by side) may be using it.
            os.makedirs("/run/sshd", 0o755, exist_ok=True)
        self.serve([TOOLS["sshd"], "-D", "-e", "-f", conf])
        return keys["caller"]

    def ssh_argv(self, key):
        return [TOOLS["ssh"], "-F", "/dev/null", "-q", "-t", "-p", str(self.port), "-i", key,
                "-o", "IdentitiesOnly=yes", "-o", "BatchMode=yes", "-o", "StrictHostKeyChecking=yes",
                "-o", "UserKnownHostsFile=" + os.path.join(self.folder, "known_hosts"),
                "-o", "GlobalKnownHostsFile=/dev/null", getpass.getuser() + "@127.0.0.1",
                "asked for, but never run"]

    def ssh_caller(self, forced_by):
        key = self.start_sshd(forced_by)
        with Session(argv=self.ssh_argv(key)) as s:
            self.fill_request_form(s)
            self.assertEqual(s.wait_exit(timeout=10), 0, self.log_of("sshd"))
        self.expect_one_caller_with_the_request()

        # A caller who leaves at once leaves no folder behind, and the one before stays.
        with Session(argv=self.ssh_argv(key)) as s:
            to_menu(s)
            s.send("x")
            self.assertEqual(s.wait_exit(timeout=10), 0)
        self.expect_one_caller_with_the_request()

    def test_ssh_with_the_door_forced_for_the_account(self):
        self.ssh_caller("config")

    def test_ssh_with_the_door_forced_for_the_key(self):
        self.ssh_caller("key")

    # A raw TCP line: the door on the socket itself, a raw client, Enter sent as CR LF.

    def test_raw_client_on_a_raw_tcp_line_ending_lines_with_cr_lf(self):
        self.serve([TOOLS["socat"], "TCP-LISTEN:%d,bind=127.0.0.1,reuseaddr,fork" % self.port, "EXEC:" + self.door],
                   env={"PATH": "/usr/bin:/bin", "TERM": "ansi"})
        with Session(argv=[TOOLS["socat"], "-,rawer", "TCP:127.0.0.1:%d" % self.port]) as s:
            self.fill_request_form(s, enter=b"\r\n")
            s.wait_exit(timeout=10)
        self.expect_one_caller_with_the_request()


def image_cells(path):
    """An XBin screen's 2000 (character, attribute) cells: past the 11-byte header, with no
    palette, font or compression."""
    data = read_bytes(path)
    assert data[:5] == b"XBIN\x1a" and data[10] == 0, path
    return [(data[11 + 2 * i], data[12 + 2 * i]) for i in range(80 * 25)]


class SixteenColourCallers(unittest.TestCase):
    """The menu on 16-colour terminals: every cell's colours, as the terminal's own reading
    of the SGRs leaves them, must be those of the PC's text buffer."""

    def expect_menu_colours(self, env, sgr, **session):
        with Session(env=env, sgr=sgr, **session) as s:
            to_menu(s)
            s.settle()
            wrong = []
            for i, (ch, attribute) in enumerate(image_cells(MENU_IMAGE)):
                column, row = i % 80 + 1, i // 80 + 1
                want = (attribute & 15, (attribute >> 4) & 7)
                got = s.pc_colours(column, row)
                if ch in (0x00, 0x20, 0xFF):  # a blank shows its background alone
                    want, got = want[1], got[1]
                if got != want:
                    wrong.append("(%d, %d) %r want %r" % (column, row, got, want))
            self.assertEqual(wrong[:10], [], "%d cells wrong" % len(wrong))
            # A green digit right after a light green bracket: the two greens differ only in the bright bit.
            self.assertEqual(s.pc_colours(16, 14)[0], 10)
            self.assertEqual(s.pc_colours(18, 14)[0], 2)
            s.send("x")
            self.assertEqual(s.wait_exit(), 0)

    def test_the_linux_console(self):
        self.expect_menu_colours({"COLORTERM": "", "TERM": "linux"}, "linux", linux_console=True)

    def test_a_utf8_terminal_of_16_colours_read_as_the_linux_console_does(self):
        self.expect_menu_colours({"COLORTERM": "", "TERM": "ansi"}, "linux")

    def test_an_ansi_sys_class_bulletin_board_client(self):
        self.expect_menu_colours({"COLORTERM": "", "TERM": "ansi", "LANG": "C"}, "ansi.sys", cp437=True)


class BlockArt(unittest.TestCase):
    """A TrueType font's full block leaves a seam between rows: on a UTF-8 terminal of any
    colour the menu's full blocks come as blanks in the block's colour, and to a CP437 caller,
    whose font is a bitmap, as the block itself."""

    def menu_blocks(self, env, **session):
        blocks = [(i, attribute) for i, (ch, attribute) in enumerate(image_cells(MENU_IMAGE)) if ch == 0xDB]
        self.assertGreater(len(blocks), 50)
        with Session(env=env, **session) as s:
            to_menu(s)
            s.settle()
            shown = [(s.text(i % 80 + 1, i // 80 + 1, 1), s.bg(i % 80 + 1, i // 80 + 1)) for i, _ in blocks]
            s.send("x")
            self.assertEqual(s.wait_exit(), 0)
        return blocks, shown

    def test_truecolour_blocks_are_blanks_in_their_colour(self):
        blocks, shown = self.menu_blocks({})
        self.assertEqual(shown, [(" ", vga_hex(attribute & 15)) for _, attribute in blocks])

    def test_a_cp437_caller_gets_the_block_itself(self):
        blocks, shown = self.menu_blocks({"LANG": "C", "TERM": "ansi", "COLORTERM": ""}, cp437=True)
        self.assertEqual([glyph for glyph, _ in shown], ["\u2588"] * len(blocks))


if __name__ == "__main__":
    unittest.main()
