"""The record by which a finished solve's folder is reused: after a solve ends well, SOLVE_RECORD beside its files
names the command, the time it took and the checksums of the files it read and made; a later solve of the same
answers by the same command takes the folder as it is while every file still matches.
"""

import hashlib
import os
import re

SOLVE_RECORD = "study-solve.txt"


def checksum(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def command_text(options):
    return " ".join(["tcfreq"] + options)


def write_record(folder, options, seconds, files):
    with open(os.path.join(folder, SOLVE_RECORD), "w") as f:
        f.write(f"solved by {command_text(options)} in {seconds:.2f} s\n")
        for name in files:
            f.write(f"{name} {checksum(os.path.join(folder, name))}\n")


def recorded_seconds(folder, options, answers, files):
    """The time of the folder's finished solve if the same command solved these answers (the bytes of its
    input.txt) and the files are as it left them; None otherwise."""
    try:
        with open(os.path.join(folder, SOLVE_RECORD)) as f:
            lines = f.read().splitlines()
        with open(os.path.join(folder, "input.txt"), "rb") as f:
            if f.read() != answers:
                return None
        said = re.fullmatch(r"solved by (.*) in (\S+) s", lines[0])
        if not said or said.group(1) != command_text(options):
            return None
        if lines[1:] != [f"{name} {checksum(os.path.join(folder, name))}" for name in files]:
            return None
        return float(said.group(2))
    except (OSError, ValueError, IndexError):
        return None
