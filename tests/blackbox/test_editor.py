"""The field editor in a real terminal, in the member form: the phone template's fixed
characters, Backspace over them, the refusal signal, a full field, Enter's carriage
return."""

import os
import unittest

from support.harness import Session, read_bytes
from support.flows import to_menu


class PhoneFieldInTheMemberForm(unittest.TestCase):
    def test_editing_as_a_person_types(self):
        with Session() as s:
            to_menu(s)
            s.send("1")
            s.wait_text(13, 8, "alias    :")
            for _ in range(4):  # alias, realname, yrs.alive, address: left empty
                s.send(b"\r")
            s.wait_for(lambda: s.cursor() == (25, 12), what="the cursor past the phone field's ["
                       )
            s.send(b"123")
            s.wait_text(24, 12, "[123]")
            # The ] is stepped over, not typed: the cursor stands on the sixth cell.
            s.wait_for(lambda: s.cursor() == (29, 12), what="the cursor past the ]")
            s.send("backspace")
            # ] and 3 go; the cell shows the fill, the ] stays drawn.
            s.wait_for(lambda: s.cursor() == (27, 12) and s.text(24, 5 + 7, 5) == "[12 ]", what="the 3 taken back")
            bells = s.screen.bells
            s.send(["backspace", "backspace"])
            s.wait_for(lambda: s.cursor() == (25, 12), what="the cursor back on the first cell")
            self.assertEqual(s.screen.bells, bells)
            # Nothing left to take back: the refusal (a bell with no audio output).
            s.send("backspace", pause=0.2)
            self.assertEqual(s.screen.bells, bells + 1)
            self.assertEqual(s.cursor(), (25, 12))
            # Typed full: a further key is neither shown nor stored.
            s.send(b"5551234567")
            s.wait_text(24, 12, "[555]123-4567")
            s.send(b"9")
            s.pump(0.2)
            self.assertEqual(s.text(24, 12, 14), "[555]123-4567 ")
            s.send(b"\r")
            # The voice phone: 4 then Enter stores a carriage return (the console takes the
            # cursor to column 1 of the row), which the file then leaves out.
            s.wait_for(lambda: s.cursor() == (25, 13), what="the next field")
            s.send(b"4\r")
            s.wait_for(lambda: s.cursor() == (24, 14), what="the time zone field")
            for _ in range(10):
                s.send(b"\r")
            s.wait_text(16, 14, "[ 1 ]  member application")
            s.send("x")
            self.assertEqual(s.wait_exit(), 0)
            data = read_bytes(os.path.join(s.folder, "Zyph_mem.APP"))
        lines = data.split(b"\r\n")
        self.assertEqual(lines[6], b"DaTa \x9foNe#     : [555]123-4567")
        self.assertEqual(lines[7], b"Voi\x9be \x9foNe#    : [4")
        self.assertEqual(len(data), 335 + len("555]123-4567") + 1)


class Paste(unittest.TestCase):
    def test_text_pasted_in_one_go_arrives_whole(self):
        # More keys at once than the PC's 15-key buffer holds: the rest wait their turn.
        with Session() as s:
            to_menu(s)
            s.send("3")
            s.wait_text(13, 8, "BBS Name    :")
            pasted = b"a pasted line of thirty-four char"
            s.send(pasted + b"\r", pause=0.3)
            s.wait_text(27, 8, pasted.decode())
            s.wait_for(lambda: s.cursor() == (27, 9), what="the next field")


if __name__ == "__main__":
    unittest.main()
