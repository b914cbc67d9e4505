"""The audio stack comes into the process only when music is asked for, a program without
its sound backend plays on in silence, and on every way out the sound dies away instead of
stopping mid-wave."""

import array
import grp
import os
import pwd
import shutil
import signal
import subprocess
import time
import unittest

from support import harness
from support.cases import one_test_per_case
from support.clients import optional
from support.harness import Session, read_bytes, scratch_folder
from test_faults import assert_shell_finds_the_terminal_as_it_was
from test_music import MODULE_NAME, short_module

AUDIO_LIBRARIES = ("libSDL2", "libxmp", "libasound", "libpulse", "zyphgen-sound")
FRAMES_PER_MS = 48


def mapped_audio(pid):
    with open("/proc/%d/maps" % pid) as f:
        maps = f.read()
    return sorted({name for name in AUDIO_LIBRARIES if name in maps})


def start_with_module(folder):
    with open(os.path.join(folder.encode(), MODULE_NAME), "wb") as f:
        f.write(short_module())
    audio = os.path.join(folder, "audio.raw")
    return audio, {"SDL_AUDIODRIVER": "disk", "SDL_DISKAUDIOFILE": audio}


class AudioStackOnlyForMusic(unittest.TestCase):
    def test_the_program_itself_links_no_audio_library(self):
        linked = subprocess.run(["ldd", harness.ZYPHGEN], capture_output=True, text=True, check=True).stdout
        self.assertEqual([name for name in AUDIO_LIBRARIES if name in linked], [], linked)

    def test_the_backend_is_mapped_once_music_is_asked_for_and_not_before(self):
        for answer, mapped in [("n", []), ("y", ["libSDL2", "libxmp", "zyphgen-sound"])]:
            with self.subTest(answer):
                folder = scratch_folder(self)
                audio, env = start_with_module(folder)
                with Session(cwd=folder, env=env) as s:
                    s.wait_text(26, 5, "want some muzic :")
                    self.assertEqual(mapped_audio(s.proc.pid), [])
                    s.send(answer)
                    s.wait_text(56, 13, "zyph")
                    s.pump(0.5)
                    # The sound server's client libraries come with SDL only if it picks them.
                    found = [name for name in mapped_audio(s.proc.pid) if name not in ("libasound", "libpulse")]
                    self.assertEqual(found, mapped)
                    s.send(" ")
                    s.wait_text(16, 14, "[ 1 ]  member application")
                    s.send("x")
                    self.assertEqual(s.wait_exit(), 0)
                self.assertEqual(os.path.exists(audio), answer == "y")

    def test_an_installed_program_finds_its_backend_in_its_library_folder(self):
        prefix = scratch_folder(self)
        build = os.path.dirname(os.path.abspath(harness.ZYPHGEN))
        subprocess.run(["cmake", "--install", build, "--prefix", prefix], check=True, capture_output=True)
        backend = os.path.join(prefix, "lib", "zyphgen", "zyphgen-sound.so")
        self.assertTrue(os.path.exists(backend))
        folder = scratch_folder(self)
        audio, env = start_with_module(folder)
        with Session(cwd=folder, env=env, argv=[os.path.join(prefix, "bin", "zyphgen")]) as s:
            s.wait_text(26, 5, "want some muzic :")
            s.send("y")
            s.wait_text(56, 13, "zyph")
            s.pump(0.5)
            with open("/proc/%d/maps" % s.proc.pid) as f:
                self.assertIn(backend, f.read())
            s.send(" ")
            s.wait_text(16, 14, "[ 1 ]  member application")
            s.send("x")
            self.assertEqual(s.wait_exit(), 0)
        self.assertTrue(os.path.exists(audio))

    def check_fallback(self, case):
        if case in ("owned by another user", "writable by a group not the owner's own") and os.geteuid() != 0:
            self.skipTest(optional("only root can give a file away"))
        alone = scratch_folder(self)
        program = os.path.join(alone, "zyphgen")
        shutil.copy(harness.ZYPHGEN, program)
        backend = os.path.join(alone, "zyphgen-sound.so")
        if case == "not a library":
            with open(backend, "wb") as f:
                f.write(b"\x7fELF" + b"\x00" * 200)
        elif case == "another library":
            shutil.copy("/lib/x86_64-linux-gnu/libm.so.6", backend)
        elif case == "cut short":
            # Inside its loaded segments: mapped, it faults on first touch.
            with open(built_backend(), "rb") as f, open(backend, "wb") as cut:
                cut.write(f.read(8000))
        elif case == "a symlink to a planted one":
            planted = plant_backend(scratch_folder(self), open_folder=True)
            os.symlink(planted, backend)
        elif case == "writable by a group not the owner's own":
            plant_backend(alone, group=(NO_SUCH_GROUP, 0o775))
        elif case != "missing":
            plant_backend(alone, open_folder=case == "in a folder others may write",
                          open_file=case == "writable by others",
                          owner=65534 if case == "owned by another user" else None)
        folder = scratch_folder(self)
        audio, env = start_with_module(folder)
        with Session(cwd=folder, env=env, argv=[program]) as s:
            s.wait_text(26, 5, "want some muzic :")
            s.send("y")
            s.wait_text(56, 13, "zyph")
            s.pump(0.5)
            self.assertEqual(mapped_audio(s.proc.pid), [])
            s.send(" ")
            s.wait_text(16, 14, "[ 1 ]  member application")
            s.send("x")
            self.assertEqual(s.wait_exit(), 0)
            # Nothing about the backend reached the screen.
            self.assertNotIn(b"zyphgen-sound", bytes(s.raw))
            assert_shell_finds_the_terminal_as_it_was(self, s)
        self.assertFalse(os.path.exists(audio))

    def test_a_backend_only_its_user_may_change_is_loaded(self):
        """A symlink to the backend built with the program, and a backend made under the
        umask 002 that Debian gives its users, writable by the user's own group."""
        for case in ["a symlink to the built one", "writable by the owner's own group"]:
            if case == "writable by the owner's own group" and not own_group_alone():
                continue  # the test's user shares its group: it is right to refuse that
            with self.subTest(case):
                alone = scratch_folder(self)
                program = os.path.join(alone, "zyphgen")
                shutil.copy(harness.ZYPHGEN, program)
                if case == "a symlink to the built one":
                    os.symlink(built_backend(), os.path.join(alone, "zyphgen-sound.so"))
                else:
                    plant_backend(alone, group=(os.getegid(), 0o775))
                folder = scratch_folder(self)
                audio, env = start_with_module(folder)
                with Session(cwd=folder, env=env, argv=[program]) as s:
                    s.wait_text(26, 5, "want some muzic :")
                    s.send("y")
                    s.wait_text(56, 13, "zyph")
                    s.pump(0.5)
                    self.assertIn("zyphgen-sound", mapped_audio(s.proc.pid))
                    s.send(" ")
                    s.wait_text(16, 14, "[ 1 ]  member application")
                    s.send("x")
                    self.assertEqual(s.wait_exit(), 0)
                self.assertTrue(os.path.exists(audio))

    def test_a_backend_that_crashes_as_it_loads_leaves_the_terminal_as_it_was(self):
        alone = scratch_folder(self)
        program = os.path.join(alone, "zyphgen")
        shutil.copy(harness.ZYPHGEN, program)
        source = os.path.join(alone, "crash.c")
        with open(source, "w") as f:
            f.write("__attribute__((constructor)) static void crash(void) { *(volatile int *)0 = 1; }\n")
        subprocess.run(["cc", "-shared", "-fPIC", "-o", os.path.join(alone, "zyphgen-sound.so"), source],
                       check=True, capture_output=True)
        folder = scratch_folder(self)
        _, env = start_with_module(folder)
        with Session(cwd=folder, env=env, argv=[program]) as s:
            s.wait_text(26, 5, "want some muzic :")
            s.send("y")
            self.assertEqual(s.wait_exit(), -signal.SIGSEGV)
            assert_shell_finds_the_terminal_as_it_was(self, s)


# A program without a backend it may load, each way its backend can be unusable: one test
# each, since every one waits on the intro's fade.
one_test_per_case(
    AudioStackOnlyForMusic, "test_without_a_usable_backend_the_music_falls_back_to_silence",
    {case: (case,) for case in ["missing", "not a library", "another library", "cut short", "writable by others",
                                "in a folder others may write", "a symlink to a planted one", "owned by another user",
                                "writable by a group not the owner's own"]},
    AudioStackOnlyForMusic.check_fallback)


def built_backend():
    return os.path.join(os.path.dirname(os.path.abspath(harness.ZYPHGEN)), "zyphgen-sound.so")


def own_group_alone():
    """Whether the test's user is the one member of its own group."""
    gid, name = os.getegid(), pwd.getpwuid(os.geteuid()).pw_name
    members = set(grp.getgrgid(gid).gr_mem) | {user.pw_name for user in pwd.getpwall() if user.pw_gid == gid}
    return members == {name}


# A group id that names no group, so no one can say who is in it.
NO_SUCH_GROUP = 54321


def plant_backend(folder, open_folder=False, open_file=False, owner=None, group=None):
    """A working copy of the backend, and who besides its user could have put or changed
    it there: the folder or the file open to everyone, another owner, or `group` (a group
    id and the mode it has on file and folder)."""
    backend = os.path.join(folder, "zyphgen-sound.so")
    shutil.copy(built_backend(), backend)
    if open_folder:
        os.chmod(folder, 0o1777)
    if open_file:
        os.chmod(backend, 0o666)
    if owner is not None:
        os.chown(backend, owner, owner)
    if group is not None:
        for path in (folder, backend):
            os.chown(path, -1, group[0])
            os.chmod(path, group[1])
    return backend


def peak(samples):
    return max((abs(v) for v in samples), default=0)


class SoundDiesAwayOnEveryWayOut(unittest.TestCase):
    def test_the_last_sound_before_the_device_closes_is_a_ramp_to_silence(self):
        ways = {
            "x on the menu": lambda s: s.send("x"),
            "ctrl-c": lambda s: s.send("ctrl-c"),
            "SIGTERM": lambda s: s.proc.send_signal(signal.SIGTERM),
            "the terminal hangs up": lambda s: s.hang_up(),
        }
        for way, leave in ways.items():
            with self.subTest(way):
                folder = scratch_folder(self)
                audio, env = start_with_module(folder)
                with Session(cwd=folder, env=env) as s:
                    s.wait_text(26, 5, "want some muzic :")
                    s.send("y")
                    s.wait_text(56, 13, "zyph")
                    s.send(" ")
                    s.wait_text(16, 14, "[ 1 ]  member application")
                    s.pump(0.5)
                    leave(s)
                    end = time.monotonic() + 10
                    while s.proc.poll() is None and time.monotonic() < end:
                        if s.master >= 0:
                            s.pump(0.05)
                        else:
                            time.sleep(0.05)
                    self.assertIsNotNone(s.proc.poll(), "the program did not end")
                samples = array.array("h")
                samples.frombytes(read_bytes(audio))
                left = samples[0::2]
                last = max(i for i, v in enumerate(left) if v != 0)
                ramp = 5 * FRAMES_PER_MS
                # The music as it played just before the ramp, and the last millisecond of
                # sound: a cut leaves that at full level, a ramp nearly at zero.
                before = left[last - ramp - 20 * FRAMES_PER_MS:last - ramp]
                final = left[last - FRAMES_PER_MS:last + 1]
                self.assertGreater(peak(before), 1000)
                self.assertLess(peak(final), peak(before) // 4, (peak(before), list(final[-8:])))


if __name__ == "__main__":
    unittest.main()
