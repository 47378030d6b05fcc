#!/usr/bin/env python3
"""harness_template_printer: the runner's template prefix is only good with its test printer.

The check of a prefix's registry is run on small registry files written here, one case per
way the printer can be missing; then the runner's template step is run with the printer's
files missing, which must fail before any prefix is made and say which file it lacks.
usage: check_template_printer.py QVT_RUN PPD"""
import importlib.util
import os
import subprocess
import sys
import tempfile

runner, ppd = sys.argv[1], sys.argv[2]
located = importlib.util.spec_from_file_location("qvt_run", runner)
qvt_run = importlib.util.module_from_spec(located)
located.loader.exec_module(qvt_run)

KEY = "[System\\\\CurrentControlSet\\\\Control\\\\Print\\\\Printers\\\\Quorvale PostScript] 1797554050\n"
ENTRY = KEY + '"Name"="Quorvale PostScript"\n"Port"="/qvt-template-printer.ps"\n'
OTHER_PORT = KEY + '"Name"="Quorvale PostScript"\n"Port"="LPT1:"\n\n[Other] 1\n"Port"="/qvt-template-printer.ps"\n'
DEFAULT = '[Software\\\\Microsoft\\\\Windows NT\\\\CurrentVersion\\\\Windows] 1\n' \
          '"device"="Quorvale PostScript,wineps.drv,/qvt-template-printer.ps"\n'
OTHER_DEFAULT = DEFAULT.replace("Quorvale PostScript", "Some Printer")

# (what, system.reg or None, user.reg or None, what the problem must mention or None)
CASES = [
    ("installed", ENTRY, DEFAULT, None),
    ("no registry", None, None, "no registry"),
    ("no printer in the spooler", "[Other] 1\n", DEFAULT, "has no printer"),
    ("the printer on another port", OTHER_PORT, DEFAULT, "does not print to"),
    ("another default printer", ENTRY, OTHER_DEFAULT, "not the default"),
]

failures = 0


def fail(text):
    global failures
    failures += 1
    print("FAILED: " + text)


with tempfile.TemporaryDirectory() as tmp:
    for what, system, user, want in CASES:
        prefix = os.path.join(tmp, what.replace(" ", "_"))
        os.makedirs(prefix)
        for name, text in (("system.reg", system), ("user.reg", user)):
            if text is not None:
                with open(os.path.join(prefix, name), "w", encoding="latin-1") as f:
                    f.write("WINE REGISTRY Version 2\n\n" + text + "\n")
        got = qvt_run.printer_problem(prefix)
        if (want is None) != (got is None) or (want and want not in got):
            fail("%s: the check said %r, expected %s" % (what, got, repr(want) if want else "nothing"))

    # the template step with a printer file missing: refused at once, and no template made
    missing = os.path.join(tmp, "missing")
    for what, args, want in (
            ("no set-up program", ["--printer", ppd, "--printer-tool", missing + ".exe"],
             "no printer set-up program"),
            ("no description", ["--printer", missing + ".ppd", "--printer-tool", runner],
             "no printer description")):
        root = os.path.join(tmp, "root_" + what.replace(" ", "_"))
        done = subprocess.run([sys.executable, runner, "--root", root, "--template"] + args,
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                              timeout=60)
        if done.returncode == 0:
            fail("%s: the template step succeeded" % what)
        if want not in done.stdout:
            fail("%s: the template step did not say %r: %s" % (what, want, done.stdout.strip()))
        if os.path.exists(os.path.join(root, "template")) or \
                os.path.exists(os.path.join(root, "template.new")):
            fail("%s: a template prefix was made" % what)

print("harness_template_printer: %d failure(s)" % failures)
sys.exit(1 if failures else 0)
