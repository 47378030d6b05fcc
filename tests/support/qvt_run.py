#!/usr/bin/env python3
"""Runs one test program under Wine on an X display and in a Wine prefix of its own, so that
ctest can run the test programs side by side.

usage: qvt_run.py --root DIR [--printer PPD --printer-tool EXE] --name NAME --limit SECONDS
                  [--managed] -- PROGRAM [ARGS...]
       qvt_run.py --root DIR [--printer PPD --printer-tool EXE] --template

Under DIR (build/x86_64/testenv):
  template/      a prefix made once with wineboot, with the test printer installed
  NAME/prefix/   the test's own prefix, a copy of the template made when the template changes
                 and reused otherwise (registry values included): the files Wine never
                 changes are hard links, the registry and every other file a copy of its own
  NAME/page.ps   where the test printer "Quorvale PostScript" of that prefix writes its jobs
--template makes (or checks) the template alone: ctest runs it first, so that no test's time
goes into it. Every run gets a new Xvfb display (Xvfb itself picks a free number) and a
wineserver of its own, which is stopped at the end with every process of the prefix. A program
still running after --limit seconds is ended, and the run fails naming the limit.
"""
import argparse
import fcntl
import os
import shutil
import select
import signal
import subprocess
import sys
import time

SCREEN = "1280x1024x24"
# files Wine writes into a prefix and never changes afterwards: shared by hard links
SHARED = (".dll", ".exe", ".drv", ".sys", ".ocx", ".cpl", ".acm", ".ax", ".tlb", ".ds",
          ".com", ".nls", ".msstyles", ".ttf", ".ttc", ".fon")
TEMPLATE_PORT = "/qvt-template-printer.ps"   # the template's port, replaced in every copy
PRINTER = "Quorvale PostScript"              # the name qvprinter.exe gives the test printer


def say(text):
    sys.stderr.write("qvt_run: %s\n" % text)
    sys.stderr.flush()


def run_quiet(cmd, env, limit, what):
    """Runs a helper with no output kept; False when it failed or ran past `limit` seconds."""
    try:
        return subprocess.run(cmd, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL, timeout=limit).returncode == 0
    except subprocess.TimeoutExpired:
        say("%s took more than %d s" % (what, limit))
        return False


class Locked:
    """An exclusive lock on a file, held for a `with` block."""

    def __init__(self, path):
        self.path = path

    def __enter__(self):
        self.f = open(self.path, "w")
        fcntl.flock(self.f, fcntl.LOCK_EX)
        return self

    def __exit__(self, *a):
        self.f.close()


class Display:
    """A private Xvfb screen; Xvfb picks a free display number and writes it to a pipe."""

    def __init__(self):
        r, w = os.pipe()
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(w), "-screen", "0", SCREEN, "-nolisten", "tcp"],
            pass_fds=(w,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL, start_new_session=True)
        os.close(w)
        number = b""
        deadline = time.monotonic() + 20
        while not number.endswith(b"\n") and time.monotonic() < deadline:
            ready, _, _ = select.select([r], [], [], 0.5)
            if ready:
                chunk = os.read(r, 16)
                if not chunk:
                    break
                number += chunk
        os.close(r)
        if not number.strip():
            self.stop()
            raise RuntimeError("Xvfb gave no display number within 20 s")
        self.name = ":" + number.decode().strip()

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()


def wine_env(prefix, display):
    env = dict(os.environ)
    env.update({"WINEPREFIX": prefix, "DISPLAY": display, "WINEDEBUG": "-all",
                "WINEDLLOVERRIDES": "mscoree,mshtml="})
    return env


def stop_wineserver(env):
    """Ends every process of the prefix and its wineserver, which saves the registry first."""
    run_quiet(["wineserver", "-k"], env, 30, "wineserver -k")
    run_quiet(["wineserver", "-w"], env, 30, "the end of the wineserver")


# Settings of the template. Xvfb has no window manager, and Wine waits two seconds for one each
# time it hides a window that it leaves to the window manager: Wine manages the windows itself.
# A test run with --managed has Wine's own choice back (the line is taken out of its copy).
SETTINGS = [
    ("HKCU\\Software\\Wine\\X11 Driver", "Managed", "N"),
]
UNMANAGED = '"Managed"="N"\n'


def template_key(printer, tool):
    """What the template depends on: the Wine version, its settings and the printer's files."""
    version = subprocess.run(["wine", "--version"], stdout=subprocess.PIPE,
                             stderr=subprocess.DEVNULL, text=True).stdout.strip()
    files = ["%s %d" % (f, os.path.getmtime(f)) for f in (printer, tool)
             if f and os.path.exists(f)]
    return "\n".join([version, repr(SETTINGS)] + files) + "\n"


def read(path, encoding=None):
    try:
        with open(path, encoding=encoding) as f:
            return f.read()
    except OSError:
        return None


def printer_problem(prefix):
    """Why the test printer is not ready in the prefix, or None: the spooler's entry for it with
    the template's port, and it the default printer."""
    system = read(os.path.join(prefix, "system.reg"), "latin-1")
    user = read(os.path.join(prefix, "user.reg"), "latin-1")
    if system is None or user is None:
        return "the prefix has no registry"
    key = "[System\\\\CurrentControlSet\\\\Control\\\\Print\\\\Printers\\\\%s]" % PRINTER
    at = system.find(key)
    if at < 0:
        return "the spooler has no printer \"%s\"" % PRINTER
    entry = system[at:].split("\n\n", 1)[0]
    if '"Port"="%s"' % TEMPLATE_PORT not in entry:
        return "the printer \"%s\" does not print to %s" % (PRINTER, TEMPLATE_PORT)
    if '"device"="%s,' % PRINTER not in user:
        return "the printer \"%s\" is not the default printer" % PRINTER
    return None


def install_printer(env, printer, tool):
    """Runs the printer set-up in the prefix; why it failed, or None. The wineserver is stopped
    afterwards either way, so that the registry is on disk."""
    try:
        done = subprocess.run(["wine", tool, printer, TEMPLATE_PORT], env=env,
                              stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                              stderr=subprocess.PIPE, text=True, errors="replace", timeout=120)
        lines = [l for l in done.stderr.splitlines() if l.startswith("qvprinter:")]
        failed = "exit code %d%s" % (done.returncode, (": " + lines[-1]) if lines else "") \
            if done.returncode != 0 else None
    except subprocess.TimeoutExpired:
        failed = "it took more than 120 s"
    stop_wineserver(env)
    return failed


def make_template(root, display, printer, tool, key):
    """The prefix every test's prefix is copied from: wineboot, then the test printer. A template
    whose printer was asked for and is not there fails, saying why; one made before without it
    is made again."""
    tpl = os.path.join(root, "template")
    stamp = os.path.join(tpl, ".qvt-template")
    if printer or tool:
        # checked before anything is made: a missing file is no reason to boot a prefix
        for what, path in (("printer description", printer), ("printer set-up program", tool)):
            if not path or not os.path.exists(path):
                raise RuntimeError("the test printer cannot be installed: no %s (%s)"
                                   % (what, path or "not given"))
    if read(stamp) is not None and read(stamp).split("#", 1)[0] == key and \
            not (printer and printer_problem(tpl)):
        return tpl
    say("making the template Wine prefix")
    new = tpl + ".new"
    shutil.rmtree(new, ignore_errors=True)
    os.makedirs(new)
    env = wine_env(new, display)
    if not run_quiet(["wineboot", "-i"], env, 300, "wineboot"):
        stop_wineserver(env)
        raise RuntimeError("wineboot could not make a prefix in " + new)
    for path, name, value in SETTINGS:
        if not run_quiet(["wine", "reg", "add", path, "/v", name, "/d", value, "/f"], env, 60,
                         "reg add"):
            stop_wineserver(env)
            raise RuntimeError("the setting %s\\%s could not be made" % (path, name))
    if printer:
        # The template's port: a path of its own, replaced in each copy by the test's own file
        failed = install_printer(env, printer, tool)
        problem = printer_problem(new)
        if failed or problem:
            raise RuntimeError("the test printer \"%s\" was not installed in %s: %s" % (
                PRINTER, new, "; ".join(p for p in ("the set-up failed (%s)" % failed if failed else None,
                                                    problem) if p)))
    stop_wineserver(env)
    with open(os.path.join(new, ".qvt-template"), "w") as f:
        f.write("%s#%d\n" % (key, time.time_ns()))
    shutil.rmtree(tpl, ignore_errors=True)
    os.rename(new, tpl)
    return tpl


def copy_prefix(src, dst, port, managed):
    """A copy of the template: shared files hard-linked, the rest copied; the printer's port
    renamed in the registry to the test's own file."""
    for here, dirs, files in os.walk(src):
        rel = os.path.relpath(here, src)
        out = os.path.normpath(os.path.join(dst, rel))
        os.makedirs(out, exist_ok=True)
        for name in dirs + files:
            s, d = os.path.join(here, name), os.path.join(out, name)
            if os.path.islink(s):
                os.symlink(os.readlink(s), d)
            elif name in files:
                if name.lower().endswith(SHARED):
                    os.link(s, d)
                else:
                    shutil.copy2(s, d)
    for reg in ("system.reg", "user.reg", "userdef.reg"):
        path = os.path.join(dst, reg)
        if os.path.exists(path):
            with open(path, encoding="latin-1") as f:
                text = f.read()
            text = text.replace(TEMPLATE_PORT, port)
            if managed:
                text = text.replace(UNMANAGED, "")
            with open(path, "w", encoding="latin-1") as f:
                f.write(text)


def make_prefix(root, name, tpl, port, managed):
    prefix = os.path.join(root, name, "prefix")
    origin = read(os.path.join(tpl, ".qvt-template")) + ("managed\n" if managed else "")
    if read(os.path.join(prefix, ".qvt-from")) == origin:
        return prefix
    shutil.rmtree(prefix, ignore_errors=True)
    copy_prefix(tpl, prefix, port, managed)
    with open(os.path.join(prefix, ".qvt-from"), "w") as f:
        f.write(origin)
    return prefix


def run_test(a, command, display):
    """The test program in its own prefix; its exit code."""
    with Locked(os.path.join(a.root, ".template.lock")):
        tpl = make_template(a.root, display, a.printer, a.printer_tool,
                            template_key(a.printer, a.printer_tool))
        prefix = make_prefix(a.root, a.name, tpl, os.path.join(a.root, a.name, "page.ps"),
                             a.managed)
    env = wine_env(prefix, display)
    try:
        stop_wineserver(env)   # whatever an ended run left behind
        run_quiet(["wineserver", "-p"], env, 30, "the wineserver start")
        # The first Wine process starts the system processes, which keep the output they were
        # given: they get none, so they never hold ctest's pipe.
        run_quiet(["wine", "cmd", "/c", "exit"], env, 120, "the Wine start")
        proc = subprocess.Popen(command, env=env)
        try:
            return proc.wait(a.limit)
        except subprocess.TimeoutExpired:
            say("%s ran past its limit of %d s and was ended" % (a.name, a.limit))
            stop_wineserver(env)
            try:
                proc.wait(10)
            except subprocess.TimeoutExpired:
                proc.kill()
                proc.wait()
            return 1
    finally:
        signal.signal(signal.SIGTERM, signal.SIG_IGN)
        signal.signal(signal.SIGINT, signal.SIG_IGN)
        stop_wineserver(env)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--root", required=True)
    ap.add_argument("--printer", help="the test printer's description (QVPS.PPD)")
    ap.add_argument("--printer-tool", help="qvprinter.exe, which installs the test printer")
    ap.add_argument("--template", action="store_true", help="make the template prefix only")
    ap.add_argument("--managed", action="store_true",
                    help="Wine leaves the windows to a window manager, as by default")
    ap.add_argument("--name")
    ap.add_argument("--limit", type=int)
    ap.add_argument("command", nargs=argparse.REMAINDER)
    a = ap.parse_args()
    command = a.command[1:] if a.command[:1] == ["--"] else a.command
    if not a.template and not (a.name and a.limit and command):
        ap.error("--name, --limit and the program are needed")
    os.makedirs(a.root, exist_ok=True)

    def on_signal(sig, frame):
        raise KeyboardInterrupt("signal %d" % sig)

    signal.signal(signal.SIGTERM, on_signal)
    signal.signal(signal.SIGINT, on_signal)
    display = None
    try:
        display = Display()
        if a.template:
            with Locked(os.path.join(a.root, ".template.lock")):
                make_template(a.root, display.name, a.printer, a.printer_tool,
                              template_key(a.printer, a.printer_tool))
            return 0
        os.makedirs(os.path.join(a.root, a.name), exist_ok=True)
        # one run of a test at a time uses its prefix
        with Locked(os.path.join(a.root, a.name, ".lock")):
            return run_test(a, command, display.name)
    except KeyboardInterrupt as e:
        say("%s stopped by %s" % (a.name or "the template", e))
        return 1
    except (RuntimeError, OSError) as e:
        say("%s: %s" % (a.name or "the template", e))
        return 1
    finally:
        if display:
            display.stop()


if __name__ == "__main__":
    sys.exit(main())
