"""The words of the scenario tables: the log lines a run writes, the hatch program's
records and the configurations the tables share, each written once. scenarios.py and
every table it adds (table_*.py) import them; scenarios.py's docstring lists the keys a
scenario may have.
"""

NEW_LOG = " * Made new log file"
START = "{banner}: started.."
REFUSED = "Has already executed today... (use -D for ignore)"
NO_CONFIG = "Can't open configuration file.."
FLAG_ERROR = "Error rewriting work flag!.."
DOS_ERROR_2 = "[err] DOS error #2"
BAD_DATE = "Ошибка в записи даты..".encode("cp866").decode("latin-1")
NO_LOG_FILE = " ! I can't make log file!!!.."
DOS_ERROR_3 = "[err] DOS error #3"

POST = "POSTPROG {hatch} @FILE @AREA"


def cannot_open(name, reason):
    """The line after "Can't open configuration file..": which file, and why."""
    return " ! " + name + ": " + reason


def not_opened(name, reason, first=True):
    """The log of a run whose configuration does not open (first: in a fresh folder)."""
    return [NEW_LOG] * first + [START, NO_CONFIG, cannot_open(name, reason)]


def load(name="orvane.cfg"):
    return "Loading configuration file " + name


def run_log(*lines, cfg="orvane.cfg"):
    """The whole log of a full first run in a fresh folder."""
    return [NEW_LOG, START, load(cfg), *lines, "End..", ""]


def again(*lines, cfg="orvane.cfg"):
    """The lines a later full run adds to an existing log."""
    return [START, load(cfg), *lines, "End..", ""]


def area(tag, number):
    return "Scaning area " + tag + "...[" + str(number) + "]"


def scanning(directory):
    return " -> Scaning directory " + directory + "..."


def hatching(path, size, count):
    return " -> Hatching file " + path + " [" + str(size) + "/" + str(count) + "]"


def hatched(path, size, count, tag):
    """The two lines of one hatch under POST."""
    return [hatching(path, size, count), "Executing {hatch} " + path + " " + tag + " "]


def record(path, tag):
    """The record of one hatch under POST."""
    return "[" + path + "] [" + tag + "]"


def not_found(path):
    return " -> File " + path + " not found.."


def deleting(path):
    return " -> Deleting file " + path


def unhatchable(path):
    return " -> File " + path + " has a name that can't be hatched.."


BUSY = " ! Another run is in progress.."
NO_DIRECTORY = "[err] DIRECTORY line names no directory"


def replaced(lines, old, new):
    return [new if line == old else line for line in lines]


def exit_code(code):
    return "[err] Hatch program ended with exit code " + str(code)


def too_long(path):
    return "[err] Hatch command too long for " + path


def unreadable_schedule(tag):
    return "[err] Schedule of area " + tag + " can't be read, the area is never due"


def never_fits(path):
    return "[err] File " + path + " is larger than the area's byte limit, never hatched"


def logged(text):
    """A log line's text as the log holds it: cut where the line reaches 255 bytes."""
    return text[:236]


# A hatch program under a short name of the scenario's folder ({short_hatch}: "h", or
# "H.COM" where only a name says what a program is), so that commands have the same
# length wherever the build lies.
HATCH_LINK = {"{short_hatch}": "{hatch_file}"}
SHORT_POST = "POSTPROG {short_hatch} @FILE @AREA"


def short_hatched(path, size, tag, *after):
    """The lines of one hatch under SHORT_POST, and what the run logs after it."""
    return [hatching(path, size, 0), "Executing {short_hatch} " + path + " " + tag + " ", *after]


def failed_hatches(name, env, error):
    """A hatch program that runs for a FILE line and a DIRECTORY entry and fails: the error
    line; it did not hatch, so the files, the FILE line and the DIRECTORY line stay, and no
    Skip line comes. The next run, whose hatch program ends with 0, hatches each once."""
    return dict(
        name=name, env=env, links=HATCH_LINK, exit=10,
        cfg=[SHORT_POST, "AREA NEWS", "FILE out/a.txt -DELETE", "DIRECTORY out/d/ -DELETE", "END"],
        files={"out/a.txt": 1, "out/d/b.txt": 2},
        log=run_log(area("NEWS", 1), *short_hatched("out/a.txt", 1, "NEWS", error), scanning("out/d/"),
                    *short_hatched("out/d/b.txt", 2, "NEWS", error)),
        records=[record("out/a.txt", "NEWS"), record("out/d/b.txt", "NEWS")],
        exists=["out/a.txt", "out/d/b.txt"],
        then=[dict(args=["-D"],
                   log=again(area("NEWS", 1), *short_hatched("out/a.txt", 1, "NEWS", deleting("out/a.txt")),
                             scanning("out/d/"), *short_hatched("out/d/b.txt", 2, "NEWS", deleting("out/d/b.txt"))),
                   cfg_out=[SHORT_POST, "AREA NEWS", "Skip b.txt", "DIRECTORY out/d/ -DELETE", "END"],
                   records=[record("out/a.txt", "NEWS"), record("out/d/b.txt", "NEWS")],
                   absent=["out/a.txt", "out/d/b.txt"])])


# Commands of "h ", the padding, a blank, a path of 30 or 31 bytes and the blank every
# command ends with: 255 and 256 bytes.
PADDING = "x" * 221
PADDED_POST = "POSTPROG h " + PADDING + " @FILE"
FITS_FILE = "out/" + "f" * 26
LONG_FILE = "out/" + "l" * 27
FITS_ENTRY = "f" * 24
LONG_ENTRY = "l" * 25
NAME_250 = "n" * 250
# Tails of 126 bytes on DOS: the padding, a blank, OUT/A.TXT and the closing blank; through
# COMMAND.COM, " /C C:\HATCH.BAT ", the padding, a blank, OUT/C.TXT and the blank.
DOS_PAD = "x" * 115
DOS_BATCH_PAD = "y" * 98
DOS_NAME_79 = "C:\\" + "N" * 76
NAME_251 = "m" * 251

NEWS_A = [POST, "AREA NEWS", "FILE out/a.txt", "END"]
NEWS_A_DONE = [POST, "AREA NEWS", "END"]
