"""The expectations of a build whose file names fold case, derived from the table's own.

Where names fold case the program upper-cases (the logic does that, not the system):
the paths and option values of its FILE and DIRECTORY lines, the -C name and the names
of the directory entries it meets. Those names therefore come out upper-cased in the
log, on the console, in the hatch program's arguments and in the "Skip " lines it
writes; every other text, and every configuration line it copies, stays as written. One
exception: a DIRECTORY line without options is shown in its "Scaning directory" line as
written (the paths built from it are upper-cased all the same).

fold_runs(scenario, runs) gives the runs' expectations in that form. It collects what
the scenario gives the program (Names): the whole paths of its FILE and DIRECTORY lines
and of the entries its scans meet, the -C name, and the words of option values; then
it upper-cases every place in an expected text where one of them stands between blanks,
quotes, brackets, slashes, "=" or ":" (or is cut off at the end of a log line the program cut
at 255 bytes), and in the "Skip " lines the program writes the entry's name. So a word
of the program's own texts is never taken for a name. Placeholders stay as they are. A
scenario whose expectations differ otherwise on such a system says so in `on`; the fold
is applied after it, and what is upper case already stays so.
"""

import os
import re

PLACEHOLDER = re.compile(r"\{\w+(?::[^{}]*)?\}")
LINE_END = re.compile(r"\r\n|\r|\n")
CUT_LOG_TEXT = 255 - len(" DD.MM.YY HH:MM:SS ")
NOT_A_BOUNDARY = r'[^\s"\[\]/\\=:]'
SECTION_LINES = ("FILE", "DIRECTORY")
SCANNING = " -> Scaning directory "
CANNOT_SCAN = "[err] Can't scan directory "  # names the folder as its "Scaning" line did
# The run's own files, which it names as written whatever the system.
OWN_FILES = {"orvane.cfg", "orvane.tmp", "orvane.new", "orvane.lck", "hatch.log"}


def upper(text):
    """Upper case as the program makes it, on CP866 text read as Latin-1: the Latin
    letters and the Russian ones (а-п A0h-AFh, р-я E0h-EFh)."""
    def one(char):
        code = ord(char)
        if 0x61 <= code <= 0x7A or 0xA0 <= code <= 0xAF:
            return chr(code - 0x20)
        if 0xE0 <= code <= 0xEF:
            return chr(code - 0x50)
        return char
    return "".join(one(char) for char in text)


def configuration_lines(cfg):
    """The lines the program reads: a text ends at its first Ctrl-Z."""
    if cfg is None:
        return []
    return cfg if isinstance(cfg, list) else LINE_END.split(cfg.split("\x1a")[0])


def rest_of_line(line):
    """The keyword (upper-cased) and what follows it, as the program splits a line."""
    parts = line.lstrip(" ").split(" ", 1)
    return upper(parts[0]), parts[1].lstrip(" ") if len(parts) == 2 else ""


def foldable(names):
    return {name for name in names if name and upper(name) != name and not PLACEHOLDER.search(name)}


def scanned_folder(directory):
    """The folder whose entries a DIRECTORY line lists: up to its last separator."""
    cut = max(directory.rfind("/"), directory.rfind("\\"))
    return upper(os.path.normpath(directory[:cut + 1] or "."))


class Names:
    """What the program upper-cases in one scenario: whole paths (of FILE and DIRECTORY
    lines, of the entries its scans meet, the -C name) and the words of option values,
    as they stand in the log, on the console and in the hatch program's arguments; and
    the entries' own names, as they stand in the "Skip " lines."""

    def __init__(self, scenario):
        self.texts, self.entries = set(), set()
        directories = []
        for line in configuration_lines(scenario.get("cfg")):
            keyword, rest = rest_of_line(line)
            if keyword in SECTION_LINES and rest:
                path, _, options = rest.partition(" ")
                self.texts |= foldable([path]) | foldable(re.split(r'[\s"=]+', options))
                if keyword == "DIRECTORY":
                    directories.append(path)
        runs = [scenario] + scenario.get("then", [])
        for run in runs + [changes for run in runs for changes in run.get("on", {}).values()]:
            for path in list(run.get("files", {})) + list(run.get("links", {})):
                folder, _, name = path.rstrip("/").rpartition("/")
                for directory in directories:
                    if scanned_folder(directory) == upper(os.path.normpath(folder or ".")):
                        self.entries |= foldable([name]) - OWN_FILES
                        self.texts |= foldable([directory + name])
            args = run.get("args", [])
            for switch, name in zip(args, args[1:]):
                if upper(switch) == "-C":
                    self.texts |= foldable([name])


def fold_text(text, names):
    """The text with every place where one of the names stands upper-cased."""
    if not names:
        return text
    alternatives = "|".join(re.escape(name) for name in sorted(names, key=len, reverse=True))
    whole = re.compile(r"(?<!%s)(?:%s)(?!%s)" % (NOT_A_BOUNDARY, alternatives, NOT_A_BOUNDARY))

    def cut_at_end(stretch):
        for start in range(len(stretch)):
            if start > 0 and re.match(NOT_A_BOUNDARY, stretch[start - 1]):
                continue
            if any(name.startswith(stretch[start:]) for name in names):
                return stretch[:start] + upper(stretch[start:])
        return stretch

    def one_stretch(stretch, at_end):
        stretch = whole.sub(lambda match: upper(match.group(0)), stretch)
        return cut_at_end(stretch) if at_end else stretch

    pieces, at = [], 0
    for placeholder in PLACEHOLDER.finditer(text):
        pieces += [one_stretch(text[at:placeholder.start()], False), placeholder.group(0)]
        at = placeholder.end()
    return "".join(pieces + [one_stretch(text[at:], len(text) >= CUT_LOG_TEXT)])


def directory_lines(config):
    """The DIRECTORY lines of a configuration in their order: (folder, shown as written),
    where a line without options is shown as written."""
    lines = []
    for line in config:
        keyword, rest = rest_of_line(line)
        if keyword == "DIRECTORY" and rest:
            plain = len(rest.split()) == 1
            lines.append((rest if plain else rest.split()[0], plain))
    return lines


def scanning_line(line):
    """The folder of a "Scaning directory" line, or None for another line."""
    if line.startswith(SCANNING) and line.endswith("..."):
        return line[len(SCANNING):-3]
    return None


def fold_configuration_line(line, names, written):
    """Only the "Skip " lines the program writes carry a name it folded."""
    return fold_text(line, names.entries) if line.startswith("Skip ") and line not in written else line


def fold_lines(lines, config, names, written):
    """Log or console lines; each "Scaning directory" line goes with the next DIRECTORY
    line of the configuration that names its folder, and so does a line that says the
    folder cannot be scanned."""
    directories = directory_lines(config)
    folded = []
    shown = None  # the folder as the last "Scaning directory" line showed it
    for line in lines:
        if shown is not None and line.startswith(CANNOT_SCAN + shown + " ("):
            folded.append(line)
            continue
        # A preview lists the configuration lines that would go ("- ") as written, and
        # those that would come ("+ ") as the program writes them.
        if line.startswith("- "):
            folded.append(line)
            continue
        if line.startswith("+ "):
            folded.append("+ " + fold_configuration_line(line[2:], names, written))
            continue
        folder = scanning_line(line)
        at = None
        if folder is not None:
            at = next((i for i, (name, _) in enumerate(directories) if upper(name) == upper(folder)), None)
        if at is not None:
            plain = directories[at][1]
            directories = directories[at + 1:]
            folded.append(line if plain else SCANNING + fold_text(folder, names.texts) + "...")
            shown = folder if plain else fold_text(folder, names.texts)
            continue
        folded.append(fold_text(line, names.texts))
    return folded


def fold_run(run, config, names, written):
    folded = dict(run)
    for key in ("log", "console"):
        if key in folded:
            folded[key] = fold_lines(folded[key], config, names, written)
    if "records" in folded:
        folded["records"] = [fold_text(line, names.texts) for line in folded["records"]]
    if isinstance(folded.get("cfg_out"), list):
        folded["cfg_out"] = [fold_configuration_line(line, names, written) for line in folded["cfg_out"]]
    return folded


def fold_runs(scenario, runs):
    """The runs' expectations as a case-folding build meets them; each run reads the
    configuration the one before it left."""
    names = Names(scenario)
    written = set(configuration_lines(scenario.get("cfg")))
    config = configuration_lines(scenario.get("cfg"))
    folded = []
    for run in runs:
        folded.append(fold_run(run, config, names, written))
        if isinstance(run.get("cfg_out"), list):
            config = run["cfg_out"]
    return folded


def host_path(folder, name):
    """Where a name that the build looks up without regard to case lies here: each part
    as written when it exists, else the entry that differs from it only in case."""
    path = folder
    for part in name.split("/"):
        candidate = os.path.join(path, part)
        if part and not os.path.lexists(candidate):
            match = next((entry for entry in entries(path) if upper(entry) == upper(part)), None)
            if match is not None:
                candidate = os.path.join(path, match)
        path = candidate
    return path


def entries(path):
    try:
        return os.listdir(path)
    except OSError:
        return []
