#!/usr/bin/env python3
"""Times incsift against makedepend, gcc -MM -MG and the read-once floor on
generated trees, checks that every tool names the same headers for every
source, and prints medians, each also as a multiple of the floor. Also
measures incsift's peak memory, the cost of --dos-names on a tree whose
include names are all in another case, the cost of --include-dir on a tree
whose headers lie in the last of three search directories, and peak memory
with --dos-names --long-lines and with 1,000 search directories on hostile
input.

The read-once floor is bench/floor.c, built here: it opens, reads and closes
each distinct file of the tree once and writes as many bytes as incsift
writes for the tree, which is the least work any tool can do. incsift's
multiple of the floor is also measured interleaved (incsift, floor, floor,
incsift, and again), each run started directly rather than through a shell,
so that a drift in the machine's speed weighs on both alike: the median of
the ratios group by group, of wall time and of CPU time (see paired()).

With --read-ahead it times incsift's threads instead (--jobs): the large
tree on 1 to 8 threads against the floor, interleaved, its sources on the
command line and, by default and on one thread, in a response file; the
default on the first 2 and the first 4 processors the bench may use
against the floor on the same ones, both ways; the default against
--jobs=1, wall and CPU time, both ways; --jobs=1 against the program before
(--before PATH, an incsift built from an earlier commit), and either
against the default on a tree of 100,000 small sources; and a tree whose
rules outweigh its reading (100,000 sources, 5,000 headers, 1.15 GB of
rules), the default and --jobs=1 against the floor and against each other.
With the CPU time (user + system) of each run beside the floor's, the peak
memory of each, and a check that every count of threads writes the same
bytes. It takes about 3 minutes and half a GB of disk in the temporary
directory.

Usage: bench/bench.py [--incsift PATH] [--quick] [--read-ahead [--before PATH]]
Needs: hyperfine, makedepend (Debian xutils-dev), gcc, GNU time, python3.
"""
import argparse
import contextlib
import hashlib
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))


def generate(directory, *args):
    subprocess.run([sys.executable, os.path.join(HERE, "gen_tree.py"), directory,
                    *map(str, args)], check=True)


def sources_of(directory):
    return sorted(f for f in os.listdir(directory) if f.endswith(".c"))


def deps_incsift(text):
    deps, target = {}, None
    for line in text.replace("\\\n", " ").splitlines():
        words = line.split()
        if not words:
            continue
        target = words[0].rstrip(":")
        deps[target[:-len(".obj")]] = set(words[2:])
    return deps


def deps_make_style(text, object_ext=".o"):
    """makedepend's and gcc's output: 'x.o: deps', maybe continued."""
    deps = {}
    for line in text.replace("\\\n", " ").splitlines():
        if ":" not in line or line.startswith("#"):
            continue
        target, rest = line.split(":", 1)
        stem = target.strip()[:-len(object_ext)]
        names = {w for w in rest.split() if not w.endswith(".c")}
        deps.setdefault(stem, set()).update(names)
    return deps


def batches(items, size):
    return [items[i:i + size] for i in range(0, len(items), size)]


FLOOR = "read-once floor"


def build_floor(root):
    program = os.path.join(root, "floor")
    subprocess.run(["gcc", "-O2", "-o", program, os.path.join(HERE, "floor.c")],
                   check=True)
    return program


def commands(directory, incsift, floor):
    srcs = sources_of(directory)
    files = sorted(f for f in os.listdir(directory) if f.endswith((".c", ".h")))
    written = len(subprocess.run("%s -l0 *.c" % incsift, shell=True, cwd=directory,
                                 capture_output=True).stdout)
    # makedepend stops at about 2,048 files: feed it the sources in batches.
    makedepend = " ; ".join("makedepend -f- -Y -- -- " + " ".join(b)
                            for b in batches(srcs, 500))
    return {
        # The sources by name, as the floor has its files: a pattern would
        # time the shell's reading of the directory with incsift.
        "incsift": "%s -l0 %s" % (incsift, " ".join(srcs)),
        "makedepend": makedepend,
        "gcc -MM -MG": "gcc -MM -MG *.c",
        FLOOR: "%s %d %s" % (floor, written, " ".join(files)),
    }


def floor_interleaved(directory, incsift, floor, runs):
    """incsift against the floor, interleaved; see the top."""
    srcs = sources_of(directory)
    files = sorted(f for f in os.listdir(directory) if f.endswith((".c", ".h")))
    written = len(subprocess.run([incsift, "-l0"] + srcs, cwd=directory,
                                 capture_output=True).stdout)
    return paired([incsift, "-l0"] + srcs, [floor, str(written)] + files,
                  directory, runs)


def paired(argv_a, argv_b, directory, runs, directory_b=None, cpus=None):
    """The medians of paired_figures(): a's wall time, b's, and the ratios
    of wall time and of CPU time."""
    f = paired_figures(argv_a, argv_b, directory, runs, directory_b, cpus)
    return f["a"], f["b"], f["wall"], f["cpu"]


def paired_figures(argv_a, argv_b, directory, runs, directory_b=None, cpus=None):
    """Runs argv_a and argv_b `runs` times each (rounded up to an even
    number) after one warm-up each, in the order A B B A, A B B A, ...,
    output to /dev/null, both in `directory` or b in `directory_b`. Returns
    the medians of a's wall time and of b's ("a", "b"), of a's CPU time
    (user + system) and of b's ("a_cpu", "b_cpu"), and over the groups of
    four the medians of the ratio of a's two runs to b's two, of wall time
    and of CPU time ("wall", "cpu"). With `cpus`, a set of processor
    numbers, both run on those processors alone.

    Each group of four cancels a steady drift in the machine's speed, and
    each command runs as often first as second. On the 15-core machine of
    the figures in README.md, single runs A B, A B, ... made the median
    ratio of two programs that do the same work move between 0.76 and 1.37
    over six calls; groups of four, at about as many runs, between 0.99 and
    1.02."""
    def one(argv):
        start = time.perf_counter()
        cwd = directory_b if directory_b is not None and argv is argv_b else directory
        child = subprocess.Popen(argv, cwd=cwd, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL)
        _, status, usage = os.wait4(child.pid, 0)
        wall = time.perf_counter() - start
        child.returncode = os.waitstatus_to_exitcode(status)
        if child.returncode != 0:
            sys.exit("bench: %s ended with status %d" % (argv[0], child.returncode))
        return wall, usage.ru_utime + usage.ru_stime

    a_runs, b_runs, a_cpus, b_cpus, walls, cpu_times = [], [], [], [], [], []
    with on_processors(cpus):
        one(argv_a)
        one(argv_b)
        for _ in range((runs + 1) // 2):
            a1 = one(argv_a)
            b1, b2 = one(argv_b), one(argv_b)
            a2 = one(argv_a)
            a_runs += [a1[0], a2[0]]
            b_runs += [b1[0], b2[0]]
            a_cpus += [a1[1], a2[1]]
            b_cpus += [b1[1], b2[1]]
            walls.append((a1[0] + a2[0]) / (b1[0] + b2[0]))
            if b1[1] + b2[1] > 0:
                cpu_times.append((a1[1] + a2[1]) / (b1[1] + b2[1]))
    median = statistics.median
    return {"a": median(a_runs), "b": median(b_runs), "a_cpu": median(a_cpus),
            "b_cpu": median(b_cpus), "wall": median(walls),
            "cpu": median(cpu_times) if cpu_times else 0.0}


def run_once(command, directory):
    done = subprocess.run(command, shell=True, cwd=directory, capture_output=True,
                          text=True, errors="replace")
    return done


def check_same(directory, cmds):
    outs = {name: run_once(cmd, directory) for name, cmd in cmds.items()
            if name != FLOOR}
    reference = deps_incsift(outs["incsift"].stdout)
    verdict = {}
    for name, done in outs.items():
        if name == "incsift":
            verdict[name] = "ok" if done.returncode == 0 else "failed"
            continue
        if done.returncode != 0:
            verdict[name] = "failed (status %d)" % done.returncode
            continue
        other = deps_make_style(done.stdout)
        verdict[name] = "same headers" if other == reference else \
            "DIFFERENT (%d of %d sources differ)" % (
                sum(1 for k in reference if other.get(k) != reference[k]),
                len(reference))
    return verdict


def median_seconds(command, directory, runs):
    with tempfile.NamedTemporaryFile(suffix=".json") as out:
        subprocess.run(["hyperfine", "--style", "none", "--shell=sh",
                        "--warmup", "1", "--runs", str(runs), "--export-json",
                        out.name, command + " > /dev/null 2>&1"],
                       cwd=directory, check=True, capture_output=True)
        return json.load(open(out.name))["results"][0]["median"]


def peak_rss_kib(command, directory):
    out = subprocess.run(["/usr/bin/time", "-f", "%M", "sh", "-c",
                          command + " > /dev/null 2>/dev/null"],
                         cwd=directory, capture_output=True, text=True, check=True)
    return int(out.stderr.strip().splitlines()[-1])


def closure_range(directory, incsift):
    out = run_once("%s -l0 *.c" % incsift, directory).stdout
    sizes = [len(v) for v in deps_incsift(out).values()]
    return min(sizes), max(sizes), sum(sizes)


def bench_tree(title, directory, incsift, floor, runs, gcc_runs, skip=()):
    cmds = commands(directory, incsift, floor)
    low, high, listed = closure_range(directory, incsift)
    print("\n## %s: %d sources, closures %d to %d, %d names listed" % (
        title, len(sources_of(directory)), low, high, listed))
    verdict = check_same(directory, cmds)
    times = {}
    # The floor is timed right after incsift, before the slower tools: the
    # machine's speed drifts with the load it has just had (gcc on the
    # large tree runs for a minute), and the two are compared.
    order = ["incsift", FLOOR] + [n for n in cmds if n not in ("incsift", FLOOR)]
    for name in order:
        if name in skip or verdict.get(name, "ok").startswith("failed"):
            continue
        times[name] = median_seconds(cmds[name], directory,
                                     gcc_runs if name.startswith("gcc") else runs)
    print("| tool | median | x floor | vs incsift | output |")
    print("|---|---|---|---|---|")
    for name in cmds:
        if name in times:
            print("| %s | %.4f s | %.2f | %.2fx | %s |" % (
                name, times[name], times[name] / times[FLOOR],
                times[name] / times["incsift"], verdict.get(name, "-")))
        else:
            print("| %s | - | - | - | %s |" % (name, verdict.get(name, "not run")))
    a, b, wall, cpu = floor_interleaved(directory, incsift, floor, 3 * runs)
    print("incsift against the floor in %d interleaved runs each: %.4f s against "
          "%.4f s, wall ratio %.2f, CPU-time ratio %.2f (medians)" % (
              3 * runs, a, b, wall, cpu))
    times["interleaved"] = wall
    return times, listed


def dos_names(root, large, incsift, runs, exact_seconds):
    """The large tree again with every include name in upper case, read with
    --dos-names, against the exact run on the tree as generated."""
    upper = os.path.join(root, "large-upper")
    generate(upper, "--sources", 2000, "--headers", 1000, "--levels", 3,
             "--includes", 7, "--include-case", "upper")
    names = " ".join(sources_of(large))
    exact = "%s -l0 %s" % (incsift, names)
    dos = "%s --dos-names -l0 %s" % (incsift, names)
    same = run_once(exact, large).stdout == run_once(dos, upper).stdout
    dos_seconds = median_seconds(dos, upper, runs)
    matching_seconds = median_seconds(dos, large, runs)
    ratio = dos_seconds / exact_seconds
    print("\n## --dos-names: the large tree, every include name in upper case")
    print("| run | median | vs exact |")
    print("|---|---|---|")
    print("| exact, names as on disk | %.4f s | 1.00x |" % exact_seconds)
    print("| --dos-names, names as on disk | %.4f s | %.2fx |" % (
        matching_seconds, matching_seconds / exact_seconds))
    print("| --dos-names, names in upper case | %.4f s | %.2fx |" % (dos_seconds, ratio))
    print("rules the same as the exact run's: %s; at most 1.5x: %s" % (
        "yes" if same else "NO", "yes" if ratio <= 1.5 else "NO"))


def search_dirs(root, incsift, runs, exact_seconds):
    """The large tree with its headers moved to the third of three search
    directories (the first two hold headers of other names), read with
    --include-dir, against the exact run on the tree as generated."""
    large = os.path.join(root, "large")
    moved = os.path.join(root, "large-search")
    generate(moved, "--sources", 2000, "--headers", 1000, "--levels", 3,
             "--includes", 7)
    for d in ("inc1", "inc2", "inc3"):
        os.makedirs(os.path.join(moved, d))
    for f in os.listdir(moved):
        if f.endswith(".h"):
            os.rename(os.path.join(moved, f), os.path.join(moved, "inc3", f))
    for i in range(200):
        for d in ("inc1", "inc2"):
            write(os.path.join(moved, d, "other%03d.h" % i), "")
    names = " ".join(sources_of(large))
    exact = "%s -l0 %s" % (incsift, names)
    search = "%s '--include-dir=inc1;inc2;inc3' -l0 %s" % (incsift, names)
    same = run_once(exact, large).stdout == \
        run_once(search, moved).stdout.replace("inc3/", "")
    search_seconds = median_seconds(search, moved, runs)
    in_place_seconds = median_seconds(search, large, runs)
    ratio = search_seconds / exact_seconds
    argv = [incsift, "--include-dir=inc1;inc2;inc3", "-l0"] + sources_of(large)
    _, _, pair_ratio, _ = paired(argv, [incsift, "-l0"] + sources_of(large),
                                 moved, 3 * runs, large)
    print("\n## --include-dir: the large tree, its headers in the third of "
          "three directories")
    print("| run | median | vs exact |")
    print("|---|---|---|")
    print("| exact, headers in place | %.4f s | 1.00x |" % exact_seconds)
    print("| --include-dir, headers in place | %.4f s | %.2fx |" % (
        in_place_seconds, in_place_seconds / exact_seconds))
    print("| --include-dir, headers in the third directory | %.4f s | %.2fx |" % (
        search_seconds, ratio))
    print("in %d interleaved runs each against the exact run: wall ratio %.2f "
          "(median)" % (3 * runs, pair_ratio))
    # The medians above are taken one command after the other, and drift
    # with the machine's load; interleaved runs weigh a drift on both alike.
    print("rules the same as the exact run's but for the directory: %s; "
          "at most 1.3x interleaved: %s" % ("yes" if same else "NO",
                                         "yes" if pair_ratio <= 1.3 else "NO"))


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", newline="") as f:
        f.write(data)


def hostile_memory(root, incsift):
    """Peak RSS with both options on the hostile inputs of the end-to-end
    tests, each in a directory of its own."""
    cases = []
    d = os.path.join(root, "h-line")
    write(os.path.join(d, "a.c"),
          "/*" + "-" * (100_000_000 - 4) + "*/\r\n#include \"X.H\"\r\n")
    write(os.path.join(d, "x.h"), "")
    cases.append(("a 100 MB line", d))
    d = os.path.join(root, "h-components")
    write(os.path.join(d, "a.c"), '#include "%sX.H"\n' % ("A\\" * 100_000))
    write(os.path.join(d, "x.h"), "")
    os.symlink(".", os.path.join(d, "a"))
    cases.append(("a name of 100,000 components through a link", d))
    d = os.path.join(root, "h-entries")
    for i in range(100_000):
        write(os.path.join(d, "big", "f%05d.h" % i), "")
    write(os.path.join(d, "a.c"), '#include "BIG\\F00000.H"\n#include "BIG\\F99999.H"\n')
    cases.append(("a directory of 100,000 entries", d))
    d = os.path.join(root, "h-loop")
    write(os.path.join(d, "a.c"), '#include "LOOP\\X.H"\n#include "A\\B\\X.H"\n')
    os.symlink("loop", os.path.join(d, "loop"))
    os.symlink("b", os.path.join(d, "a"))
    os.symlink("a", os.path.join(d, "b"))
    cases.append(("symbolic-link loops", d))
    d = os.path.join(root, "h-empty")
    write(os.path.join(d, "a.c"), "")
    cases.append(("an empty source (for scale)", d))
    print("\n## Peak memory with --dos-names --long-lines on hostile input")
    print("| input | peak RSS |")
    print("|---|---|")
    for title, d in cases:
        print("| %s | %d KiB |" % (title, peak_rss_kib(
            "%s --dos-names --long-lines -l0 a.c" % incsift, d)))

    # 1,000 search directories, the header in the last, and directories
    # that are a file, missing, locked or a link loop; 100 sources each
    # include 100 names found nowhere, so every name is tried in every one.
    d = os.path.join(root, "h-search")
    dirs = ["d%d" % i for i in range(1000)]
    for i in range(100):
        write(os.path.join(d, "s%03d.c" % i), "".join(
            '#include "x.h"\n#include "gone%03d.h"\n' % ((i * 100 + k) % 1000)
            for k in range(100)))
    for sub in dirs[:-1]:
        os.makedirs(os.path.join(d, sub))
    write(os.path.join(d, dirs[-1], "x.h"), "")
    write(os.path.join(d, "file"), "")
    os.makedirs(os.path.join(d, "locked"))
    os.chmod(os.path.join(d, "locked"), 0)
    os.symlink("loop", os.path.join(d, "loop"))
    search = "'--include-dir=file;missing;locked;loop;%s'" % ";".join(dirs)
    print("\n## Peak memory with 1,000 search directories")
    print("| run | peak RSS |")
    print("|---|---|")
    for title, options in (("without --include-dir", ""),
                           ("--include-dir", search),
                           ("--include-dir --dos-names", search + " --dos-names")):
        print("| %s | %d KiB |" % (title, peak_rss_kib(
            "%s %s -l0 s*.c" % (incsift, options), d)))
    os.chmod(os.path.join(d, "locked"), 0o755)


def peak_rss_argv(argv, directory):
    """Peak RSS in KiB of one run of argv, started without a shell (a
    command line of 100,000 names is too long for one)."""
    out = subprocess.run(["/usr/bin/time", "-f", "%M"] + argv, cwd=directory,
                         stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                         text=True, check=True)
    return int(out.stderr.strip().splitlines()[-1])


@contextlib.contextmanager
def on_processors(cpus):
    """The bench itself, and so the commands it starts, on `cpus` alone
    (all of its own processors for None). A child moved to other
    processors between its start and its exec, as by taskset, took 2 to 3
    ms longer to run an empty program on this machine."""
    own = os.sched_getaffinity(0)
    if cpus:
        os.sched_setaffinity(0, cpus)
    try:
        yield
    finally:
        os.sched_setaffinity(0, own)


def output_of(argv, directory, cpus=None):
    with on_processors(cpus):
        done = subprocess.run(argv, cwd=directory, capture_output=True)
    return done.stdout, done.stderr, done.returncode


def digest_of(argv, directory):
    """The bytes argv writes to standard output, its newlines and its
    spaces (each counted as it streams by, a rule-heavy tree's output being
    too big to keep), a digest of them, and its messages and status."""
    count = lines = spaces = 0
    digest = hashlib.sha256()
    with tempfile.TemporaryFile() as messages:
        child = subprocess.Popen(argv, cwd=directory, stdout=subprocess.PIPE,
                                 stderr=messages)
        for chunk in iter(lambda: child.stdout.read(1 << 20), b""):
            count += len(chunk)
            lines += chunk.count(b"\n")
            spaces += chunk.count(b" ")
            digest.update(chunk)
        child.wait()
        messages.seek(0)
        return count, lines, spaces, digest.hexdigest(), messages.read(), child.returncode


TABLE_HEAD = ("| run | median | floor's median | x floor, interleaved | CPU | "
              "floor's CPU | CPU x floor | peak RSS | output as --jobs=1 |\n"
              "|---|---|---|---|---|---|---|---|---|")


def floor_row(title, argv, floor_argv, directory, runs, same, cpus=None,
              peak=True):
    """One row of TABLE_HEAD: argv against the floor, interleaved; CPU is
    user + system time, the median of the run's and of the floor's."""
    f = paired_figures(argv, floor_argv, directory, runs, cpus=cpus)
    print("| %s | %.4f s | %.4f s | %.2f | %.4f s | %.4f s | %.2f | %s | %s |" % (
        title, f["a"], f["b"], f["wall"], f["a_cpu"], f["b_cpu"], f["cpu"],
        "%d KiB" % peak_rss_argv(argv, directory) if peak else "-",
        "yes" if same else "NO"))


def against_one_thread(title, argv, alone, directory, runs):
    """The default against --jobs=1, interleaved, wall and CPU time."""
    f = paired_figures(argv, alone, directory, runs)
    print("%s: the default against --jobs=1, interleaved: %.4f s against %.4f "
          "s (%.2f times as fast), CPU %.4f s against %.4f s (%.2f times)" % (
              title, f["a"], f["b"], 1 / f["wall"], f["a_cpu"], f["b_cpu"],
              f["cpu"]))


def read_ahead(root, incsift, before, floor, runs):
    """--jobs on the large tree against the floor, its sources on the
    command line and in a response file, the default on the first 2 and 4
    processors the bench may use against the floor on the same ones, the
    default against one thread on the large tree, on a tree of 100,000
    sources and on a tree whose rules outweigh its reading; every figure of
    time from interleaved runs."""
    large = os.path.join(root, "large")
    generate(large, "--sources", 2000, "--headers", 1000, "--levels", 3,
             "--includes", 7)
    srcs = sources_of(large)
    files = sorted(f for f in os.listdir(large) if f.endswith((".c", ".h")))
    # The sources one a line with CR LF, as a DOS makefile writes them; the
    # floor reads the response file too.
    write(os.path.join(large, "sources.rsp"), "".join(n + "\r\n" for n in srcs))
    alone = [incsift, "--jobs=1", "-l0"] + srcs
    reference = output_of(alone, large)
    floor_argv = [floor, str(len(reference[0]))] + files
    floor_rsp = [floor, str(len(reference[0])), "sources.rsp"] + files
    print("\n## Reading ahead: the large tree, %d sources and %d files" % (
        len(srcs), len(files)))
    print(TABLE_HEAD)
    for jobs in (None, 1, 2, 3, 4, 6, 8):
        option = ["--jobs=%d" % jobs] if jobs else []
        argv = [incsift] + option + ["-l0"] + srcs
        floor_row("--jobs=%d" % jobs if jobs else "default", argv, floor_argv,
                  large, runs, output_of(argv, large) == reference)
    for jobs in (None, 1):
        option = ["--jobs=%d" % jobs] if jobs else []
        argv = [incsift] + option + ["-l0", "@sources.rsp"]
        floor_row("%s, @sources.rsp" % ("--jobs=%d" % jobs if jobs else "default"),
                  argv, floor_rsp, large, runs, output_of(argv, large) == reference)
    # The default takes as many threads as the processors it may use, up to
    # its cap: here it runs as on a machine of 2 or 4 processors.
    allowed = sorted(os.sched_getaffinity(0))
    for count in (2, 4):
        if len(allowed) < count:
            continue
        cpus = set(allowed[:count])
        for named, fl in ((srcs, floor_argv), (["@sources.rsp"], floor_rsp)):
            argv = [incsift, "-l0"] + named
            floor_row("default on processors %s%s" % (
                ",".join(map(str, sorted(cpus))),
                ", @sources.rsp" if named != srcs else ""), argv, fl, large, runs,
                output_of(argv, large, cpus) == reference, cpus=cpus, peak=False)
    against_one_thread("sources on the command line", [incsift, "-l0"] + srcs,
                       alone, large, runs)
    against_one_thread("in a response file", [incsift, "-l0", "@sources.rsp"],
                       [incsift, "--jobs=1", "-l0", "@sources.rsp"], large, runs)
    if before:
        a, b, wall, cpu = paired(alone, [before, "-l0"] + srcs, large, runs)
        print("--jobs=1 against the program before, interleaved: "
              "%.4f s against %.4f s, %.2f (CPU %.2f); peak RSS %d KiB "
              "against %d KiB" % (a, b, wall, cpu, peak_rss_argv(alone, large),
                                  peak_rss_argv([before, "-l0"] + srcs, large)))

    many = os.path.join(root, "many")
    generate(many, "--sources", 100000, "--headers", 1000, "--levels", 3,
             "--includes", 2)
    srcs = sources_of(many)
    base = ([before] if before else [incsift, "--jobs=1"]) + ["-l0"] + srcs
    threaded = [incsift, "-l0"] + srcs
    same = output_of(base, many) == output_of(threaded, many)
    a, b, wall, cpu = paired(base, threaded, many, max(3, runs // 3))
    print("\n## Reading ahead: 100,000 sources, 1,000 headers, closures of 2 "
          "to 14 names")
    print("%s against the default: %.3f s against %.3f s, %.2f times as fast "
          "(interleaved; CPU %.2f); peak RSS %d KiB against %d KiB; the same "
          "output: %s" % (
              "the program before" if before else "--jobs=1",
              a, b, wall, cpu, peak_rss_argv(base, many),
              peak_rss_argv(threaded, many), "yes" if same else "NO"))
    shutil.rmtree(many)
    rule_heavy(root, incsift, floor, max(4, runs // 2))


def rule_heavy(root, incsift, floor, runs):
    """A tree whose rules outweigh its reading: 100,000 sources, each
    including 50 of the 5,000 headers' first level, so that every rule
    lists some 1,300 names (1.15 GB of rules in all, counted as they stream
    by and never kept). The default and --jobs=1 against the floor, and the
    default against --jobs=1, with peak memory."""
    rules = os.path.join(root, "rules")
    generate(rules, "--sources", 100000, "--headers", 5000, "--roots", 50)
    srcs = sources_of(rules)
    files = sorted(f for f in os.listdir(rules) if f.endswith((".c", ".h")))
    alone = [incsift, "--jobs=1", "-l0"] + srcs
    default = [incsift, "-l0"] + srcs
    reference = digest_of(alone, rules)
    written, lines, spaces = reference[:3]
    floor_argv = [floor, str(written)] + files
    print("\n## Rule-heavy: 100,000 sources, 5,000 headers, each source "
          "including 50 of the first level")
    # With -l0 a rule is one line, a space before each name after the colon.
    print("%d bytes of rules, %d rules, %.0f names a rule" % (
        written, lines, spaces / max(lines, 1)))
    print(TABLE_HEAD)
    floor_row("default", default, floor_argv, rules, runs,
              digest_of(default, rules) == reference)
    floor_row("--jobs=1", alone, floor_argv, rules, runs, True)
    f = paired_figures(default, alone, rules, runs)
    peak, peak_alone = peak_rss_argv(default, rules), peak_rss_argv(alone, rules)
    print("the default against --jobs=1, interleaved: %.3f s against %.3f s "
          "(%.2f times as fast), CPU %.3f s against %.3f s (%.2f times); peak "
          "RSS %d KiB against %d KiB (%.2f times)" % (
              f["a"], f["b"], 1 / f["wall"], f["a_cpu"], f["b_cpu"], f["cpu"],
              peak, peak_alone, peak / peak_alone))
    shutil.rmtree(rules)


def machine():
    """One line on what the figures were measured on."""
    cpu = "unknown processor"
    try:
        for line in open("/proc/cpuinfo"):
            if line.startswith("model name"):
                cpu = line.split(":", 1)[1].strip()
                break
    except OSError:
        pass
    gcc = subprocess.run(["gcc", "-dumpfullversion"], capture_output=True,
                         text=True).stdout.strip()
    makedepend = ""
    if shutil.which("dpkg-query"):
        makedepend = subprocess.run(["dpkg-query", "-W", "-f=${Version}", "xutils-dev"],
                                    capture_output=True, text=True).stdout.strip()
    return "machine: %s, %d cores, %s %s; gcc %s, makedepend from xutils-dev %s" % (
        cpu, len(os.sched_getaffinity(0)), os.uname().sysname, os.uname().release,
        gcc, makedepend or "(version unknown)")


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--incsift", default=os.path.join(HERE, "..", "build", "incsift"))
    p.add_argument("--quick", action="store_true", help="fewer runs, no gcc on large trees")
    p.add_argument("--read-ahead", action="store_true",
                   help="time the threads that read ahead (--jobs) alone")
    p.add_argument("--before", help="an incsift built from an earlier commit")
    a = p.parse_args()
    incsift = os.path.abspath(a.incsift)
    if a.read_ahead:
        if not os.path.exists("/usr/bin/time"):
            sys.exit("bench: /usr/bin/time is missing (Debian: time)")
        print(machine())
        print("load average before: %.1f %.1f %.1f" % os.getloadavg())
        root = tempfile.mkdtemp(prefix="incsift-bench-")
        try:
            read_ahead(root, incsift, a.before and os.path.abspath(a.before),
                       build_floor(root), 7 if a.quick else 21)
        finally:
            shutil.rmtree(root)
        print("load average after: %.1f %.1f %.1f" % os.getloadavg())
        return
    for tool in ("hyperfine", "makedepend", "gcc"):
        if shutil.which(tool) is None:
            sys.exit("bench: %s is missing (Debian: hyperfine, xutils-dev, gcc)" % tool)
    if not os.path.exists("/usr/bin/time"):
        sys.exit("bench: /usr/bin/time is missing (Debian: time)")
    runs = 5 if a.quick else 20
    print(machine())
    root = tempfile.mkdtemp(prefix="incsift-bench-")
    try:
        floor = build_floor(root)
        dos = os.path.join(root, "dos")
        generate(dos, "--sources", 50, "--headers", 100, "--levels", 3,
                 "--includes", 3, "--crlf")
        bench_tree("DOS-scale tree", dos, incsift, floor, runs, runs)

        large = os.path.join(root, "large")
        generate(large, "--sources", 2000, "--headers", 1000, "--levels", 3,
                 "--includes", 7)
        large_times, _ = bench_tree(
            "Large tree", large, incsift, floor, runs, 2,
            skip=("gcc -MM -MG",) if a.quick else ())

        dos_names(root, large, incsift, runs, large_times["incsift"])
        search_dirs(root, incsift, runs, large_times["incsift"])

        print("\n## Series: 20 sources, every closure the whole header tree")
        per_name, over_floor = {}, {}
        for n in (10, 100, 1000, 5000):
            d = os.path.join(root, "series%d" % n)
            generate(d, "--sources", 20, "--headers", n, "--shape", "tree")
            times, listed = bench_tree("closure %d" % n, d, incsift, floor, runs, 3)
            per_name[n] = times["incsift"] / listed
            over_floor[n] = (times["incsift"] / times[FLOOR], times["interleaved"])
        print("\n| closure | incsift per listed name | incsift x floor | "
              "x floor, interleaved |")
        print("|---|---|---|---|")
        for n, t in per_name.items():
            print("| %d | %.1f ns | %.2f | %.2f |" % (n, t * 1e9, *over_floor[n]))
        print("per-name cost at 5,000 / at 100: %.2f" % (per_name[5000] / per_name[100]))

        print("\n## Peak memory of incsift (KiB), 1,000 headers")
        print("| sources | names listed | peak RSS |")
        print("|---|---|---|")
        for count in (500, 2000, 8000):
            d = os.path.join(root, "memory%d" % count)
            generate(d, "--sources", count, "--headers", 1000, "--levels", 3,
                     "--includes", 7)
            _, _, listed = closure_range(d, incsift)
            print("| %d | %d | %d |" % (count, listed,
                                        peak_rss_kib("%s -l0 *.c" % incsift, d)))
        names = sum(len(f) + 1 for f in os.listdir(large))
        empty = os.path.join(root, "empty")
        generate(empty, "--sources", 1, "--headers", 0, "--size", 0)
        print("large tree: include names total %d bytes; peak RSS %d KiB; "
              "a run on one empty source: %d KiB" % (
                  names, peak_rss_kib("%s -l0 *.c" % incsift, large),
                  peak_rss_kib("%s s00000.c" % incsift, empty)))
        hostile_memory(root, incsift)
    finally:
        shutil.rmtree(root)


if __name__ == "__main__":
    main()
