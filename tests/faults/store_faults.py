#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The Tulmira authors
# SPDX-License-Identifier: GPL-3.0-or-later
"""Drives the store from outside through the `operar` driver: system calls failing or killing it
under strace, a file-size limit, and two processes changing personas.dat at once. After each run
the contact file must hold exactly its old bytes or exactly the new ones."""

import argparse
import concurrent.futures
import os
import re
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import threading

SKIP = 77  # CTest's SKIP_RETURN_CODE for this script

DATA = "personas.dat"
TEMP = "temp.tmp"
TARGET = "real/contactos.dat"  # what the link layout's personas.dat points to
MODE = 0o640  # not the umask default, so that a replacement that loses the mode shows
WIDTHS = (25, 20, 20, 15, 25)
LINE = re.compile(b",".join(rb'"[^"\r\n]{%d}"' % width for width in WIDTHS) + b"\r\n")
LINE_LENGTH = 121
RUNTIME_FAILED = "CHECK failed: sanitizer_"  # a sanitizer's runtime, not the store, gave up
HIDDEN = re.compile(r"^\.(personas\.dat|contactos\.dat|temp\.tmp)\.[A-Za-z0-9]{6}$")

# Each call the store may make on the way to a changed file, with the errors injected into it:
# EIO for all; ENOENT where a failure could be misread as "no file"; the rest exercise retries.
ERRORS = {
    "write": ["EIO", "ENOSPC", "EINTR"],
    "pwrite64": ["EIO", "ENOSPC"],
    "writev": ["EIO", "ENOSPC"],
    "fsync": ["EIO"],
    "fdatasync": ["EIO"],
    "rename": ["EIO", "EXDEV"],
    "renameat": ["EIO", "EXDEV"],
    "renameat2": ["EIO", "EXDEV"],
    "open": ["EIO", "ENOENT", "EACCES"],
    "openat": ["EIO", "ENOENT", "EACCES"],
    "stat": ["EIO", "ENOENT"],
    "lstat": ["EIO", "ENOENT"],
    "fstat": ["EIO"],
    "newfstatat": ["EIO", "ENOENT"],
    "statx": ["EIO", "ENOENT"],
    "readlink": ["EIO", "ENOENT"],
    "readlinkat": ["EIO", "ENOENT"],
    "read": ["EIO", "EINTR"],
    "pread64": ["EIO"],
    "flock": ["EIO", "EWOULDBLOCK"],
    "fcntl": ["EIO"],
    "fchmod": ["EIO"],
    "fchown": ["EPERM"],
    "ftruncate": ["EIO"],
    "lseek": ["EIO"],
}
STAT_CALLS = ("stat", "lstat", "fstat", "newfstatat", "statx")
WRITE_CALLS = ("write", "pwrite64", "writev")

LAYOUTS = ("plain", "link")


def line(*fields):
    quoted = ['"' + value.ljust(width)[:width] + '"' for value, width in zip(fields, WIDTHS)]
    return (",".join(quoted) + "\r\n").encode("cp1252")


def records(surnames):
    return b"".join(line(s, "Ana", "Calle Mayor 1", "555 0100", "") for s in surnames)


# Unsorted, with a byte above 0x7F, so that a sort, a delete and an append all change it.
OLD = records(["Ruiz", "Abad", "Muñoz", "Gil"])
OLD_TEMP = records(["Viejo"])

OPERATIONS = {
    "append": ["agregar", "Zapata"],
    "sort": ["ordenar"],
    "delete": ["borrar", "1"],
}


class Run:
    """One driver run: its outcome as the test sees it."""

    def __init__(self, returncode, stderr, timed_out=False):
        self.returncode = returncode
        self.stderr = stderr.strip()
        self.timed_out = timed_out

    @property
    def killed(self):
        return not self.timed_out and (self.returncode < 0 or self.returncode > 128)

    def describe(self):
        if self.timed_out:
            return "timed out"
        if self.returncode < 0:
            return f"killed by {signal.Signals(-self.returncode).name}"
        text = f"exit {self.returncode}"
        return f"{text} ({self.stderr.splitlines()[-1]})" if self.stderr else text


class Context:
    def __init__(self, driver):
        self.driver = os.path.abspath(driver)
        self.root = tempfile.mkdtemp(prefix="tulmira-faults-")
        self.counter = 0
        self.lock = threading.Lock()
        self.violations = []
        self.disturbed = []
        # LeakSanitizer stops the world with ptrace, which fails under strace.
        options = os.environ.get("ASAN_OPTIONS", "")
        options = (options + ":" if options else "") + "detect_leaks=0"
        self.env = dict(os.environ, ASAN_OPTIONS=options)

    def close(self):
        shutil.rmtree(self.root, ignore_errors=True)

    def directory(self, layout):
        with self.lock:
            self.counter += 1
            path = os.path.join(self.root, str(self.counter))
        os.mkdir(path)
        if layout == "link":
            os.mkdir(os.path.join(path, "real"))
            write_file(os.path.join(path, TARGET), OLD)
            os.symlink(TARGET, os.path.join(path, DATA))
        else:
            write_file(os.path.join(path, DATA), OLD)
        write_file(os.path.join(path, TEMP), OLD_TEMP)
        return path

    def run(self, cwd, arguments, prefix=(), timeout=60, env=None):
        try:
            done = subprocess.run([*prefix, self.driver, *arguments], cwd=cwd, env=env or self.env,
                                  stdin=subprocess.DEVNULL, capture_output=True, timeout=timeout)
        except subprocess.TimeoutExpired:
            return Run(-signal.SIGKILL, "", timed_out=True)
        return Run(done.returncode, done.stderr.decode("utf-8", "replace"))

    def violation(self, text):
        with self.lock:
            self.violations.append(text)

    def not_judged(self, text):
        with self.lock:
            self.disturbed.append(text)

    def finish(self, summary):
        for text in sorted(self.violations):
            print("VIOLATION " + text)
        for text in sorted(self.disturbed):
            print("not judged (the sanitizer runtime failed): " + text)
        print(f"{summary}, {len(self.violations)} violations")
        self.close()
        return 1 if self.violations else 0


def write_file(path, data):
    with open(path, "wb") as f:
        f.write(data)
    os.chmod(path, MODE)


def read_file(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except FileNotFoundError:
        return None


def show(data):
    if data is None:
        return "no file"
    whole, rest = divmod(len(data), LINE_LENGTH)
    tail = f" and {rest} bytes of a line ({data[-rest:]!r})" if rest else ""
    return f"{len(data)} bytes: {whole} lines{tail}"


def expected(context, operation, layout):
    """The bytes of the data file and of temp.tmp after a clean run of the operation."""
    path = context.directory(layout)
    done = context.run(path, OPERATIONS[operation])
    data = os.path.join(path, TARGET if layout == "link" else DATA)
    if done.returncode != 0:
        sys.exit(f"clean {operation} on the {layout} layout failed: {done.describe()}")
    return read_file(data), read_file(os.path.join(path, TEMP))


def problems(path, layout, operation, run, new, new_temp):
    """What is wrong with the directory after `run`; an empty list when nothing is."""
    found = []
    name = os.path.join(path, DATA)
    if layout == "link":
        if not os.path.islink(name):
            found.append(f"personas.dat is no longer a link ({describe_kind(name)})")
        elif os.readlink(name) != TARGET:
            found.append(f"personas.dat now links to {os.readlink(name)!r}")
        name = os.path.join(path, TARGET)
    elif os.path.islink(name):
        found.append("personas.dat became a link")
    data = read_file(name)
    if data == OLD:
        if run.returncode == 0:
            found.append("success reported, but the file holds the old bytes")
    elif data == new:
        pass
    else:
        found.append(f"{os.path.relpath(name, path)} holds neither the old nor the new bytes: "
                     + show(data))
    if data is not None and stat.S_IMODE(os.stat(name).st_mode) != MODE:
        found.append(f"mode of the data file is {stat.S_IMODE(os.stat(name).st_mode):o}")

    temp = read_file(os.path.join(path, TEMP))
    if operation == "delete" and data == new and data != OLD:
        if temp != new_temp:
            found.append("personas.dat replaced, but temp.tmp does not hold the survivors: "
                         + show(temp))
    elif temp not in (OLD_TEMP, new_temp):
        found.append(f"temp.tmp holds neither its old bytes nor the survivors: {show(temp)}")

    for directory in (path, os.path.join(path, "real")):
        if not os.path.isdir(directory):
            continue
        for entry in os.listdir(directory):
            relative = os.path.relpath(os.path.join(directory, entry), path)
            if relative in (DATA, TEMP, "real", TARGET):
                continue
            if HIDDEN.match(entry):
                if not run.killed:
                    found.append(f"{relative} left behind after {run.describe()}")
            else:
                found.append(f"unexpected file {relative}")
    return found


def describe_kind(name):
    try:
        mode = os.lstat(name).st_mode
    except FileNotFoundError:
        return "gone"
    return "a regular file" if stat.S_ISREG(mode) else f"mode {mode:o}"


def count_calls(context, operation, layout, passed_over=lambda text: False):
    """Where the store's own calls of each kind in ERRORS fall on a clean run, counted as strace's
    when= counts them. The dynamic loader's calls before main come first, and a sanitizer's
    runtime probes memory with writes to pipes of its own: neither is the store's, and failing
    them tests the runtime; nor is a call whose trace line `passed_over` takes. Returns
    {syscall: (offset, total, [store's indices])}."""
    path = context.directory(layout)
    trace = os.path.join(path, "..", f"trace-{os.path.basename(path)}")
    done = context.run(path, OPERATIONS[operation], prefix=("strace", "-f", "-qq", "-o", trace))
    if done.returncode != 0:
        sys.exit(f"{operation} on the {layout} layout failed under strace: {done.describe()}")
    before, after, own = {}, {}, {}
    pipes = set()
    started = False
    call = re.compile(r"^\d+\s+([a-z0-9_]+)\((\d+)?")
    pipe = re.compile(r"^\d+\s+pipe2?\(\[(\d+), (\d+)\]")
    with open(trace, encoding="utf-8", errors="replace") as f:
        for text in f:
            match = call.match(text)
            if not match:
                continue
            name, fd = match.group(1), match.group(2)
            if pipe.match(text):
                pipes.update(pipe.match(text).groups())
            elif name == "close":
                pipes.discard(fd)
            # The driver's first call of its own sets SIGXFSZ to its default.
            if not started and name == "rt_sigaction" and "SIGXFSZ" in text:
                started = True
            if name not in ERRORS:
                continue
            counts = after if started else before
            counts[name] = counts.get(name, 0) + 1
            if started and fd not in pipes and not passed_over(text):
                own.setdefault(name, []).append(counts[name])
    os.remove(trace)
    if not started:
        sys.exit("no SIGXFSZ rt_sigaction in the driver's trace: cannot tell the loader's calls")
    return {name: (before.get(name, 0), after[name], own[name]) for name in own}


def strace_prefix(*injections):
    calls = sorted({injection.split(":")[0] for injection in injections})
    prefix = ["strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=" + ",".join(calls)]
    for injection in injections:
        prefix += ["-e", "inject=" + injection]
    return prefix


def injected_run(context, operation, layout, new, new_temp, injections, label):
    path = context.directory(layout)
    run = context.run(path, OPERATIONS[operation], prefix=strace_prefix(*injections))
    if RUNTIME_FAILED in run.stderr:
        # A failed call once the flow has changed can still land on the runtime's own.
        context.not_judged(f"{operation} {layout} {label}")
        shutil.rmtree(path, ignore_errors=True)
        return None
    found = problems(path, layout, operation, run, new, new_temp)
    if run.killed and not any("SIGKILL" in injection for injection in injections):
        found.append(f"the driver ended {run.describe()}")
    elif run.returncode not in (0, 1) and not run.killed:
        found.append(f"the driver ended {run.describe()}")
    for text in found:
        context.violation(f"{operation} {layout} {label}: {text} [{run.describe()}]")
    shutil.rmtree(path, ignore_errors=True)
    return run


def sweep(context):
    """Every listed call of every operation failing in turn, and a kill before each in turn."""
    jobs = []
    lines = []
    for operation in OPERATIONS:
        for layout in LAYOUTS:
            new, new_temp = expected(context, operation, layout)
            counts = count_calls(context, operation, layout)
            lines.append(f"{operation} {layout}: " + " ".join(
                f"{name}x{len(own)}" for name, (_, _, own) in sorted(counts.items())))
            for name, (offset, n, own) in counts.items():
                # One past the last call: the injection never fires and the run must succeed.
                for errno_name in ERRORS[name]:
                    for k in own + [n + 1]:
                        injection = f"{name}:error={errno_name}:when={offset + k}"
                        jobs.append((operation, layout, new, new_temp, [injection],
                                     f"{name} {errno_name} N={k}"))
                for k in own:
                    injection = f"{name}:signal=SIGKILL:when={offset + k}"
                    jobs.append((operation, layout, new, new_temp, [injection],
                                 f"{name} SIGKILL N={k}"))
    print("\n".join(lines))
    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
        for future in [pool.submit(injected_run, context, *job) for job in jobs]:
            future.result()
    return context.finish(f"{len(jobs)} injected runs")


def size_limit(context):
    """Fault 1: an append in a process with a file-size limit and SIGXFSZ at its default."""
    cases = [
        ("below the file's size", len(OLD) - 1, False),
        ("at the file's size", len(OLD), False),
        ("inside the new line", len(OLD) + 50, False),
        ("one byte short of the new line", len(OLD) + LINE_LENGTH - 1, False),
        ("room for the new line", len(OLD) + LINE_LENGTH, True),
    ]
    for layout in LAYOUTS:
        new, new_temp = expected(context, "append", layout)
        for label, limit, fits in cases:
            path = context.directory(layout)
            run = context.run(path, OPERATIONS["append"], prefix=("prlimit", f"--fsize={limit}"))
            found = problems(path, layout, "append", run, new, new_temp)
            # Too small a limit leaves no room for the new bytes, so only the old ones are right.
            data = read_file(os.path.join(path, TARGET if layout == "link" else DATA))
            if fits and data == OLD:
                found.append("the new line fits, yet the file holds the old bytes")
            if run.returncode not in (0, 1, -signal.SIGXFSZ):
                found.append(f"the driver ended {run.describe()}")
            for text in found:
                context.violation(f"append {layout} fsize={limit} ({label}): {text} "
                                  f"[{run.describe()}]")
    return context.finish(f"{len(cases) * len(LAYOUTS)} size-limited appends")


def stat_then_write(context):
    """Fault 2: one failing stat-family call, then the first write failing, during an append."""
    runs = 0
    new, new_temp = expected(context, "append", "plain")
    counts = count_calls(context, "append", "plain")
    writes = [name for name in WRITE_CALLS if name in counts]
    if not writes:
        sys.exit("the append makes no write call to fail")
    write_offset, _, write_own = counts[writes[0]]
    for name in STAT_CALLS:
        if name not in counts:
            continue
        offset, _, own = counts[name]
        for k in own:
            label = f"{name} EIO N={k} then {writes[0]} EIO N={write_own[0]}"
            run = injected_run(context, "append", "plain", new, new_temp,
                               [f"{name}:error=EIO:when={offset + k}",
                                f"{writes[0]}:error=EIO:when={write_offset + write_own[0]}"],
                               label)
            runs += 1
            if run is not None and run.returncode == 0:
                context.violation(f"append plain {label}: success reported [{run.describe()}]")
    return context.finish(f"{runs} appends with a failing stat and write")


def symlink_sort(context):
    """Fault 3: one failing stat-family call during a sort through the link."""
    runs = 0
    new, new_temp = expected(context, "sort", "link")
    # A directory's own stat tells nothing about the link; the one a listing makes to tidy what a
    # kill left there may fail without stopping the change.
    counts = count_calls(context, "sort", "link", lambda text: "S_IFDIR" in text)
    for name in STAT_CALLS:
        if name not in counts:
            continue
        offset, _, own = counts[name]
        for k in own:
            label = f"{name} EIO N={k}"
            run = injected_run(context, "sort", "link", new, new_temp,
                               [f"{name}:error=EIO:when={offset + k}"], label)
            runs += 1
            if run is not None and run.returncode != 1:
                context.violation(f"sort link {label}: the failure was not reported "
                                  f"[{run.describe()}]")
    if runs == 0:
        sys.exit("the sort makes no stat-family call to fail")
    return context.finish(f"{runs} sorts through a link with a failing stat")


def surnames(data):
    """The surnames of a well-formed file, or a description of what is wrong with it."""
    if data is None:
        return None, "personas.dat is gone"
    names = []
    for start in range(0, len(data), LINE_LENGTH):
        chunk = data[start:start + LINE_LENGTH]
        if not LINE.fullmatch(chunk):
            return None, f"line {start // LINE_LENGTH + 1} is malformed: {chunk!r}"
        names.append(chunk[1:26].decode("cp1252").rstrip(" "))
    return names, None


def concurrency(context):
    """Two processes changing personas.dat at once: every contact appended is there once."""
    base = [f"Base{i:02d}" for i in range(10, 0, -1)]
    # Appended in descending order, so that every sort in between has something to change.
    nuevos = [f"Nuevo{i:02d}" for i in range(60, 0, -1)]
    cases = [
        ("append while sorting", [nuevos], ["ordenar"]),
        ("append while deleting past the end", [nuevos], ["borrar", "300"]),
        ("two appends", [[f"Primero{i:02d}" for i in range(40, 0, -1)],
                         [f"Segundo{i:02d}" for i in range(40, 0, -1)]], None),
    ]
    for label, appends, other in cases:
        path = context.directory("plain")
        write_file(os.path.join(path, DATA), records(base))
        stop = threading.Event()
        running = threading.Event()
        others = []

        def loop():
            while not stop.is_set():
                others.append(context.run(path, other, env=os.environ))
                running.set()

        def append(names):
            # One driver run per contact, so that the other process can come in between.
            return [(name, context.run(path, ["agregar", name], env=os.environ)) for name in names]

        looper = threading.Thread(target=loop) if other else None
        if looper:
            looper.start()
            running.wait()
        with concurrent.futures.ThreadPoolExecutor(max_workers=len(appends)) as pool:
            results = [result for runs in pool.map(append, appends) for result in runs]
        stop.set()
        if looper:
            looper.join()

        for name, run in results:
            if run.returncode != 0:
                context.violation(f"{label}: the append of {name} ended {run.describe()}")
        failed = [run for run in others if run.returncode != 0]
        for run in failed:
            if run.returncode != 1:
                context.violation(f"{label}: {' '.join(other)} ended {run.describe()}")
        if other:
            print(f"{label}: {len(others)} runs of '{' '.join(other)}', {len(failed)} failed"
                  + (f" (last: {failed[-1].describe()})" if failed else ""))
        found, error = surnames(read_file(os.path.join(path, DATA)))
        if error:
            context.violation(f"{label}: {error}")
            continue
        wanted = base + [name for names in appends for name in names]
        missing = [name for name in wanted if found.count(name) == 0]
        repeated = sorted({name for name in found if found.count(name) > 1})
        strange = sorted(set(found) - set(wanted))
        if missing:
            context.violation(f"{label}: {len(missing)} of {len(wanted)} contacts lost: "
                              + " ".join(missing))
        if repeated:
            context.violation(f"{label}: present more than once: " + " ".join(repeated))
        if strange:
            context.violation(f"{label}: contacts nobody added: " + " ".join(strange))
    return context.finish(f"{len(cases)} concurrent runs")


CASES = {
    "sweep": sweep,
    "size-limit": size_limit,
    "stat-then-write": stat_then_write,
    "symlink-sort": symlink_sort,
    "concurrency": concurrency,
}


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("driver", help="the operar program")
    parser.add_argument("case", choices=sorted(CASES))
    arguments = parser.parse_args()
    needed = {"concurrency": [], "size-limit": ["prlimit"]}.get(arguments.case, ["strace"])
    for tool in needed:
        if shutil.which(tool) is None:
            print(f"SKIP: {tool} is not installed (scripts/install-deps.sh installs it)")
            return SKIP
    if arguments.case not in ("concurrency", "size-limit"):
        probe = subprocess.run(["strace", "-qq", "-o", "/dev/null", "true"], capture_output=True)
        if probe.returncode != 0:
            print("SKIP: strace cannot trace here: " + probe.stderr.decode(errors="replace"))
            return SKIP
    context = Context(arguments.driver)
    try:
        return CASES[arguments.case](context)
    finally:
        context.close()


if __name__ == "__main__":
    sys.exit(main())
