#!/usr/bin/python3
"""Plots the relative errors that bench_precise_accuracy wrote, for both methods against
adaptive quadrature, as a function of redshift.

    bench_precise_accuracy precise_accuracy.csv
    /usr/bin/python3 bench/accuracy_plot.py precise_accuracy.csv docs/precise_accuracy.png
"""
import csv
import sys
from collections import defaultdict

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

FLOOR = 1e-17  # exact agreement, drawn at the bottom of the log axis


def main(source, target):
    rows = defaultdict(lambda: ([], [], []))
    with open(source, newline="") as f:
        for row in csv.DictReader(f):
            z, table, precise = rows[(row["quantity"], row["model"])]
            z.append(float(row["z"]))
            table.append(max(float(row["table_error"]), FLOOR))
            precise.append(max(float(row["precise_error"]), FLOOR))
    quantities = ["distance", "growth"]
    titles = {"distance": "comoving distance", "growth": "growth factor D"}
    colours = {"flat": "tab:blue", "open": "tab:orange", "closed": "tab:green"}
    figure, axes = plt.subplots(1, 2, figsize=(11, 4.2), sharey=True)
    for axis, quantity in zip(axes, quantities):
        for (q, model), (z, table, precise) in sorted(rows.items()):
            if q != quantity:
                continue
            axis.loglog(z, table, color=colours.get(model), lw=1.2, label=f"table, {model}")
            axis.loglog(z, precise, color=colours.get(model), lw=1.2, ls=":", label=f"precise, {model}")
        axis.set_title(titles[quantity])
        axis.set_xlabel("redshift z")
        axis.grid(True, which="major", alpha=0.3)
    axes[0].set_ylabel("|relative error| against quadrature")
    axes[1].legend(fontsize=8, ncol=2, loc="center left")
    figure.tight_layout()
    figure.savefig(target, dpi=110)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit("usage: accuracy_plot.py input.csv output.png")
    main(sys.argv[1], sys.argv[2])
