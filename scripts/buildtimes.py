#!/usr/bin/env python3
"""Where a build's processor time goes.

Reads <build dir>/steps.txt (one line a compile or link step from scripts/steptime.sh:
"<user s> <sys s> <wall s> <output>") and <build dir>/.ninja_log (wall time of every step,
launched or not), and prints processor time summed by kind of step, by area (the source folder's
first component, tests split from the product) and by target, largest first.

Usage: buildtimes.py <build dir> [--top N]
"""
import argparse
import collections
import os
import re


def target_of(output):
    m = re.search(r"(?:^|/)CMakeFiles/([^/]+)\.dir/", output)
    if m:
        return m.group(1), output[: m.start()].strip("/") or ".", "compile"
    return os.path.basename(output), os.path.dirname(output) or ".", "link"


def area_of(folder):
    parts = folder.split("/")
    if parts[0] in ("tests", "bench", "fuzz", "tools"):
        return "/".join(parts[:2]) if parts[0] == "tests" and len(parts) > 1 else parts[0]
    return parts[0] if parts[0] != "." else "(top)"


def ninja_wall(build):
    walls = {}
    path = os.path.join(build, ".ninja_log")
    if not os.path.exists(path):
        return walls
    with open(path) as f:
        for line in f:
            if line.startswith("#"):
                continue
            start, end, _, output, _ = line.rstrip("\n").split("\t")
            walls[output] = (int(end) - int(start)) / 1000.0  # the last run of each output counts
    return walls


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build")
    ap.add_argument("--top", type=int, default=25)
    args = ap.parse_args()
    steps = {}
    with open(os.path.join(args.build, "steps.txt")) as f:
        for line in f:
            fields = line.split(None, 3)
            if len(fields) < 4 or not re.match(r"^[\d.]+$", fields[0]):
                continue  # time's own notes ("Command exited with non-zero status")
            user, sys_, wall = map(float, fields[:3])
            out = fields[3].strip()
            if os.path.isabs(out):
                out = os.path.relpath(out, os.path.realpath(args.build))
            steps[out] = (user, sys_, wall)
    walls = ninja_wall(args.build)

    kinds = collections.defaultdict(lambda: [0.0, 0.0, 0])
    areas = collections.defaultdict(lambda: [0.0, 0.0, 0])
    targets = collections.defaultdict(lambda: [0.0, 0.0, 0])
    files = []
    for out, (user, sys_, wall) in steps.items():
        target, folder, kind = target_of(out)
        area = area_of(folder)
        side = "test" if area.startswith(("tests", "bench", "fuzz", "tools")) else "product"
        for table, key in ((kinds, "%s %s" % (kind, side)), (areas, "%s (%s)" % (area, kind)),
                           (targets, "%s (%s)" % (target, kind))):
            table[key][0] += user
            table[key][1] += sys_
            table[key][2] += 1
        files.append((user + sys_, out))
    unlaunched = {o: w for o, w in walls.items() if o not in steps}
    total = sum(u + s for u, s, _ in kinds.values())

    def show(title, table, top):
        print("\n%s" % title)
        print("%10s %9s %9s %6s  %s" % ("cpu s", "user s", "sys s", "steps", ""))
        for key, (u, s, n) in sorted(table.items(), key=lambda kv: -(kv[1][0] + kv[1][1]))[:top]:
            print("%10.1f %9.1f %9.1f %6d  %s" % (u + s, u, s, n, key))

    print("launched steps: %d, processor time %.1f s" % (len(steps), total))
    print("other steps (archives, generators, cmake): %d, wall %.1f s (ninja log)"
          % (len(unlaunched), sum(unlaunched.values())))
    show("by kind", kinds, args.top)
    show("by area", areas, args.top)
    show("by target", targets, args.top)
    print("\nlargest steps")
    for cpu, out in sorted(files, reverse=True)[: args.top]:
        print("%10.1f  %s" % (cpu, out))
    print("\nlongest other steps (wall)")
    for out, wall in sorted(unlaunched.items(), key=lambda kv: -kv[1])[:10]:
        print("%10.1f  %s" % (wall, out))


if __name__ == "__main__":
    main()
