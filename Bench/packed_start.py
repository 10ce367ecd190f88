#!/usr/bin/env python3
"""Start-up of the packed setup that carries its run-time, beside the setup that uses the
system's libraries (the build machine has them all): file size, and the time from the process
start to the console's first line, on a first start (a new temporary area: the run-time is
unpacked) and on a later start (it is reused). Medians of --runs runs, whole processes.
Usage: Bench/run-packed-start [--runs N]"""
import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


def make_setups(work, build):
    pack = os.path.join(build, "Source", "orvostore-pack")
    repo = os.path.join(work, "repo")
    subprocess.run(["svnadmin", "create", repo], check=True)
    content = os.path.join(work, "readme.txt")
    with open(content, "w") as f:
        f.write("bench application\n")
    subprocess.run(["svnmucc", "-U", "file://" + repo, "-m", "r1", "put", content, "README.txt"], check=True,
                   stdout=subprocess.DEVNULL)
    scramble = lambda text: subprocess.run([pack, "--scramble", text], check=True, capture_output=True,
                                           text=True).stdout.strip()
    master = {"Id_Licenza": "3D5C1E2A-7B44-4C1D-9E2F-5A6B7C8D9E0F", "SvnUser": scramble("u"),
              "SvnPwd": scramble("p"), "Is64bit": "1", "AppLngExt": "IT", "AppLngStr": "Italiano",
              "IdProvider": "0A1B2C3D-4E5F-4061-8273-94A5B6C7D8E9", "Id_RilascioOrvoStore": 9300,
              "AppProgramName": "BenchApp", "AppProgramType": "", "FileName": "BenchApp_Setup.exe",
              "AppVersioneStr": "1.00", "AppVersione": 1.0, "AppBuild": "1.0.0", "SvnURL": "file://" + repo,
              "SvnRev": 1, "AppExeName": "BenchApp", "AppDirName": "Bench App", "Nome": "BenchApp_IT",
              "NomeFamiglia": "BenchApp", "DirSizeMByte": 1, "DipendenzeEsterne": []}
    descriptor = os.path.join(work, "descriptor.json")
    with open(descriptor, "w") as f:
        json.dump({"Response": {"GetInfoSetup": {"InfoSetup": master, "DipendenzeInterne": []}},
                   "Result": True, "Msg": None}, f)
    setups = {}
    for kind, switch in (("portable", []), ("system", ["--system-libraries"])):
        setups[kind] = os.path.join(work, f"{kind}_Setup")
        subprocess.run([pack, *switch, "--descriptor", descriptor, "--output", setups[kind]], check=True,
                       stdout=subprocess.DEVNULL)
    return setups


def first_line_seconds(setup, env):
    """Seconds from the start to the first line on standard output, and to the process end."""
    start = time.monotonic()
    child = subprocess.Popen([setup], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                             stderr=subprocess.DEVNULL, env=env)
    child.stdout.readline()
    first = time.monotonic() - start
    child.stdout.read()
    child.wait()
    return first, time.monotonic() - start


def measure(setup, work, runs, fresh):
    firsts, totals = [], []
    for run in range(runs + 1):          # the first run warms the page cache and is not counted
        area = os.path.join(work, "tmp")
        if fresh or run == 0:
            shutil.rmtree(area, ignore_errors=True)
        os.makedirs(area, exist_ok=True)
        env = dict(os.environ, TMPDIR=area, ORVOSTORE_ROOT=os.path.join(work, "root"),
                   ORVOSTORE_FRONTEND="console", ORVOSTORE_SERVICE_BASE="http://127.0.0.1:9/")
        subprocess.run(["sync"])
        first, total = first_line_seconds(setup, env)
        if run > 0:
            firsts.append(first)
            totals.append(total)
    return statistics.median(firsts), statistics.median(totals)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--build", default=os.environ.get("ORVOSTORE_BUILD_DIR", "build"))
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix="orvo-packed-start-")
    try:
        os.makedirs(os.path.join(work, "root"))
        setups = make_setups(work, os.path.abspath(args.build))
        size = {k: os.path.getsize(v) for k, v in setups.items()}
        print(f"packed size: carried run-time {size['portable'] / 1e6:.1f} MB, "
              f"system libraries {size['system'] / 1e6:.1f} MB")
        base_first, base_total = measure(setups["system"], work, args.runs, fresh=False)
        rows = [("system libraries, any start", base_first, base_total),
                ("carried run-time, first start", *measure(setups["portable"], work, args.runs, fresh=True)),
                ("carried run-time, later start", *measure(setups["portable"], work, args.runs, fresh=False))]
        print(f"{'':32} {'first line':>11} {'added':>9} {'process end':>12}")
        for name, first, total in rows:
            print(f"{name:32} {first:10.3f}s {first - base_first:+8.3f}s {total:11.3f}s")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
