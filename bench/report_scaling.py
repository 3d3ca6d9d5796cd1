"""Table and plot of a bench/run-benchmarks.sh run.

Reads the RESULT lines the run collected, prints one table row per operation and rank
count, and, when matplotlib is installed, writes the strong and weak scaling plot.

    report_scaling.py results.txt output.png
"""
import sys
from collections import defaultdict

OPERATIONS = ["distance", "growth", "hubble"]


def parse(path):
    runs = []  # dicts of one RESULT line each, with the run's mode and ranks
    context = {}
    with open(path) as lines:
        for line in lines:
            if not line.startswith("RESULT"):
                continue
            fields = dict(item.split("=", 1) for item in line.split()[1:])
            if "ranks" in fields:
                context = fields
            elif "op" in fields:
                merged = dict(context)
                merged.update(fields)
                runs.append(merged)
    return runs


def table(runs, astropy_ns):
    header = (f"{'scaling':8} {'ranks':>5} {'per rank':>9} {'operation':10} {'ns/elem/rank':>12}"
              f" {'/ pass':>7} {'astropy/this':>12} {'windows/call':>12}")
    print(header)
    print("-" * len(header))
    for run in runs:
        if run["op"] not in OPERATIONS:
            continue
        ns = float(run["ns_per_element"])
        ratio = f"{astropy_ns / ns:12.0f}" if astropy_ns and run["op"] == "distance" else f"{'':12}"
        print(f"{run['mode']:8} {run['ranks']:>5} {run['per_rank']:>9} {run['op']:10} {ns:12.2f}"
              f" {float(run['pass_ratio']):7.2f} {ratio} {run['windows_per_call']:>12}")
    print()
    for run in runs:
        if run["op"] == "distance_1000" and run["mode"] == "weak":
            print(f"1000-element distance call on {run['ranks']:>2} ranks: {float(run['microseconds']):8.1f} us"
                  f" = {float(run['windows_in_time']):5.2f} window creations"
                  f" (one: {float(run['window_microseconds']):.1f} us)")


def plot(runs, output):
    try:
        import matplotlib
        matplotlib.use("Agg")
        import matplotlib.pyplot as plt
    except ImportError:
        print("matplotlib not installed: no plot written")
        return
    series = defaultdict(list)  # (mode, op) -> [(ranks, ns per element per rank, pass ns)]
    for run in runs:
        if run["op"] in OPERATIONS:
            series[(run["mode"], run["op"])].append(
                (int(run["ranks"]), float(run["ns_per_element"]), float(run["pass_ns_per_element"])))
    figure, axes = plt.subplots(1, 2, figsize=(11, 4.2))
    for axis, mode in zip(axes, ["strong", "weak"]):
        passes = {}
        for op in OPERATIONS:
            points = sorted(series.get((mode, op), []))
            if not points:
                continue
            ranks = [p[0] for p in points]
            if mode == "strong":  # time per call: total elements x ns per element per rank
                per_rank = {int(r["ranks"]): int(r["per_rank"]) for r in runs if r["mode"] == mode}
                values = [p[1] * per_rank[p[0]] * 1e-6 for p in points]
                passes = {p[0]: p[2] * per_rank[p[0]] * 1e-6 for p in points}
            else:
                values = [p[1] for p in points]
                passes = {p[0]: p[2] for p in points}
            axis.plot(ranks, values, "o-", label=op)
        if passes:
            ranks = sorted(passes)
            axis.plot(ranks, [passes[r] for r in ranks], "k--", label="read+write pass")
        axis.set_xscale("log", base=2)
        axis.set_yscale("log")
        axis.set_xlabel("ranks")
        if mode == "strong":
            axis.set_title("Strong scaling (fixed total)")
            axis.set_ylabel("ms per call")
        else:
            axis.set_title("Weak scaling (fixed count per rank)")
            axis.set_ylabel("ns per element per rank")
        axis.grid(True, which="both", alpha=0.3)
        axis.legend(fontsize=8)
    figure.tight_layout()
    figure.savefig(output, dpi=110)
    print(f"plot written to {output}")


def main():
    runs = parse(sys.argv[1])
    astropy = [float(r["ns_per_element"]) for r in runs if r["op"] == "astropy"]
    table([r for r in runs if "mode" in r], astropy[0] if astropy else None)
    if astropy:
        one_rank = [float(r["ns_per_element"]) for r in runs
                    if r.get("op") == "distance" and r.get("ranks") == "1" and r.get("mode") == "weak"]
        if one_rank:
            print(f"astropy comoving_distance: {astropy[0]:.0f} ns per element, "
                  f"{astropy[0] / one_rank[0]:.0f} x the time of one rank here")
    if len(sys.argv) > 2:
        plot([r for r in runs if "mode" in r], sys.argv[2])


if __name__ == "__main__":
    main()
