"""Scenarios of what the command line asks: help and version on every build, arguments
the run does not take refused before it touches anything, and the exit codes of runs
that ended with something undone. scenarios.py adds them to its table, handing over its
helpers (scenarios(t): t holds the table's names).

{program} and {manual} are the build's name for itself and the place its usage names
for the manual (systems.py).
"""

import itertools


def usage(locks_runs=True, failure_gives_status=True, tail_126=False):
    """The usage the build shows, as its traits say: whether it locks runs, whether a
    failed file operation ends it with the status or with 1, and whether its arguments
    come in a command tail of at most 126 bytes."""
    return [
        "Usage: {program} [-D] [-N] [-C configuration]",
        "       {program} --help | -h | -? | /? | --version",
        "Hatches the files that are due today into their file-echo areas, as the",
        "configuration says, and rewrites the configuration for the next run.",
        "",
        "  -D                first argument only: run even if a full run was already",
        "                    made today",
        "  -C configuration  first or second argument: read this configuration",
        "                    instead of orvane.cfg",
        "  -N                first, second or third argument: show what the run would",
        "                    do and which lines of the configuration would change,",
        "                    and change nothing; after a full run today, that it",
        "                    would not run (-D -N shows the run -D would make)",
        "  -h --help -? /?   first argument only: show this help",
        "  --version         first argument only: show the version",
        "Any other argument is refused; DOS hands over at most 126 bytes of them." if tail_126 else
        "Any other argument is refused, and so is one longer than 255 bytes.",
        "",
        "Files, in the current folder: the configuration, rewritten through",
        "orvane.tmp; hatch.log, appended to; EVERYDAY.FLG, rewritten after a full",
        "run; orvane.rej, the run's version of a configuration changed meanwhile.",
        "Beside a configuration in another folder: orvane.new, the new one on its",
        "way. orvane.lck, in both places, keeps a second run from starting." if locks_runs else "way.",
        "Exit codes (a preview ends as the run it shows would):",
        "  0   done",
        "  1   nothing done: the configuration could not be opened or is a file of",
        "      the run",
        "  10  done, but not all of it: hatch.log's [err] lines say what",
        "  64  an argument the run does not take",
        *(["  73  no lock could be taken", "  75  another run is in progress: try again later"] if locks_runs else []),
        *(["  2-255  a file operation failed: its status, as the report shows it (1 for",
           "      a status of 10, 64, 73 or 75)"] if failure_gives_status else
          ["  1   also when a file operation failed"]),
        "Manual: {manual}",
    ]


def per_usage(make):
    """The base expectation and an `on` for every other kind of build: make(usage lines)
    gives the keys that differ."""
    on = {}
    for locks, status, tail in itertools.product((True, False), (True, False), (False, True)):
        if locks and status and not tail:
            continue
        condition = " and ".join([("" if locks else "not ") + "has_run_lock",
                                  ("not " if status else "") + "checked_failure_exit_1",
                                  ("" if tail else "not ") + "command_limits_79_126"])
        on[condition] = make(usage(locks, status, tail))
    return make(usage()), on


def scenarios(t):
    # A node where a run would hatch, left exactly as it was by every answer.
    node = dict(cfg=t.NEWS_A, files={"out/a.txt": 1, "hatch.log": "an earlier run\r\n"}, flag="yesterday",
                log=[], untouched=True)

    def asks(label, args, usage_answer=True):
        if not usage_answer:
            return dict(node, name="asks_" + label, args=args, console=["{banner}"])
        base, on = per_usage(lambda lines: dict(console=lines))
        return dict(node, name="asks_" + label, args=args, on=on, **base)

    def refused(label, args, shown):
        base, on = per_usage(lambda lines: dict(console=[" ! Unknown argument: " + shown, *lines]))
        return dict(node, name=label + "_refused", args=args, exit=64, on=on, **base)

    long_name = "sub/" + "c" * 296  # 300 bytes
    return [
        # ---- Answers about the program itself, as argument 1 whatever follows it ----
        *(asks(label, [question]) for label, question in [
            ("help", "--help"), ("h", "-h"), ("question_mark", "-?"), ("slash_question_mark", "/?"),
            ("help_upper_case", "-H"), ("help_mixed_case", "--Help")]),
        asks("help_whatever_follows", ["-h", "-X", "more"]),
        asks("version", ["--version"], usage_answer=False),
        asks("version_mixed_case", ["--Version"], usage_answer=False),

        # ---- Arguments the run does not take: the usage, exit 64, nothing touched ----
        refused("help_in_second_place", ["-D", "-h"], "-h"),
        refused("version_in_second_place", ["-N", "--version"], "--version"),
        refused("long_switch", ["--dry-run"], "--dry-run"),
        refused("unknown_switch", ["-X"], "-X"),
        refused("slash_switch", ["/N"], "/N"),
        refused("d_in_third_place", ["-C", "x.cfg", "-D"], "-D"),
        refused("d_twice", ["-D", "-D"], "-D"),
        refused("dx", ["-DX"], "-DX"),
        refused("n_in_fourth_place", ["-D", "-C", "x.cfg", "-N"], "-N"),
        refused("c_in_third_place", ["-N", "-N", "-C", "x.cfg"], "-C"),
        refused("word_before_c", ["one", "-C", "x.cfg"], "one"),
        refused("surplus_word", ["-C", "x.cfg", "more"], "more"),
        # cut to 255 bytes it could name another file; the refusal shows what fits a line
        dict(refused("argument_too_long", ["-D", long_name], long_name[:255 - len(" ! Unknown argument: ")]),
             skip_on={"plain_command_tail": "a DOS command tail holds 126 bytes"}),

        # a switch the run takes in two places counts once
        dict(name="preview_twice", cfg=[t.POST], args=["-N", "-n"], log=[],
             console=["{banner}: started..", t.load(), "End.."], untouched=True),

        # ---- Exit codes of runs that ended with something undone ----
        dict(name="name_that_cannot_be_hatched_ends_with_10", exit=10,
             cfg=[t.POST, "AREA NEWS", 'FILE out/a"b.txt', "FILE out/c.txt", "END"], files={"out/c.txt": 2},
             log=t.run_log(t.area("NEWS", 1), t.unhatchable('out/a"b.txt'), *t.hatched("out/c.txt", 2, 0, "NEWS")),
             cfg_out=[t.POST, "AREA NEWS", 'FILE out/a"b.txt', "END"], records=[t.record("out/c.txt", "NEWS")]),

        # the preview foresees a hatch program that is not there, as the run would log it
        dict(name="preview_of_missing_hatch_program", exit=10, args=["-N"],
             cfg=["POSTPROG missing @FILE", "AREA NEWS", "FILE out/a.txt", "END"], files={"out/a.txt": 1},
             log=[], untouched=True,
             console=["{banner}: started..", t.load(), t.area("NEWS", 1), t.hatching("out/a.txt", 1, 0),
                      "Would execute missing out/a.txt ", t.DOS_ERROR_2, "End.."]),
    ]
