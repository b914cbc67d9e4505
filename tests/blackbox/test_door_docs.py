"""Every door command of README.md and docs/door.md, read from the documents themselves,
runs zyphgen as the door's own account and never as root: socat's su=, inetd's user field,
sshd's Match User and the account's own authorized_keys, and the systemd unit's account.
A sysop copies these as root, so a door command that names no account runs callers as
root; one the check cannot place fails it too."""

import os
import re
import unittest

TOP = os.path.join(os.path.dirname(__file__), "..", "..")
DOCUMENTS = ("README.md", os.path.join("docs", "door.md"))
SERVICE = os.path.join(TOP, "packaging", "zyphgen-door@.service")

INETD_LINE = re.compile(r"^\S+\s+stream\s+tcp\d?\s+(?:no)?wait(?:\.\d+)?\s+([^\s.:]+)\S*\s+\S+")
# What puts a door to work, as opposed to a mere mention of the script or its settings.
LAUNCHERS = re.compile(r"TCP-LISTEN|EXEC:|ForceCommand|command=\"|telnetd\b|ExecStart|systemctl\s+(?:enable|start)"
                       r"|\bsudo\s+-u|\brunuser\b|\bsu\s+-c")


def code_of(text):
    """The document's code: each fenced or indented block whole, and each inline span, with
    the paragraph's text before it (where a key's authorized_keys file is named)."""
    pieces, block, fenced, paragraph, last = [], [], False, [], []

    def end_block():
        if block:
            pieces.append(("\n".join(block), " ".join(paragraph or last)))
            block.clear()

    lines = text.splitlines()
    for i, line in enumerate(lines):
        if line.lstrip().startswith("```"):
            if fenced:
                end_block()
            fenced = not fenced
            continue
        if fenced:
            block.append(line)
            continue
        previous_blank_or_code = i == 0 or not lines[i - 1].strip() or bool(block)
        if line.startswith("    ") and line.strip() and previous_blank_or_code:
            block.append(line.strip())
            continue
        end_block()
        if not line.strip():
            last, paragraph = paragraph or last, []
            continue
        paragraph.append(line.strip())
        joined = " ".join(paragraph)
        # Spans that end on this line (a span may run over a line end).
        for span in re.findall(r"`([^`]+)`", joined):
            if not any(span == seen and context == joined for seen, context in pieces):
                pieces.append((span, joined))
    end_block()
    # A span seen again as the paragraph grows is the same span.
    unique = []
    for code, context in pieces:
        if all(code != c or not context.startswith(x) for c, x in unique):
            unique.append((code, context))
    return unique


def door_accounts(texts):
    """The accounts the documents make for doors (adduser --system ... NAME)."""
    names = set()
    for text in texts:
        names.update(re.findall(r"adduser --system\b[^\n`]*?\s([a-z_][a-z0-9_-]*)\s*$", text, re.M))
    return names


def unit_account():
    with open(SERVICE, encoding="utf-8") as f:
        settings = dict(re.findall(r"^(\w+)=(.*)$", f.read(), re.M))
    if settings.get("DynamicUser") == "yes":
        return settings.get("User", "the unit's own dynamic account")
    return settings.get("User", "root")


def account_of(code, context, homes):
    """The account a door command runs zyphgen as, or None where it names none. Raises
    LookupError for a door command the check cannot place."""
    if "TCP-LISTEN" in code or "EXEC:" in code:
        found = re.search(r"\bsu(?:-d)?=([^,\s']+)", code)
        return found.group(1) if found else None
    if "ForceCommand" in code:
        found = re.search(r"^Match\s+User\s+(\S+)\s*$(?:(?!^Match).)*?ForceCommand", code, re.M | re.S)
        return found.group(1) if found else None
    if 'command="' in code:
        # The key's account is the one whose authorized_keys holds it, named before it.
        for home, name in homes.items():
            if os.path.join(home, ".ssh", "authorized_keys") in context:
                return name
        return None
    if "ExecStart" in code or re.search(r"systemctl\s+(?:enable|start)", code):
        if "zyphgen-door" not in code:
            raise LookupError(code)
        return unit_account()
    lines = [line for line in code.splitlines() if "zyphgen-door" in line and "telnetd" in line]
    if lines:
        users = []
        for line in lines:
            found = INETD_LINE.match(line.strip())
            if not found:
                raise LookupError(line)
            users.append(found.group(1))
        return users[0] if len(set(users)) == 1 else None
    found = re.search(r"\b(?:sudo\s+-u|runuser\s+-u)\s+(\S+)", code)
    if found:
        return found.group(1)
    if "telnetd" in code and "zyphgen-door" not in code:
        return "not a door"
    raise LookupError(code)


class DoorCommandsInTheDocuments(unittest.TestCase):
    def test_every_door_command_runs_as_the_doors_account(self):
        texts = {}
        for name in DOCUMENTS:
            with open(os.path.join(TOP, name), encoding="utf-8") as f:
                texts[name] = f.read()
        accounts = door_accounts(texts.values())
        self.assertEqual(accounts, {"zyphgen"}, "the account docs/door.md makes")
        homes = {}
        for text in texts.values():
            for home, name in re.findall(r"adduser --system\b.*?--home (\S+).*?\s(\S+)\s*$", text, re.M):
                homes[home] = name
        accounts.add(unit_account())
        wrong, commands = [], {name: [] for name in DOCUMENTS}
        for name, text in texts.items():
            for code, context in code_of(text):
                if not (LAUNCHERS.search(code) and re.search(r"zyphgen|telnetd", code)):
                    continue
                try:
                    account = account_of(code, context, homes)
                except LookupError as error:
                    wrong.append("%s: a door command the check cannot place: %s" % (name, error))
                    continue
                if account == "not a door":
                    continue
                commands[name].append(code)
                if account is None or account == "root" or account not in accounts:
                    wrong.append("%s: runs as %s: %s" % (name, account or "root (it names no account)", code))
        self.assertEqual(wrong, [])
        # What the documents must hold: every kind of door in docs/door.md, the one
        # command in the README.
        door_md = "\n".join(commands[DOCUMENTS[1]])
        for kind in ("su=zyphgen", "stream  tcp  nowait  zyphgen", "Match User zyphgen", 'command="',
                     "systemctl enable --now zyphgen-door.socket"):
            self.assertIn(kind, door_md)
        self.assertIn("systemctl enable --now zyphgen-door.socket", "\n".join(commands[DOCUMENTS[0]]))

    def test_the_check_finds_a_door_that_runs_as_root(self):
        # The README's socat lines as they were once written, and a bare telnetd line.
        homes = {"/srv/zyphgen": "zyphgen"}
        for code in ("socat TCP-LISTEN:2323,reuseaddr,fork EXEC:'/usr/sbin/telnetd -h -E /usr/bin/zyphgen-door',nofork",
                     "TERM=ansi socat TCP-LISTEN:2300,reuseaddr,fork EXEC:/usr/bin/zyphgen-door",
                     "telnet stream tcp nowait root /usr/sbin/telnetd telnetd -h -E /usr/bin/zyphgen-door",
                     "ForceCommand /usr/bin/zyphgen-door"):
            self.assertIn(account_of(code, "", homes), (None, "root"), code)
        with self.assertRaises(LookupError):
            account_of("telnetd -h -E /usr/bin/zyphgen-door", "", homes)


if __name__ == "__main__":
    unittest.main()
