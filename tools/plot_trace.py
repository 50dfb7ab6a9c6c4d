#!/usr/bin/python3
# Draws a sensor trace (sensorcheck --record FILE) as a PNG: calibrated x and y
# over time, the dead zone shaded, unstable periods and failed calls marked.
"""Usage: tools/plot_trace.py FILE [-o OUT.png]"""

import argparse
import os
import re
import sys

# The header as sensorcheck/trace/trace_format.cpp writes it.
HEADER_START = "# TAMBRILO sensor trace "
VERSION = 1
# The columns this picture reads, by the names the trace's header gives them.
NEEDED = ("ms", "result", "PresentState", "LatestAccelDataX", "LatestAccelDataY",
          "LatestZeroG_X", "LatestZeroG_Y")
# The program's rule, where it is defined: |calibrated y| up to TILT_DEAD_ZONE
# leaves the window alone.
RULES = os.path.join(os.path.dirname(os.path.realpath(__file__)), "..", "program", "sensor", "sensor_rules.h")
# 8 x 4.5 inches at 100 dots an inch: an 800 x 450 PNG.
FIGURE_INCHES = (8.0, 4.5)
DOTS_PER_INCH = 100


class TraceError(Exception):
    pass


def dead_zone():
    """TILT_DEAD_ZONE as the program's source defines it."""
    with open(RULES, encoding="utf-8") as rules:
        match = re.search(r"^const LONG TILT_DEAD_ZONE = (\d+);$", rules.read(), re.MULTILINE)
    if match is None:
        raise TraceError(f"{RULES}: no TILT_DEAD_ZONE")
    return int(match.group(1))


def read_trace(path):
    """The trace's rows as dictionaries of the needed columns."""
    try:
        with open(path, encoding="ascii", newline="") as trace:
            text = trace.read()
    except (OSError, UnicodeDecodeError) as error:
        raise TraceError(f"{path}: cannot be read: {error}")
    lines = text.splitlines()
    if not lines:
        raise TraceError(f"{path}, line 1: the file is empty")
    # A last line without its line end is what a write cut short leaves: left
    # out, as the trace's own reader does.
    if len(lines) > 1 and not text.endswith("\n") and lines[-1].strip("\r"):
        print(f"plot_trace: {path}, line {len(lines)}: the last line has no line end, cut off when the trace "
              "was written: left out", file=sys.stderr)
        lines.pop()
    header = lines[0]
    if not header.startswith(HEADER_START):
        raise TraceError(f"{path}, line 1: no trace header (a first line \"{HEADER_START}{VERSION}: ...\")")
    version, _, columns = header[len(HEADER_START):].partition(": ")
    if version != str(VERSION):
        raise TraceError(f"{path}, line 1: format version {version}; this reads version {VERSION}")
    names = columns.split(",")
    missing = [name for name in NEEDED if name not in names]
    if missing:
        raise TraceError(f"{path}, line 1: the header lacks the columns {', '.join(missing)}")

    rows = []
    for number, line in enumerate(lines[1:], start=2):
        if not line:
            continue
        values = line.split(",")
        if len(values) != len(names):
            raise TraceError(f"{path}, line {number}: {len(values)} columns, not {len(names)}")
        try:
            row = dict(zip(names, (int(value) for value in values)))
        except ValueError:
            raise TraceError(f"{path}, line {number}: a column is not a whole number")
        rows.append({name: row[name] for name in NEEDED})
    if not rows:
        raise TraceError(f"{path}, line {len(lines)}: no samples after the header")
    return rows


def spans(times, flags, end):
    """(start, stop) of every run of flagged samples, each lasting until the next sample."""
    runs = []
    start = None
    for i, flagged in enumerate(flags):
        if flagged and start is None:
            start = times[i]
        if not flagged and start is not None:
            runs.append((start, times[i]))
            start = None
    if start is not None:
        runs.append((start, end))
    return runs


def plot(rows, title, out):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    sampled = [row for row in rows if row["result"] != 0]
    if not sampled:
        raise TraceError(f"{title}: every call returned 0; there is nothing to draw")
    # Calibrated as the program shows it: the averages minus the zero-g of the
    # first sample that came.
    zero_x, zero_y = sampled[0]["LatestZeroG_X"], sampled[0]["LatestZeroG_Y"]
    seconds = [row["ms"] / 1000.0 for row in rows]
    interval = (seconds[-1] - seconds[0]) / (len(rows) - 1) if len(rows) > 1 else 0.1
    end = seconds[-1] + interval

    figure, axes = plt.subplots(figsize=FIGURE_INCHES, dpi=DOTS_PER_INCH)
    first_move = dead_zone() + 1
    axes.axhspan(-first_move, first_move, color="#d8d8d8", label=f"dead zone (|y| < {first_move})")
    for i, (start, stop) in enumerate(spans(seconds, [row["result"] != 0 and row["PresentState"] != 0
                                                      for row in rows], end)):
        axes.axvspan(start, stop, color="#f4a6a6", alpha=0.6, label="unstable (PresentState != 0)" if i == 0 else None)
    for i, (start, stop) in enumerate(spans(seconds, [row["result"] == 0 for row in rows], end)):
        axes.axvspan(start, stop, color="#555555", alpha=0.35, label="no sample (result 0)" if i == 0 else None)
    # A call without a sample breaks the lines.
    def calibrated(field, zero):
        return [row[field] - zero if row["result"] != 0 else float("nan") for row in rows]
    axes.plot(seconds, calibrated("LatestAccelDataX", zero_x), color="#1f5fa8", linewidth=1.2, label="calibrated x")
    axes.plot(seconds, calibrated("LatestAccelDataY", zero_y), color="#c0561a", linewidth=1.6, label="calibrated y")
    axes.set_xlim(seconds[0], end)
    axes.set_xlabel("seconds since the first call")
    axes.set_ylabel("counts from zero-g")
    axes.set_title(title, fontsize=10)
    axes.grid(True, linewidth=0.3)
    axes.legend(loc="upper right", fontsize=8, framealpha=0.9)
    figure.tight_layout()
    # No tight bounding box: the PNG keeps the figure's fixed size.
    figure.savefig(out, dpi=DOTS_PER_INCH)
    plt.close(figure)


def main():
    parser = argparse.ArgumentParser(description="Draws a TAMBRILO sensor trace as a PNG.")
    parser.add_argument("trace", metavar="FILE", help="a trace written by sensorcheck --record FILE")
    parser.add_argument("-o", dest="out", metavar="OUT.png", help="the picture (FILE with .png by default)")
    arguments = parser.parse_args()
    out = arguments.out or os.path.splitext(arguments.trace)[0] + ".png"
    try:
        import matplotlib  # noqa: F401  (only to say clearly when it is missing)
    except ImportError:
        print("plot_trace: matplotlib is not installed (tools/setup.sh installs python3-matplotlib)",
              file=sys.stderr)
        return 3
    try:
        rows = read_trace(arguments.trace)
        plot(rows, f"{os.path.basename(arguments.trace)}: calibrated x and y", out)
    except TraceError as error:
        print(f"plot_trace: {error}", file=sys.stderr)
        return 1
    print(f"plot_trace: {out}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
