"""Plot of a bench/catalogue-benchmark.sh run: rows/s against ranks for the tool's quantity
sets, with the HDF5-alone floor writing the same number of datasets.

    catalogue_plot.py results.txt ROWS output.png
"""
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

SERIES = [(1, "HDF5 alone, four datasets (floor)", "k--"),
          (2, "default quantities", "o-"),
          (3, "all distance quantities", "s-"),
          (4, "default quantities, table method", "^:"),
          (5, "default quantities, FITS output", "d-.")]


def main(results, rows, output):
    lines = [l.split() for l in open(results) if l.strip() and not l.startswith("#")]
    title = next(l for l in open(results) if l.startswith("#"))[2:].strip()
    ranks = [int(l[0]) for l in lines]
    figure, axes = plt.subplots(figsize=(6.4, 4.2))
    for column, label, style in SERIES:
        axes.plot(ranks, [float(rows) / float(l[column]) for l in lines], style, label=label)
    axes.set_xscale("log", base=2)
    axes.set_yscale("log")
    axes.set_xticks(ranks)
    axes.set_xticklabels([str(r) for r in ranks])
    axes.set_xlabel("ranks")
    axes.set_ylabel("rows/s")
    axes.set_title(title, fontsize=7)
    axes.legend(fontsize=8)
    figure.tight_layout()
    figure.savefig(output, dpi=120)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2], sys.argv[3])
