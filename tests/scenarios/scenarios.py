"""The scenario table of the black-box runner (run_scenarios.py), with the tables it adds
(table_*.py); all of them are written in the words of scenario_words.py. The keys below
are every key a scenario of any of them may have.

A scenario is a dict:
  name        unique name
  cfg         the configuration: a list of lines (each written with CR LF) or a raw string;
              absent: no configuration file
  cfg_file    where the configuration lies (default "orvane.cfg")
  files       path -> size in bytes (filled with "x"), text, or None for a folder
  links       path -> target of a symbolic link
  hard_links  path -> the laid-out file it is another name of
  modes       path -> access rights to give it (0o600)
  read_only   paths made read-only (no write permission)
  sparse      path -> size of a file made without its bytes (a hole)
  fifos       paths of named pipes to make (where the system has them)
  console_to  standard output goes to "full" (a device that is always full), "closed" (no
              standard output at all) or "broken" (a pipe whose reader goes away after
              300 bytes) instead of the runner; the console is then not compared
  lock_held   another run holds the run lock while this one runs: True for the current
              folder's, or the path of another folder's orvane.lck
  flag        lay out EVERYDAY.FLG dated "today", "yesterday", "last_year" or "future";
              flag_folder: True makes it a folder
  env         environment of the run: the recording hatch program's settings
              (HATCH_DELETE_ARG, HATCH_EXIT, HATCH_SIGNAL, HATCH_APPEND, ...: see
              tests/tools/record_hatch.cc), and COMSPEC
  args        command-line arguments
  order       (folder, names): {o1}, {o2}... become those names in the order the system
              lists them, which is the order a directory scan hatches them, in the
              configuration and the expectations
Expectations:
  exit        exit code (default 0)
  log         the lines the run adds to hatch.log, without their time stamps
  console     console lines that are not log lines (default none)
  cfg_out     the configuration afterwards: lines (CR LF each), "unchanged" (default), "absent"
  records     lines of the hatch program's record file written by this run (default none)
  exists, absent   paths afterwards ("orvane.tmp" must be gone unless listed in exists)
  unchanged   paths whose content must not change
  untouched   True: every entry of the folder keeps its bytes, mode and modification time,
              and no entry comes or goes
  flag_after  "today" (default after a full run), "unchanged" (default otherwise), "absent"
  when        {"monday" | "sunday" | "first_of_month" | "jan1": {keys that replace the
              ones above on such a day}}
  then        further runs in the same folder, each with the keys of a run (args, env,
              files, flag, order and the expectations)
  on          {condition: {keys of a run that replace the ones above on every system
              where the condition holds}}, applied in the order written; a run of then
              may have its own. Where names fold case, the names of the expectations are
              upper-cased after that, as case_folding.py says
  skip_on     {condition: why the scenario cannot be expressed where it holds}
Keys of a hostile day (table_hostile_day.py), the run's own files (table_own_files.py) and
a stop request (table_stop_request.py), as the others of a run:
  small_disk       {"size": bytes, "free": bytes}: the folder is a file system of its own of
                   that size, filled so that `free` bytes are left once it is laid out;
                   left out where no file system can be mounted
  user             the program runs as that user of this machine, who owns the folder
  unreadable       paths whose permissions are taken away (chmod 000)
  file_size_limit  the most bytes a file of the run may grow to (RLIMIT_FSIZE)
  read_only_after  paths that must be read-only after the run
  file_out         {path: lines}: what a file holds after the run
  modes_after      {path: access rights}: each a plain file, no link, with those rights
                   after the run (table_own_files.py)
  log_given_up     True: the log was given up part way; `log` is then every line the
                   console shows but the note that says so, and hatch.log must hold a
                   beginning of them (see run_scenarios.py)
  stop_request     how the run is asked to stop, by its kind: "terminate", "hangup",
                   "interrupt" (Ctrl+C) or "break" (Ctrl+Break); each system sends the
                   kinds it has in its own way (systems.py, stop_requests), twice, and
                   leaves the others out with the reason
  stop_at          the hatch program of that call of the run (counted from 1) is running
                   when the request comes: it waits until the request is sent
A condition names traits of systems.py (TRAITS), never a system: "names_8_3",
"not has_run_lock", "names_fold_case and sees_host_files".

Placeholders in every text: {hatch} the recording hatch program as the build names it,
{hatch_file} its file on this machine, {short_hatch} a short name for it in the scenario's
folder (see HATCH_LINK), {host_hatch} one that a program of this machine (a script) can
start, {dir} the scenario's
folder, {banner}, {program} and {manual} (the build's name for itself and where its usage
says the manual is), {weekday} (0 Sunday) and {other_weekday}, {day}, {day_hex} and
{other_day}, {year} and {other_year}, {today} (DD.MM.YY), {size:PATH} the size of a file
before the run, {o1}... (see order).
An expected console line may hold {location}, a code location SSSS:OOOO.

The OS/2 build's hatch program is itself an OS/2 program (tests/os2/record_hatch_os2.cc,
under the loader): what it erases, writes or moves goes through the layer, which refuses
what OS/2 refuses (a file the run holds open cannot be erased: 32), so no scenario passes
there because a program of this machine went round the layer. Beside the settings it
shares with record_hatch.cc, it takes HATCH_ERASE=name, HATCH_WRITE=name (made anew, one
line) and HATCH_MOVE=from|to, each of which adds the record line "erase NAME: RC" (write,
move) with the OS/2 return code: a scenario of what a hatch program may do to the run's
files sets one, where open_files_can_be_erased does not hold, and expects that line.
"""

import os

import table_arguments
import table_hostile_day
import table_own_files
import table_stop_request
from scenario_words import *  # noqa: F401,F403 - the table is written in these words

# A DOS argument keeps its double quotes: "-D" is no switch, and is refused with them.
_base, _on = table_arguments.per_usage(lambda lines: dict(console=[' ! Unknown argument: "-D"', *lines]))
QUOTED_D_REFUSED = dict(_base, on=_on)

# A node where tomorrow's run would hatch a FILE line (the second one kept out by the
# limit), a directory entry, and refuse a name: the preview's console, then its listing.
PREVIEW_CFG = [POST, "AREA NEWS 1", "FILE out/a.txt", "FILE out/b.txt", "END",
               "AREA SOFT", "DIRECTORY out/d/ -DELETE", "DIRECTORY out/r/", "END"]
PREVIEW_FILES = {"out/a.txt": 3, "out/b.txt": 4, "out/d/c.txt": 5, "out/r/x y.txt": 6,
                 "hatch.log": "an earlier run\r\n"}
# A DOS name holds no blank: there the folder is empty, and its line goes all the same.
PREVIEW_FILES_DOS = dict({name: size for name, size in PREVIEW_FILES.items() if " " not in name}, **{"out/r/": None})


# SKIP lines of names that no folder holds.
MANY_SKIP_LINES = [f"SKIP F{n:04}.ZIP" for n in range(400)]


def preview(cfg="orvane.cfg", refused=True):
    return ["{banner}: started..", load(cfg), area("NEWS", 1), hatching("out/a.txt", 3, 1),
            "Would execute {hatch} out/a.txt NEWS ", area("SOFT", 2), scanning("out/d/"),
            hatching("out/d/c.txt", 5, 0), "Would execute {hatch} out/d/c.txt SOFT ", scanning("out/r/"),
            *([unhatchable("out/r/x y.txt")] if refused else []), "End..",
            "- FILE out/a.txt", "+ Skip c.txt", "- DIRECTORY out/r/"]


# names_the_command_interpreter_would_take where CMD.EXE may start the hatch program
INTERPRETER_REFUSES = dict(
    exit=10, log=run_log(area("ODD", 1), unhatchable("out/x^y.zip"), scanning("out/a/"), unhatchable("out/a/a&b.zip"),
                scanning("out/s/"), unhatchable("out/s/c;d.zip"), scanning("out/p/"), unhatchable("out/p/e%f.zip")),
    cfg_out=[POST, "AREA ODD", "FILE out/x^y.zip", "END"], records=[])

LONG_PATH = "out/" + "p" * 236
SKIP_LOOKUP_FAILS = [NEW_LOG, START, load(), area("SOFT", 1), scanning("out/d/"), hatching("out/d/{o1}", 1, 0),
                     "Executing {hatch} out/d/{o1} orvane.cfg "]
MOVED_LOOKUP_FAILS = [NEW_LOG, START, load("cfg/orvane.cfg"), area("SOFT", 1), scanning("out/d/"),
                      hatching("out/d/{o1}", 1, 0), "Executing {hatch} out/d/{o1} "]
POSTPROG_BELOW_LOG = run_log(
    area("ZERO", 1), hatching("out/z.txt", 1, 0), "Executing  ", DOS_ERROR_2,
    area("ONE", 2), hatching("out/a.txt", 2, 0), "Executing {hatch} first out/a.txt ONE ",
    area("TWO", 3), hatching("out/b.txt", 3, 0), "Executing {hatch} second out/b.txt TWO ")
# The README's example of a 0 that is no limit, taken from the README itself.
with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "README.md"), encoding="utf-8") as _readme:
    README_TRAP = next(line for line in _readme.read().splitlines() if line.startswith("AREA SUNDAY 10 0 "))
QUOTA_FILES = ["FILE out/A.ZIP", "FILE out/B.ZIP", "FILE out/C.ZIP", "FILE out/D.ZIP", "FILE out/E.ZIP"]
QUOTA_SIZES = {"out/A.ZIP": 300, "out/C.ZIP": 800, "out/D.ZIP": 100, "out/E.ZIP": 50}

SCENARIOS = [
    # ---- The run, its log and its arguments ----
    dict(name="first_run_empty_configuration", cfg="",
         log=run_log(), cfg_out=[], exists=["hatch.log", "EVERYDAY.FLG"]),

    dict(name="second_run_same_day_refused_and_appended",
         cfg=[POST, "AREA NEWS", "FILE out/a.txt -STAY", "END"], files={"out/a.txt": 5},
         log=run_log(area("NEWS", 1), *hatched("out/a.txt", 5, 0, "NEWS")),
         records=[record("out/a.txt", "NEWS")],
         then=[dict(log=[START, REFUSED])]),

    dict(name="existing_log_kept_and_lowercase_d_ignores_flag",
         cfg=[POST], files={"hatch.log": "a line of an earlier run\r\n"}, flag="today", args=["-d"],
         log=again()),

    dict(name="missing_configuration", files={"out/a.txt": 1},
         exit=1, log=not_opened("orvane.cfg", "File not found"),
         flag_after="absent"),

    dict(name="config_name_keeps_case", cfg_file="My.Cfg", cfg=NEWS_A, args=["-C", "My.Cfg"],
         files={"out/a.txt": 3, "orvane.cfg": "POSTPROG elsewhere\r\n"},
         log=run_log(area("NEWS", 1), *hatched("out/a.txt", 3, 0, "NEWS"), cfg="My.Cfg"),
         cfg_out=NEWS_A_DONE, records=[record("out/a.txt", "NEWS")], unchanged=["orvane.cfg"]),

    # the name is not upper-cased, so MY.CFG is not my.cfg; orvane.cfg would do a full run
    # (where names fold case, MY.CFG is my.cfg)
    dict(name="config_name_not_upper_cased", cfg=[POST], args=["-c", "MY.CFG"],
         files={"my.cfg": "POSTPROG other\r\n"},
         exit=1, log=not_opened("MY.CFG", "File not found"),
         unchanged=["my.cfg"], on={"names_fold_case": dict(exit=0, log=run_log(cfg="MY.CFG"), console=[])}),

    dict(name="d_then_c_ignores_flag", cfg_file="x.cfg", cfg=[POST], flag="today",
         args=["-D", "-C", "x.cfg"], log=run_log(cfg="x.cfg")),

    dict(name="c_twice_takes_third_argument", cfg_file="z.cfg", cfg=[POST], args=["-C", "-C", "z.cfg"],
         log=run_log(cfg="z.cfg")),

    # one argument, blank and all, on every system (OS/2 hands the program one command
    # line, in which the argument stands in double quotes)
    dict(name="config_name_with_blank", cfg_file="my node.cfg", cfg=NEWS_A, args=["-C", "my node.cfg"],
         files={"out/a.txt": 2},
         log=run_log(area("NEWS", 1), *hatched("out/a.txt", 2, 0, "NEWS"), cfg="my node.cfg"),
         cfg_out=NEWS_A_DONE, records=[record("out/a.txt", "NEWS")],
         skip_on={"names_8_3": "a DOS name cannot hold a blank, and a DOS argument ends at one (quoted_arguments)"}),

    # a drive letter that names no drive is a name that does not exist
    dict(name="configuration_on_missing_drive", cfg=[POST], args=["-C", "X:\\ORVANE.CFG"],
         exit=1, log=not_opened("X:\\ORVANE.CFG", "File not found"),
         on={"missing_drive_path_not_found": dict(log=not_opened("X:\\ORVANE.CFG", "Path not found"))},
         flag_after="absent"),

    # a double quote is an ordinary byte of a DOS argument: a name in quotes keeps them (no
    # such file), and "-D" keeps them too, which makes it no switch
    dict(name="quoted_arguments", cfg=[POST], files={"x.cfg": "POSTPROG other\r\n"}, args=["-C", '"x.cfg"'],
         exit=1, log=not_opened('"x.cfg"', "File not found"),
         on={"plain_command_tail": dict(log=not_opened('"x.cfg"', "Path not found"))}, flag_after="absent",
         then=[dict(args=['"-D"'], exit=64, log=[], untouched=True, **QUOTED_D_REFUSED)],
         skip_on={"quoted_command_line": "its programs take double quotes apart from the words of the command line"}),

    # one argument for the program however its system hands arguments over (Windows: quoted)
    dict(name="quoted_config_name_with_blank", cfg_file="my node.cfg", cfg=[POST], args=["-C", "my node.cfg"],
         log=run_log(cfg="my node.cfg"),
         skip_on={"names_8_3": "a DOS name cannot hold a blank, and a DOS argument ends at one (quoted_arguments)"}),

    dict(name="c_alone_names_nothing", cfg=[POST], args=["-C"],
         exit=1, log=[NEW_LOG, START, NO_CONFIG], flag_after="absent"),

    # the work file is made here and moved into sub/; the skip lookup reads sub/node.cfg
    dict(name="configuration_in_other_directory", cfg_file="sub/node.cfg",
         cfg=[POST, "AREA SOFT", "DIRECTORY out/", "SKIP a.txt", "END"],
         files={"out/a.txt": 1, "out/b.txt": 2}, args=["-C", "sub/node.cfg"],
         log=run_log(area("SOFT", 1), scanning("out/"), *hatched("out/b.txt", 2, 0, "SOFT"), cfg="sub/node.cfg"),
         cfg_out=[POST, "AREA SOFT", "Skip b.txt", "DIRECTORY out/", "SKIP a.txt", "END"],
         records=[record("out/b.txt", "SOFT")]),

    # ---- One run at a time; nothing lost; no failure reported as success ----
    # the lock file stays: removing it would let two runs hold two different locks
    dict(name="lock_file_stays", cfg=NEWS_A, files={"out/a.txt": 1},
         log=run_log(area("NEWS", 1), *hatched("out/a.txt", 1, 0, "NEWS")),
         cfg_out=NEWS_A_DONE, records=[record("out/a.txt", "NEWS")], exists=["orvane.lck"],
         on={"not has_run_lock": dict(exists=[])}),

    dict(name="run_in_progress_changes_nothing", cfg=NEWS_A, files={"out/a.txt": 1}, lock_held=True,
         exit=75, log=[], console=[BUSY], flag_after="absent", absent=["hatch.log"],
         skip_on={"not has_run_lock": "no run holds a lock"}),

    # a stray Ctrl-Z on line 3 of 7: the text ends there, the rest comes back unchanged
    dict(name="bytes_after_ctrl_z_kept",
         cfg=POST + "\r\nAREA NEWS\r\nFILE out/a.txt\x1a; the rest\r\nFILE out/b.txt\r\nEND\r\n; six\r\n; seven\r\n",
         files={"out/a.txt": 1, "out/b.txt": 2},
         log=run_log(area("NEWS", 1), *hatched("out/a.txt", 1, 0, "NEWS")),
         cfg_out=POST + "\r\nAREA NEWS\r\n\x1a; the rest\r\nFILE out/b.txt\r\nEND\r\n; six\r\n; seven\r\n",
         records=[record("out/a.txt", "NEWS")],
         then=[dict(args=["-D"], log=again(area("NEWS", 1)))]),

    dict(name="configuration_that_is_no_file_refused", fifos=["pipe.cfg"], args=["-C", "pipe.cfg"],
         exit=1, log=not_opened("pipe.cfg", "not a file"),
         flag_after="absent", exists=["pipe.cfg"],
         then=[dict(args=["-C", "folder.cfg"], files={"folder.cfg/": None}, exit=1,
                    log=not_opened("folder.cfg", "not a file", first=False))],
         skip_on={"not sees_host_files": "a named pipe is made with mkfifo"}),

    dict(name="own_files_never_hatched", flag="yesterday",
         cfg=[POST, "AREA NODE", "DIRECTORY ./ -DELETE", "DIRECTORY {dir}/", "DIRECTORY sub/../", "END"],
         files={"hatch.log": "earlier\r\n", "data.txt": 3, "sub/": None},
         log=again(area("NODE", 1), scanning("./"), *hatched("./data.txt", 3, 0, "NODE"), deleting("./data.txt"),
                   scanning("{dir}/"), scanning("sub/../")),
         cfg_out=[POST, "AREA NODE", "Skip data.txt", "DIRECTORY ./ -DELETE", "END"],
         records=[record("./data.txt", "NODE")], absent=["data.txt"], exists=["hatch.log", "orvane.lck"],
         on={"not has_run_lock": dict(exists=["hatch.log"])}),

    # a device opened to be read would wait for input: CON is the console's keyboard
    dict(name="configuration_that_is_a_device_refused", args=["-C", "CON"], exit=1,
         log=not_opened("CON", "not a file"), flag_after="absent",
         then=[dict(args=["-C", "NUL"], exit=1, log=not_opened("NUL", "not a file", first=False))],
         skip_on={"not device_names_in_every_folder": "devices have no names of their own in every folder there"}),

    # a path that holds a wildcard is a pattern: it could lead to other files, the run's own too
    dict(name="directory_paths_with_wildcards_never_hatched", exit=10,
         cfg=[POST, "AREA ODD", "DIRECTORY out/d/", "DIRECTORY out/e/a*", "END"],
         files={"out/d/b*.zip": 2, "out/e/a.zip": 1},
         log=run_log(area("ODD", 1), scanning("out/d/"), unhatchable("out/d/b*.zip"), scanning("out/e/a*"),
                     unhatchable("out/e/a*a.zip")),
         cfg_out=[POST, "AREA ODD", "END"],
         skip_on={"not sees_host_files": "no other system has a file name holding a wildcard"}),

    # the scan would list the node folder and hand names like "-rf" over as they are
    dict(name="directory_line_naming_no_directory_kept", exit=10, cfg=[POST, "AREA NODE", "DIRECTORY ", "directory   ", "END"],
         files={"-rf": 1}, log=run_log(area("NODE", 1), NO_DIRECTORY, NO_DIRECTORY)),

    dict(name="console_full_is_no_failure", cfg=NEWS_A, files={"out/a.txt": 1}, console_to="full",
         log=run_log(area("NEWS", 1), *hatched("out/a.txt", 1, 0, "NEWS")),
         cfg_out=NEWS_A_DONE, records=[record("out/a.txt", "NEWS")],
         skip_on={"not console_can_go_elsewhere": "the console goes to /dev/full"}),

    # a closed standard output is not shared with the log
    dict(name="console_closed_is_no_failure", cfg=NEWS_A, files={"out/a.txt": 1}, console_to="closed",
         log=run_log(area("NEWS", 1), *hatched("out/a.txt", 1, 0, "NEWS")),
         cfg_out=NEWS_A_DONE, records=[record("out/a.txt", "NEWS")],
         skip_on={"not console_can_go_elsewhere": "standard output is closed at start"}),

    # the reader goes away after 300 bytes, long before the rewrite
    dict(name="console_pipe_closed_early", cfg=[POST, "AREA NEWS", *QUOTA_FILES, "END"], files=QUOTA_SIZES,
         console_to="broken",
         log=run_log(area("NEWS", 1), *hatched("out/A.ZIP", 300, 0, "NEWS"), not_found("out/B.ZIP"),
                     *hatched("out/C.ZIP", 800, 0, "NEWS"), *hatched("out/D.ZIP", 100, 0, "NEWS"),
                     *hatched("out/E.ZIP", 50, 0, "NEWS")),
         cfg_out=[POST, "AREA NEWS", "FILE out/B.ZIP", "END"],
         records=[record(f"out/{name}.ZIP", "NEWS") for name in "ACDE"],
         skip_on={"not console_can_go_elsewhere": "standard output is a pipe closed by its reader"}),

    # ---- The preview: the run the same command would make, on the console, every file as it was ----
    *(dict(name="preview_" + label, cfg_file=cfg_file, cfg=PREVIEW_CFG, files=PREVIEW_FILES,
           flag="today" if "-D" in args else "yesterday",
           args=args, exit=10, log=[], console=preview(cfg_file), untouched=True,
           on={"names_8_3": dict(files=PREVIEW_FILES_DOS, console=preview(cfg_file, refused=False), exit=0)})
      for label, args, cfg_file in [("alone", ["-N"], "orvane.cfg"), ("lower_case_after_d", ["-D", "-n"], "orvane.cfg"),
                                    ("before_c", ["-N", "-C", "x.cfg"], "x.cfg"),
                                    ("after_c", ["-C", "x.cfg", "-N"], "x.cfg"),
                                    ("third_and_twice", ["-D", "-N", "-n"], "orvane.cfg")]),

    # after the day's full run the preview shows what a plain run would do now: refuse;
    # -D -N shows the run -D would make, which is the next run
    dict(name="preview_after_a_full_run", cfg=PREVIEW_CFG, files=PREVIEW_FILES, flag="yesterday",
         exit=10, log=again(area("NEWS", 1), *hatched("out/a.txt", 3, 1, "NEWS"), area("SOFT", 2),
                              scanning("out/d/"), *hatched("out/d/c.txt", 5, 0, "SOFT"), deleting("out/d/c.txt"),
                              scanning("out/r/"), unhatchable("out/r/x y.txt")),
         cfg_out=[POST, "AREA NEWS 1", "FILE out/b.txt", "END", "AREA SOFT", "Skip c.txt", "DIRECTORY out/d/ -DELETE",
                  "END"],
         records=[record("out/a.txt", "NEWS"), record("out/d/c.txt", "SOFT")],
         on={"names_8_3": dict(files=PREVIEW_FILES_DOS, exit=0,
                               log=again(area("NEWS", 1), *hatched("out/a.txt", 3, 1, "NEWS"), area("SOFT", 2),
                                           scanning("out/d/"), *hatched("out/d/c.txt", 5, 0, "SOFT"),
                                           deleting("out/d/c.txt"), scanning("out/r/")))},
         then=[dict(args=["-N"], log=[], console=["{banner}: started..", REFUSED], untouched=True),
               dict(args=["-D", "-N"], files={"out/a.txt": 3}, log=[], untouched=True,
                    console=["{banner}: started..", load(), area("NEWS", 1), hatching("out/b.txt", 4, 1),
                             "Would execute {hatch} out/b.txt NEWS ", area("SOFT", 2), scanning("out/d/"), "End..",
                             "- FILE out/b.txt", "- DIRECTORY out/d/ -DELETE"])]),

    dict(name="preview_without_configuration", files={"out/a.txt": 1}, args=["-N"], exit=1, log=[],
         console=["{banner}: started..", NO_CONFIG, cannot_open("orvane.cfg", "File not found")], untouched=True),

    # the word after -C is always the configuration's name
    dict(name="preview_switch_as_configuration_name", cfg=[POST], args=["-C", "-N"],
         exit=1, log=not_opened("-N", "File not found"), flag_after="absent"),

    # ---- The daily guard ----
    dict(name="flag_today_refuses", cfg=NEWS_A, files={"out/a.txt": 1}, flag="today",
         log=[NEW_LOG, START, REFUSED]),

    dict(name="flag_yesterday_runs", cfg=NEWS_A, files={"out/a.txt": 1}, flag="yesterday",
         log=run_log(area("NEWS", 1), *hatched("out/a.txt", 1, 0, "NEWS")),
         cfg_out=NEWS_A_DONE, records=[record("out/a.txt", "NEWS")]),

    dict(name="flag_one_year_earlier_runs", cfg=[POST], flag="last_year", log=run_log()),

    dict(name="flag_in_future_runs", cfg=[POST], flag="future", log=run_log()),

    dict(name="flag_cannot_be_rewritten", exit=10, cfg=[POST], flag="yesterday", flag_folder=True,
         log=run_log(), console=[FLAG_ERROR], flag_after="unchanged"),

    # the guard's search sees every kind of entry, a folder included
    # a named file is looked for among entries of every kind, hidden ones included
    dict(name="presence_check_finds_hidden_file", cfg=[POST, "AREA NEWS", "FILE out/.news", "END"],
         files={"out/.news": 3},
         log=run_log(area("NEWS", 1), *hatched("out/.news", 3, 0, "NEWS")),
         cfg_out=NEWS_A_DONE, records=[record("out/.news", "NEWS")],
         skip_on={"names_8_3": "a DOS name cannot begin with a dot, and DOSBox marks no host file hidden"}),

    dict(name="flag_folder_dated_today_refuses", cfg=[POST], flag="today", flag_folder=True,
         log=[NEW_LOG, START, REFUSED]),

    dict(name="log_cannot_be_made", exit=10, cfg=NEWS_A, files={"out/a.txt": 2}, links={"hatch.log": "gone/hatch.log"},
         log=[], console=[NO_LOG_FILE, load(), area("NEWS", 1), *hatched("out/a.txt", 2, 0, "NEWS")],
         cfg_out=NEWS_A_DONE, records=[record("out/a.txt", "NEWS")], flag_after="today"),

    # ---- The configuration pass ----
    dict(name="global_lines_copied",
         cfg=["; hatch jobs", "", POST, ";POSTPROG /bin/false", "; AREA COMMENTED", 'APPENDDESC /D="@DESC"',
              "DOSERROR N", "DOSERROR\tY", "DOSERROR", "SOMETHING else", "\tTabbed line", "   indented words",
              "Кириллица".encode("cp866").decode("latin-1"), "END", "SKIP x", "FILE out/a.txt", "  "],
         files={"out/a.txt": 1}, log=run_log()),

    dict(name="line_ends_lf_and_cr",
         cfg="; lf\n; cr\r; crlf\r\n\n; after an empty line\r\r" + POST + "\nAREA NEWS\nFILE out/a.txt\nEND\n; last",
         files={"out/a.txt": 4},
         log=run_log(area("NEWS", 1), *hatched("out/a.txt", 4, 0, "NEWS")),
         cfg_out=["; lf", "; cr", "; crlf", "", "; after an empty line", "", POST, "AREA NEWS", "END", "; last"],
         records=[record("out/a.txt", "NEWS")]),

    # a line it keeps comes back whole; one longer than 255 bytes is not acted on by its
    # first 255, which could name another file
    dict(name="long_lines_kept_whole",
         cfg=[POST, ";" + "x" * 299, "AREA NEWS", "; " + "y" * 298, "FILE " + LONG_PATH, "FILE " + LONG_PATH + "q" * 30,
              "END"],
         log=run_log(area("NEWS", 1), not_found(LONG_PATH)[:236], "[err] Line longer than 255 bytes left as it is"),
         exit=10),

    # check: an area above every POSTPROG runs the empty command; its program name is empty,
    # nothing starts and the FILE line stays for the next run (Windows cannot start a
    # program without a name: "path not found")
    dict(name="postprog_takes_effect_below", exit=10,
         cfg=["AREA ZERO", "FILE out/z.txt", "END",
              "  postprog  {hatch} first @FILE @AREA", "AREA ONE", "FILE out/a.txt", "END",
              "POSTPROG {hatch} second @FILE @AREA", "AREA TWO", "FILE out/b.txt", "END",
              "POSTPROG {hatch} third @FILE"],
         files={"out/z.txt": 1, "out/a.txt": 2, "out/b.txt": 3},
         log=POSTPROG_BELOW_LOG,
         on={"empty_program_path_not_found": dict(log=replaced(POSTPROG_BELOW_LOG, DOS_ERROR_2, DOS_ERROR_3))},
         cfg_out=["AREA ZERO", "FILE out/z.txt", "END", "  postprog  {hatch} first @FILE @AREA", "AREA ONE", "END",
                  "POSTPROG {hatch} second @FILE @AREA", "AREA TWO", "END", "POSTPROG {hatch} third @FILE"],
         records=["[first] [out/a.txt] [ONE]", "[second] [out/b.txt] [TWO]"]),

    # ---- The area processor ----
    dict(name="not_due_area_copied",
         cfg=[POST, "AREA LATER 1 100 YEARLY {other_year}", "FILE out/a.txt", "FILE out/missing.txt",
              "DIRECTORY out/", "SKIP a.txt", "odd words", "   ", "  ; indented", "END ",
              "POSTPROG /bin/false", "end",
              "AREA NOW", "FILE out/a.txt", "END"],
         files={"out/a.txt": 6},
         log=run_log(area("LATER", 1), area("NOW", 2), *hatched("out/a.txt", 6, 0, "NOW")),
         cfg_out=[POST, "AREA LATER 1 100 YEARLY {other_year}", "FILE out/a.txt", "FILE out/missing.txt",
                  "DIRECTORY out/", "SKIP a.txt", "odd words", "   ", "  ; indented", "END ",
                  "POSTPROG /bin/false", "end", "AREA NOW", "END"],
         records=[record("out/a.txt", "NOW")]),

    # a FILE line goes once its hatch program ended with 0: while it fails, the line stays
    # for the next run to try again, as does a missing file's
    dict(name="file_keep_rule", exit=10, env={"HATCH_EXIT": "7"},
         cfg=[POST, "AREA NEWS", "FILE out/a.txt", "FILE out/missing.txt", "  FILE out/b.txt -STAY", "END"],
         files={"out/a.txt": 1, "out/b.txt": 2},
         log=run_log(area("NEWS", 1), *hatched("out/a.txt", 1, 0, "NEWS"), exit_code(7),
                     not_found("out/missing.txt"), *hatched("out/b.txt", 2, 0, "NEWS"), exit_code(7)),
         records=[record("out/a.txt", "NEWS"), record("out/b.txt", "NEWS")],
         then=[dict(args=["-D"],
                    log=again(area("NEWS", 1), *hatched("out/a.txt", 1, 0, "NEWS"), not_found("out/missing.txt"),
                              *hatched("out/b.txt", 2, 0, "NEWS")),
                    cfg_out=[POST, "AREA NEWS", "FILE out/missing.txt", "  FILE out/b.txt -STAY", "END"],
                    records=[record("out/a.txt", "NEWS"), record("out/b.txt", "NEWS")])]),

    dict(name="stay_on_both_kinds",
         cfg=[POST, "AREA SOFT", "FILE out/a.txt -STAY", "DIRECTORY out/empty/ -STAY", "DIRECTORY out/empty/",
              "DIRECTORY out/none/", "DIRECTORY out/full/ -STAY", "END"],
         files={"out/a.txt": 1, "out/empty/": None, "out/full/c.txt": 3},
         log=run_log(area("SOFT", 1), *hatched("out/a.txt", 1, 0, "SOFT"), scanning("out/empty/"),
                     scanning("out/empty/"), scanning("out/none/"), scanning("out/full/"),
                     *hatched("out/full/c.txt", 3, 0, "SOFT")),
         cfg_out=[POST, "AREA SOFT", "FILE out/a.txt -STAY", "DIRECTORY out/empty/ -STAY",
                  "Skip c.txt", "DIRECTORY out/full/ -STAY", "END"],
         records=[record("out/a.txt", "SOFT"), record("out/full/c.txt", "SOFT")],
         then=[dict(args=["-D"], files={"out/full/d.txt": 4},
                    log=again(area("SOFT", 1), *hatched("out/a.txt", 1, 0, "SOFT"), scanning("out/empty/"),
                              scanning("out/full/"), *hatched("out/full/d.txt", 4, 0, "SOFT")),
                    cfg_out=[POST, "AREA SOFT", "FILE out/a.txt -STAY", "DIRECTORY out/empty/ -STAY",
                             "Skip c.txt", "Skip d.txt", "DIRECTORY out/full/ -STAY", "END"],
                    records=[record("out/a.txt", "SOFT"), record("out/full/d.txt", "SOFT")])]),

    # none of these lines is a setting, an end or a new section; the line after "end" is outside
    dict(name="due_area_other_lines_copied",
         cfg=[POST, "AREA NEWS", "NOTE not a keyword", "   ", "  ; indented comment", "END ", " END",
              "POSTPROG /nonexistent/hatch @FILE", "APPENDDESC appended", "DOSERROR Y", "AREA STRAY",
              'FILE out/a.txt -DESC "D"', "end", "FILE out/b.txt"],
         files={"out/a.txt": 1, "out/b.txt": 2},
         log=run_log(area("NEWS", 1), *hatched("out/a.txt", 1, 0, "NEWS")),
         cfg_out=[POST, "AREA NEWS", "NOTE not a keyword", "   ", "  ; indented comment", "END ", " END",
                  "POSTPROG /nonexistent/hatch @FILE", "APPENDDESC appended", "DOSERROR Y", "AREA STRAY",
                  "end", "FILE out/b.txt"],
         records=[record("out/a.txt", "NEWS")]),

    # the AREA TWO line belongs to ONE's section, so THREE is the second area
    dict(name="section_without_end",
         cfg=[POST, "AREA ONE", "FILE out/a.txt", "AREA TWO YEARLY {other_year}", "FILE out/b.txt", "END",
              "AREA THREE", "FILE out/c.txt"],
         files={"out/a.txt": 1, "out/b.txt": 2, "out/c.txt": 3},
         log=run_log(area("ONE", 1), *hatched("out/a.txt", 1, 0, "ONE"), *hatched("out/b.txt", 2, 0, "ONE"),
                     area("THREE", 2), *hatched("out/c.txt", 3, 0, "THREE")),
         cfg_out=[POST, "AREA ONE", "AREA TWO YEARLY {other_year}", "END", "AREA THREE"],
         records=[record("out/a.txt", "ONE"), record("out/b.txt", "ONE"), record("out/c.txt", "THREE")]),

    # a 0 before a byte limit and a stray word stay in the schedule text, which then
    # does not begin with its word: never due, and said so
    dict(name="area_line_forms", exit=10,
         cfg=[POST, "AREA bare", "FILE out/1.txt", "END",
              "AREA  spaced   1   DAILY", "FILE out/2.txt", "END",
              "AREA zero 0 1000 DAILY", "FILE out/3.txt", "END",
              "AREA weeklynews", "FILE out/4.txt", "END",
              "AREA stray word DAILY", "FILE out/5.txt", "END",
              "AREA two 2", "FILE out/6.txt", "END"],
         files={f"out/{n}.txt": n for n in range(1, 7)},
         log=run_log(area("BARE", 1), *hatched("out/1.txt", 1, 0, "BARE"),
                     area("SPACED", 2), *hatched("out/2.txt", 2, 1, "SPACED"),
                     area("ZERO", 3), unreadable_schedule("ZERO"), area("WEEKLYNEWS", 4),
                     *hatched("out/4.txt", 4, 0, "WEEKLYNEWS"), area("STRAY", 5), unreadable_schedule("STRAY"),
                     area("TWO", 6), *hatched("out/6.txt", 6, 1, "TWO")),
         cfg_out=[POST, "AREA bare", "END", "AREA  spaced   1   DAILY", "END",
                  "AREA zero 0 1000 DAILY", "FILE out/3.txt", "END", "AREA weeklynews", "END",
                  "AREA stray word DAILY", "FILE out/5.txt", "END", "AREA two 2", "END"],
         records=[record("out/1.txt", "BARE"), record("out/2.txt", "SPACED"), record("out/4.txt", "WEEKLYNEWS"),
                  record("out/6.txt", "TWO")]),

    # ---- Schedules ----
    # the list stops at today's weekday, so the bad entry after it is never read
    dict(name="schedules_due_today",
         cfg=[POST, "AREA W WEEKLY {weekday} X", "FILE out/w.txt", "END",
              "AREA L weekly {other_weekday} {weekday}", "FILE out/l.txt", "END",
              "AREA M MONTHLY 0{day}", "FILE out/m.txt", "END",
              "AREA H Monthly ${day_hex}", "FILE out/h.txt", "END",
              "AREA D daily", "FILE out/d.txt", "END"],
         files={"out/w.txt": 1, "out/l.txt": 2, "out/m.txt": 3, "out/h.txt": 4, "out/d.txt": 5},
         log=run_log(area("W", 1), *hatched("out/w.txt", 1, 0, "W"), area("L", 2), *hatched("out/l.txt", 2, 0, "L"),
                     area("M", 3), *hatched("out/m.txt", 3, 0, "M"), area("H", 4), *hatched("out/h.txt", 4, 0, "H"),
                     area("D", 5), *hatched("out/d.txt", 5, 0, "D")),
         cfg_out=[POST, "AREA W WEEKLY {weekday} X", "END", "AREA L weekly {other_weekday} {weekday}", "END",
                  "AREA M MONTHLY 0{day}", "END", "AREA H Monthly ${day_hex}", "END", "AREA D daily", "END"],
         records=[record("out/w.txt", "W"), record("out/l.txt", "L"), record("out/m.txt", "M"),
                  record("out/h.txt", "H"), record("out/d.txt", "D")]),

    # check: "DAILY " and "WEEKLY " keep their trailing blank on the AREA line; a form that
    # no day makes due says so, one whose days do not come (MONTHLY 32) does not
    dict(name="schedules_not_due_today", exit=10,
         cfg=[POST] + sum(([f"AREA N{n} {schedule}", "FILE out/a.txt", "END"] for n, schedule in enumerate([
             "WEEKLY {other_weekday}", "MONTHLY {other_day}", "YEARLY {other_year}", "DAILY X", "DAILY ",
             "WEEKLY 7", "MONTHLY 32", "MONTHLY 0", "YEARLY 1", "WEEKLY ", "WEEKLYX", "MONTHLY {other_day} X"], 1)),
             []),
         files={"out/a.txt": 1},
         log=run_log(*(line for n in range(1, 13)
                       for line in [area(f"N{n}", n)] + ([unreadable_schedule(f"N{n}")] if n in (4, 5, 10, 11) else []))),
         console=[BAD_DATE]),

    # the README's example: a 0 before the schedule is no limit but part of the schedule,
    # which then never comes, and each run says so; the line the README gives instead is
    # due on Sundays
    dict(name="readme_limits_example", exit=10,
         cfg=[POST, README_TRAP, "FILE out/a.txt", "END", "AREA SUNDAY 10 WEEKLY 0", "FILE out/b.txt", "END"],
         files={"out/a.txt": 1, "out/b.txt": 2},
         log=run_log(area("SUNDAY", 1), unreadable_schedule("SUNDAY"), area("SUNDAY", 2)),
         when={"sunday": dict(log=run_log(area("SUNDAY", 1), unreadable_schedule("SUNDAY"), area("SUNDAY", 2),
                                          *hatched("out/b.txt", 2, 1, "SUNDAY")),
                              cfg_out=[POST, README_TRAP, "FILE out/a.txt", "END", "AREA SUNDAY 10 WEEKLY 0", "END"],
                              records=[record("out/b.txt", "SUNDAY")])}),

    dict(name="weekly_alone_on_mondays", cfg=[POST, "AREA W WEEKLY", "FILE out/a.txt", "END"],
         files={"out/a.txt": 1}, log=run_log(area("W", 1)),
         when={"monday": dict(log=run_log(area("W", 1), *hatched("out/a.txt", 1, 0, "W")),
                              cfg_out=[POST, "AREA W WEEKLY", "END"], records=[record("out/a.txt", "W")])}),

    dict(name="monthly_alone_on_the_first", cfg=[POST, "AREA M MONTHLY", "FILE out/a.txt", "END"],
         files={"out/a.txt": 1}, log=run_log(area("M", 1)),
         when={"first_of_month": dict(log=run_log(area("M", 1), *hatched("out/a.txt", 1, 0, "M")),
                                      cfg_out=[POST, "AREA M MONTHLY", "END"], records=[record("out/a.txt", "M")])}),

    dict(name="yearly_on_first_of_january",
         cfg=[POST, "AREA Y YEARLY", "FILE out/a.txt", "END", "AREA Z YEARLY {other_year} {year}", "FILE out/b.txt", "END"],
         files={"out/a.txt": 1, "out/b.txt": 2}, log=run_log(area("Y", 1), area("Z", 2)),
         when={"jan1": dict(log=run_log(area("Y", 1), *hatched("out/a.txt", 1, 0, "Y"),
                                        area("Z", 2), *hatched("out/b.txt", 2, 0, "Z")),
                            cfg_out=[POST, "AREA Y YEARLY", "END", "AREA Z YEARLY {other_year} {year}", "END"],
                            records=[record("out/a.txt", "Y"), record("out/b.txt", "Z")])}),

    # ---- Quotas ----
    dict(name="quota_example", cfg=[POST, "AREA QUOTA 2 1000", *QUOTA_FILES, "END"], files=QUOTA_SIZES,
         log=run_log(area("QUOTA", 1), *hatched("out/A.ZIP", 300, 1, "QUOTA"), not_found("out/B.ZIP"),
                     *hatched("out/D.ZIP", 100, 2, "QUOTA")),
         cfg_out=[POST, "AREA QUOTA 2 1000", "FILE out/B.ZIP", "FILE out/C.ZIP", "FILE out/E.ZIP", "END"],
         records=[record("out/A.ZIP", "QUOTA"), record("out/D.ZIP", "QUOTA")]),

    # check: a byte limit can only follow a file-count limit, so the example's "MaxFiles 0"
    # form is shown with a count limit too high to matter (A, D, E); "0 1000" leaves the 0
    # on the line, both limits read 0 and everything present is hatched
    dict(name="quota_example_byte_limit_alone",
         cfg=[POST, "AREA BYTES 99 1000", *QUOTA_FILES, "END", "AREA ZERO 0 1000", *QUOTA_FILES, "END"],
         files=QUOTA_SIZES,
         log=run_log(area("BYTES", 1), *hatched("out/A.ZIP", 300, 1, "BYTES"), not_found("out/B.ZIP"),
                     *hatched("out/D.ZIP", 100, 2, "BYTES"), *hatched("out/E.ZIP", 50, 3, "BYTES"),
                     area("ZERO", 2), *hatched("out/A.ZIP", 300, 0, "ZERO"), not_found("out/B.ZIP"),
                     *hatched("out/C.ZIP", 800, 0, "ZERO"), *hatched("out/D.ZIP", 100, 0, "ZERO"),
                     *hatched("out/E.ZIP", 50, 0, "ZERO")),
         cfg_out=[POST, "AREA BYTES 99 1000", "FILE out/B.ZIP", "FILE out/C.ZIP", "END",
                  "AREA ZERO 0 1000", "FILE out/B.ZIP", "END"],
         records=[record("out/A.ZIP", "BYTES"), record("out/D.ZIP", "BYTES"), record("out/E.ZIP", "BYTES"),
                  record("out/A.ZIP", "ZERO"), record("out/C.ZIP", "ZERO"), record("out/D.ZIP", "ZERO"),
                  record("out/E.ZIP", "ZERO")]),

    # a missing file the count limit refuses is not reported; exactly the byte limit is
    # admitted; a file larger than the limit by itself says so and does not stop a smaller one
    # check: negative limits refuse every file
    dict(name="quota_edges", exit=10,
         cfg=[POST, "AREA ONE 1", "FILE out/a.txt", "FILE out/missing.txt", "FILE out/b.txt", "END",
              "AREA EXACT 5 1000", "FILE out/k.txt", "FILE out/a.txt", "END",
              "AREA LARGE 5 500", "FILE out/big.txt", "FILE out/a.txt", "END",
              "AREA NEG -1", "FILE out/a.txt", "END",
              "AREA NEGB 5 -1", "FILE out/b.txt", "END"],
         files={"out/a.txt": 10, "out/b.txt": 20, "out/k.txt": 1000, "out/big.txt": 600},
         log=run_log(area("ONE", 1), *hatched("out/a.txt", 10, 1, "ONE"),
                     area("EXACT", 2), *hatched("out/k.txt", 1000, 1, "EXACT"),
                     area("LARGE", 3), never_fits("out/big.txt"), *hatched("out/a.txt", 10, 1, "LARGE"),
                     area("NEG", 4), area("NEGB", 5)),
         cfg_out=[POST, "AREA ONE 1", "FILE out/missing.txt", "FILE out/b.txt", "END",
                  "AREA EXACT 5 1000", "FILE out/a.txt", "END",
                  "AREA LARGE 5 500", "FILE out/big.txt", "END",
                  "AREA NEG -1", "FILE out/a.txt", "END", "AREA NEGB 5 -1", "FILE out/b.txt", "END"],
         records=[record("out/a.txt", "ONE"), record("out/k.txt", "EXACT"), record("out/a.txt", "LARGE")]),

    dict(name="quota_used_by_file_lines_stops_directory",
         cfg=[POST, "AREA SOFT 1", "FILE out/a.txt", "DIRECTORY out/soft/", "END"],
         files={"out/a.txt": 1, "out/soft/new.zip": 2},
         log=run_log(area("SOFT", 1), *hatched("out/a.txt", 1, 1, "SOFT"), scanning("out/soft/")),
         cfg_out=[POST, "AREA SOFT 1", "END"], records=[record("out/a.txt", "SOFT")]),

    # a size above 4 GiB is not taken for its low 32 bits (here 1 byte)
    dict(name="size_above_4_gib", exit=10,
         cfg=[POST, "AREA BIG 5 1000", "FILE out/big.bin", "FILE out/small.bin", "END"],
         sparse={"out/big.bin": 2 ** 32 + 1}, files={"out/small.bin": 1},
         log=run_log(area("BIG", 1), never_fits("out/big.bin"), *hatched("out/small.bin", 1, 1, "BIG")),
         cfg_out=[POST, "AREA BIG 5 1000", "FILE out/big.bin", "END"], records=[record("out/small.bin", "BIG")],
         skip_on={"sizes_32_bit": "DOS sizes are 32 bits, and no FAT drive holds a file of 4 GiB"}),

    # a file larger than the byte limit by itself says so in every due run, and keeps its
    # FILE line and its DIRECTORY line; one refused only because this run's bytes are used
    # up, or by a negative limit, waits without a word
    dict(name="file_larger_than_the_byte_limit", exit=10,
         cfg=[POST, "AREA NEWS 5 200", "FILE out/big.txt", "DIRECTORY out/d/", "FILE out/a.txt", "FILE out/b.txt",
              "END", "AREA OFF 5 -1", "FILE out/b.txt", "END"],
         files={"out/big.txt": 300, "out/d/large.txt": 201, "out/a.txt": 150, "out/b.txt": 100},
         log=run_log(area("NEWS", 1), never_fits("out/big.txt"), scanning("out/d/"), never_fits("out/d/large.txt"),
                     *hatched("out/a.txt", 150, 1, "NEWS"), area("OFF", 2)),
         cfg_out=[POST, "AREA NEWS 5 200", "FILE out/big.txt", "DIRECTORY out/d/", "FILE out/b.txt", "END",
                  "AREA OFF 5 -1", "FILE out/b.txt", "END"],
         records=[record("out/a.txt", "NEWS")],
         then=[dict(args=["-D"], exit=10,
                    log=again(area("NEWS", 1), never_fits("out/big.txt"), scanning("out/d/"),
                              never_fits("out/d/large.txt"), *hatched("out/b.txt", 100, 1, "NEWS"), area("OFF", 2)),
                    cfg_out=[POST, "AREA NEWS 5 200", "FILE out/big.txt", "DIRECTORY out/d/", "END",
                             "AREA OFF 5 -1", "FILE out/b.txt", "END"],
                    records=[record("out/b.txt", "NEWS")])]),

    # ---- Directory scans and skip lines ----
    dict(name="directory_example",
         cfg=[POST, "AREA SOFT", "DIRECTORY out/soft/", "SKIP README.TXT", "END"],
         files={"out/soft/README.TXT": 7, "out/soft/A.ZIP": 10, "out/soft/B.ZIP": 10},
         order=("out/soft", ["A.ZIP", "B.ZIP"]),
         log=run_log(area("SOFT", 1), scanning("out/soft/"), *hatched("out/soft/{o1}", 10, 0, "SOFT"),
                     *hatched("out/soft/{o2}", 10, 0, "SOFT")),
         cfg_out=[POST, "AREA SOFT", "Skip {o1}", "Skip {o2}", "DIRECTORY out/soft/", "SKIP README.TXT", "END"],
         records=[record("out/soft/{o1}", "SOFT"), record("out/soft/{o2}", "SOFT")],
         then=[dict(args=["-D"], order=("out/soft", ["A.ZIP", "B.ZIP"]),
                    log=again(area("SOFT", 1), scanning("out/soft/")),
                    cfg_out=[POST, "AREA SOFT", "Skip {o1}", "Skip {o2}", "SKIP README.TXT", "END"])]),

    # more SKIP lines than the smallest system's scratch area holds (DOS: about 200 in its
    # 8 KiB at most), so that its index lies beyond it; the name that matters comes last
    dict(name="skip_names_beyond_the_scratch_area",
         cfg=[POST, "AREA MANY", "DIRECTORY out/many/", *MANY_SKIP_LINES, "SKIP A.ZIP", "END"],
         files={"out/many/A.ZIP": 3, "out/many/B.ZIP": 4},
         log=run_log(area("MANY", 1), scanning("out/many/"), *hatched("out/many/B.ZIP", 4, 0, "MANY")),
         cfg_out=[POST, "AREA MANY", "Skip B.ZIP", "DIRECTORY out/many/", *MANY_SKIP_LINES, "SKIP A.ZIP", "END"],
         records=[record("out/many/B.ZIP", "MANY")]),

    # check: on this system a name that begins with a dot is hidden and not listed
    dict(name="directory_names_keep_case",
         cfg=[POST, "AREA DOCS", "DIRECTORY out/docs/", "SKIP readme.txt", "SKIP NOTES.TXT ", "END"],
         files={"out/docs/README.TXT": 1, "out/docs/Notes.Txt": 5, "out/docs/sub/inner.txt": 2,
                "out/docs/.hidden": 3},
         log=run_log(area("DOCS", 1), scanning("out/docs/"), *hatched("out/docs/Notes.Txt", 5, 0, "DOCS")),
         cfg_out=[POST, "AREA DOCS", "Skip Notes.Txt", "DIRECTORY out/docs/", "SKIP readme.txt",
                  "SKIP NOTES.TXT ", "END"],
         records=[record("out/docs/Notes.Txt", "DOCS")],
         # DOSBox marks no host file hidden: the dot file is left out there
         on={"not dot_files_hidden": dict(files={"out/docs/README.TXT": 1, "out/docs/Notes.Txt": 5,
                                                 "out/docs/sub/inner.txt": 2})}),

    # a plain-file search passes over hidden entries and folders, never over read-only files
    dict(name="mask_zero_lists_read_only_not_hidden",
         cfg=[POST, "AREA SOFT", "DIRECTORY out/m/", "END"],
         files={"out/m/.hidden": 1, "out/m/ro.zip": 2, "out/m/sub/x.zip": 3}, read_only=["out/m/ro.zip"],
         log=run_log(area("SOFT", 1), scanning("out/m/"), *hatched("out/m/ro.zip", 2, 0, "SOFT")),
         cfg_out=[POST, "AREA SOFT", "Skip ro.zip", "DIRECTORY out/m/", "END"],
         records=[record("out/m/ro.zip", "SOFT")],
         skip_on={"not dot_files_hidden": "DOSBox marks no host file hidden, so a hidden file cannot be laid out "
                                          "there"}),

    dict(name="two_directory_lines_one_folder",
         cfg=[POST, "AREA SOFT", "DIRECTORY out/d/", 'DIRECTORY out/d/ -DESC "again"', "END"],
         files={"out/d/x.zip": 4},
         log=run_log(area("SOFT", 1), scanning("out/d/"), *hatched("out/d/x.zip", 4, 0, "SOFT"),
                     scanning("out/d/"), *hatched("out/d/x.zip", 4, 0, "SOFT")),
         cfg_out=[POST, "AREA SOFT", "Skip x.zip", "DIRECTORY out/d/", "Skip x.zip", 'DIRECTORY out/d/ -DESC "again"',
                  "END"],
         records=[record("out/d/x.zip", "SOFT")] * 2,
         then=[dict(args=["-D"], log=again(area("SOFT", 1), scanning("out/d/"), scanning("out/d/")),
                    cfg_out=[POST, "AREA SOFT", "Skip x.zip", "Skip x.zip", "END"])]),

    # a SKIP line works only in its own section and never on a FILE line
    dict(name="same_folder_in_two_sections",
         cfg=[POST, "AREA ONE", "FILE out/d/a.zip -STAY", "DIRECTORY out/d/", "SKIP a.zip", "END",
              "AREA TWO", "DIRECTORY out/d/", "END"],
         files={"out/d/a.zip": 4, "out/d/b.zip": 4}, order=("out/d", ["a.zip", "b.zip"]),
         log=run_log(area("ONE", 1), *hatched("out/d/a.zip", 4, 0, "ONE"), scanning("out/d/"),
                     *hatched("out/d/b.zip", 4, 0, "ONE"),
                     area("TWO", 2), scanning("out/d/"), *hatched("out/d/{o1}", 4, 0, "TWO"),
                     *hatched("out/d/{o2}", 4, 0, "TWO")),
         cfg_out=[POST, "AREA ONE", "FILE out/d/a.zip -STAY", "Skip b.zip", "DIRECTORY out/d/", "SKIP a.zip", "END",
                  "AREA TWO", "Skip {o1}", "Skip {o2}", "DIRECTORY out/d/", "END"],
         records=[record("out/d/a.zip", "ONE"), record("out/d/b.zip", "ONE"), record("out/d/{o1}", "TWO"),
                  record("out/d/{o2}", "TWO")]),

    # check: without the separator the pattern is out/soft*.* and the built path doubles "soft"
    dict(name="directory_without_separator",
         cfg=[POST, "AREA SOFT", "DIRECTORY out/soft", "END"],
         files={"out/soft/a.zip": 1, "out/softa.zip": 3},
         log=run_log(area("SOFT", 1), scanning("out/soft"), not_found("out/softsofta.zip")),
         cfg_out=[POST, "AREA SOFT", "END"]),

    dict(name="directory_delete_with_description",
         cfg=["POSTPROG {hatch} @FILE @AREA @DESC", 'APPENDDESC -long "@DESC"', "AREA PACK",
              'DIRECTORY out/d/ -DESC "Pack of the week" -DELETE', "END"],
         files={"out/d/p.zip": 8},
         log=run_log(area("PACK", 1), scanning("out/d/"), hatching("out/d/p.zip", 8, 0),
                     'Executing {hatch} out/d/p.zip PACK Pack of the week -long "Pack of the week" ',
                     deleting("out/d/p.zip")),
         cfg_out=["POSTPROG {hatch} @FILE @AREA @DESC", 'APPENDDESC -long "@DESC"', "AREA PACK", "Skip p.zip",
                  'DIRECTORY out/d/ -DESC "Pack of the week" -DELETE', "END"],
         records=["[out/d/p.zip] [PACK] [Pack] [of] [the] [week] [-long] [Pack of the week]"],
         absent=["out/d/p.zip"],
         # a DOS program takes a double quote as an ordinary byte
         on={"plain_command_tail": dict(
             records=['[out/d/p.zip] [PACK] [Pack] [of] [the] [week] [-long] ["Pack] [of] [the] [week"]'])}),

    dict(name="names_that_cannot_be_hatched", exit=10,
         cfg=[POST, "AREA ODD", "DIRECTORY out/b/", "DIRECTORY out/q/", "DIRECTORY out/t/", "DIRECTORY out/ok/", "END"],
         files={"out/b/my file.zip": 1, 'out/q/q"x.zip': 2, "out/t/tab\tname.zip": 3, "out/ok/ok.zip": 4},
         log=run_log(area("ODD", 1), scanning("out/b/"), unhatchable("out/b/my file.zip"),
                     scanning("out/q/"), unhatchable('out/q/q"x.zip'), scanning("out/t/"),
                     unhatchable("out/t/tab\tname.zip"), scanning("out/ok/"), *hatched("out/ok/ok.zip", 4, 0, "ODD")),
         cfg_out=[POST, "AREA ODD", "Skip ok.zip", "DIRECTORY out/ok/", "END"],
         records=[record("out/ok/ok.zip", "ODD")],
         skip_on={"names_8_3": "DOS names cannot hold a blank or a tab (DOSBox shows MYFILE~1.ZIP)"}),

    # bytes that a command interpreter takes as its own are ordinary in a name started
    # without one; where a hatch program may be a batch file, such a name is refused
    dict(name="names_the_command_interpreter_would_take",
         cfg=[POST, "AREA ODD", "FILE out/x^y.zip", "DIRECTORY out/a/", "DIRECTORY out/s/", "DIRECTORY out/p/", "END"],
         files={"out/x^y.zip": 1, "out/a/a&b.zip": 2, "out/s/c;d.zip": 3, "out/p/e%f.zip": 4},
         log=run_log(area("ODD", 1), *hatched("out/x^y.zip", 1, 0, "ODD"), scanning("out/a/"),
                     *hatched("out/a/a&b.zip", 2, 0, "ODD"), scanning("out/s/"), *hatched("out/s/c;d.zip", 3, 0, "ODD"),
                     scanning("out/p/"), *hatched("out/p/e%f.zip", 4, 0, "ODD")),
         cfg_out=[POST, "AREA ODD", "Skip a&b.zip", "DIRECTORY out/a/", "Skip c;d.zip", "DIRECTORY out/s/",
                  "Skip e%f.zip", "DIRECTORY out/p/", "END"],
         records=[record("out/x^y.zip", "ODD"), record("out/a/a&b.zip", "ODD"), record("out/s/c;d.zip", "ODD"),
                  record("out/p/e%f.zip", "ODD")],
         on={"refuses_cmd_bytes": INTERPRETER_REFUSES},
         skip_on={"names_8_3": "a DOS name cannot hold a ; (DOSBox lists one it cannot open), nor the < > | "
                         "that COMMAND.COM takes as its own"}),

    # the hatch program erases the configuration, so the next entry's skip lookup cannot open it
    dict(name="skip_lookup_cannot_open_configuration", env={"HATCH_DELETE_ARG": "2"},
         cfg=["POSTPROG {hatch} @FILE orvane.cfg", "AREA SOFT", "DIRECTORY out/d/", "END"],
         files={"out/d/a.zip": 1, "out/d/b.zip": 1}, order=("out/d", ["a.zip", "b.zip"]),
         log=SKIP_LOOKUP_FAILS + ["[err] Runtime error 002: File not found"], exit=2,
         cfg_out="absent", exists=["orvane.tmp"], flag_after="absent",
         records=["[out/d/{o1}] [orvane.cfg]"],
         on={"checked_failure_exit_1": dict(exit=1),
             "report_shows_location": dict(log=SKIP_LOOKUP_FAILS + ["[err] Runtime error 002 at {location}."])},
         skip_on={"not open_files_can_be_erased": "a file open without delete sharing cannot be erased: the hatch "
                                                  "program cannot take the configuration away while the run reads it"}),

    # the same where the configuration itself cannot be erased: the hatch program moves its
    # folder aside and leaves an empty one (Wine lets a folder move while files in it are
    # open, Windows would not). The copy and the lock the run holds beside the configuration
    # went with it: the run hatches nothing more, and keeps its new text apart, since the
    # configuration is not there to be looked at (the system's 2); the configuration is
    # whole in the moved folder
    dict(name="configuration_folder_moved_during_the_run", env={"HATCH_MOVE_FOLDER": "cfg"},
         cfg_file="cfg/orvane.cfg", args=["-C", "cfg/orvane.cfg"],
         cfg=["POSTPROG {hatch} @FILE", "AREA SOFT", "DIRECTORY out/d/", "END"],
         files={"out/d/a.zip": 1, "out/d/b.zip": 1}, order=("out/d", ["a.zip", "b.zip"]),
         log=MOVED_LOOKUP_FAILS + ["[err] CFG/orvane.new was removed or replaced during the run",
                                   "[err] CFG/orvane.lck was removed or replaced during the run",
                                   "[err] Configuration could not be checked (DOS error #2), new one kept as orvane.rej",
                                   "End..", ""], exit=10,
         cfg_out="absent", file_out={"cfg.moved/orvane.cfg": ["POSTPROG {hatch} @FILE", "AREA SOFT",
                                                               "DIRECTORY out/d/", "END"],
                                     "orvane.rej": ["POSTPROG {hatch} @FILE", "AREA SOFT", "Skip {o1}",
                                                    "DIRECTORY out/d/", "END"]},
         flag_after="absent", records=["[out/d/{o1}]"],
         skip_on={"open_files_can_be_erased": "the hatch program erases the configuration itself there: "
                                              "skip_lookup_cannot_open_configuration"}),

    # the work file cannot be made: the checked failure's report, on the console and in the
    # log, and the system's exit code
    dict(name="work_file_cannot_be_made", cfg=NEWS_A, files={"out/a.txt": 1, "orvane.tmp/": None},
         log=[NEW_LOG, START, "[err] Runtime error 005: File access denied"], exit=5,
         exists=["orvane.tmp"], on={"checked_failure_exit_1": dict(exit=1),
                                    "report_shows_location": dict(log=[NEW_LOG, START, "[err] Runtime error 005 at {location}."])}),

    # ---- Hatches that did not happen ----
    # the program is missing: nothing is erased, both lines and no Skip line stay; once it
    # is there, the next run hatches each file once
    dict(name="hatch_program_not_started_keeps_everything", exit=10,
         cfg=[SHORT_POST, "AREA NEWS", "FILE out/a.txt -DELETE", "DIRECTORY out/d/ -DELETE", "END"],
         files={"out/a.txt": 1, "out/d/b.txt": 2},
         log=run_log(area("NEWS", 1), *short_hatched("out/a.txt", 1, "NEWS", DOS_ERROR_2), scanning("out/d/"),
                     *short_hatched("out/d/b.txt", 2, "NEWS", DOS_ERROR_2)),
         exists=["out/a.txt", "out/d/b.txt"],
         then=[dict(args=["-D"], links=HATCH_LINK,
                    log=again(area("NEWS", 1), *short_hatched("out/a.txt", 1, "NEWS", deleting("out/a.txt")),
                              scanning("out/d/"), *short_hatched("out/d/b.txt", 2, "NEWS", deleting("out/d/b.txt"))),
                    cfg_out=[SHORT_POST, "AREA NEWS", "Skip b.txt", "DIRECTORY out/d/ -DELETE", "END"],
                    records=[record("out/a.txt", "NEWS"), record("out/d/b.txt", "NEWS")],
                    absent=["out/a.txt", "out/d/b.txt"]),
               dict(args=["-D"], log=again(area("NEWS", 1), scanning("out/d/")),
                    cfg_out=[SHORT_POST, "AREA NEWS", "Skip b.txt", "END"])]),

    failed_hatches("hatch_program_fails", {"HATCH_EXIT": "3"}, exit_code(3)),

    # OS/2 names no signal: a child that was killed ended with termination code 3
    dict(failed_hatches("hatch_program_killed", {"HATCH_SIGNAL": "9"}, "[err] Hatch program ended by signal 9"),
         on={"killed_program_signal_3": dict(
             log=failed_hatches("", {}, "[err] Hatch program ended by signal 3")["log"])},
         skip_on={"not programs_end_by_signal": "a program there does not end by a signal"}),

    # a command that does not fit whole is never started: nothing erased, the lines stay
    dict(name="hatch_command_of_255_and_256_bytes", exit=10, links=HATCH_LINK,
         cfg=[PADDED_POST, "AREA NEWS", f"FILE {FITS_FILE} -DELETE", f"FILE {LONG_FILE} -DELETE",
              "DIRECTORY out/d/ -DELETE", "DIRECTORY out/e/ -DELETE", "END"],
         files={FITS_FILE: 1, LONG_FILE: 2, "out/d/" + FITS_ENTRY: 3, "out/e/" + LONG_ENTRY: 4},
         log=run_log(area("NEWS", 1), hatching(FITS_FILE, 1, 0), logged(f"Executing h {PADDING} {FITS_FILE} "),
                     deleting(FITS_FILE), hatching(LONG_FILE, 2, 0), too_long(LONG_FILE),
                     scanning("out/d/"), hatching("out/d/" + FITS_ENTRY, 3, 0),
                     logged(f"Executing h {PADDING} out/d/{FITS_ENTRY} "), deleting("out/d/" + FITS_ENTRY),
                     scanning("out/e/"), hatching("out/e/" + LONG_ENTRY, 4, 0), too_long("out/e/" + LONG_ENTRY)),
         cfg_out=[PADDED_POST, "AREA NEWS", f"FILE {LONG_FILE} -DELETE", "Skip " + FITS_ENTRY,
                  "DIRECTORY out/d/ -DELETE", "DIRECTORY out/e/ -DELETE", "END"],
         records=[f"[{PADDING}] [{FITS_FILE}]", f"[{PADDING}] [out/d/{FITS_ENTRY}]"],
         exists=[LONG_FILE, "out/e/" + LONG_ENTRY], absent=[FITS_FILE, "out/d/" + FITS_ENTRY],
         skip_on={"command_limits_79_126": "DOS takes a 79-byte name and a 126-byte tail: dos_command_limits"}),

    # a command tail of 126 bytes starts, of 127 not; through COMMAND.COM the tail that counts
    # is " /C " + the batch file + a blank + the tail; a program name of 79 bytes is tried, of
    # 80 not; whatever does not start keeps its file and its line
    dict(name="dos_command_limits", exit=10, links=HATCH_LINK,
         cfg=[f"POSTPROG H.COM {DOS_PAD} @FILE", "AREA TAIL", "FILE out/a.txt -DELETE", "FILE out/ab.txt -DELETE", "END",
              f"POSTPROG {{dir}}HATCH.BAT {DOS_BATCH_PAD} @FILE", "AREA BATCH", "FILE out/c.txt", "FILE out/cd.txt", "END",
              f"POSTPROG {DOS_NAME_79} @FILE", "AREA NAME", "FILE out/n.txt", "END",
              f"POSTPROG {DOS_NAME_79}X @FILE", "AREA NAMEX", "FILE out/n.txt", "END"],
         files={"out/a.txt": 1, "out/ab.txt": 2, "out/c.txt": 3, "out/cd.txt": 4, "out/n.txt": 5,
                "HATCH.BAT": "@{hatch} %1 %2\r\n"},
         log=run_log(area("TAIL", 1), hatching("out/a.txt", 1, 0), f"Executing H.COM {DOS_PAD} out/a.txt ",
                     deleting("out/a.txt"), hatching("out/ab.txt", 2, 0), too_long("out/ab.txt"),
                     area("BATCH", 2), hatching("out/c.txt", 3, 0), f"Executing C:\\HATCH.BAT {DOS_BATCH_PAD} out/c.txt ",
                     hatching("out/cd.txt", 4, 0), too_long("out/cd.txt"),
                     area("NAME", 3), hatching("out/n.txt", 5, 0), f"Executing {DOS_NAME_79} out/n.txt ", DOS_ERROR_2,
                     area("NAMEX", 4), hatching("out/n.txt", 5, 0), too_long("out/n.txt")),
         cfg_out=[f"POSTPROG H.COM {DOS_PAD} @FILE", "AREA TAIL", "FILE out/ab.txt -DELETE", "END",
                  f"POSTPROG {{dir}}HATCH.BAT {DOS_BATCH_PAD} @FILE", "AREA BATCH", "FILE out/cd.txt", "END",
                  f"POSTPROG {DOS_NAME_79} @FILE", "AREA NAME", "FILE out/n.txt", "END",
                  f"POSTPROG {DOS_NAME_79}X @FILE", "AREA NAMEX", "FILE out/n.txt", "END"],
         records=[f"[{DOS_PAD}] [out/a.txt]", f"[{DOS_BATCH_PAD}] [out/c.txt]"],
         exists=["out/ab.txt", "out/cd.txt"], absent=["out/a.txt"],
         skip_on={"not command_limits_79_126": "the limits of DOS"}),

    # macros are found in POSTPROG as written: an entry's name is only ever its path
    dict(name="entry_names_that_look_like_macros",
         cfg=["POSTPROG {hatch} -f @FILE -a @AREA -d @DESC", "AREA NEWS", 'DIRECTORY out/m/ -DESC "Weekly list"',
              "END"],
         files={"out/m/@AREA": 1, "out/m/x@DESC": 1, "out/m/@file": 1},
         order=("out/m", ["@AREA", "x@DESC", "@file"]),
         log=run_log(area("NEWS", 1), scanning("out/m/"),
                     *(line for n in (1, 2, 3) for line in (
                         hatching("out/m/{o%d}" % n, 1, 0),
                         "Executing {hatch} -f out/m/{o%d} -a NEWS -d Weekly list " % n))),
         cfg_out=["POSTPROG {hatch} -f @FILE -a @AREA -d @DESC", "AREA NEWS", "Skip {o1}", "Skip {o2}", "Skip {o3}",
                  'DIRECTORY out/m/ -DESC "Weekly list"', "END"],
         records=["[-f] [out/m/{o%d}] [-a] [NEWS] [-d] [Weekly] [list]" % n for n in (1, 2, 3)]),

    # "Skip " and a 251-byte name would be cut and never match the entry again
    dict(name="names_whose_skip_line_fits_or_not", exit=10, links=HATCH_LINK,
         skip_on={"names_8_3": "DOS names are 8.3 names"},
         cfg=["POSTPROG h @AREA", "AREA NEWS", "DIRECTORY d/ -STAY", "DIRECTORY e/", "END"],
         files={"d/" + NAME_250: 1, "e/" + NAME_251: 2},
         log=run_log(area("NEWS", 1), scanning("d/"), logged(hatching("d/" + NAME_250, 1, 0)), "Executing h NEWS ",
                     scanning("e/"), logged(unhatchable("e/" + NAME_251))),
         cfg_out=["POSTPROG h @AREA", "AREA NEWS", "Skip " + NAME_250, "DIRECTORY d/ -STAY", "END"],
         records=["[NEWS]"],
         then=[dict(args=["-D"], log=again(area("NEWS", 1), scanning("d/")),
                    cfg_out=["POSTPROG h @AREA", "AREA NEWS", "Skip " + NAME_250, "DIRECTORY d/ -STAY", "END"])]),

    # ---- The hatch command ----
    dict(name="nodelist_example",
         cfg=["POSTPROG {hatch} -f @FILE -a @AREA -d @DESC", 'APPENDDESC -long "@DESC"', "AREA NODELIST 1",
              'FILE out/nodelist.zip -DESC "Weekly list" -OPTION "-replace" -DELETE', "END"],
         files={"out/nodelist.zip": 900},
         log=run_log(area("NODELIST", 1), hatching("out/nodelist.zip", 900, 1),
                     'Executing {hatch} -f out/nodelist.zip -a NODELIST -d Weekly list -long "Weekly list" -replace',
                     deleting("out/nodelist.zip")),
         cfg_out=["POSTPROG {hatch} -f @FILE -a @AREA -d @DESC", 'APPENDDESC -long "@DESC"', "AREA NODELIST 1", "END"],
         records=["[-f] [out/nodelist.zip] [-a] [NODELIST] [-d] [Weekly] [list] [-long] [Weekly list] [-replace]"],
         absent=["out/nodelist.zip"],
         on={"plain_command_tail": dict(
             records=['[-f] [out/nodelist.zip] [-a] [NODELIST] [-d] [Weekly] [list] [-long] ["Weekly] [list"] [-replace]'])}),

    # a file that is no program does not start, and -DELETE keeps it: POSIX refuses to run
    # it, OS/2 and Windows find no executable header in it, DOS (which would run its text as
    # machine code) starts only an .EXE by its mark, a .COM and a .BAT by their names
    dict(name="hatch_program_is_no_program", exit=10,
         cfg=["POSTPROG NOTES.TXT @FILE", "AREA NEWS", "FILE out/a.txt -STAY -DELETE", "END"],
         files={"out/a.txt": 1, "NOTES.TXT": "not a program\n"},
         log=run_log(area("NEWS", 1), hatching("out/a.txt", 1, 0), "Executing NOTES.TXT out/a.txt ",
                     "[err] DOS error #5"),
         exists=["out/a.txt"],
         on={"no_program_error_11": dict(log=run_log(area("NEWS", 1), hatching("out/a.txt", 1, 0),
                                                     "Executing NOTES.TXT out/a.txt ", "[err] DOS error #11")),
             "no_program_error_191": dict(log=run_log(area("NEWS", 1), hatching("out/a.txt", 1, 0),
                                                      "Executing NOTES.TXT out/a.txt ", "[err] DOS error #191"))}),

    # DOS starts a batch file through COMMAND.COM, which gives back 0 whatever the batch ended with
    dict(name="batch_file_through_comspec", env={"HATCH_EXIT": "3"},
         cfg=["POSTPROG {dir}HATCH.BAT @FILE @AREA", "AREA NEWS", "FILE out/a.txt -DELETE", "END"],
         files={"out/a.txt": 1, "HATCH.BAT": "@{hatch} %1 %2\r\n"},
         log=run_log(area("NEWS", 1), hatching("out/a.txt", 1, 0), "Executing {dir}HATCH.BAT out/a.txt NEWS ",
                     deleting("out/a.txt")),
         cfg_out=["POSTPROG {dir}HATCH.BAT @FILE @AREA", "AREA NEWS", "END"], records=[record("out/a.txt", "NEWS")],
         absent=["out/a.txt"],
         skip_on={"not bat_through_comspec": "a batch file is a DOS program"}),

    # a .CMD file starts through the command interpreter that COMSPEC names, CMD.EXE
    # when it names none, as "/C", the file's name and the tail; in the first run that is
    # the stand-in that runs the file with /bin/sh (a script, which starts this machine's
    # recording hatch program), in the second the recording hatch program itself
    dict(name="cmd_file_through_command_interpreter",
         cfg=["POSTPROG HATCH.CMD @FILE @AREA", "AREA NEWS", "FILE out/a.txt -STAY", "END"],
         files={"out/a.txt": 1, "HATCH.CMD": '{host_hatch} "$@"\n'},
         log=run_log(area("NEWS", 1), hatching("out/a.txt", 1, 0), "Executing HATCH.CMD out/a.txt NEWS "),
         records=[record("out/a.txt", "NEWS")],
         then=[dict(args=["-D"], env={"COMSPEC": ""}, links={"CMD.EXE": "{hatch}"},
                    log=again(area("NEWS", 1), hatching("out/a.txt", 1, 0), "Executing HATCH.CMD out/a.txt NEWS "),
                    records=["[/C] [HATCH.CMD] [out/a.txt] [NEWS]"])],
         skip_on={"not cmd_through_comspec": "the system starts a .CMD file itself, or not at all"}),

    # "true" is on the search path, but the hatch program is not looked for there
    dict(name="hatch_program_missing", exit=10,
         cfg=["POSTPROG true @FILE", "AREA NEWS", "FILE out/a.txt", "FILE out/b.txt -STAY", "END"],
         files={"out/a.txt": 1, "out/b.txt": 2},
         log=run_log(area("NEWS", 1), hatching("out/a.txt", 1, 0), "Executing true out/a.txt ", DOS_ERROR_2,
                     hatching("out/b.txt", 2, 0), "Executing true out/b.txt ", DOS_ERROR_2)),

    # check: the option cut and the unquoted forms, with the letter case this build keeps
    dict(name="macros_and_descriptions",
         cfg=["POSTPROG {hatch} @file @FILE @Area @DESC", 'APPENDDESC /D="@DESC"', "AREA news",
              'FILE out/a.txt -desc "Mixed Case"', "FILE out/b.txt -DELETE", "FILE out/c.txt -DESC Weekly list -DELETE",
              'FILE out/d.txt -DESC "Do -STAY here" -OPTION -a -b', 'FILE out/e.txt -DESC "" -OPTION "-r"', "END"],
         files={"out/a.txt": 1, "out/b.txt": 2, "out/c.txt": 3, "out/d.txt": 4, "out/e.txt": 5},
         log=run_log(area("NEWS", 1),
                     hatching("out/a.txt", 1, 0), 'Executing {hatch} out/a.txt @FILE NEWS Mixed Case /D="Mixed Case" ',
                     hatching("out/b.txt", 2, 0), "Executing {hatch} out/b.txt @FILE NEWS @DESC ", deleting("out/b.txt"),
                     hatching("out/c.txt", 3, 0),
                     'Executing {hatch} out/c.txt @FILE NEWS Weekly list -DELETE /D="Weekly list -DELETE" ',
                     deleting("out/c.txt"),
                     hatching("out/d.txt", 4, 0), 'Executing {hatch} out/d.txt @FILE NEWS Do -STAY here /D="Do -STAY here" -b',
                     hatching("out/e.txt", 5, 0), "Executing {hatch} out/e.txt @FILE NEWS @DESC -r"),
         cfg_out=["POSTPROG {hatch} @file @FILE @Area @DESC", 'APPENDDESC /D="@DESC"', "AREA news", "END"],
         records=["[out/a.txt] [@FILE] [NEWS] [Mixed] [Case] [/D=Mixed Case]",
                  "[out/b.txt] [@FILE] [NEWS] [@DESC]",
                  "[out/c.txt] [@FILE] [NEWS] [Weekly] [list] [-DELETE] [/D=Weekly list -DELETE]",
                  "[out/d.txt] [@FILE] [NEWS] [Do] [-STAY] [here] [/D=Do -STAY here] [-b]",
                  "[out/e.txt] [@FILE] [NEWS] [@DESC] [-r]"],
         absent=["out/b.txt", "out/c.txt"], exists=["out/a.txt", "out/d.txt", "out/e.txt"],
         # a DOS program takes a double quote as an ordinary byte
         on={"plain_command_tail": dict(records=['[out/a.txt] [@FILE] [NEWS] [Mixed] [Case] [/D="Mixed] [Case"]',
                                  "[out/b.txt] [@FILE] [NEWS] [@DESC]",
                                  '[out/c.txt] [@FILE] [NEWS] [Weekly] [list] [-DELETE] [/D="Weekly] [list] [-DELETE"]',
                                  '[out/d.txt] [@FILE] [NEWS] [Do] [-STAY] [here] [/D="Do] [-STAY] [here"] [-b]',
                                  "[out/e.txt] [@FILE] [NEWS] [@DESC] [-r]"])}),

    # check: the size shown is the first match's, and the pattern itself reaches the hatch program
    dict(name="wildcard_file_line", cfg=[POST, "AREA NEWS", "FILE out/*.zip", "END"],
         files={"out/only.zip": 123, "out/other.txt": 1},
         log=run_log(area("NEWS", 1), *hatched("out/*.zip", 123, 0, "NEWS")),
         cfg_out=NEWS_A_DONE, records=[record("out/*.zip", "NEWS")]),

    # the hatch program moves every file away: -DELETE finds nothing to do, the run goes on
    # (the recording hatch program looks names up as written, so where they fold case
    # the files carry the upper-cased names it is given)
    dict(name="delete_after_hatch_program_moved_it", env={"HATCH_DELETE_ARG": "1"},
         cfg=[POST, "AREA NEWS", "FILE out/a.txt -DELETE", "FILE out/b.txt", "END"],
         files={"out/a.txt": 1, "out/b.txt": 2},
         on={"names_fold_case and sees_host_files": dict(files={"OUT/A.TXT": 1, "OUT/B.TXT": 2})},
         log=run_log(area("NEWS", 1), *hatched("out/a.txt", 1, 0, "NEWS"), *hatched("out/b.txt", 2, 0, "NEWS")),
         cfg_out=NEWS_A_DONE, records=[record("out/a.txt", "NEWS"), record("out/b.txt", "NEWS")],
         absent=["out/a.txt", "out/b.txt"]),

    # check: a FILE line naming a folder counts as found; erasing it fails and the run goes on
    # (OS/2 gives a folder no size)
    dict(name="delete_fails", exit=10,
         cfg=[POST, "AREA NEWS", "FILE out/sub -DELETE", "FILE out/a.txt", "END"],
         files={"out/sub/inner.txt": 1, "out/a.txt": 2},
         log=run_log(area("NEWS", 1), *hatched("out/sub", "{size:out/sub}", 0, "NEWS"), deleting("out/sub"),
                     "[err] Can't delete file out/sub", *hatched("out/a.txt", 2, 0, "NEWS")),
         cfg_out=NEWS_A_DONE, records=[record("out/sub", "NEWS"), record("out/a.txt", "NEWS")],
         exists=["out/sub/inner.txt"]),

    # ---- What only the Windows build shows ----
    # the command line is a quoted program name, a blank and the tail, the blank there
    # also when the tail is empty
    dict(name="hatch_command_line_as_given", env={"HATCH_RAW": "1"},
         cfg=["POSTPROG {hatch}", "AREA NEWS", "FILE out/a.txt", "END", POST, "AREA MORE", "FILE out/b.txt", "END"],
         files={"out/a.txt": 1, "out/b.txt": 2},
         log=run_log(area("NEWS", 1), hatching("out/a.txt", 1, 0), "Executing {hatch} ",
                     area("MORE", 2), *hatched("out/b.txt", 2, 0, "MORE")),
         cfg_out=["POSTPROG {hatch}", "AREA NEWS", "END", POST, "AREA MORE", "END"],
         records=["", 'raw "{hatch}" ', record("out/b.txt", "MORE"), 'raw "{hatch}" out/b.txt MORE '],
         skip_on={"not child_gets_command_line": "a program is started with its arguments, not with a command line"}),

    # a batch file runs through cmd.exe, which gives its exit code back (so the batch file
    # that failed hatched nothing, and its lines stay); a path that the interpreter would
    # read as its own syntax is never passed
    dict(name="batch_file_through_cmd_exe", exit=10,
         cfg=["POSTPROG hatch.bat @FILE @AREA", "AREA NEWS", "FILE out/a.txt -DELETE", "FILE out/p,q.txt",
              "DIRECTORY out/in/", "END"],
         files={"hatch.bat": '@echo off\r\necho [%1] [%2]>>"%HATCH_RECORD%"\r\nexit /b 3\r\n',
                "out/a.txt": 1, "out/p,q.txt": 2, "out/in/a&b.zip": 3, "out/in/ok.zip": 4},
         log=run_log(area("NEWS", 1), hatching("out/a.txt", 1, 0), "Executing hatch.bat out/a.txt NEWS ", exit_code(3),
                     unhatchable("out/p,q.txt"), scanning("out/in/"), unhatchable("out/in/a&b.zip"),
                     hatching("out/in/ok.zip", 4, 0), "Executing hatch.bat out/in/ok.zip NEWS ", exit_code(3)),
         records=[record("out/a.txt", "NEWS"), record("out/in/ok.zip", "NEWS")], exists=["out/a.txt"],
         skip_on={"not bat_through_cmd_exe": "a batch file is started through cmd.exe on Windows only"}),

    # Windows gives a program that ended on an exception the exception's status as its code
    dict(name="exit_code_of_an_exception", exit=10, env={"HATCH_EXIT": "0xC0000005"}, cfg=NEWS_A, files={"out/a.txt": 1},
         log=run_log(area("NEWS", 1), *hatched("out/a.txt", 1, 0, "NEWS"), exit_code(3221225477)),
         records=[record("out/a.txt", "NEWS")],
         skip_on={"not exit_codes_32_bit": "an exit code has 8 bits there"}),

]

SCENARIOS += table_hostile_day.scenarios()
SCENARIOS += table_own_files.scenarios()
SCENARIOS += table_stop_request.scenarios()
# What the command line asks, and the exit codes of runs that left something undone.
SCENARIOS += table_arguments.scenarios()
