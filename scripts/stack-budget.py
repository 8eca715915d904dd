#!/usr/bin/env python3
"""The deepest call chain of the logic, from the call graphs GCC writes with
-fcallgraph-info=su (one .ci file per object), and whether it fits a stack budget.

Usage: stack-budget.py --root NAME --budget BYTES FILE.ci...

The chain starts at the function named NAME (RunOrvane: the logic's entry) and adds up
the frames of every call it can make, the deepest at each step. Calls through a pointer
or a virtual function (the binding) are not followed: the binding's frames, and the
interrupt frames under them, are what the rest of the stack is kept for. A frame GCC
cannot bound, a recursion, or a chain above the budget fails the check.
"""

import argparse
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


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--budget", type=int, required=True)
    parser.add_argument("graphs", nargs="+")
    options = parser.parse_args()

    frames, names, unbounded, calls = read_graphs(options.graphs)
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
    verdict = "within" if total <= options.budget else "ABOVE"
    margin = options.budget - total
    margin_text = f"{margin} bytes to spare" if margin >= 0 else f"{-margin} bytes too many"
    print(f"deepest stack {total} bytes, {verdict} the budget of {options.budget} ({margin_text}): {steps}")
    return 0 if total <= options.budget else 1


if __name__ == "__main__":
    sys.exit(main())
