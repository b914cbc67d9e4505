"""Music through SDL's disk output: sound goes out after Y and keeps going past several
song lengths, none after N or with a bad module, and none once the process has ended."""

import os
import struct
import time
import unittest

from support.harness import Session, read_bytes, scratch_folder

MODULE_NAME = b"\xff.\xff"
BYTES_PER_SECOND = 48000 * 2 * 2  # the output: 48 kHz, 16-bit, stereo


def short_module():
    """A one-pattern song of 64 rows at one tick a row (about 1.3 s), one looping square
    wave sounding all through: a song that falls silent unless it starts over."""
    header = b"zyphgen test".ljust(20, b"\0")
    sample_words = 32
    header += b"square".ljust(22, b"\0") + struct.pack(">HBBHH", sample_words, 0, 64, 0, sample_words)
    for _ in range(30):
        header += b"\0" * 22 + struct.pack(">HBBHH", 0, 0, 0, 0, 1)
    header += bytes([1, 0]) + bytes(128) + b"M.K."
    pattern = bytearray(1024)
    period = 428  # C-2
    # Row 0, channel 1: sample 1 at the period, and speed 1 (effect F01).
    pattern[0:4] = bytes([(1 & 0xF0) | (period >> 8), period & 0xFF, ((1 & 0x0F) << 4) | 0x0F, 0x01])
    sample = (b"\x60" * sample_words + b"\xa0" * sample_words)
    return header + bytes(pattern) + sample


def loud(chunk):
    count = len(chunk) // 2
    if count == 0:
        return 0
    values = struct.unpack("<%dh" % count, chunk[:count * 2])
    return max(abs(v) for v in values)


class MusicOnDisk(unittest.TestCase):
    def run_with(self, answer, module, listen=1.0):
        """One run to the menu and out, listening on the intro for `listen` seconds: several
        song lengths where music plays; where none may, long enough for the output's first
        buffers to have come had it started (it starts with the intro, or never)."""
        folder = scratch_folder(self)
        audio = os.path.join(folder, "audio.raw")
        if module is not None:
            with open(os.path.join(folder.encode(), MODULE_NAME), "wb") as f:
                f.write(module)
        env = {"SDL_AUDIODRIVER": "disk", "SDL_DISKAUDIOFILE": audio}
        with Session(cwd=folder, env=env) as s:
            s.wait_text(26, 5, "want some muzic :")
            s.send(answer)
            s.wait_text(56, 13, "zyph")
            s.pump(listen)
            during = read_bytes(audio) if os.path.exists(audio) else b""
            s.send(" ")
            s.wait_text(16, 14, "[ 1 ]  member application")
            s.send("x")
            self.assertEqual(s.wait_exit(), 0)
            raw = bytes(s.raw)
        size_at_end = os.path.getsize(audio) if os.path.exists(audio) else 0
        time.sleep(0.5)
        size_after = os.path.getsize(audio) if os.path.exists(audio) else 0
        return during, size_at_end, size_after, raw

    def test_y_plays_on_past_several_song_lengths_and_stops_with_the_process(self):
        during, at_end, after, _ = self.run_with("y", short_module(), listen=5.0)
        self.assertGreater(len(during), 3 * BYTES_PER_SECOND)
        # The last half second before leaving the intro, nearly four song lengths in.
        self.assertGreater(loud(during[-BYTES_PER_SECOND // 2:]), 1000)
        self.assertEqual(at_end, after)

    def test_n_plays_nothing(self):
        during, at_end, _, _ = self.run_with("n", short_module())
        self.assertEqual(loud(during), 0)
        self.assertEqual(at_end, len(during) if during else 0)

    def test_a_bad_module_plays_nothing(self):
        # Its "Not a mod" is drawn behind the echo and covered by the intro at once; the
        # message itself is checked on the test machine.
        for name, module in [("missing", None), ("not a module", b"\x00" * 4000),
                             ("cut short", short_module()[:1500])]:
            with self.subTest(name):
                during, at_end, after, _ = self.run_with("y", module)
                self.assertEqual(loud(during), 0)
                self.assertEqual(at_end, after)


if __name__ == "__main__":
    unittest.main()
