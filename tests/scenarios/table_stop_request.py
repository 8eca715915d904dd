"""Scenarios of a stop request: the operator (Ctrl+C), a service manager or a shutdown
asks the run to stop while a hatch program runs. The run waits for that program, starts
no other, and finishes its work: the configuration loses the lines of what was hatched
and keeps every other line as it was, the work flag is not written, and the next run,
the same day, hatches only the rest.

scenarios(t) gives them, t being the main table's module (scenarios.py), whose helpers
and keys they use. Keys beyond those the main table describes:
  stop_request  how the run is asked to stop, by its kind: "terminate", "hangup",
                "interrupt" (Ctrl+C) or "break" (Ctrl+Break); each system sends the
                kinds it has in its own way (systems.py, stop_requests), twice, and
                leaves the others out with the reason
  stop_at       the hatch program of that call of the run (counted from 1) is running
                when the request comes: it waits until the request is sent
"""

STOPPED = "[err] Stopped by request, the rest is left for the next run"

# The signal that ends the run again where a stop ends it so.
KINDS = {"terminate": 15, "hangup": 1, "interrupt": 2, "break": None}


def scenarios(t):
    cfg = [t.POST, "AREA NEWS", "FILE out/f1.txt", "FILE out/f2.txt", "DIRECTORY out/d/", "FILE out/f3.txt", "END"]
    files = {"out/f1.txt": 1, "out/f2.txt": 2, "out/f3.txt": 3, "out/d/a.txt": 4, "out/d/b.txt": 4}  # the same size in either order
    rows = []
    for kind, signal in KINDS.items():
        # The request comes while the first entry of the folder is hatched: its Skip line
        # is written and the DIRECTORY line stays, as does every line after it.
        first = dict(
            name="stop_request_" + kind + "_finishes_the_work", stop_request=kind, stop_at=3, exit=10,
            cfg=cfg, files=files, order=("out/d", ["a.txt", "b.txt"]),
            log=t.run_log(t.area("NEWS", 1), *t.hatched("out/f1.txt", 1, 0, "NEWS"),
                          *t.hatched("out/f2.txt", 2, 0, "NEWS"), t.scanning("out/d/"),
                          *t.hatched("out/d/{o1}", 4, 0, "NEWS"), STOPPED),
            cfg_out=[t.POST, "AREA NEWS", "Skip {o1}", "DIRECTORY out/d/", "FILE out/f3.txt", "END"],
            records=[t.record("out/f1.txt", "NEWS"), t.record("out/f2.txt", "NEWS"),
                     t.record("out/d/{o1}", "NEWS")],
            flag_after="absent",
            # without -D: the stopped run wrote no flag
            then=[dict(order=("out/d", ["a.txt", "b.txt"]),
                       log=t.again(t.area("NEWS", 1), t.scanning("out/d/"),
                                   *t.hatched("out/d/{o2}", 4, 0, "NEWS"),
                                   *t.hatched("out/f3.txt", 3, 0, "NEWS")),
                       cfg_out=[t.POST, "AREA NEWS", "Skip {o1}", "Skip {o2}", "DIRECTORY out/d/", "END"],
                       records=[t.record("out/d/{o2}", "NEWS"), t.record("out/f3.txt", "NEWS")])])
        if signal is not None:
            first["on"] = {"stop_ends_by_signal": dict(exit=-signal)}
        rows.append(first)
    return rows
