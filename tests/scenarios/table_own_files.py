"""Scenarios of the run's own files and its locks: none of them may be the configuration,
none leads to another file, no hatch program gets them open, the log is whole when a
hatch program writes to it, and no run goes on without its locks.

scenarios() gives them, in the words of scenario_words.py (t).
"""

import scenario_words as t

RUN_FILE = " ! Configuration file can't be a file of the run.."
CANT_LOCK = " ! Can't create lock file orvane.lck.."
HATCH_LINE = "FROM-THE-HATCH-PROGRAM"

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

        # the current folder under another name: its one lock is taken once
        dict(one_hatch, name="configuration_here_by_another_path_locked_once", cfg=news, args=["-C", "./orvane.cfg"],
             log=t.run_log(t.area("NEWS", 1), *t.hatched("out/a.txt", 1, 0, "NEWS"), cfg="./orvane.cfg")),
    ]
