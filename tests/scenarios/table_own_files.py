"""Scenarios of the run's own files and its locks: none of them may be the configuration,
none leads to another file, no hatch program gets them open, the log is whole when a
hatch program writes to it, and no run goes on without its locks.

A hatch program that tidies the node may erase or replace the run's files while it runs:
the run notices, hatches nothing more, and never loses its configuration; orvane.rej and
the second lock are made and named truly.

scenarios() gives them, in the words of scenario_words.py (t) and with the keys that
scenarios.py describes.
"""

import scenario_words as t

RUN_FILE = " ! Configuration file can't be a file of the run.."
CANT_LOCK = " ! Can't create lock file orvane.lck.."
HATCH_LINE = "FROM-THE-HATCH-PROGRAM"
KEPT_APART = "[err] Configuration changed during the run, new one kept as orvane.rej"
CHANGED = "; changed by another writer"
GONE = " was removed or replaced during the run"
NOT_FOUND_REPORT = "[err] Runtime error 002: File not found"
LOCATION_REPORT = "[err] Runtime error 002 at {location}."


# A run that took its own lock, and stopped at the second: nothing else was touched.
NOTHING_DONE = dict(exists=["orvane.lck"], absent=["hatch.log", "shared/orvane.lck"], flag_after="absent")


def cant_lock(name):
    return " ! Can't create lock file " + name + ".."


def change(what, name, refused, dos=False):
    """The record line of what the hatch program did to a file: RC 0, or 32 where the run
    holds it open without letting it go (Windows, OS/2); on DOS split into words, as its
    records are."""
    line = f"{what} {name}: {32 if refused else 0}"
    return " ".join("[" + word + "]" for word in line.split()) if dos else line


def tidying(t, name, what, file, kind, cfg_file="orvane.cfg", args=(), shown=None, skip_on=None):
    """A hatch program that does `what` (erase, replace, write) to one of the run's own
    files (`file`) at each of two hatches. Where it can, the run notices it after the
    first: it logs it and hatches nothing more; the rest of the configuration comes back
    as it is and the flag is not written, so that the next run goes on ("goes_on"), or,
    for a work file it cannot write out again, it keeps the configuration as it was and
    ends as after a checked failure, and the next run hatches the file again ("lost").
    kind: "work" (goes on where the work file is written out again, else lost), "lost"
    (lost everywhere: the file written anew in its place), or "other" (goes on). Where the
    run holds the file open without letting it go (Windows, OS/2), the erase is refused
    and the run hatches both."""
    args = list(args)
    two = [t.POST, "AREA NEWS", "FILE out/a.txt", "FILE out/b.txt", "END"]
    one_left = [t.POST, "AREA NEWS", "FILE out/b.txt", "END"]
    done = [t.POST, "AREA NEWS", "END"]
    first = t.hatched("out/a.txt", 1, 0, "NEWS")
    second = t.hatched("out/b.txt", 2, 0, "NEWS")
    a, b = t.record("out/a.txt", "NEWS"), t.record("out/b.txt", "NEWS")
    gone = "[err] " + (shown or file) + GONE
    env = {"HATCH_" + what.upper(): file}

    goes_on = dict(exit=10, log=t.run_log(t.area("NEWS", 1), *first, gone, cfg=cfg_file), cfg_out=one_left,
                   records=[a, change(what, file, False)], flag_after="absent")
    lost_log = t.run_log(t.area("NEWS", 1), *first, gone, cfg=cfg_file)[:-2]
    lost = dict(exit=2, log=lost_log + [NOT_FOUND_REPORT], cfg_out="unchanged",
                records=[a, change(what, file, False)], flag_after="absent",
                exists=[file] if what != "erase" else [])
    refused = dict(exit=0, log=t.run_log(t.area("NEWS", 1), *first, *second, cfg=cfg_file), cfg_out=done,
                   records=[a, change(what, file, True), b, change(what, file, True)], flag_after="today", exists=[])
    then_goes_on = dict(args=args, log=t.again(t.area("NEWS", 1), *second, cfg=cfg_file), cfg_out=done, records=[b])
    then_lost = dict(log=t.again(t.area("NEWS", 1), *first, *second, cfg=cfg_file), records=[a, b])
    then_refused = dict(args=["-D"] + args, log=t.again(t.area("NEWS", 1), cfg=cfg_file), records=[])

    dos_records = dict(records=[a, change(what, file, False, dos=True)])
    on, then_on = {}, {}
    base, then = (lost, dict(then_goes_on, **then_lost)) if kind == "lost" else (goes_on, then_goes_on)
    if kind == "work":
        on["not writes_work_file_out_again"] = lost
        then_on["not writes_work_file_out_again"] = then_lost
    lost_here = "" if kind == "lost" else "not writes_work_file_out_again and "
    if kind != "other":
        on[lost_here + "checked_failure_exit_1"] = dict(exit=1)
        on[lost_here + "report_shows_location"] = dict(log=lost_log + [LOCATION_REPORT])
    on["plain_command_tail"] = dos_records
    if kind != "lost":
        on["not open_files_can_be_erased"] = refused  # last: nothing is taken away there
        then_on["not open_files_can_be_erased"] = then_refused
    return dict(base, name=name, cfg=two, cfg_file=cfg_file, args=args, env=env,
                files={"out/a.txt": 1, "out/b.txt": 2}, on=on, then=[dict(then, on=then_on)], skip_on=skip_on or {})


def copy_gone(t):
    shared = dict(cfg_file="shared/orvane.cfg", args=["-C", "shared/orvane.cfg"])
    scenario = tidying(t, "hatch_program_erases_the_copy_beside_the_configuration", "erase", "shared/orvane.new",
                       "other", **shared)
    folded = tidying(t, "", "erase", "shared/orvane.new", "other", shown="SHARED/orvane.new", **shared)
    return dict(scenario, on={"names_fold_case": dict(log=folded["log"]), **scenario["on"]})


# A configuration named as, or leading to, one of the run's files: (name, cfg_file,
# arguments, what else is laid out, skip_on).
NO_LINKS = {"not file_identity": "the system tells files apart by their names, and has no links"}
CONFIGURATION_AS_RUN_FILE = [
    ("work_file", "orvane.tmp", ["-C", "orvane.tmp"], {}, {}),
    ("work_flag", "EVERYDAY.FLG", ["-C", "EVERYDAY.FLG"], {}, {}),
    ("copy", "orvane.new", ["-C", "orvane.new"], {}, {}),
    ("lock", "orvane.lck", ["-C", "orvane.lck"], {}, {}),
    ("log", "hatch.log", ["-C", "hatch.log"], {}, {}),
    ("rejected_configuration", "orvane.rej", ["-C", "orvane.rej"], {}, {}),
    ("copy_beside_it", "sub/orvane.new", ["-C", "sub/orvane.new"], {}, {}),
    ("lock_beside_it", "sub/orvane.lck", ["-C", "sub/orvane.lck"], {}, {}),
    ("work_file_written_otherwise", "orvane.tmp", ["-C", "./orvane.tmp"], {}, {}),
    # before the run no such file exists: the log and the lock would be made, then read
    ("log_not_made_yet", None, ["-C", "hatch.log"], {}, {}),
    ("lock_not_made_yet", None, ["-C", "orvane.lck"], {}, {}),
    ("linked_from_the_work_file", "orvane.cfg", [], {"links": {"orvane.tmp": "orvane.cfg"}}, NO_LINKS),
    ("another_name_of_the_work_flag", "orvane.cfg", [], {"hard_links": {"EVERYDAY.FLG": "orvane.cfg"}}, NO_LINKS),
]


def scenarios():
    one_news_hatch = [t.area("NEWS", 1), *t.hatched("out/a.txt", 1, 0, "NEWS")]
    news = [t.POST, "AREA NEWS", "FILE out/a.txt", "END"]
    news_done = [t.POST, "AREA NEWS", "END"]
    one_hatch = dict(files={"out/a.txt": 1}, log=t.run_log(t.area("NEWS", 1), *t.hatched("out/a.txt", 1, 0, "NEWS")),
                     cfg_out=news_done, records=[t.record("out/a.txt", "NEWS")])

    def configuration_as_run_file(name, cfg_file, args, laid_out, skip_on):
        scenario = dict(name="configuration_as_" + name, args=args, files={"out/a.txt": 1}, exit=1, log=[],
                        console=[RUN_FILE], untouched=True, skip_on=skip_on, **laid_out)
        if cfg_file is not None:
            scenario.update(cfg=news, cfg_file=cfg_file)
        if "orvane.tmp" in [cfg_file, *laid_out.get("links", {})]:
            scenario.update(exists=["orvane.tmp"])
        return scenario

    return [
        # ---- None of the run's files is the configuration, however it is named or reached ----
        *(configuration_as_run_file(*case) for case in CONFIGURATION_AS_RUN_FILE),

        # the last part alone is no run file: sub/orvane.tmp is no work file of this folder
        dict(one_hatch, name="configuration_named_like_a_run_file_elsewhere", cfg=news, cfg_file="sub/orvane.tmp",
             args=["-C", "sub/orvane.tmp"], log=t.run_log(t.area("NEWS", 1), *t.hatched("out/a.txt", 1, 0, "NEWS"),
                                                          cfg="sub/orvane.tmp")),

        # ---- The run's own files lead nowhere else ----
        # links in the place of the work file, the flag, the copy and the lock are taken away;
        # the flag's link leads to a file dated today, hence -D
        dict(one_hatch, name="own_files_lead_nowhere", cfg=news, args=["-D"],
             files={"out/a.txt": 1, "keep/victim.txt": "victim\r\n", "keep/flag.txt": "flag\r\n",
                    "keep/copy.txt": "copy\r\n"},
             links={"orvane.tmp": "keep/victim.txt", "EVERYDAY.FLG": "keep/flag.txt", "orvane.new": "keep/copy.txt",
                    "orvane.lck": "keep/x"},
             unchanged=["keep/victim.txt", "keep/flag.txt", "keep/copy.txt"], absent=["keep/x"], exists=["orvane.lck"],
             skip_on={"not links_and_rights": "symbolic links of the run's own files are POSIX's"}),

        # a work file left over as another name of a file: that file keeps its bytes
        dict(one_hatch, name="left_over_work_file_is_another_files_name", cfg=news,
             files={"out/a.txt": 1, "keep/victim.txt": "victim\r\n"}, hard_links={"orvane.tmp": "keep/victim.txt"},
             unchanged=["keep/victim.txt"],
             skip_on={"not links_and_rights": "a file with two names is POSIX's here"}),

        # the hatch program sees the work file while the run goes on: never readable by more
        # than the configuration is
        dict(one_hatch, name="work_file_has_the_configurations_rights", cfg=news, modes={"orvane.cfg": 0o600},
             env={"HATCH_MODE_OF": "orvane.tmp"}, records=[t.record("out/a.txt", "NEWS"), "mode 600"],
             skip_on={"not links_and_rights": "access rights are POSIX's"}),

        # the lock beside the configuration and a kept rejected configuration pass a scan unhatched
        dict(name="own_files_beside_the_configuration_never_hatched", cfg_file="sub/node.cfg",
             cfg=[t.POST, "AREA NODE", "DIRECTORY ./", "DIRECTORY sub/", "END"], args=["-C", "sub/node.cfg"],
             files={"orvane.rej": 3, "sub/orvane.lck": 5, "sub/data.txt": 4},
             log=t.run_log(t.area("NODE", 1), t.scanning("./"), t.scanning("sub/"),
                           *t.hatched("sub/data.txt", 4, 0, "NODE"), cfg="sub/node.cfg"),
             cfg_out=[t.POST, "AREA NODE", "Skip data.txt", "DIRECTORY sub/", "END"],
             records=[t.record("sub/data.txt", "NODE")], exists=["orvane.rej", "sub/orvane.lck"]),

        # ---- No hatch program gets the run's files; the log is whole when one writes to it ----
        dict(name="hatch_program_gets_no_open_file", env={"HATCH_OPEN_FILES": "1"},
             cfg=[t.POST, "AREA NEWS", "FILE out/a.txt", "DIRECTORY out/d/", "END"],
             files={"out/a.txt": 1, "out/d/b.txt": 2},
             log=t.run_log(t.area("NEWS", 1), *t.hatched("out/a.txt", 1, 0, "NEWS"), t.scanning("out/d/"),
                           *t.hatched("out/d/b.txt", 2, 0, "NEWS")),
             cfg_out=[t.POST, "AREA NEWS", "Skip b.txt", "DIRECTORY out/d/", "END"],
             records=[t.record("out/a.txt", "NEWS"), "open:", t.record("out/d/b.txt", "NEWS"), "open:"],
             on={"plain_command_tail": dict(records=[t.record("out/a.txt", "NEWS"), "[open:]",
                                                     t.record("out/d/b.txt", "NEWS"), "[open:]"])}),

        dict(name="hatch_program_logs_between_whole_lines", env={"HATCH_LOG_LINE": HATCH_LINE},
             cfg=[t.POST, "AREA NEWS", "FILE out/a.txt", "FILE out/b.txt", "END"], files={"out/a.txt": 1, "out/b.txt": 2},
             log=t.run_log(t.area("NEWS", 1), *t.hatched("out/a.txt", 1, 0, "NEWS"), HATCH_LINE,
                           *t.hatched("out/b.txt", 2, 0, "NEWS"), HATCH_LINE),
             cfg_out=news_done, records=[t.record("out/a.txt", "NEWS"), t.record("out/b.txt", "NEWS")]),

        # ---- No run without its locks ----
        dict(name="lock_that_is_a_folder_stops_the_run", cfg=news, files={"out/a.txt": 1, "orvane.lck/": None},
             exit=73, log=[], console=[CANT_LOCK], untouched=True,
             on={"not has_run_lock": dict(one_hatch, untouched=False, exit=0, console=[])}),

        dict(name="lock_that_is_a_pipe_stops_the_run", cfg=news, files={"out/a.txt": 1}, fifos=["orvane.lck"],
             exit=73, log=[], console=[CANT_LOCK], untouched=True,
             skip_on={"not has_run_lock": "no run takes a lock", "not sees_host_files": "no named pipe reaches it"}),

        # a lock file the run may not write still locks, read-only: held by another run it
        # keeps this one out, free it lets it run (as a user whom the file's rights bind)
        dict(name="lock_file_the_run_cannot_write_still_locks", cfg=news, files={"out/a.txt": 1, "orvane.lck": ""},
             user="nobody", read_only=["orvane.lck"], lock_held=True, exit=75, log=[], console=[t.BUSY],
             absent=["hatch.log"], flag_after="absent",
             then=[one_hatch],
             skip_on={"not has_run_lock": "no run takes a lock",
                      "not host_process": "the runner cannot start the program as another user there"}),

        # nodes in two folders share one configuration: a run locks the folder of the
        # configuration too, so the other node's run keeps this one out
        dict(name="shared_configuration_locked_beside_it", cfg=news, cfg_file="shared/orvane.cfg",
             args=["-C", "shared/orvane.cfg"], files={"out/a.txt": 1}, lock_held="shared/orvane.lck",
             exit=75, log=[], console=[t.BUSY], absent=["hatch.log"], flag_after="absent",
             then=[dict(one_hatch, args=["-C", "shared/orvane.cfg"], log=t.run_log(t.area("NEWS", 1), *t.hatched("out/a.txt", 1, 0, "NEWS"),
                                                 cfg="shared/orvane.cfg"),
                        exists=["orvane.lck", "shared/orvane.lck"])],
             skip_on={"not has_run_lock": "no run takes a lock"}),

        # the configuration's folder is the one its link leads to
        dict(name="linked_configuration_locked_where_it_lies", cfg=news, files={"out/a.txt": 1, "shared/": None},
             links={"orvane.cfg": "shared/real.cfg"}, lock_held="shared/orvane.lck",
             exit=75, log=[], console=[t.BUSY], absent=["hatch.log"], flag_after="absent",
             skip_on={"not links_and_rights": "links are followed to their folder where they are POSIX's"}),

        # ---- A hatch program that tidies the node: the run's own files are noticed ----
        tidying(t, "hatch_program_erases_the_work_file", "erase", "orvane.tmp", "work"),
        tidying(t, "hatch_program_replaces_the_work_file", "replace", "orvane.tmp", "work"),
        # the same file written anew in its place: what the run wrote is gone everywhere
        tidying(t, "hatch_program_writes_over_the_work_file", "write", "orvane.tmp", "lost"),
        tidying(t, "hatch_program_erases_the_lock", "erase", "orvane.lck", "other",
                skip_on={"not has_run_lock": "no run takes a lock"}),

        # the copy held beside a configuration in another folder holds only room: the run
        # goes on to the replace without it
        copy_gone(t),

        # DOS: a batch file that erases *.TMP, as one that tidies the node would; the
        # configuration stays as it was, every run, until the batch file is mended
        dict(name="batch_hatch_program_erases_tmp_files", exit=2,
             cfg=["POSTPROG {dir}TIDY.BAT @FILE", "AREA NEWS", "FILE out/a.txt", "FILE out/b.txt", "END"],
             files={"out/a.txt": 1, "out/b.txt": 2, "TIDY.BAT": "@{hatch} %1\r\n@DEL *.TMP\r\n"},
             log=t.run_log(t.area("NEWS", 1), t.hatching("out/a.txt", 1, 0), "Executing {dir}TIDY.BAT out/a.txt ",
                           "[err] orvane.tmp" + GONE)[:-2] + [LOCATION_REPORT],
             records=["[out/a.txt]"], flag_after="absent",
             then=[dict(exit=2, log=[t.START, t.load(), t.area("NEWS", 1), t.hatching("out/a.txt", 1, 0),
                                     "Executing {dir}TIDY.BAT out/a.txt ", "[err] orvane.tmp" + GONE, LOCATION_REPORT],
                        records=["[out/a.txt]"], flag_after="absent")],
             skip_on={"not bat_through_comspec": "a .BAT hatch program is a DOS program"}),

        # the configuration erased by the hatch program cannot be looked at before the
        # replace: the new text is kept apart, and the log says why
        # (DOS: the configuration is not there to be opened again after the hatch program,
        # so the run cannot read on)
        dict(name="hatch_program_erases_the_configuration", exit=10, env={"HATCH_ERASE": "orvane.cfg"},
             cfg=t.NEWS_A, files={"out/a.txt": 1},
             log=t.run_log(*one_news_hatch,
                           "[err] Configuration could not be checked (DOS error #2), new one kept as orvane.rej"),
             cfg_out="absent", file_out={"orvane.rej": t.NEWS_A_DONE},
             records=[t.record("out/a.txt", "NEWS"), change("erase", "orvane.cfg", False)],
             on={"sets_files_aside": dict(exit=2, log=t.run_log(*one_news_hatch)[:-2] + [LOCATION_REPORT],
                                          file_out={}, exists=["orvane.tmp"], flag_after="absent",
                                          records=[t.record("out/a.txt", "NEWS"),
                                                   change("erase", "orvane.cfg", False, dos=True)]),
                 "not open_files_can_be_erased": dict(exit=0, log=t.run_log(*one_news_hatch), cfg_out=t.NEWS_A_DONE,
                                                      file_out={},
                                                      records=[t.record("out/a.txt", "NEWS"),
                                                               change("erase", "orvane.cfg", True)])}),

        # ---- orvane.rej takes nothing from what stood there ----
        dict(name="rejected_configuration_takes_nothing_of_an_old_one", exit=10, env={"HATCH_APPEND": "orvane.cfg"},
             cfg=t.NEWS_A, files={"out/a.txt": 1, "orvane.rej": "older\r\n"},
             modes={"orvane.cfg": 0o600, "orvane.rej": 0o644},
             log=t.run_log(t.area("NEWS", 1), *t.hatched("out/a.txt", 1, 0, "NEWS"), KEPT_APART),
             cfg_out=t.NEWS_A + [CHANGED], file_out={"orvane.rej": t.NEWS_A_DONE + [CHANGED]},
             modes_after={"orvane.rej": 0o600}, records=[t.record("out/a.txt", "NEWS")],
             skip_on={"not links_and_rights": "access rights are POSIX's"}),

        # a link in its place is replaced itself: where it led stays as it was
        dict(name="rejected_configuration_replaces_a_link", exit=10, env={"HATCH_APPEND": "orvane.cfg"},
             cfg=t.NEWS_A, files={"out/a.txt": 1, "keep/victim.txt": "victim\r\n"},
             links={"orvane.rej": "keep/victim.txt"}, modes={"orvane.cfg": 0o600, "keep/victim.txt": 0o666},
             log=t.run_log(t.area("NEWS", 1), *t.hatched("out/a.txt", 1, 0, "NEWS"), KEPT_APART),
             cfg_out=t.NEWS_A + [CHANGED], file_out={"orvane.rej": t.NEWS_A_DONE + [CHANGED]},
             modes_after={"orvane.rej": 0o600, "keep/victim.txt": 0o666}, unchanged=["keep/victim.txt"],
             records=[t.record("out/a.txt", "NEWS")],
             skip_on={"not links_and_rights": "symbolic links and access rights are POSIX's"}),

        # a folder in its place: the new text stays in the work file, and the log says so
        dict(name="rejected_configuration_cannot_be_made", exit=10, env={"HATCH_APPEND": "orvane.cfg"},
             cfg=t.NEWS_A, files={"out/a.txt": 1, "orvane.rej/": None},
             log=t.run_log(t.area("NEWS", 1), *t.hatched("out/a.txt", 1, 0, "NEWS"),
                           "[err] Configuration changed during the run, new one kept as orvane.tmp until the next run"),
             cfg_out=t.NEWS_A + [CHANGED], file_out={"orvane.tmp": t.NEWS_A_DONE + [CHANGED]}, exists=["orvane.tmp"],
             records=[t.record("out/a.txt", "NEWS")]),

        # ---- The second lock's failure names that lock ----
        dict(name="second_lock_in_a_folder_the_node_may_not_write", cfg=news, cfg_file="shared/orvane.cfg",
             args=["-C", "shared/orvane.cfg"], files={"out/a.txt": 1}, user="nobody", modes={"shared": 0o555},
             exit=73, log=[], console=[cant_lock("shared/orvane.lck")], **NOTHING_DONE,
             on={"names_fold_case": dict(console=[cant_lock("SHARED/orvane.lck")])},
             skip_on={"not has_run_lock": "no run takes a lock",
                      "not host_process": "the runner cannot start the program as another user there"}),

        # the folder's name and "orvane.lck" make 258 bytes: the name is cut to fit the line
        dict(name="second_lock_name_too_long", cfg=news, cfg_file="d" * 247 + "/x.cfg",
             args=["-C", "d" * 247 + "/x.cfg"], files={"out/a.txt": 1}, exit=73, log=[],
             console=[cant_lock("d" * 208)], **NOTHING_DONE,
             skip_on={"not has_run_lock": "no run takes a lock",
                      "names_fold_case": "a name that long and its folder's lock are this machine's"}),

        dict(name="second_lock_of_a_configuration_the_system_keeps", args=["-C", "/proc/self/status"],
             files={"out/a.txt": 1}, exit=73, log=[], console=[cant_lock("/proc/self/orvane.lck")], **NOTHING_DONE,
             skip_on={"not links_and_rights": "/proc is this machine's"}),

        # the current folder under another name: its one lock is taken once
        dict(one_hatch, name="configuration_here_by_another_path_locked_once", cfg=news, args=["-C", "./orvane.cfg"],
             log=t.run_log(t.area("NEWS", 1), *t.hatched("out/a.txt", 1, 0, "NEWS"), cfg="./orvane.cfg")),
    ]
