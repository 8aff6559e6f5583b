"""Compiles each source alone (syntax only) with its batch's flags.

Reads the test build's compile database, where each entry is a batch of
sources; each source of a batch is checked with that batch's command. A
header is checked as a source that includes only it, with the flags of a
batch from its own folder. "--slice N I" before the files adds every source
whose path's checksum leaves I when divided by N. Prints one line per failure
and a total.
"""
import json
import os
import re
import shlex
import subprocess
import sys
import tempfile
import zlib
from concurrent.futures import ThreadPoolExecutor

db_path, jobs, mode = sys.argv[1], int(sys.argv[2]), sys.argv[3]
rest = sys.argv[4:]
slices = None
if rest[:1] == ["--slice"]:
    slices, slice_no, rest = int(rest[1]), int(rest[2]), rest[3:]
wanted = [os.path.abspath(f) for f in rest]
root = os.getcwd()

commands = {}  # source -> (argument list, working folder)
for entry in json.load(open(db_path)):
    args = shlex.split(entry["command"]) if "command" in entry else entry["arguments"]
    batch = entry["file"]
    sources = [batch]
    if "/Unity/" in batch:
        with open(batch) as f:
            sources = [m.group(1) for m in re.finditer(r'#include "(.+)"', f.read())]
    for src in sources:
        commands.setdefault(os.path.abspath(src), (args, entry["directory"], batch))


def alone(args, src):
    out, skip = [], False
    for a in args:
        if skip:
            skip = False
            continue
        if a in ("-o", "-c", "-MF", "-MT", "-MQ"):
            skip = True
            continue
        if a in ("-MD", "-MMD") or a.endswith(".cxx") or a.endswith(".cpp"):
            continue
        out.append(a)
    # What a source forgets to include is the question here; a warning seen
    # only alone (a helper a batch's other source used) is printed, not fatal.
    return out + ["-fsyntax-only", "-Wno-unused-function", "-Wno-error", src]


jobs_list = []
if mode == "all":
    jobs_list = [(src, src) for src in sorted(commands)]
elif mode == "tests":
    jobs_list = [(src, src) for src in sorted(commands) if "/tests/" in src]
else:
    if slices:
        # A source's slice follows from its path alone, so that a source
        # added or removed moves no other into another slice.
        for src in sorted(commands):
            rel = os.path.relpath(src, root)
            if not rel.startswith("..") and zlib.crc32(rel.encode()) % slices == slice_no and src not in wanted:
                wanted.append(src)
    tmp = tempfile.mkdtemp(prefix="vel-check-")
    texts = {}

    def text(src):
        if src not in texts:
            try:
                texts[src] = open(src, errors="replace").read()
            except OSError:
                texts[src] = ""
        return texts[src]

    for f in wanted:
        if not os.path.exists(f):
            continue
        if f.endswith(".cpp"):
            if f in commands:
                jobs_list.append((f, f))
        elif f.endswith(".h"):
            # The flags of a source that includes the header, nearest first.
            mark = '#include "%s"' % os.path.basename(f)
            users = [s for s in commands if mark in text(s)]
            if not users:
                continue
            users.sort(key=lambda s: len(os.path.commonpath([s, f])), reverse=True)
            probe = os.path.join(tmp, re.sub(r"[^A-Za-z0-9]", "_", os.path.relpath(f, root)) + ".cpp")
            with open(probe, "w") as p:
                p.write('#include "%s"\n' % f)
            commands[probe] = commands[users[0]]
            jobs_list.append((f, probe))


def check(item):
    name, src = item
    args, folder, _ = commands[src]
    r = subprocess.run(alone(args, src), cwd=folder, capture_output=True, text=True)
    return name, r.returncode, r.stderr


failed = 0
with ThreadPoolExecutor(max_workers=jobs) as pool:
    for name, rc, err in pool.map(check, jobs_list):
        if rc != 0:
            failed += 1
            print("does not compile alone: " + os.path.relpath(name, root))
            print("\n".join(l for l in err.splitlines() if "error" in l)[:2000])
print("sources checked alone: %d, failed: %d" % (len(jobs_list), failed))
sys.exit(1 if failed else 0)
