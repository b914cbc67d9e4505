"""A fade on a real terminal looks like a fade on a VGA: frames at intermediate
brightness while it runs, the exact colours once it is over."""

import unittest

import pyte

from support.harness import Session
from support.vga import vga_hex


class MenuFadeIn(unittest.TestCase):
    def test_menu_fades_in_through_intermediate_brightness_to_the_exact_colours(self):
        with Session() as s:
            s.wait_text(26, 5, "want some muzic :")
            s.send("n")
            s.wait_text(56, 13, "zyph")
            start = len(s.raw)
            s.send(" ", pause=0.0)
            s.wait_text(16, 14, "[ 1 ]  member application")
            s.settle()
            # Replay what the terminal was sent since the intro's key, frame by frame, and
            # watch the menu's "1" (green) and its bracket (light green).
            replay = pyte.Screen(80, 25)
            stream = pyte.ByteStream(replay)
            stream.feed(bytes(s.raw[:start]))
            seen_digit, seen_bracket = [], []
            for frame in bytes(s.raw[start:]).split(b"\x1b[?2026l"):
                stream.feed(frame + b"\x1b[?2026l")
                if replay.buffer[13][17].data == "1":
                    seen_digit.append(replay.buffer[13][17].fg)
                    seen_bracket.append(replay.buffer[13][15].fg)
        green, light_green = vga_hex(2), vga_hex(10)
        self.assertEqual(seen_digit[-1], green)
        self.assertEqual(seen_bracket[-1], light_green)

        def green_level(hex_colour):
            return int(hex_colour[2:4], 16) if len(hex_colour) == 6 else None
        levels = [green_level(c) for c in seen_digit]
        between = [v for v in levels if v is not None and 0 < v < 0xAA]
        self.assertGreaterEqual(len(between), 3, seen_digit)
        # Each step is a DAC level as the VGA shows it: its six bits in proportion to full scale.
        dac_levels = {(v * 255 + 31) // 63 for v in range(64)}
        self.assertLessEqual(set(between), dac_levels, seen_digit)
        # Brightness only rises during a fade-in.
        numeric = [v for v in levels if v is not None]
        self.assertEqual(numeric, sorted(numeric))


if __name__ == "__main__":
    unittest.main()
