#!/usr/bin/env python3
"""The deepest call chain of the logic, from the call graphs GCC writes with
-fcallgraph-info=su (one .ci file per object), and whether it fits a stack budget.

Usage: stack-budget.py --root NAME --budget BYTES [--frame-limit BYTES]
                       [--plus-deepest PREFIX] FILE...

Each FILE is a call graph (.ci) or an object, whose graph lies beside it (x.cc.o:
x.cc.ci; an object of assembly has none). The chain starts at the function named NAME
(RunOrvane: the logic's entry) and adds up the frames of every call it can make, the
deepest at each step. Calls through a pointer or a virtual function (the binding) are
not followed: the binding's frames, and the interrupt frames under them, are what the
rest of the stack is kept for, unless --plus-deepest adds the deepest chain of the
functions whose names begin with PREFIX (the binding's), as if called at the chain's
deepest point. A frame GCC cannot bound, a recursion, a chain above the budget, or with
--frame-limit any frame of that many bytes or more fails the check.
"""

import argparse
import os
import re
import subprocess
import sys

NODE = re.compile(r'node: \{ title: "([^"]+)" label: "([^"]*)"')
EDGE = re.compile(r'edge: \{ sourcename: "([^"]+)" targetname: "([^"]+)"')
FRAME = re.compile(r"\\n(\d+) bytes \(([a-z,]+)\)")


def read_graphs(paths):
    frames, names, unbounded, calls = {}, {}, set(), {}
    for path in paths:
        with open(path, encoding="utf-8", errors="replace") as graph:
            for line in graph:
                node = NODE.search(line)
                if node:
                    title, label = node.groups()
                    frame = FRAME.search(label)
                    if frame:  # a function defined here; others are only called from here
                        frames[title] = int(frame.group(1))
                        names[title] = label.split("\\n")[0]
                        if frame.group(2) == "dynamic":
                            unbounded.add(title)
                edge = EDGE.search(line)
                if edge:
                    calls.setdefault(edge.group(1), set()).add(edge.group(2))
    return frames, names, unbounded, calls


def short_name(signature):
    """"void RunOrvane(PlatformServices&)" -> "RunOrvane"."""
    head = signature.split("(")[0]
    return head.split()[-1] if head.split() else signature


def name_parts_by_symbol(frames, names):
    """GCC labels a function's outlined part ("WriteLogLine.part.0") "0(...)": such
    names are taken from the symbol instead, through c++filt."""
    odd = [title for title in frames if not re.match(r"[A-Za-z_{]", short_name(names[title]))]
    symbols = [title.split(":")[-1] for title in odd]
    if not odd:
        return
    demangled = subprocess.run(["c++filt"], input="\n".join(symbols), capture_output=True, text=True).stdout
    for title, name in zip(odd, demangled.splitlines()):
        names[title] = name.replace("(anonymous namespace)", "{anonymous}")


def deepest(root, frames, calls):
    """(bytes, chain) of the deepest chain from root; raises on a recursion."""
    known, active = {}, set()

    def visit(function):
        if function in known:
            return known[function]
        if function in active:
            raise RecursionError(function)
        active.add(function)
        best = (0, [])
        for callee in calls.get(function, ()):
            if callee in frames:
                best = max(best, visit(callee), key=lambda found: found[0])
        active.discard(function)
        known[function] = (frames[function] + best[0], [function] + best[1])
        return known[function]

    return visit(root)


def graph_files(paths):
    """The call graphs of the files named: a graph itself, or the one beside an object."""
    graphs = []
    for path in paths:
        if path.endswith(".ci"):
            graphs.append(path)
            continue
        graph = path[:-len(".o")] + ".ci" if path.endswith(".o") else path + ".ci"
        if os.path.exists(graph):
            graphs.append(graph)
        elif not path.endswith((".S.o", ".s.o")):
            raise FileNotFoundError(f"{path}: no call graph beside it (compile with -fcallgraph-info=su)")
    return graphs


def largest_frame(frames, names):
    title = max(frames, key=lambda f: frames[f])
    return frames[title], short_name(names[title])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--budget", type=int, required=True)
    parser.add_argument("--frame-limit", type=int)
    parser.add_argument("--plus-deepest", metavar="PREFIX")
    parser.add_argument("graphs", nargs="+")
    options = parser.parse_args()

    try:
        graphs = graph_files(options.graphs)
    except FileNotFoundError as missing:
        print(missing)
        return 1
    frames, names, unbounded, calls = read_graphs(graphs)
    name_parts_by_symbol(frames, names)
    if unbounded:
        print("frames without a bound: " + ", ".join(sorted(short_name(names[f]) for f in unbounded)))
        return 1
    roots = [title for title in frames if short_name(names[title]) == options.root]
    if len(roots) != 1:
        print(f"{options.root}: {len(roots)} functions of that name in the call graphs")
        return 1
    try:
        total, chain = deepest(roots[0], frames, calls)
    except RecursionError as cycle:
        print(f"recursion through {short_name(names[str(cycle)])}: the stack has no bound")
        return 1
    steps = " -> ".join(f"{short_name(names[f])} {frames[f]}" for f in chain)
    if options.plus_deepest:
        called = [title for title in frames if short_name(names[title]).startswith(options.plus_deepest)]
        extra, extra_chain = max((deepest(title, frames, calls) for title in called), default=(0, []),
                                 key=lambda found: found[0])
        total += extra
        steps += ", then " + (" -> ".join(f"{short_name(names[f])} {frames[f]}" for f in extra_chain) or "nothing")
    verdict = "within" if total <= options.budget else "ABOVE"
    margin = options.budget - total
    margin_text = f"{margin} bytes to spare" if margin >= 0 else f"{-margin} bytes too many"
    print(f"deepest stack {total} bytes, {verdict} the budget of {options.budget} ({margin_text}): {steps}")
    failed = total > options.budget
    if options.frame_limit is not None:
        size, name = largest_frame(frames, names)
        over = sorted((short_name(names[f]), frames[f]) for f in frames if frames[f] >= options.frame_limit)
        if over:
            print(f"frames of {options.frame_limit} bytes or more: " + ", ".join(f"{n} {s}" for n, s in over))
            failed = True
        else:
            print(f"largest frame {size} bytes ({name}), below the limit of {options.frame_limit}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
