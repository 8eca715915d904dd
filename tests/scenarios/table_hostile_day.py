"""Scenarios of a hostile day: lines too long to act on, a configuration changed by
someone else during the run, a disk without room for the new configuration, a read-only
configuration, folders that cannot be listed, names beyond ASCII on Windows, and bytes
that would forge log lines or reach the terminal as escapes, and Windows names that change
between two code pages.

scenarios(t) gives them, t being the main table's module (scenarios.py), whose helpers
and keys they use. Keys beyond those the main table describes:
  small_disk       {"size": bytes, "free": bytes}: the folder is a file system of its own of
                   that size, filled so that `free` bytes are left once it is laid out;
                   left out where no file system can be mounted
  user             the program runs as that user of this machine, who owns the folder
  unreadable       paths whose permissions are taken away (chmod 000)
  file_size_limit  the most bytes a file of the run may grow to (RLIMIT_FSIZE)
  read_only_after  paths that must be read-only after the run
  file_out         {path: lines}: what a file holds after the run
  log_given_up     True: the log was given up part way; `log` is then every line the
                   console shows but the note that says so, and hatch.log must hold a
                   beginning of them (see run_scenarios.py)
"""

LONG = "[err] Line longer than 255 bytes left as it is"
KEPT_APART = "[err] Configuration changed during the run, new one kept as orvane.rej"
CHANGED = "; changed by another writer"
LOG_TEXT = 255 - len(" DD.MM.YY HH:MM:SS ")  # what a log line holds after its time stamp


def no_room(t, log):
    """Expectations of a run that ends with the report of a full disk before its first
    hatch: the report on the console, and in the log after `log`."""
    return dict(log=log + ["[err] Runtime error 101: Disk full"], exit=101,
                on={"checked_failure_exit_1": dict(exit=1),
                    "report_shows_location": dict(log=log + ["[err] Runtime error 101 at {location}."])})


def scenarios(t):
    description = '"' + "d" * 240 + '"'
    long_path = "o/" + "p" * 248  # 250 bytes: what a cut FILE line would name
    long_name = "n" * 250
    comments = ["; " + "c" * 250] * 400  # about 100 KB after the sections
    news_b = [t.POST, "AREA NEWS", "FILE out/b.txt", "END"]
    filled_files = [f"out/f{n:02}.txt" for n in range(1, 21)]
    filled_lines = ["FILE " + path for path in filled_files]
    return [
        # a setting, an AREA section and FILE and DIRECTORY lines longer than 255 bytes are
        # kept whole and not acted on: the setting keeps its value from above, the section
        # is copied as if not due, nothing is hatched or erased
        dict(name="long_lines_not_acted_on", exit=10,
             cfg=[t.POST, "POSTPROG {hatch} other " + "o" * 250, "AREA NEWS",
                  "FILE out/a.txt -DELETE -DESC " + description + " -STAY", "DIRECTORY in/ -DESC " + description,
                  "FILE out/b.txt", "END", "AREA LONG " + "x" * 260, "FILE out/c.txt", "END"],
             files={"out/a.txt": 1, "out/b.txt": 2, "out/c.txt": 3, "in/e.txt": 4},
             log=t.run_log(LONG, t.area("NEWS", 1), LONG, LONG, *t.hatched("out/b.txt", 2, 0, "NEWS"),
                           t.area("LONG", 2), LONG),
             cfg_out=[t.POST, "POSTPROG {hatch} other " + "o" * 250, "AREA NEWS",
                      "FILE out/a.txt -DELETE -DESC " + description + " -STAY", "DIRECTORY in/ -DESC " + description,
                      "END", "AREA LONG " + "x" * 260, "FILE out/c.txt", "END"],
             records=[t.record("out/b.txt", "NEWS")], exists=["out/a.txt"]),

        # the first 255 bytes of a long FILE line name another file, those of a long SKIP
        # line an entry of the folder: neither is taken for them
        dict(name="long_lines_name_no_other_file", exit=10, links={"h": "{hatch_file}"},
             cfg=["POSTPROG h @FILE", "AREA NEWS", "FILE " + long_path + "q" * 8 + " -STAY",
                  "DIRECTORY i/", "SKIP " + long_name + "more", "END"],
             files={long_path: 1, "i/" + long_name: 2},
             log=t.run_log(t.area("NEWS", 1), LONG, t.scanning("i/"),
                           t.hatching("i/" + long_name, 2, 0)[:LOG_TEXT], ("Executing h i/" + long_name + " ")[:LOG_TEXT],
                           LONG),
             cfg_out=["POSTPROG h @FILE", "AREA NEWS", "FILE " + long_path + "q" * 8 + " -STAY",
                      "Skip " + long_name, "DIRECTORY i/", "SKIP " + long_name + "more", "END"],
             records=["[i/" + long_name + "]"],
             skip_on={"names_8_3": "a DOS name has 8.3 letters", "not sees_host_files": "a Windows path holds at "
                      "most 260 bytes, the scenario's folder included"}),

        # a hatch program (or an editor) writes to the configuration while the run reads it:
        # the new text goes to orvane.rej and the configuration stays as the other left it
        dict(name="configuration_changed_during_the_run_kept_apart", exit=10, env={"HATCH_APPEND": "orvane.cfg"},
             cfg=t.NEWS_A, files={"out/a.txt": 1},
             log=t.run_log(t.area("NEWS", 1), *t.hatched("out/a.txt", 1, 0, "NEWS"), KEPT_APART),
             cfg_out=t.NEWS_A + [CHANGED], file_out={"orvane.rej": t.NEWS_A_DONE + [CHANGED]}, exists=["orvane.rej"],
             records=[t.record("out/a.txt", "NEWS")],
             on={"not reads_what_others_append": dict(file_out={"orvane.rej": t.NEWS_A_DONE})},
             then=[dict(log=t.again(t.area("NEWS", 1), *t.hatched("out/a.txt", 1, 0, "NEWS")),
                        cfg_out=t.NEWS_A_DONE + [CHANGED], records=[t.record("out/a.txt", "NEWS")],
                        exists=["orvane.rej"], args=["-D"])]),

        # as `sed -i` does: another file of the same bytes put under the configuration's name
        dict(name="configuration_replaced_during_the_run_kept_apart", exit=10,
             cfg=["POSTPROG /bin/sh edit.sh @FILE", "AREA NEWS", "FILE out/a.txt", "END"],
             files={"out/a.txt": 1, "edit.sh": "sed -i 's/NEWS/NEWS/' orvane.cfg\n"},
             log=t.run_log(t.area("NEWS", 1), t.hatching("out/a.txt", 1, 0), "Executing /bin/sh edit.sh out/a.txt ",
                           KEPT_APART),
             file_out={"orvane.rej": ["POSTPROG /bin/sh edit.sh @FILE", "AREA NEWS", "END"]}, exists=["orvane.rej"],
             skip_on={"not file_identity": "only the file's size and a write time to two seconds tell a change",
                      "not host_process": "a program of this machine cannot be waited for there"}),

        # no room for the new configuration: the run ends before its first hatch, instead of
        # hatching and then failing to write the configuration that says so
        dict(name="no_room_for_the_new_configuration", small_disk={"size": 1 << 20, "free": 40 * 1024},
             cfg=t.NEWS_A + comments, files={"out/a.txt": 1},
             exists=["orvane.tmp"],
             **no_room(t, [t.NEW_LOG, t.START, t.load(), t.area("NEWS", 1), t.hatching("out/a.txt", 1, 0)])),

        # the hatch program fills the disk at its first call: the log can no longer be
        # written, but the run has hatched and must not end so. The log is given up, the
        # console goes on, the new configuration takes the room taken for it before the
        # first hatch, and every file is hatched once
        dict(name="disk_filled_by_the_hatch_program", small_disk={"size": 1 << 20, "free": 128 * 1024},
             env={"HATCH_FILL": "outbound.bin"}, exit=10, cfg=[t.POST, "AREA NEWS", *filled_lines, "END"],
             files=dict({path: 1 for path in filled_files}, **{"hatch.log": " 01.01.26 00:00:00 earlier\r\n" * 110}),
             log=[t.START, t.load(), t.area("NEWS", 1),
                  *(line for path in filled_files for line in t.hatched(path, 1, 0, "NEWS"))],
             log_given_up=True, cfg_out=[t.POST, "AREA NEWS", "END"], flag_after="today",
             records=[t.record(path, "NEWS") for path in filled_files],
             skip_on={"not writes_meet_a_full_disk": "the lines the log loses are lost without a word there"}),

        # a file-size limit below the room: a reported failure, not the end by SIGXFSZ
        dict(name="file_size_limit_is_a_reported_failure", file_size_limit=64 * 1024,
             cfg=t.NEWS_A + comments, files={"out/a.txt": 1},
             exists=["orvane.tmp"],
             **no_room(t, [t.NEW_LOG, t.START, t.load(), t.area("NEWS", 1), t.hatching("out/a.txt", 1, 0)]),
             skip_on={"not host_process": "the runner sets no file-size limit there"}),

        # a read-only configuration is rewritten and stays read-only, also where the
        # replace erases it first
        dict(name="read_only_configuration_rewritten", cfg=t.NEWS_A, files={"out/a.txt": 1}, read_only=["orvane.cfg"],
             log=t.run_log(t.area("NEWS", 1), *t.hatched("out/a.txt", 1, 0, "NEWS")), cfg_out=t.NEWS_A_DONE,
             read_only_after=["orvane.cfg"], records=[t.record("out/a.txt", "NEWS")],
             skip_on={"not keeps_read_only_attribute": "DOSBox erases a read-only file of the host folder, and the "
                                                       "attribute a program gives a file is not kept"}),

        # a folder the run may not read is no empty folder: the DIRECTORY line stays
        dict(name="folder_that_cannot_be_listed_kept", exit=10, user="nobody", unreadable=["in/"],
             cfg=news_b[:2] + ["DIRECTORY in/"] + news_b[2:], files={"in/a.txt": 1, "out/b.txt": 2},
             log=t.run_log(t.area("NEWS", 1), t.scanning("in/"), "[err] Can't scan directory in/ (DOS error #5)",
                           *t.hatched("out/b.txt", 2, 0, "NEWS")),
             cfg_out=news_b[:2] + ["DIRECTORY in/", "END"], records=[t.record("out/b.txt", "NEWS")],
             skip_on={"not host_process": "the runner cannot start the program as another user there"}),

        # a link loop cannot be listed either; the system's number says why
        dict(name="folder_in_a_link_loop_kept", exit=10, links={"loop": "loop"},
             cfg=[t.POST, "AREA NEWS", "DIRECTORY loop/", "END"],
             log=t.run_log(t.area("NEWS", 1), t.scanning("loop/"), "[err] Can't scan directory loop/ (DOS error #40)"),
             on={"windows_error_numbers": dict(log=t.run_log(t.area("NEWS", 1), t.scanning("loop/"),
                                                              "[err] Can't scan directory loop/ (DOS error #1921)"))},
             cfg_out="unchanged",
             skip_on={"not file_identity": "its file systems have no links"}),

        # Windows names beyond ASCII: the entry is listed, looked up, hatched and named to
        # the hatch program by its own name
        dict(name="name_beyond_ascii_hatched", env={"LC_ALL": "C.UTF-8"},
             cfg=[t.POST, "AREA NEWS", "DIRECTORY in/", "END"], files={"in/café.txt": 1},
             log=t.run_log(t.area("NEWS", 1), t.scanning("in/"), t.hatching("IN/CAF\x82.TXT", 1, 0),
                           "Executing {hatch} IN/CAF\x82.TXT NEWS "),
             cfg_out=[t.POST, "AREA NEWS", "Skip CAF\x82.TXT", "DIRECTORY in/", "END"], records=["[IN/CAF\xe9.TXT] [NEWS]"],
             skip_on={"not child_gets_command_line": "only Windows turns names between two code pages"}),

        # Windows names that change between the ANSI and the OEM code page are never used
        # changed: a listed name with a character the OEM code page lacks (ã, Š) comes
        # with "?" for it and is a name that can't be hatched, so SRPT.TXT is hatched once
        # and Šrpt.txt not in its stead; a FILE line whose OEM byte CEh has no ANSI twin
        # names no a+b.txt, which stays
        dict(name="names_that_change_in_conversion_never_used", exit=10, env={"LC_ALL": "C.UTF-8"},
             cfg=[t.POST, "AREA NEWS", "DIRECTORY out/s/", "DIRECTORY out/t/", "FILE out/a\xceb.txt -DELETE", "END"],
             files={"out/s/São.zip": 1, "out/t/Srpt.txt": 2, "out/t/Šrpt.txt": 3, "out/a+b.txt": 4},
             log=t.run_log(t.area("NEWS", 1), t.scanning("out/s/"), t.unhatchable("OUT/S/S?O.ZIP"),
                           t.scanning("out/t/"), *t.hatched("OUT/T/SRPT.TXT", 2, 0, "NEWS"),
                           t.unhatchable("OUT/T/?RPT.TXT"), t.unhatchable("out/a\xceb.txt")),
             cfg_out=[t.POST, "AREA NEWS", "Skip SRPT.TXT", "DIRECTORY out/t/", "FILE out/a\xceb.txt -DELETE", "END"],
             records=["[OUT/T/SRPT.TXT] [NEWS]"], exists=["out/a+b.txt", "out/s/São.zip", "out/t/Šrpt.txt"],
             skip_on={"not child_gets_command_line": "only Windows turns names between two code pages"}),

        # an ESC, a BEL or a line end from a name or a line is shown as "?": no log line can
        # be forged, no escape reaches the terminal; the configuration keeps its bytes
        dict(name="control_bytes_shown_as_question_marks", exit=10,
             cfg=[t.POST, "AREA NEWS", "FILE out/a\x1b[2Jb.txt", "FILE out/c\x07d.txt", "END"],
             log=t.run_log(t.area("NEWS", 1), t.unhatchable("out/a?[2Jb.txt"), t.unhatchable("out/c?d.txt")),
             on={"names_fold_case": dict(log=t.run_log(t.area("NEWS", 1), t.unhatchable("OUT/A?[2JB.TXT"),
                                                        t.unhatchable("OUT/C?D.TXT")))}),
        dict(name="control_bytes_of_names_shown_as_question_marks", exit=10,
             cfg=[t.POST, "AREA NEWS", "DIRECTORY in/", "END"], files={"in/e\n\x1bf.txt": 1},
             log=t.run_log(t.area("NEWS", 1), t.scanning("in/"), t.unhatchable("in/e??f.txt")),
             on={"names_fold_case": dict(log=t.run_log(t.area("NEWS", 1), t.scanning("in/"),
                                                        t.unhatchable("IN/E??F.TXT")))},
             cfg_out=[t.POST, "AREA NEWS", "END"],
             skip_on={"not sees_host_files": "no name there holds a byte below 20h"}),
    ]
