"""The ways through the program that many tests take to reach what they test."""


def to_menu(s):
    """From the start to the menu in a terminal session: no music, the intro skipped."""
    s.wait_text(26, 5, "want some muzic :")
    s.send("n")
    s.send(" ")  # ends the intro
    s.wait_text(16, 14, "[ 1 ]  member application")
