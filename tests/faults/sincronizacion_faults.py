#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The Tulmira authors
# SPDX-License-Identifier: GPL-3.0-or-later
"""`tulmira --sincronizar-vdir` killed with SIGKILL under strace before each rename, unlink and
write it makes in turn, then run again with no fault: personas.dat, every card and the set of
files end as one uninterrupted run from the same start leaves them. The start makes one sync do
all of it: change personas.dat, edit a card, write a new card, remove a card, write the state."""

import argparse
import concurrent.futures
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

SKIP = 77  # CTest's SKIP_RETURN_CODE for this script

WIDTHS = (25, 20, 20, 15, 25)
STATE = ".tulmira-estado"
# The writes a sync is about to make, there only while it makes them.
PLAN = ".tulmira-pendiente"
# The kill points: each call of these the clean run makes.
CALLS = ("rename", "renameat", "renameat2", "unlink", "unlinkat", "write", "pwrite64", "writev")
# What the store names a file it is writing, beside the target; a SIGKILL may leave one.
HIDDEN = re.compile(r"^\..+\.[A-Za-z0-9]{6}$")
RUNTIME_FAILED = "CHECK failed: sanitizer_"  # a sanitizer's runtime, not the program, gave up
OTHER_PRODID = "PRODID:-//Otro programa//Agenda 1.0//EN"


def line(*fields):
    quoted = ['"' + value.ljust(width)[:width] + '"' for value, width in zip(fields, WIDTHS)]
    return (",".join(quoted) + "\r\n").encode("cp1252")


ABAD = ("Abad", "Ana", "Calle Mayor 1", "555 0100", "ana@example.org")
BENITEZ = ("Benítez", "Bruno", "Plaza Real 2", "555 0200", "bruno@example.org")
CANO = ("Cano", "Carmen", "", "555 0300", "")
DIAZ = ("Díaz", "Dolores", "Rúa Nova 4", "", "lola@example.org")
ESTEBAN = ("Esteban", "Elena", "", "555 0500", "")
FUENTES = ("Fuentes", "Félix", "Camino Alto 6", "555 0600", "felix@example.org")
ABAD_MOVIL = "600 999 000"
BENITEZ_CORREO = "bruno@nuevo.example"
# A card another program adds, under a name of its own.
AJENA_NOMBRE = "contacto del movil.vcf"
AJENA = (b"BEGIN:VCARD\r\nVERSION:3.0\r\n" + OTHER_PRODID.encode() + b"\r\nUID:otro-0001\r\n"
         b"N:Gil;Gonzalo;;;\r\nFN:Gonzalo Gil\r\nTEL;TYPE=CELL:555 0700\r\n"
         b"NOTE:Tarjeta de otro programa\r\nEND:VCARD\r\n")
EXTRA_A = b"NOTE:Llamar por la tarde\\, tras las cinco\r\nBDAY:1980-04-02\r\nX-FAVORITO:1\r\n"
EXTRA_B = b"item1.URL:https://example.org/bruno\r\nitem1.X-ABLABEL:_$!<HomePage>!$_\r\n"


class Run:
    def __init__(self, returncode, stdout, stderr):
        self.returncode = returncode
        self.stdout = stdout
        self.stderr = stderr

    @property
    def killed(self):
        return self.returncode in (-signal.SIGKILL, 128 + signal.SIGKILL)

    def describe(self):
        if self.killed:
            return "killed"
        text = f"exit {self.returncode}"
        return f"{text} ({self.stderr.strip().splitlines()[-1]})" if self.stderr.strip() else text


class Context:
    def __init__(self, program):
        self.program = os.path.abspath(program)
        self.root = tempfile.mkdtemp(prefix="tulmira-sync-faults-")
        self.counter = 0
        self.lock = threading.Lock()
        self.violations = []
        self.not_judged = []
        # LeakSanitizer stops the world with ptrace, which fails under strace.
        options = os.environ.get("ASAN_OPTIONS", "")
        options = (options + ":" if options else "") + "detect_leaks=0"
        self.env = dict(os.environ, ASAN_OPTIONS=options, LC_ALL="C.UTF-8")
        for variable in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"):
            self.env.pop(variable, None)

    def close(self):
        shutil.rmtree(self.root, ignore_errors=True)

    def directory(self):
        with self.lock:
            self.counter += 1
            path = os.path.join(self.root, str(self.counter))
        os.mkdir(path)
        return path

    def run(self, cwd, prefix=()):
        try:
            done = subprocess.run([*prefix, self.program, "--sincronizar-vdir", "vdir"], cwd=cwd,
                                  env=self.env, stdin=subprocess.DEVNULL, capture_output=True,
                                  timeout=60)
        except subprocess.TimeoutExpired:
            return Run(-signal.SIGKILL, "", "timed out")
        return Run(done.returncode, done.stdout.decode("utf-8", "replace"),
                   done.stderr.decode("utf-8", "replace"))

    def violation(self, text):
        with self.lock:
            self.violations.append(text)


def read(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except FileNotFoundError:
        return None


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def card_of(vdir, surname):
    """The one card file whose N starts with this surname."""
    names = [n for n in os.listdir(vdir) if n.endswith(".vcf")
             and f"\r\nN:{surname};".encode() in read(os.path.join(vdir, n))]
    if len(names) != 1:
        sys.exit(f"{len(names)} cards of {surname} after the first sync")
    return names[0]


def tulmira_card(surname, vdir):
    return os.path.join(vdir, card_of(vdir, surname))


def synced(context, records):
    """A directory synced once with these records, its vdir as the sync left it."""
    path = context.directory()
    write(os.path.join(path, "personas.dat"), b"".join(line(*r) for r in records))
    first = context.run(path)
    if first.returncode != 0:
        sys.exit(f"the first sync failed: {first.describe()}")
    return path, os.path.join(path, "vdir")


def edited_elsewhere(path, phone, extra):
    """Another program's edit of a card: its phone, its PRODID and lines of its own."""
    text = read(path)
    text = re.sub(rb"\r\nTEL[^\r]*", b"\r\nTEL;TYPE=CELL:" + phone.encode(), text)
    text = re.sub(rb"\r\nPRODID[^\r]*", b"\r\n" + OTHER_PRODID.encode(), text)
    write(path, text.replace(b"END:VCARD", extra + b"END:VCARD"))


def start_changes(context):
    """Synced once, then changed on both sides so that the next sync does every kind of write.
    Elsewhere: Abad's phone changed by a program that adds lines of its own, Benítez given more
    lines only, Esteban's card deleted, a new card. In Tulmira: Benítez's e-mail changed, Cano
    deleted, Fuentes added."""
    path, vdir = synced(context, (ABAD, BENITEZ, CANO, DIAZ, ESTEBAN))
    edited_elsewhere(tulmira_card("Abad", vdir), ABAD_MOVIL, EXTRA_A)
    benitez = tulmira_card("Benítez", vdir)
    write(benitez, read(benitez).replace(b"END:VCARD", EXTRA_B + b"END:VCARD"))
    os.remove(tulmira_card("Esteban", vdir))
    write(os.path.join(vdir, AJENA_NOMBRE), AJENA)
    records = [line(*r) for r in (ABAD, BENITEZ, CANO, DIAZ, ESTEBAN)]
    records[1] = line(*BENITEZ[:4], BENITEZ_CORREO)
    del records[2]
    records.append(line(*FUENTES))
    write(os.path.join(path, "personas.dat"), b"".join(records))
    return path


def start_conflict(context):
    """Abad's phone changed on both sides to different values: the card keeps the other side's,
    Tulmira's is kept as a contact and card of its own."""
    path, vdir = synced(context, (ABAD, BENITEZ))
    edited_elsewhere(tulmira_card("Abad", vdir), ABAD_MOVIL, EXTRA_A)
    write(os.path.join(path, "personas.dat"),
          line(*ABAD[:3], "555 0199", ABAD[4]) + line(*BENITEZ))
    return path


def start_first(context):
    """No state yet: a card equal to Abad that another program wrote, with more lines, pairs;
    the new card comes in, the other records go out as new cards."""
    path = context.directory()
    vdir = os.path.join(path, "vdir")
    os.mkdir(vdir)
    write(os.path.join(path, "personas.dat"), b"".join(line(*r) for r in (ABAD, BENITEZ, CANO)))
    write(os.path.join(vdir, "abad.vcf"),
          b"BEGIN:VCARD\r\nVERSION:3.0\r\n" + OTHER_PRODID.encode() + b"\r\nUID:otro-abad\r\n"
          b"N:Abad;Ana;;;\r\nFN:Ana Abad\r\nADR;TYPE=HOME:;;Calle Mayor 1;;;;\r\n"
          b"TEL;TYPE=CELL:555 0100\r\nEMAIL:ana@example.org\r\n" + EXTRA_A + b"END:VCARD\r\n")
    write(os.path.join(vdir, AJENA_NOMBRE), AJENA)
    return path


# More new cards than the sync writes in one batch, so that a kill also falls between batches.
MUCHOS = (ABAD, BENITEZ, CANO, DIAZ, ESTEBAN, FUENTES,
          *((f"Pérez {n}", "Pilar", "", f"555 08{n:02}", "") for n in range(1, 6)))


def start_many(context):
    """No state yet and an empty vdir: every record goes out as a new card."""
    path = context.directory()
    os.mkdir(os.path.join(path, "vdir"))
    write(os.path.join(path, "personas.dat"), b"".join(line(*r) for r in MUCHOS))
    return path


GIL = ("Gil", "Gonzalo", "", "555 0700", "")
# Each start, with what one uninterrupted sync from it must give: the records, the exit status,
# the lines each surname's one card keeps, the surnames with no card.
STARTS = {
    "changes": (start_changes, [(*ABAD[:3], ABAD_MOVIL, ABAD[4]),
                                (*BENITEZ[:4], BENITEZ_CORREO), DIAZ, FUENTES, GIL], 0,
                {"Abad": EXTRA_A + OTHER_PRODID.encode(),
                 "Benítez": EXTRA_B + BENITEZ_CORREO.encode(), "Gil": AJENA},
                ("Cano", "Esteban")),
    "conflict": (start_conflict, [(*ABAD[:3], ABAD_MOVIL, ABAD[4]),
                                  (*ABAD[:3], "555 0199", ABAD[4]), BENITEZ], 3,
                 {"Benítez": b""}, ()),
    "first": (start_first, [ABAD, BENITEZ, CANO, GIL], 0,
              {"Abad": EXTRA_A + OTHER_PRODID.encode(), "Gil": AJENA, "Benítez": b"",
               "Cano": b""}, ()),
    "many": (start_many, list(MUCHOS), 0, {r[0]: b"" for r in MUCHOS}, ()),
}


def outcome(path):
    """What the comparison looks at: personas.dat's bytes, each card's, the files there are
    (the store's hidden files a kill may leave aside), and those hidden files."""
    vdir = os.path.join(path, "vdir")
    files = {}
    left = []
    for directory, prefix in ((path, ""), (vdir, "vdir/")):
        for name in os.listdir(directory):
            if directory == path and name == "vdir":
                continue
            if HIDDEN.match(name):
                left.append(prefix + name)
            else:
                files[prefix + name] = read(os.path.join(directory, name))
    return files, left


def compared(files, reference):
    """The differences of `files` from `reference`, the state's bytes aside."""
    found = []
    for name in sorted(set(files) | set(reference)):
        if name not in files:
            found.append(f"{name} is missing")
        elif name not in reference:
            found.append(f"{name} is extra")
        elif name != "vdir/" + STATE and files[name] != reference[name]:
            found.append(f"{name} differs")
    return found


def check_clean(files, run, expected):
    """The uninterrupted run itself: every change made, no contact or line lost or doubled."""
    _, records, status, kept, gone = expected
    found = []
    data = files.get("personas.dat") or b""
    got = sorted(data[i:i + 121] for i in range(0, len(data), 121))
    if got != sorted(line(*r) for r in records):
        found.append(f"personas.dat holds {got!r}")
    cards = {n: v for n, v in files.items() if n.endswith(".vcf")}
    if len(cards) != len(records):
        found.append(f"{len(cards)} cards for {len(records)} records: {sorted(cards)}")
    if "vdir/" + STATE not in files:
        found.append("no state")
    for surname, lines in kept.items():
        mine = [v for v in cards.values() if f"\r\nN:{surname};".encode() in v]
        if len(mine) != 1:
            found.append(f"{len(mine)} cards of {surname}")
        elif any(l not in mine[0] for l in lines.split(b"\r\n") if l):
            found.append(f"the card of {surname} lost lines: {mine[0]!r}")
    for surname in gone:
        if any(f"\r\nN:{surname};".encode() in v for v in cards.values()):
            found.append(f"a card of {surname}, deleted, is there")
    if run.returncode != status:
        found.append(f"the run ended {run.describe()}, not {status}")
    return found


def count_calls(context, start):
    """How many of each kill point's call the clean run makes, as strace's when= counts them."""
    path = start(context)
    trace = os.path.join(path, "..", f"trace-{os.path.basename(path)}")
    done = context.run(path, prefix=("strace", "-f", "-qq", "-o", trace,
                                     "-e", "trace=" + ",".join(CALLS)))
    if done.returncode not in (0, 3):
        sys.exit(f"the sync failed under strace: {done.describe()}")
    counts = {}
    call = re.compile(r"^\d+\s+([a-z0-9_]+)\(")
    with open(trace, encoding="utf-8", errors="replace") as f:
        for text in f:
            match = call.match(text)
            if match and match.group(1) in CALLS:
                counts[match.group(1)] = counts.get(match.group(1), 0) + 1
    os.remove(trace)
    return counts


def killed_run(context, label, start, name, k, reference, status):
    label = f"{label}: SIGKILL before {name} #{k}"
    path = start(context)
    initial, _ = outcome(path)
    run = context.run(path, prefix=("strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=" + name,
                                    "-e", f"inject={name}:signal=SIGKILL:when={k}"))
    if RUNTIME_FAILED in run.stderr:
        with context.lock:
            context.not_judged.append(label)
        return
    if not run.killed:
        context.violation(f"{label}: the run was not killed but ended {run.describe()}")
    # Each file, right after the kill, holds its old bytes or its new ones, or is not there.
    files, _ = outcome(path)
    for file in sorted(set(files) | set(initial)):
        if file not in ("vdir/" + STATE, "vdir/" + PLAN) and files.get(file) not in (
                initial.get(file), reference.get(file)):
            context.violation(f"{label}: after the kill {file} holds neither its old nor its new "
                              "bytes")
    again = context.run(path)
    # A conflict the killed run already kept twice is no conflict for this one.
    if again.returncode not in (0, status):
        context.violation(f"{label}: the run after it ended {again.describe()}")
    files, left = outcome(path)
    for text in compared(files, reference):
        context.violation(f"{label}: {text} [{again.describe()}]")
    # And it is settled: one more run changes no contact and no card. The hidden files a kill
    # left stay until they are an hour old, so that no other writer's is taken; then they go.
    for name in left:
        old = time.time() - 2 * 3600
        os.utime(os.path.join(path, name), (old, old))
    third = context.run(path)
    settled, still = outcome(path)
    for text in compared(settled, files):
        context.violation(f"{label}: one more run changed it: {text} [{third.describe()}]")
    if still:
        context.violation(f"{label}: hidden files the kill left are still there, over an hour "
                          f"old, after the next two syncs: {' '.join(still)}")


def sweep(context):
    jobs = []
    for label, expected in STARTS.items():
        start, status = expected[0], expected[2]
        path = start(context)
        clean = context.run(path)
        reference, left = outcome(path)
        for text in check_clean(reference, clean, expected) + [f"left {n}" for n in left]:
            context.violation(f"{label}: uninterrupted run: {text}")
        counts = count_calls(context, start)
        print(f"{label}: kill points " + " ".join(f"{name}x{n}"
                                                  for name, n in sorted(counts.items())))
        jobs += [(label, start, name, k, reference, status)
                 for name, n in sorted(counts.items()) for k in range(1, n + 1)]
    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
        for future in [pool.submit(killed_run, context, *job) for job in jobs]:
            future.result()
    for text in sorted(context.violations):
        print("VIOLATION " + text)
    for text in sorted(context.not_judged):
        print("not judged (the sanitizer runtime failed): " + text)
    print(f"{len(jobs)} killed runs, {len(context.violations)} violations")
    return 1 if context.violations else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("tulmira", help="the tulmira program")
    arguments = parser.parse_args()
    if shutil.which("strace") is None:
        print("SKIP: strace is not installed (scripts/install-deps.sh installs it)")
        return SKIP
    probe = subprocess.run(["strace", "-qq", "-o", "/dev/null", "true"], capture_output=True)
    if probe.returncode != 0:
        print("SKIP: strace cannot trace here: " + probe.stderr.decode(errors="replace"))
        return SKIP
    context = Context(arguments.tulmira)
    try:
        return sweep(context)
    finally:
        context.close()


if __name__ == "__main__":
    sys.exit(main())
