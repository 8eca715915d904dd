#!/usr/bin/env python3
"""What an operator gets from `cmake --install` and from the Debian package.

  tree     installs into a temporary prefix and checks every installed file, then
           runs the installed program on the installed example configuration
  manual   renders the manual page with man, which must give no warning
  units    systemd-analyze verify on the installed service and timer
  rotate   logrotate with the installed snippet on a node's hatch.log, after which
           the program makes a new log
  package  builds the .deb with cpack, checks its files and control fields, and has
           lintian --pedantic judge it

Usage: check_install.py {tree|manual|units|rotate|package} --build DIR --source DIR
Exit code 77 (a skipped test) only where systemd-analyze cannot verify any unit here.
"""

import argparse
import gzip
import os
import re
import shutil
import stat
import subprocess
import sys
import tempfile

SKIPPED = 77
EXAMPLES = "share/doc/orvane/examples"
# Installed path -> (source path or None for a file made at build or install time,
# executable); a .gz file holds its source compressed.
INSTALLED = {
    "bin/orvane": (None, True),
    "share/man/man1/orvane.1.gz": ("dist/orvane.1", False),
    "share/doc/orvane/changelog.gz": (None, False),
    "share/doc/orvane/copyright": ("dist/copyright", False),
    EXAMPLES + "/orvane.cfg": ("dist/examples/orvane.cfg", False),
    EXAMPLES + "/hatch.sh": ("example/hatch.sh", True),
    EXAMPLES + "/orvane.service": ("dist/examples/orvane.service.in", False),
    EXAMPLES + "/orvane.timer": ("dist/examples/orvane.timer", False),
    EXAMPLES + "/orvane.crontab": ("dist/examples/orvane.crontab.in", False),
    EXAMPLES + "/orvane.logrotate": ("dist/examples/orvane.logrotate", False),
}
BANNER = b"Orvane {v4.0.Unix.Alpha}\n"  # a console line, which ends as this system's text does
# What the manual page must explain, each word as the rendered page shows it.
MANUAL_WORDS = [
    "NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "CONFIGURATION", "HATCH COMMAND", "SCHEDULES", "LIMITS",
    "PREVIEW", "CONSOLE", "FILES", "EXIT STATUS", "DIAGNOSTICS", "RUNNING DAILY", "EXAMPLES",
    "-D", "-C configuration", "-N", "--help", "-h", "-?", "--version",
    "POSTPROG", "APPENDDESC", "DOSERROR", "AREA", "FILE", "DIRECTORY", "SKIP", "END",
    "-DESC", "-OPTION", "-DELETE", "-STAY", "@FILE", "@AREA", "@DESC",
    "DAILY", "WEEKLY", "MONTHLY", "YEARLY",
    "orvane.cfg", "orvane.tmp", "orvane.rej", "hatch.log", "EVERYDAY.FLG", "Would execute",
    "orvane.service", "orvane.timer", "orvane.crontab", "orvane.logrotate",
]


class Failed(Exception):
    pass


def run(command, **options):
    done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120, **options)
    return done.returncode, done.stdout.decode("utf-8", "replace"), done.stderr.decode("utf-8", "replace")


def must_run(command, **options):
    code, out, err = run(command, **options)
    if code != 0:
        raise Failed(f"{' '.join(command)} ended with {code}:\n{out}{err}")
    return out


def read(path):
    with open(path, "rb") as f:
        return f.read()


def install(build, prefix):
    must_run(["cmake", "--install", build, "--prefix", prefix])


def expected_content(source, name, program):
    """The bytes an installed file must hold: its source, with the program's full path
    in the two examples that name it."""
    content = read(os.path.join(source, INSTALLED[name][0]))
    return content.replace(b"@ORVANE_PROGRAM@", program.encode())


def check_tree(prefix, source, program_path):
    """Checks the files under prefix, which was installed with the program at
    program_path; gives the problems found."""
    problems = []
    found = set()
    for top, _, files in os.walk(prefix):
        found.update(os.path.relpath(os.path.join(top, name), prefix) for name in files)
    if found != set(INSTALLED):
        problems.append(f"installed files: {sorted(found)}, expected {sorted(INSTALLED)}")
    for name, (origin, executable) in INSTALLED.items():
        path = os.path.join(prefix, name)
        if not os.path.isfile(path):
            continue
        if bool(os.stat(path).st_mode & stat.S_IXUSR) != executable:
            problems.append(f"{name} should {'' if executable else 'not '}be executable")
        content = read(path)
        if name.endswith(".gz"):
            content = gzip.decompress(content)
        if origin is not None and content != expected_content(source, name, program_path):
            problems.append(f"{name} is not {origin} as it should be installed")
    return problems


def check_installed_node(prefix):
    """The installed program runs a node made of the installed example configuration
    and hatch program, and hatches its daily news."""
    program = os.path.join(prefix, "bin/orvane")
    code, out, _ = run([program, "--version"])
    if code != 0 or out.encode() != BANNER:
        return [f"the installed program answers --version with {code} and {out!r}"]
    node = tempfile.mkdtemp(prefix="orvane-node-")
    try:
        for name in ("orvane.cfg", "hatch.sh"):
            shutil.copy2(os.path.join(prefix, EXAMPLES, name), node)
        os.makedirs(os.path.join(node, "out"))
        with open(os.path.join(node, "out/news.txt"), "w") as f:
            f.write("news\n")
        code, out, err = run([program, "-D"], cwd=node)
        problems = []
        if code != 0:
            problems.append(f"the example node's run ended with {code}: {err}")
        for wanted in ['Executing ./hatch.sh out/news.txt NEWS "Today on the node" ',
                       "hatch: announcing out/news.txt into NEWS: Today on the node", "End.."]:
            if wanted not in out:
                problems.append(f"the example node's run does not show {wanted!r}:\n{out}")
        if b"FILE out/news.txt" in read(os.path.join(node, "orvane.cfg")):
            problems.append("the example node's hatched FILE line is still in its configuration")
        return problems
    finally:
        shutil.rmtree(node, ignore_errors=True)


def tree(options):
    prefix = tempfile.mkdtemp(prefix="orvane-install-")
    try:
        install(options.build, prefix)
        return check_tree(prefix, options.source, os.path.join(prefix, "bin/orvane")) + check_installed_node(prefix)
    finally:
        shutil.rmtree(prefix, ignore_errors=True)


def manual(options):
    page = os.path.join(options.source, "dist/orvane.1")
    env = dict(os.environ, MANWIDTH="80", LC_ALL="C")
    code, text, warnings = run(["man", "--warnings", "-l", page], env=env)
    text = re.sub(r".\x08", "", text)
    problems = []
    if code != 0 or warnings:
        problems.append(f"man --warnings -l ended with {code} and said:\n{warnings}")
    widest = max(len(line) for line in text.splitlines())
    if widest > 80:
        problems.append(f"the manual page has a line of {widest} characters at MANWIDTH=80")
    # One line of words: a word broken at the end of a line is joined again.
    text = re.sub(r"(\w)-\n\s+(\w)", r"\1\2", text)
    flowing = " ".join(text.split())
    for word in MANUAL_WORDS:
        if not re.search(r"(?<![\w-])" + re.escape(word) + r"(?![\w])", flowing):
            problems.append(f"the manual page does not mention {word}")
    return problems


def systemd_can_verify(folder):
    """Whether systemd-analyze can verify a unit that has nothing wrong with it; gives
    (answer, what it said)."""
    probe = os.path.join(folder, "orvane-probe.service")
    with open(probe, "w") as f:
        f.write("[Unit]\nDescription=probe\n\n[Service]\nType=oneshot\nExecStart=/bin/true\n")
    code, out, err = run(["systemd-analyze", "verify", "--man=no", probe])
    os.remove(probe)
    return code == 0 and not (out + err).strip(), out + err


def units(options):
    if shutil.which("systemd-analyze") is None:
        raise Failed("systemd-analyze is missing: scripts/setup.sh installs it (package systemd)")
    prefix = tempfile.mkdtemp(prefix="orvane-units-")
    try:
        can, said = systemd_can_verify(prefix)
        if not can:
            print("SKIP: systemd-analyze cannot verify even a unit with nothing wrong in it here, so it cannot "
                  "judge ours:\n" + said.strip())
            return None
        install(options.build, prefix)
        service = os.path.join(prefix, EXAMPLES, "orvane.service")
        timer = os.path.join(prefix, EXAMPLES, "orvane.timer")
        # Documentation=man:orvane(1) is looked up by man: the installed page must be found.
        env = dict(os.environ, MANPATH=os.path.join(prefix, "share/man"))
        code, out, err = run(["systemd-analyze", "verify", service, timer], env=env)
        problems = []
        if code != 0 or (out + err).strip():
            problems.append(f"systemd-analyze verify ended with {code} and said:\n{out}{err}")
        settings = {"Type=oneshot": service, "WorkingDirectory=/var/spool/orvane": service,
                    "ExecStart=" + os.path.join(prefix, "bin/orvane"): service,
                    "OnCalendar=daily": timer, "Persistent=true": timer, "WantedBy=timers.target": timer}
        for setting, path in settings.items():
            if setting not in read(path).decode().splitlines():
                problems.append(f"{os.path.basename(path)} lacks {setting}")
        return problems
    finally:
        shutil.rmtree(prefix, ignore_errors=True)


def rotate(options):
    """The snippet names the node's folder of the examples; here it is a scratch node."""
    top = tempfile.mkdtemp(prefix="orvane-rotate-")
    try:
        prefix, node = os.path.join(top, "prefix"), os.path.join(top, "node")
        install(options.build, prefix)
        os.makedirs(node)
        with open(os.path.join(node, "hatch.log"), "wb") as f:
            f.write(b" 21.12.26 10:50:18 End..\r\n\r\n")
        snippet = read(os.path.join(prefix, EXAMPLES, "orvane.logrotate")).decode()
        if "/var/spool/orvane/hatch.log {" not in snippet:
            return ["orvane.logrotate does not rotate /var/spool/orvane/hatch.log"]
        config = os.path.join(top, "orvane.logrotate")
        with open(config, "w") as f:
            f.write(snippet.replace("/var/spool/orvane/", node + "/"))
        os.chmod(config, 0o644)
        code, out, err = run(["logrotate", "--force", "--verbose", "--state", os.path.join(top, "state"), config])
        problems = []
        if code != 0 or "error" in (out + err).lower():
            problems.append(f"logrotate ended with {code} and said:\n{out}{err}")
        if sorted(os.listdir(node)) != ["hatch.log.1"]:
            problems.append(f"after the rotation the node holds {sorted(os.listdir(node))}, expected hatch.log.1")
        run([os.path.join(prefix, "bin/orvane"), "-D"], cwd=node)
        log = read(os.path.join(node, "hatch.log")) if os.path.exists(os.path.join(node, "hatch.log")) else b""
        if b" * Made new log file\r\n" not in log:
            problems.append("the next run did not make a new hatch.log")
        return problems
    finally:
        shutil.rmtree(top, ignore_errors=True)


def owning_package(library):
    """The Debian package that holds a library the program links, by any of its names
    (usrmerge makes /lib and /usr/lib one folder)."""
    names = {library, os.path.realpath(library)}
    for name in list(names):
        names.add(name[4:] if name.startswith("/usr/") else "/usr" + name)
    for name in sorted(names):
        code, out, _ = run(["dpkg", "-S", name])
        if code == 0:
            return out.split(":")[0].strip()
    raise Failed(f"no package holds {library}")


def linked_packages(program):
    packages = set()
    for line in must_run(["ldd", program]).splitlines():
        match = re.search(r"(/\S+) \(0x", line)
        if match:
            packages.add(owning_package(match.group(1)))
    return packages


def package(options):
    out_dir = tempfile.mkdtemp(prefix="orvane-deb-")
    try:
        must_run(["cpack", "-G", "DEB", "-B", out_dir, "--config", os.path.join(options.build, "CPackConfig.cmake")])
        debs = [name for name in os.listdir(out_dir) if name.endswith(".deb")]
        if len(debs) != 1:
            raise Failed(f"cpack made {debs}, expected one .deb")
        deb = os.path.join(out_dir, debs[0])
        problems = []
        architecture = must_run(["dpkg", "--print-architecture"]).strip()
        if debs[0] != f"orvane_4.0~alpha_{architecture}.deb":
            problems.append(f"the package is named {debs[0]}")
        fields = {name: must_run(["dpkg-deb", "-f", deb, name]).strip()
                  for name in ("Package", "Version", "Architecture", "Maintainer", "Section", "Description", "Depends")}
        wanted = {"Package": "orvane", "Version": "4.0~alpha", "Architecture": architecture, "Section": "net"}
        for name, value in wanted.items():
            if fields[name] != value:
                problems.append(f"{name}: {fields[name]!r}, expected {value!r}")
        if not re.fullmatch(r".+ <[^@\s]+@[^@\s]+>", fields["Maintainer"]):
            problems.append(f"Maintainer: {fields['Maintainer']!r}")
        if not fields["Description"].startswith("hatches files into file-echo areas"):
            problems.append(f"Description: {fields['Description']!r}")

        # Unpacked, the package must be the install tree under /usr.
        root = os.path.join(out_dir, "root")
        must_run(["dpkg-deb", "-x", deb, root])
        listed = must_run(["dpkg-deb", "-c", deb])
        files = {line.split()[-1][len("./usr/"):] for line in listed.splitlines() if line.startswith("-")}
        if files != set(INSTALLED):
            problems.append(f"dpkg-deb -c lists {sorted(files)}, expected {sorted(INSTALLED)}")
        problems += check_tree(os.path.join(root, "usr"), options.source, "/usr/bin/orvane")

        # Depends: one entry, with its version, for each package whose library the program links.
        depends = {entry.split("(")[0].strip(): entry for entry in fields["Depends"].split(",")}
        linked = linked_packages(os.path.join(root, "usr/bin/orvane"))
        if set(depends) != linked:
            problems.append(f"Depends names {sorted(depends)}, the program links libraries of {sorted(linked)}")
        problems += [f"Depends gives no version for {entry.strip()}" for entry in depends.values() if "(>=" not in entry]
        return problems + lintian_problems(deb)
    finally:
        shutil.rmtree(out_dir, ignore_errors=True)


# What lintian may say: the program's own spelling of its log lines ("Scaning") is
# its texts', not the package's.
LINTIAN_ACCEPTED = re.compile(r"I: orvane: spelling-error-in-binary Scaning Scanning ")


def lintian_problems(deb):
    """Every tag lintian --pedantic gives, notes included, but the accepted ones."""
    if shutil.which("lintian") is None:
        return ["lintian is missing: scripts/setup.sh installs it (package lintian)"]
    _, out, err = run(["lintian", "--pedantic", "--info", "--tag-display-limit", "0", deb])
    tags = [line for line in out.splitlines() if re.match(r"[EWIPX]: ", line)]
    return [f"lintian: {tag}" for tag in tags if not LINTIAN_ACCEPTED.match(tag)] + \
        [f"lintian said on stderr: {line}" for line in err.splitlines()
         if line.strip() and "running with root privileges" not in line]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("check", choices=["tree", "manual", "units", "rotate", "package"])
    parser.add_argument("--build", required=True)
    parser.add_argument("--source", required=True)
    options = parser.parse_args()
    options.build = os.path.abspath(options.build)
    options.source = os.path.abspath(options.source)
    try:
        problems = globals()[options.check](options)
    except Failed as failure:
        problems = [str(failure)]
    if problems is None:
        return SKIPPED
    for problem in problems:
        print("FAIL " + problem)
    print(f"{options.check}: {'failed' if problems else 'passed'}")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
