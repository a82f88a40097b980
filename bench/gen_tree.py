#!/usr/bin/env python3
"""Writes a synthetic source tree for benchmarking dependency generators.

Shapes:
  levels  headers in --levels equal levels; a header includes --includes
          headers of the next level, a source --includes headers of level 0.
          --back adds that many includes per file back to a random header,
          which makes cycles. --roots makes each source include that many
          headers of level 0 instead: with many, every closure is large and
          the rules outweigh the reading.
  tree    headers form one binary tree (header i includes 2i+1 and 2i+2);
          every source includes the root, so each closure is every header.
"""
import argparse
import os
import random


def main():
    p = argparse.ArgumentParser(description=__doc__,
                                formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("dir")
    p.add_argument("--sources", type=int, default=50)
    p.add_argument("--headers", type=int, default=100)
    p.add_argument("--shape", choices=["levels", "tree"], default="levels")
    p.add_argument("--levels", type=int, default=4)
    p.add_argument("--includes", type=int, default=3)
    p.add_argument("--back", type=int, default=0)
    p.add_argument("--roots", type=int,
                   help="headers of level 0 a source includes (default: --includes)")
    p.add_argument("--size", type=int, default=400,
                   help="bytes of filler code per file")
    p.add_argument("--crlf", action="store_true")
    p.add_argument("--include-case", choices=["as-is", "upper"], default="as-is",
                   help="how include lines write the names: upper makes every "
                        "one differ from the file's name in case")
    p.add_argument("--seed", type=int, default=1)
    a = p.parse_args()
    rnd = random.Random(a.seed)
    os.makedirs(a.dir, exist_ok=True)
    nl = "\r\n" if a.crlf else "\n"
    header = lambda i: "h%05d.h" % i

    per_level = max(1, a.headers // a.levels)
    level = lambda i: min(i // per_level, a.levels - 1)
    members = {}
    for i in range(a.headers):
        members.setdefault(level(i), []).append(i)

    def filler(tag):
        lines, size = [], 0
        k = 0
        while size < a.size:
            line = "static int %s_%d(int x) { return x * %d + 1; }" % (tag, k, k)
            lines.append(line)
            size += len(line) + len(nl)
            k += 1
        return lines

    def write(name, includes, tag):
        body = ["/* %s */" % name]
        written = (lambda h: h.upper()) if a.include_case == "upper" else (lambda h: h)
        body += ['#include "%s"' % written(h) for h in includes]
        body += filler(tag)
        with open(os.path.join(a.dir, name), "w", newline="") as f:
            f.write(nl.join(body) + nl)

    for i in range(a.headers):
        if a.shape == "tree":
            inc = [header(c) for c in (2 * i + 1, 2 * i + 2) if c < a.headers]
        else:
            nxt = members.get(level(i) + 1, [])
            inc = [header(c) for c in rnd.sample(nxt, min(a.includes, len(nxt)))]
            inc += [header(rnd.randrange(a.headers)) for _ in range(a.back)]
        write(header(i), inc, "h%d" % i)
    for s in range(a.sources):
        if a.shape == "tree":
            inc = [header(0)] if a.headers else []
        else:
            first = members.get(0, [])
            roots = a.includes if a.roots is None else a.roots
            inc = [header(c) for c in rnd.sample(first, min(roots, len(first)))]
        write("s%05d.c" % s, inc, "s%d" % s)


if __name__ == "__main__":
    main()
