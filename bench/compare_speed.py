#!/usr/bin/env python3
"""Speed of two horvel-bench builds, side by side: runs them in turn (A B A B ...) on the classic
search suite, the strong search suite and perft, and prints for each the median rate of each
build and the median of the ratios B/A taken pair by pair, which a machine whose speed drifts
still measures fairly.

    python3 bench/compare_speed.py OLD/horvel-bench NEW/horvel-bench [--runs 9]
"""
import argparse
import re
import statistics
import subprocess

# Each case: the arguments, and how to read its rate (higher is faster) from the output.
CASES = {
    "classic nodes/s": (["search"], lambda out: float(re.search(r"nodes/second (\d+)", out).group(1))),
    "strong nodes/s": (["search", "--style", "strong"], lambda out: float(re.search(r"nodes/second (\d+)", out).group(1))),
    "perft 6 leaves/s": (["perft", "6"], lambda out: float(re.search(r"cpu [0-9.]+ s: (\d+) leaves/s", out).group(1))),
}


def rate(binary, case):
    args, read = CASES[case]
    return read(subprocess.run([binary] + args, capture_output=True, text=True, check=True).stdout)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("old")
    parser.add_argument("new")
    parser.add_argument("--runs", type=int, default=9)
    args = parser.parse_args()
    for case in CASES:
        olds, news, ratios = [], [], []
        for _ in range(args.runs):
            a = rate(args.old, case)
            b = rate(args.new, case)
            olds.append(a)
            news.append(b)
            ratios.append(b / a)
        print(f"{case:18s} old {statistics.median(olds):12.0f}  new {statistics.median(news):12.0f}  "
              f"new/old median {statistics.median(ratios):.3f} (min {min(ratios):.3f}, max {max(ratios):.3f})")


if __name__ == "__main__":
    main()
