#!/usr/bin/env python3
"""Runs every CTest test of a build folder on its own, a few at once, and measures each one's
processor time (user + system, its child processes included) and wall time.

    python3 scripts/testtime.py build/ci [-j 4] [-R regex] [--out table.tsv] [--top 20]

Tests run with the environment of this process plus their ENVIRONMENT property, in their working
folder, one at a time per RESOURCE_LOCK and alone when RUN_SERIAL, as CTest runs them. Pin the
script to cores with taskset and export the test environment first (scripts/test.sh). Writes the
table sorted by processor time (tab-separated: cpu, user, sys, wall, exit, labels, test) and
prints its top, the sums by label and the totals; a failed test's output is kept in --logs."""

import argparse
import json
import os
import re
import subprocess
import sys
import threading
import time


def load_tests(build, regex):
    shown = subprocess.run(["ctest", "--test-dir", build, "--show-only=json-v1"], check=True,
                           capture_output=True, text=True).stdout
    tests = []
    for t in json.loads(shown)["tests"]:
        if regex and not re.search(regex, t["name"]):
            continue
        props = {p["name"]: p["value"] for p in t.get("properties", [])}
        env = dict(os.environ)
        for item in props.get("ENVIRONMENT", []):
            key, _, value = item.partition("=")
            env[key] = value
        tests.append({
            "name": t["name"],
            "command": t["command"],
            "cwd": props.get("WORKING_DIRECTORY", build),
            "env": env,
            "labels": props.get("LABELS", []),
            "locks": sorted(props.get("RESOURCE_LOCK", [])),
            "serial": bool(props.get("RUN_SERIAL", False)),
            "cost": float(props.get("COST", 0)),
        })
    # Dearest first, as CTest orders a run by cost.
    tests.sort(key=lambda t: -t["cost"])
    return tests


def run_one(test, timeout, logs):
    """Runs one test; its output is kept in `logs`/<test>.txt when it fails."""
    began = time.monotonic()
    log = os.path.join(logs, test["name"] + ".txt")
    with open(log, "wb") as out:
        proc = subprocess.Popen(test["command"], cwd=test["cwd"], env=test["env"], stdout=out,
                                stderr=subprocess.STDOUT, start_new_session=True)
    timer = threading.Timer(timeout, lambda: os.killpg(proc.pid, 9))
    timer.start()
    _, status, usage = os.wait4(proc.pid, 0)
    timer.cancel()
    code = os.waitstatus_to_exitcode(status)
    if code == 0:
        os.remove(log)
    return {"user": usage.ru_utime, "sys": usage.ru_stime, "wall": time.monotonic() - began, "exit": code}


def run_all(tests, jobs, timeout, logs, progress):
    pending = list(tests)
    running = []  # (thread, test)
    results = {}
    cond = threading.Condition()

    def worker(test):
        r = run_one(test, timeout, logs)
        with cond:
            results[test["name"]] = r
            progress(test, r, len(results), len(tests))
            cond.notify_all()

    with cond:
        while pending or running:
            running = [(th, t) for th, t in running if th.is_alive()]
            held = {lock for _, t in running for lock in t["locks"]}
            serial_running = any(t["serial"] for _, t in running)
            started = False
            for t in list(pending):
                if len(running) >= jobs or serial_running:
                    break
                if t["serial"] and running:
                    continue
                if any(lock in held for lock in t["locks"]):
                    continue
                pending.remove(t)
                th = threading.Thread(target=worker, args=(t,))
                th.start()
                running.append((th, t))
                held.update(t["locks"])
                serial_running = t["serial"]
                started = True
            if not started:
                cond.wait(timeout=1.0)
    for th, _ in running:
        th.join()
    return results


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("build")
    ap.add_argument("-j", "--jobs", type=int, default=4)
    ap.add_argument("-R", "--regex", default="")
    ap.add_argument("--out", default="")
    ap.add_argument("--top", type=int, default=20)
    ap.add_argument("--timeout", type=float, default=600)
    ap.add_argument("--logs", default="", help="folder for the output of failed tests (default: <build>/test-times)")
    args = ap.parse_args()

    build = os.path.abspath(args.build)
    tests = load_tests(build, args.regex)
    if not tests:
        sys.exit("no test matches")

    def progress(test, r, done, total):
        print(f"[{done}/{total}] {test['name']}: {r['user'] + r['sys']:.1f} s cpu, {r['wall']:.1f} s wall,"
              f" exit {r['exit']}", file=sys.stderr, flush=True)

    began = time.monotonic()
    before = os.times()
    logs = os.path.abspath(args.logs or os.path.join(build, "test-times"))
    os.makedirs(logs, exist_ok=True)
    results = run_all(tests, args.jobs, args.timeout, logs, progress)
    after = os.times()
    wall = time.monotonic() - began

    rows = sorted(((results[t["name"]], t) for t in tests), key=lambda rt: -(rt[0]["user"] + rt[0]["sys"]))
    lines = ["cpu\tuser\tsys\twall\texit\tlabels\ttest"]
    for r, t in rows:
        lines.append(f"{r['user'] + r['sys']:.1f}\t{r['user']:.1f}\t{r['sys']:.1f}\t{r['wall']:.1f}\t{r['exit']}\t"
                     f"{','.join(t['labels']) or '-'}\t{t['name']}")
    if args.out:
        with open(args.out, "w") as f:
            f.write("\n".join(lines) + "\n")
    print("\n".join(lines[: args.top + 1]))

    sums = {}
    for r, t in rows:
        for label in t["labels"] or ["(none)"]:
            s = sums.setdefault(label, [0, 0.0, 0.0, 0.0])
            s[0] += 1
            s[1] += r["user"]
            s[2] += r["sys"]
            s[3] += r["wall"]
    print("\nlabel\ttests\tcpu\tuser\tsys\twall (summed)")
    for label, s in sorted(sums.items(), key=lambda kv: -(kv[1][1] + kv[1][2])):
        print(f"{label}\t{s[0]}\t{s[1] + s[2]:.0f}\t{s[1]:.0f}\t{s[2]:.0f}\t{s[3]:.0f}")
    user = after.children_user - before.children_user
    system = after.children_system - before.children_system
    failed = [t["name"] for r, t in rows if r["exit"] != 0]
    print(f"\nall\t{len(rows)}\t{user + system:.0f}\t{user:.0f}\t{system:.0f}\twall {wall:.0f} s at -j {args.jobs}")
    if failed:
        print("failed: " + " ".join(failed) + f" (their output in {logs})")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
