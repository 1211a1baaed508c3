// horvel-bench tune: fits the strong evaluation's weights to game results and search scores (a
// Texel tuner).
//
//   horvel-bench tune DATA OUTPUT.cpp [EPOCHS [REGULARIZATION [LAMBDA]]]
//
// DATA holds one position a line, "FEN | RESULT" or "FEN | RESULT | SCORE", with RESULT White's
// score of the game (1, 0.5 or 0) and SCORE a deeper search's score of the position in
// centipawns from White's side. A position's target is LAMBDA * RESULT + (1 - LAMBDA) *
// sigmoid(K * SCORE), or its result alone when it has no score. Positions in check, and
// positions where the side to move wins material by a capture, are left out: the evaluation
// judges quiet positions. The evaluation is linear in its weights once each position's trace is
// known (how often each weight counts for each side, the phase and the endgame scale), so the
// tuner traces every position once and then minimises the mean squared error between the
// targets and sigmoid(K * evaluation) by gradient descent (Adam), after choosing K to fit the
// starting weights to the results. OUTPUT receives the weights of the epoch with the lowest
// error on the held-out positions as a C++ source in the form of src/eval/strong_weights.cpp.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench.h"
#include "board/attacks.h"
#include "eval/strong_eval.h"
#include "movegen/movegen.h"
#include "position/setup.h"
#include "search/strong_search.h"

namespace {

// Adam's step size in centipawns and its moment decay rates.
constexpr double LearningRate = 1.0;
constexpr double Beta1 = 0.9, Beta2 = 0.999;
constexpr double AdamEpsilon = 1e-8;
constexpr int DefaultEpochs = 400;
constexpr int ReportEvery = 25;
// Every ValidationEvery-th block of ValidationBlock lines is held out of the fit: its error shows
// over-fitting. Blocks rather than single lines, because the data files write the positions of a
// game together and they share its result: a held-out position should come from a game the fit
// has not seen.
constexpr int ValidationEvery = 10;
constexpr size_t ValidationBlock = 100;
// A weight pays Regularization * (weight - starting weight)^2 on top of the mean error, so that
// weights that few positions count keep near their starting values.
constexpr double DefaultRegularization = 2e-9;
double Regularization = DefaultRegularization;
// The share of the game result in the target of a position that also has a search score.
constexpr double DefaultLambda = 0.5;

struct Feature {
  int16_t Index;
  int16_t Count;  // White's count less Black's
};

struct Sample {
  uint32_t First;  // the first of its features
  uint16_t FeatureCount;
  uint8_t Phase;
  uint8_t Scale;
  bool HasScore;
  float Result;
  float Score;   // the search's score, centipawns from White's side
  float Target;  // what sigmoid(K * evaluation) should be: the result until K is known
};

struct Data {
  std::vector<Sample> Samples;
  std::vector<Sample> Validation;
  std::vector<Feature> Features;
};

// Whether the side to move can win material at once: such a position is not quiet.
bool HasWinningCapture(Position& pos) {
  ScoredMove list[MaxMoves];
  CheckInfo check;
  ComputeCheckInfo(pos, check);
  const ScoredMove* end = MoveGenTable[GenCaptures + pos.SideToMove](pos, list, check);
  for (const ScoredMove* p = list; p < end; ++p)
    if (SeeAtLeast(pos, MoveOf(*p), 1, strong::SeeValue)) return true;
  return false;
}

bool Load(const char* fileName, Data& data) {
  std::ifstream in(fileName);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", fileName);
    return false;
  }
  auto pos = std::make_unique<Position>();
  auto trace = std::make_unique<StrongTrace>();
  std::string line;
  size_t read = 0, skipped = 0;
  while (std::getline(in, line)) {
    ++read;
    const size_t bar = line.find('|');
    if (bar == std::string::npos) {
      ++skipped;
      continue;
    }
    const std::string fen = line.substr(0, bar);
    const float result = std::strtof(line.c_str() + bar + 1, nullptr);
    const size_t scoreBar = line.find('|', bar + 1);
    const bool hasScore = scoreBar != std::string::npos;
    const float score = hasScore ? std::strtof(line.c_str() + scoreBar + 1, nullptr) : 0.0f;
    if (!SetupPosition(*pos, fen.c_str())) {
      ++skipped;
      continue;
    }
    CheckInfo check;
    ComputeCheckInfo(*pos, check);
    if (check.Checkers || HasWinningCapture(*pos)) {
      ++skipped;
      continue;
    }
    StrongEvaluateTraced(*pos, *trace);
    Sample s;
    s.First = uint32_t(data.Features.size());
    s.FeatureCount = 0;
    s.Phase = uint8_t(trace->Phase);
    s.Scale = uint8_t(trace->Scale);
    s.HasScore = hasScore;
    s.Result = result;
    s.Score = score;
    s.Target = result;
    for (int i = 0; i < StrongWeightCount; ++i) {
      const int n = trace->Count[i][White] - trace->Count[i][Black];
      if (n == 0) continue;
      data.Features.push_back(Feature{int16_t(i), int16_t(n)});
      ++s.FeatureCount;
    }
    const bool heldOut = (read - 1) / ValidationBlock % ValidationEvery == ValidationEvery - 1;
    (heldOut ? data.Validation : data.Samples).push_back(s);
  }
  std::printf("%zu lines, %zu positions to fit, %zu to validate, %zu left out\n", read, data.Samples.size(),
              data.Validation.size(), skipped);
  return !data.Samples.empty();
}

// The blended evaluation of a sample under weights w (pairs of doubles, mg then eg).
inline double EvaluateSample(const Data& data, const Sample& s, const double* w) {
  double mg = 0, eg = 0;
  const Feature* f = &data.Features[s.First];
  for (int i = 0; i < s.FeatureCount; ++i) {
    mg += f[i].Count * w[2 * f[i].Index];
    eg += f[i].Count * w[2 * f[i].Index + 1];
  }
  return (mg * s.Phase + eg * (PhaseFull - s.Phase) * s.Scale / ScaleNormal) / PhaseFull;
}

inline double Sigmoid(double k, double e) { return 1.0 / (1.0 + std::pow(10.0, -k * e / 400.0)); }

// The mean squared error of the samples' sigmoid to the target the member names: Target (the
// fit's blend) or Result (the game results alone, by which fits of different lambdas compare).
double SquaredError(const Data& data, const std::vector<Sample>& samples, const double* w, double k,
                    float Sample::*target) {
  double sum = 0;
  for (const Sample& s : samples) {
    const double d = s.*target - Sigmoid(k, EvaluateSample(data, s, w));
    sum += d * d;
  }
  return samples.empty() ? 0.0 : sum / double(samples.size());
}
double MeanError(const Data& data, const std::vector<Sample>& samples, const double* w, double k) {
  return SquaredError(data, samples, w, k, &Sample::Target);
}
double MeanError(const Data& data, const double* w, double k) { return MeanError(data, data.Samples, w, k); }
double ResultError(const Data& data, const std::vector<Sample>& samples, const double* w, double k) {
  return SquaredError(data, samples, w, k, &Sample::Result);
}

// The scaling constant that fits the starting weights best (golden-section search).
double FitK(const Data& data, const double* w) {
  double lo = 0.1, hi = 3.0;
  const double g = (std::sqrt(5.0) - 1) / 2;
  double a = hi - g * (hi - lo), b = lo + g * (hi - lo);
  double fa = MeanError(data, w, a), fb = MeanError(data, w, b);
  for (int i = 0; i < 40; ++i) {
    if (fa < fb) {
      hi = b;
      b = a;
      fb = fa;
      a = hi - g * (hi - lo);
      fa = MeanError(data, w, a);
    } else {
      lo = a;
      a = b;
      fa = fb;
      b = lo + g * (hi - lo);
      fb = MeanError(data, w, b);
    }
  }
  return (lo + hi) / 2;
}

// Sets every sample's target once K is known.
void SetTargets(std::vector<Sample>& samples, double k, double lambda) {
  for (Sample& s : samples)
    s.Target = s.HasScore ? float(lambda * s.Result + (1 - lambda) * Sigmoid(k, s.Score)) : s.Result;
}

// Leaves in w the weights of the report epoch with the lowest held-out error (the last epoch's
// when nothing is held out).
void Tune(const Data& data, double* w, const double* start, double k, int epochs) {
  const int n = 2 * StrongWeightCount;
  std::vector<double> gradient(n), m(n, 0.0), v(n, 0.0);
  const double ln10 = std::log(10.0);
  std::vector<double> best(w, w + n);
  double bestError = MeanError(data, data.Validation, w, k);
  int bestEpoch = 0;
  for (int epoch = 1; epoch <= epochs; ++epoch) {
    std::fill(gradient.begin(), gradient.end(), 0.0);
    for (const Sample& s : data.Samples) {
      const double sig = Sigmoid(k, EvaluateSample(data, s, w));
      const double dE = -2.0 * (s.Target - sig) * sig * (1 - sig) * k * ln10 / 400.0;
      const double mgShare = dE * s.Phase / PhaseFull;
      const double egShare = dE * (PhaseFull - s.Phase) * s.Scale / double(ScaleNormal * PhaseFull);
      const Feature* f = &data.Features[s.First];
      for (int i = 0; i < s.FeatureCount; ++i) {
        gradient[2 * f[i].Index] += f[i].Count * mgShare;
        gradient[2 * f[i].Index + 1] += f[i].Count * egShare;
      }
    }
    const double scale = 1.0 / double(data.Samples.size());
    for (int i = 0; i < n; ++i) {
      const double g = gradient[i] * scale + 2 * Regularization * (w[i] - start[i]);
      m[i] = Beta1 * m[i] + (1 - Beta1) * g;
      v[i] = Beta2 * v[i] + (1 - Beta2) * g * g;
      const double mHat = m[i] / (1 - std::pow(Beta1, epoch)), vHat = v[i] / (1 - std::pow(Beta2, epoch));
      w[i] -= LearningRate * mHat / (std::sqrt(vHat) + AdamEpsilon);
    }
    if (epoch % ReportEvery == 0 || epoch == epochs) {
      const double heldOut = MeanError(data, data.Validation, w, k);
      std::printf("epoch %d: error %.6f, held out %.6f\n", epoch, MeanError(data, w, k), heldOut);
      std::fflush(stdout);
      if (data.Validation.empty() || heldOut < bestError) {
        bestError = heldOut;
        bestEpoch = epoch;
        best.assign(w, w + n);
      }
    }
  }
  std::copy(best.begin(), best.end(), w);
  std::printf("keeping the weights of epoch %d (held out %.6f)\n", bestEpoch, bestError);
}

bool Write(const char* fileName, const double* w) {
  std::FILE* out = std::fopen(fileName, "w");
  if (!out) {
    std::fprintf(stderr, "cannot write %s\n", fileName);
    return false;
  }
  std::fprintf(out,
               "// The strong evaluation's weights as (middlegame, endgame) pairs in centipawns, in the order of\n"
               "// StrongWeights. Written by horvel-bench tune (bench/tune/README.md); edit by hand only to try a\n"
               "// change before tuning again.\n"
               "#include <bit>\n#include <iterator>\n\n#include \"eval/strong_eval.h\"\n\nnamespace {\n\n"
               "constexpr EvalPair Tuned[] = {\n");
  for (int g = 0; g < StrongWeightGroupCount; ++g) {
    const WeightGroup& group = StrongWeightGroups[g];
    std::fprintf(out, "    // %s\n", group.Name);
    for (int i = 0; i < group.Count; ++i) {
      const int index = group.First + i;
      std::fprintf(out, "%sPair(%d, %d),%s", i % 8 == 0 ? "    " : " ", int(std::lround(w[2 * index])),
                   int(std::lround(w[2 * index + 1])), (i % 8 == 7 || i == group.Count - 1) ? "\n" : "");
    }
  }
  std::fprintf(out,
               "};\nstatic_assert(std::size(Tuned) == StrongWeightCount, \"one pair for every weight\");\n\n"
               "}  // namespace\n\nconstexpr StrongWeights StrongParams = std::bit_cast<StrongWeights>(Tuned);\n");
  return std::fclose(out) == 0;
}

}  // namespace

int BenchTune(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: horvel-bench tune DATA OUTPUT.cpp [EPOCHS [REGULARIZATION [LAMBDA]]]\n");
    return 2;
  }
  const int epochs = argc > 4 ? std::atoi(argv[4]) : DefaultEpochs;
  if (argc > 5) Regularization = std::atof(argv[5]);
  const double lambda = argc > 6 ? std::atof(argv[6]) : DefaultLambda;
  if (!(lambda >= 0 && lambda <= 1)) {
    std::fprintf(stderr, "LAMBDA must lie between 0 and 1\n");
    return 2;
  }
  Data data;
  if (!Load(argv[2], data)) return 1;
  std::vector<double> w(2 * StrongWeightCount);
  const EvalPair* start = WeightArray(StrongParams);
  for (int i = 0; i < StrongWeightCount; ++i) {
    w[2 * i] = start[i].Mg;
    w[2 * i + 1] = start[i].Eg;
  }
  const std::vector<double> initial = w;
  const double k = FitK(data, w.data());
  std::printf("K %.4f, error to the results %.6f\n", k, MeanError(data, w.data(), k));
  SetTargets(data.Samples, k, lambda);
  SetTargets(data.Validation, k, lambda);
  std::printf("lambda %.2f, starting error %.6f, held out %.6f\n", lambda, MeanError(data, w.data(), k),
              MeanError(data, data.Validation, w.data(), k));
  const double resultsBefore = ResultError(data, data.Validation, w.data(), k);
  Tune(data, w.data(), initial.data(), k, epochs);
  std::printf("held-out error to the results: %.6f before, %.6f after\n", resultsBefore,
              ResultError(data, data.Validation, w.data(), k));
  return Write(argv[3], w.data()) ? 0 : 1;
}
