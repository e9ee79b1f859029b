"""A builder's kit around the coil: the secondary's inductance from its turns, the primary's inductance, coupling
and taps tuned to the coil's frequency, and where each terminal breaks out.

Every figure is the program's. `tcfreq --kit FILE` runs the dialogue on the answers and writes the turns' and the
primary's figures (no solve); the secondary's frequency, which the taps are tuned to, is a converged solve's (the
first mode's with --modes); the terminals' surface fields are in the summary of `tcfreq --converged --breakout`.
This module asks, lays the figures out as a short table and writes them as JSON.
"""

import json
import math
import os
import subprocess
import tempfile

from .answers import AnswerError, ProgramError, answers_of_folder, format_value, read_record, refusal_message
from .design import Designer, DesignError
from .replace_file import replace_file

KIT_FILE = "kit.json"
# The solve whose summary holds the terminals' breakout.
BREAKOUT_OPTIONS = ("--breakout",)
BREAKOUT_LABEL = "breakout"
AS_ANSWERED = "as-answered"


def program_refusal(refusal, options):
    """The program's refusal, from the kit's file, its option names turned into the command's."""
    said = refusal_message(refusal).removeprefix("tcfreq: ")
    for program_name, own_name in options.items():
        said = said.replace(f"'{program_name}'", f"'{own_name}'")
    return said


def ask_kit(tcfreq, answers, arguments, names=None, complete=()):
    """The program's kit figures (a dict) for these answers (answers.Answers) and its kit options, a list of
    (option, text) pairs; a value it refuses raises AnswerError with its words, the option named as in `names`
    ({program's option: the command's}). complete: the parts of the figures ("secondary", "primary") that the
    command prints, every figure of which must be a number (a figure not asked for, such as the taps'
    capacitances without a frequency, is null)."""
    with tempfile.TemporaryDirectory() as scratch:
        with open(os.path.join(scratch, "input.txt"), "wb") as f:
            f.write(answers.plain())
        command = [tcfreq, "--kit", KIT_FILE]
        for option, text in arguments:
            command += [option, str(text)]
        try:
            done = subprocess.run(command, cwd=scratch, stdin=subprocess.DEVNULL, capture_output=True,
                                  start_new_session=True)
        except OSError as e:
            raise ProgramError(f"cannot run {tcfreq}: {e.strerror}") from None
        if done.returncode < 0:
            raise ProgramError(f"tcfreq --kit ended by signal {-done.returncode}")
        figures = read_record(os.path.join(scratch, KIT_FILE), "tcfreq --kit")
    refusal = figures.get("refusal") if figures else None
    if isinstance(refusal, dict):
        # A value refused (exit status 2) is the user's to change; any other stop is the program's failure.
        if refusal.get("exit_status") == 2:
            raise AnswerError(program_refusal(refusal, names or {}))
        raise ProgramError(f"tcfreq --kit failed: {program_refusal(refusal, {})}")
    if done.returncode != 0 or figures is None:
        raise ProgramError(f"tcfreq --kit ended with exit status {done.returncode} and wrote no kit file")
    return no_null(figures, "tcfreq --kit", complete)


def nulls(value, where=""):
    """The places in a JSON value that hold null: the program writes a figure that is not a finite number so."""
    if value is None:
        return [where or "the whole"]
    if isinstance(value, dict):
        return [p for k, v in value.items() for p in nulls(v, f"{where}.{k}" if where else k)]
    if isinstance(value, list):
        return [p for i, v in enumerate(value) for p in nulls(v, f"{where}[{i}]")]
    return []


def no_null(figures, what, parts=None):
    """The figures, once none is null (of the named parts of a dict, or of all): a figure the program could not
    make a finite number is its refusal of these answers and options, never a figure to print."""
    missing = nulls(figures) if parts is None else [p for part in parts for p in nulls(figures.get(part), part)
                                                    if part in figures]
    if missing:
        shown = ", ".join(missing[:4]) + (f" and {len(missing) - 4} more" if len(missing) > 4 else "")
        raise ProgramError(f"{what} gives no finite figure for {shown}: these answers and options do not make "
                           "that figure a number; change them")
    return figures


def write_json(path, figures):
    def write(f):
        json.dump(figures, f, indent=2)
        f.write("\n")
    replace_file(path, write, encoding="utf-8")


def figure(value, digits=6):
    return f"{value:.{digits}g}"


# --- coil ---

COIL_OPTIONS = {"--secondary-turns": "--turns", "--secondary-wire": "--wire-diameter"}


def coil_figures(tcfreq, answers, turns, wire):
    return ask_kit(tcfreq, answers, [("--secondary-turns", turns), ("--secondary-wire", wire)], COIL_OPTIONS,
                   ("secondary",))


def coil_lines(kit, answers):
    s = kit["secondary"]
    u = answers.length_unit()
    return [f" secondary: {s['turns']} turns of {figure(s[f'wire_diameter_{u}'])} {u} wire, pitch "
            f"{figure(s[f'pitch_{u}'])} {u}, "
            f"{figure(answers.value('secondary-diameter'))} {u} across and {figure(answers.value('secondary-length'))} "
            f"{u} long",
            f"   summed over the turns      {s['L_turns_mH']:12.4f} mH",
            f"   current sheet (Nagaoka)    {s['L_sheet_mH']:12.4f} mH",
            f"   Wheeler's formula          {s['L_wheeler_mH']:12.4f} mH",
            f"   answered (question 15)     {s['L_answered_mH']:12.4f} mH",
            f"   wire's length              {s[f'wire_length_{u}']:12.1f} {u}"
            + "".join(f", {s[key]:.1f} {unit}" for key, unit in (("wire_length_ft", "ft"), ("wire_length_m", "m"))
                      if key in s),
            f"   copper's weight            {s['wire_mass_kg']:12.3f} kg, {s['wire_weight_lb']:.3f} lb (the wire's "
            "whole diameter as copper)"]


def write_inductance(tcfreq, run_dir, millihenries):
    """Puts the inductance into the line of input.txt that answered question 15, where the program says its number
    stands, every other byte kept, and has the program read the file again."""
    path = os.path.join(run_dir, "input.txt")
    # The line as the program read the file itself (the answers at hand may be a checked plain copy).
    asked = answers_of_folder(tcfreq, run_dir).find("inductance")
    if not asked.line:
        raise AnswerError(f"{path}: no line of it answers the inductance (question 15); --write needs one")
    with open(path, "rb") as f:
        lines = f.read().splitlines(keepends=True)
    body = lines[asked.line - 1].rstrip(b"\r\n")
    ending = lines[asked.line - 1][len(body):]
    text = format_value(float(f"{millihenries:.6g}")).encode()
    if asked.number_at:
        start, end = asked.number_at
        body = body[:start] + text + body[end:]
    else:
        body = text  # a line that held no number: the answer kept its value, and the line becomes the answer
    # The answers are the user's own file: replaced whole, or kept as they were.
    replace_file(path, lambda f: f.write(b"".join(lines[:asked.line - 1] + [body + ending] + lines[asked.line:])),
                 "wb")
    return answers_of_folder(tcfreq, run_dir).value("inductance")


# --- primary ---

PRIMARY_OPTIONS = {"--primary-turns": "--turns", "--primary-wire": "--wire-diameter",
                   "--secondary-turns": "--secondary-turns", "--tank-capacitance": "--tank-capacitance",
                   "--primary-voltage": "--primary-voltage"}


def secondary_frequency(designer):
    """The secondary's frequency as answered, the figure the designer works on (the first mode's F1, or the
    converged solve's lumped F), with what gave it, and the secondary's capacitance for the top voltage: the first
    mode's energy capacitance (C_energy_pF, V^T C V with its top at 1 V), or None for the lumped figure (the
    program then takes the one that tunes L to F, the converged solve's C)."""
    solve = designer.solve(designer.answers, AS_ANSWERED)
    if designer.modes:
        energy = (solve.summary.get("modes") or {}).get("C_energy_pF")
        return solve.freq, f"the first mode at grid size {designer.grid}", energy
    return solve.freq, f"the lumped figure, converged at grid size {designer.grid}", None


def breakout_voltage(designer, args):
    """With a primary voltage, the lowest top voltage at which a terminal breaks out (a converged solve with
    --breakout, the static field's, whatever figure the designer works on), for the program's word when the
    lossless top voltage passes it; None for a bare coil or without a primary voltage."""
    if args.primary_voltage is None or designer.answers.is_bare():
        return None
    static = designer if not designer.modes else Designer(designer.tcfreq, designer.answers, designer.grid,
                                                          os.path.dirname(designer.folder), designer.say,
                                                          lumped=True, on_terminal=designer.on_terminal)
    # One count of solves for the command, and the grid's scatter said once, of the figure designed with.
    static.solves, static.banded = designer.solves, True
    terminals, _ = breakout_figures(static)
    designer.solves = static.solves
    onsets = [t["onset_top_kV"] for t in terminals if isinstance(t.get("onset_top_kV"), (int, float))]
    return min(onsets) if onsets else None


def check_primary(tcfreq, answers, args):
    """Refuses, before any solve, what the program refuses of the primary's and the secondary's turns and wires,
    and a tank capacitance or a voltage that is not a number above 0 (which tap a tank needs is known once the
    frequency is)."""
    arguments = [("--primary-turns", args.turns), ("--primary-wire", args.wire_diameter)]
    if args.secondary_turns is not None:
        arguments.append(("--secondary-turns", args.secondary_turns))
    ask_kit(tcfreq, answers, arguments, PRIMARY_OPTIONS)
    for option, value, what in (("--tank-capacitance", args.tank_capacitance, "a capacitance above 0, in nF"),
                                ("--primary-voltage", args.primary_voltage, "a voltage above 0, in kV")):
        try:
            number = float(value) if value is not None else 1
        except ValueError:
            number = math.nan
        if not (math.isfinite(number) and number > 0):
            raise AnswerError(f"option '{option}' takes {what}, not '{value}'")
    if args.primary_voltage is not None and args.tank_capacitance is None:
        raise AnswerError("option '--primary-voltage' needs '--tank-capacitance'")
    if getattr(args, "transfer", False) and (args.tank_capacitance is None or args.primary_voltage is None):
        raise AnswerError("option '--transfer' needs '--tank-capacitance' and '--primary-voltage'")


def primary_figures(tcfreq, answers, frequency, args, capacitance=None, breakout=None):
    arguments = [("--primary-turns", args.turns), ("--primary-wire", args.wire_diameter),
                 ("--frequency", repr(frequency))]
    if args.primary_voltage is not None:
        arguments += [(option, repr(value)) for option, value in (("--secondary-capacitance", capacitance),
                                                                   ("--breakout-voltage", breakout))
                      if value is not None]
    for option, value in (("--secondary-turns", args.secondary_turns),
                          ("--tank-capacitance", args.tank_capacitance),
                          ("--primary-voltage", args.primary_voltage)):
        if value is not None:
            arguments.append((option, value))
    return ask_kit(tcfreq, answers, arguments, PRIMARY_OPTIONS, ("secondary", "primary"))


def primary_lines(kit, answers, frequency, source):
    s, p = kit["secondary"], kit["primary"]
    u = answers.length_unit()
    whose = ("those whose current sheet has the answered inductance" if s["turns_from"] == "inductance"
             else "as given")
    lines = [f" secondary: F = {frequency:.2f} Hz ({source}); {s['turns']} turns ({whose}), "
             f"{s['L_turns_mH']:.4f} mH summed over them",
             f" primary: {p['turns']} turns of {figure(p[f'wire_diameter_{u}'])} {u} wire from "
             f"{figure(answers.value('primary-inner-diameter'))} {u} across at "
             f"{figure(answers.value('primary-inner-height'))} {u} to "
             f"{figure(answers.value('primary-outer-diameter'))} {u} at {figure(answers.value('primary-outer-height'))} {u}",
             f"   L = {p['L_uH']:.4f} uH, M with the secondary = {p['M_uH']:.4f} uH, k = {p['k']:.4f}",
             *([f"   as the grid paints it, the inner turn at {figure(p['as_painted'][f'inner_height_{u}'])} {u}: "
                f"L = {p['as_painted']['L_uH']:.4f} uH, M = {p['as_painted']['M_uH']:.4f} uH, "
                f"k = {p['as_painted']['k']:.4f}"] if p.get("as_painted") else []),
             "   turns     Lp (uH)       k   tank (nF)"]
    for tap in p["taps"]:
        lines.append(f"   {tap['turns']:5.0f}  {tap['L_uH']:10.4f}  {tap['k']:6.4f}  {tap['C_nF']:10.3f}")
    tank = p.get("tank")
    if tank:
        lines.append(f" tank {figure(tank['C_nF'])} nF: tap at {tank['turns']:.2f} turns (Lp {tank['L_uH']:.4f} uH, "
                     f"k {tank['k']:.4f}); the coupled pair rings at {tank['F_low_Hz']:.0f} and "
                     f"{tank['F_high_Hz']:.0f} Hz")
    top = p.get("top_voltage")
    if top:
        whose = ("the first mode's energy capacitance" if top.get("secondary_C_from") == "option"
                 else "tuned to F")
        lines.append(f" top voltage: {figure(top['primary_kV'])} kV on the tank gives {top['top_kV']:.1f} kV at the "
                     f"top, lossless (the secondary's {top['secondary_C_pF']:.4f} pF, {whose})")
        if top.get("streamers_first"):
            lines.append(f"   above the breakout voltage {top['breakout_kV']:.1f} kV: streamers will form before "
                         "the top reaches it")
    return lines


def transfer_figures(designer, args):
    """The circuit object of a solve of tcfreq --modes with the primary and the tank fired (the program's figures,
    its summary's `circuit`), and the solve's folder, where transfer.csv lies."""
    if not designer.modes:
        raise AnswerError("option '--transfer' works on the coil's first mode: it cannot go with '--lumped'")
    if args.tank_capacitance is None or args.primary_voltage is None:
        raise AnswerError("option '--transfer' needs '--tank-capacitance' and '--primary-voltage'")
    extra = ["--primary-turns", str(args.turns), "--primary-wire", str(args.wire_diameter),
             "--tank-capacitance", str(args.tank_capacitance), "--primary-voltage", str(args.primary_voltage)]
    if args.secondary_turns is not None:
        extra += ["--secondary-turns", str(args.secondary_turns)]
    solve = designer.solve(designer.answers, "transfer", tuple(extra))
    circuit = solve.summary.get("circuit")
    if not isinstance(circuit, dict) or "firing" not in (circuit.get("primary") or {}):
        raise AnswerError(f"{solve.folder}: the solve's summary has no firing")
    return circuit, solve.folder


def transfer_lines(circuit, folder):
    p = circuit["primary"]
    f = p["firing"]
    coupled = p["coupled_F_Hz"]
    return [f" in its circuit: Q = {circuit['Q'][0]:.1f} for the first mode ({circuit['uniform_Q']:.1f} with a "
            f"uniform current), the tubing {p['tubing_ohms']:.4f} ohm and the gap {p['gap_ohms']:.4g} ohm",
            f"   the network's coupled pair {coupled[0]:.0f} and {coupled[1]:.0f} Hz (two-circuit: "
            f"{p['two_circuit_F_Hz'][0]:.0f} and {p['two_circuit_F_Hz'][1]:.0f} Hz)",
            f"   fired from {figure(f['tank_kV'])} kV: first notch at {f['notch_us']:.3f} us "
            f"({100 * f['notch_secondary_share']:.1f} % of the energy in the secondary), 1/k half cycles "
            f"{p['half_cycles_us']:.3f} us; first peak {f['peak_kV']:.1f} kV at {f['peak_us']:.3f} us",
            f"   transfer.csv in {folder}"]


# --- breakout ---

def breakout_figures(designer):
    """The breakout list of the converged solve's summary, and the solve."""
    solve = designer.solve(designer.answers, BREAKOUT_LABEL, extra=BREAKOUT_OPTIONS)
    found = solve.summary.get("breakout")
    if not isinstance(found, list):
        raise DesignError(f"{os.path.join(solve.folder, 'summary.json')}: holds no breakout")
    return no_null(found, f"{os.path.join(solve.folder, 'summary.json')}: its breakout"), solve


def breakout_lines(terminals, answers):
    u = answers.length_unit()
    if not terminals:
        return [" the coil has no terminal: nothing to break out from (a bare coil's streamers start at the "
                "winding's top)"]
    lines = []
    for t in terminals:
        at = t["at"]
        lines += [f" {t['terminal']} terminal, cord radius {figure(t[f'cord_radius_{u}'])} {u} "
                  f"({t['cord_radius_cells']:.1f} cells): largest surface field {t['field_kV_per_cm_per_kV']:.5f} "
                  f"kV/cm per kV at the top ({t[f'field_V_per_{u}_per_V'] * 1000:.4g} V/{u} per kV)",
                  f"   at r = {at[f'radius_{u}']:.3f} {u}, h = {at[f'height_{u}']:.3f} {u} ({at['angle_degrees']:.1f} degrees "
                  f"about the cord's centre, 0 outwards); Peek's onset {t['onset_kV_per_cm']:.2f} kV/cm, reached at "
                  f"{t['onset_top_kV']:.1f} kV at the top"]
    return lines
