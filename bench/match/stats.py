"""Strength from match results: the logistic Elo difference with its 95% margin, the likelihood
of superiority, and the sequential probability ratio test.

Scores are always engine 1's: 1 for a win, 0.5 for a draw, 0 for a loss. Every opening is played
twice with colours swapped; the pair's total (0, 0.5, 1, 1.5 or 2) is a better sample than the
single game because it cancels most of what the opening gives one colour, so the margin and the
SPRT are also given over pairs (the "pentanomial" counts).
"""
import math

Z95 = 1.959963984540054


def expected_score(elo):
    return 1.0 / (1.0 + 10.0 ** (-elo / 400.0))


def elo(score):
    """The Elo difference a mean score stands for; +-inf at 1 and 0."""
    if score >= 1.0:
        return math.inf
    if score <= 0.0:
        return -math.inf
    return -400.0 * math.log10(1.0 / score - 1.0)


def _mean_var(samples):
    """samples: (value, count) pairs. Mean and population variance of the values."""
    n = sum(c for _, c in samples)
    mean = sum(v * c for v, c in samples) / n
    var = sum(c * (v - mean) ** 2 for v, c in samples) / n
    return n, mean, var


def elo_with_margin(samples):
    """(elo, 95% margin) from per-sample mean scores in 0..1 given as (value, count) pairs; the
    margin is half the width of the interval mean +- 1.96 standard errors, mapped to Elo. None
    for no samples."""
    n, mean, var = _mean_var(samples)
    if n == 0:
        return None
    se = math.sqrt(var / n)
    lo, hi = elo(mean - Z95 * se), elo(mean + Z95 * se)
    margin = (hi - lo) / 2.0 if math.isfinite(lo) and math.isfinite(hi) else math.inf
    return elo(mean), margin


def game_samples(wins, draws, losses):
    return [(1.0, wins), (0.5, draws), (0.0, losses)]


def pair_samples(pentanomial):
    """pentanomial: counts of pairs scoring 0, 0.5, 1, 1.5, 2; each pair as its mean score."""
    return [(i / 4.0, c) for i, c in enumerate(pentanomial)]


def los(wins, losses):
    """Likelihood of superiority: the probability that engine 1 is the stronger, from wins and
    losses (draws tell nothing about which is stronger)."""
    if wins + losses == 0:
        return 0.5
    return 0.5 * (1.0 + math.erf((wins - losses) / math.sqrt(2.0 * (wins + losses))))


def sprt_bounds(alpha, beta):
    return math.log(beta / (1.0 - alpha)), math.log((1.0 - beta) / alpha)


def llr(samples, elo0, elo1):
    """Log-likelihood ratio of H1 (Elo difference elo1) against H0 (elo0), both logistic, by the
    normal approximation of the generalised SPRT: n (s1 - s0) (2 mean - s0 - s1) / (2 var). Zero
    while the samples show no spread (no evidence either way yet)."""
    n, mean, var = _mean_var(samples) if sum(c for _, c in samples) else (0, 0.0, 0.0)
    if n == 0 or var <= 0.0:
        return 0.0
    s0, s1 = expected_score(elo0), expected_score(elo1)
    return n * (s1 - s0) * (2.0 * mean - s0 - s1) / (2.0 * var)


def sprt(samples, elo0, elo1, alpha, beta):
    """(llr, lower bound, upper bound, verdict), verdict one of "H0", "H1", "continue"."""
    value = llr(samples, elo0, elo1)
    lower, upper = sprt_bounds(alpha, beta)
    verdict = "H1" if value >= upper else "H0" if value <= lower else "continue"
    return value, lower, upper, verdict
