#!/usr/bin/env python3
"""Writes the fuzzer's seed corpus (tests/fuzz/corpus/) from the configurations and the
files of the scenario table, in the fuzzer's input form (see config_fuzzer.cc): the
flags (-D, and -C where the scenario names another configuration), a fixed day, the
scenario's files as the listing, then the configuration. Run it again when the table
gains scenarios; the inputs of faults it found (fault-*) and other seeds (seed-*) stay."""

import datetime
import hashlib
import os
import sys

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "scenarios"))
import scenarios  # noqa: E402
from run_scenarios import Filler, configuration_bytes, date_facts  # noqa: E402

DAY_NUMBER = 1000  # 1 January 2020 plus this: a Tuesday in September 2022
IGNORE_GUARD, CONFIG_ELSEWHERE = 1, 8


def seed(scenario):
    today = datetime.date(2020, 1, 1) + datetime.timedelta(days=DAY_NUMBER)
    values = date_facts(today)
    values.update(hatch="hatch", dir="/node", banner="Orvane {v4.0.memory.Alpha}")
    if "order" in scenario:  # {o1}... as the table lists the names
        values.update({f"o{n}": name for n, name in enumerate(scenario["order"][1], 1)})
    fill = Filler(values, "/nonexistent", None)  # no {size:...} in a configuration
    flags = IGNORE_GUARD | (CONFIG_ELSEWHERE if scenario.get("cfg_file", "orvane.cfg") != "orvane.cfg" else 0)
    listing = []
    for path, content in scenario.get("files", {}).items():
        listing.append(path if content is not None or path.endswith("/") else path + "/")
    header = bytes([flags, DAY_NUMBER & 0xFF, DAY_NUMBER >> 8, 0])
    body = "".join(fill(path) + "\n" for path in listing[:24]) + "\n"
    return header + body.encode("latin-1") + configuration_bytes(fill(scenario["cfg"]))


def main():
    corpus = os.path.join(here, "corpus")
    os.makedirs(corpus, exist_ok=True)
    for name in os.listdir(corpus):
        if name.startswith("scenario-"):
            os.remove(os.path.join(corpus, name))
    count = 0
    for scenario in scenarios.SCENARIOS:
        if scenario.get("cfg") is None:
            continue
        data = seed(scenario)
        with open(os.path.join(corpus, "scenario-" + scenario["name"]), "wb") as f:
            f.write(data)
        count += 1
    print(f"{count} seeds in {corpus}")


if __name__ == "__main__":
    main()
