// horvel-bench tune: fits the strong evaluation's weights to game results (a Texel tuner).
//
//   horvel-bench tune DATA OUTPUT.cpp [EPOCHS [REGULARIZATION]]
//
// DATA holds one position a line, "FEN | RESULT" with RESULT White's score (1, 0.5 or 0).
// Positions in check, and positions where the side to move wins material by a capture, are
// left out: the evaluation judges quiet positions. The evaluation is linear in its weights
// once each position's trace is known (how often each weight counts for each side, the phase
// and the endgame scale), so the tuner traces every position once and then minimises the mean
// squared error between the results and sigmoid(K * evaluation) by gradient descent (Adam),
// after choosing K to fit the starting weights. OUTPUT receives the weights as a C++ source
// in the form of src/eval/strong_weights.cpp.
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
// Every ValidationEvery-th position is held out of the fit: its error shows over-fitting.
constexpr int ValidationEvery = 10;
// A weight pays Regularization * (weight - starting weight)^2 on top of the mean error, so that
// weights that few positions count keep near their starting values.
constexpr double DefaultRegularization = 2e-9;
double Regularization = DefaultRegularization;

struct Feature {
  int16_t Index;
  int16_t Count;  // White's count less Black's
};

struct Sample {
  uint32_t First;  // the first of its features
  uint16_t FeatureCount;
  uint8_t Phase;
  uint8_t Scale;
  float Result;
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
    s.Result = result;
    for (int i = 0; i < StrongWeightCount; ++i) {
      const int n = trace->Count[i][White] - trace->Count[i][Black];
      if (n == 0) continue;
      data.Features.push_back(Feature{int16_t(i), int16_t(n)});
      ++s.FeatureCount;
    }
    (read % ValidationEvery == 0 ? data.Validation : data.Samples).push_back(s);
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

double MeanError(const Data& data, const std::vector<Sample>& samples, const double* w, double k) {
  double sum = 0;
  for (const Sample& s : samples) {
    const double d = s.Result - Sigmoid(k, EvaluateSample(data, s, w));
    sum += d * d;
  }
  return samples.empty() ? 0.0 : sum / double(samples.size());
}
double MeanError(const Data& data, const double* w, double k) { return MeanError(data, data.Samples, w, k); }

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

void Tune(const Data& data, double* w, const double* start, double k, int epochs) {
  const int n = 2 * StrongWeightCount;
  std::vector<double> gradient(n), m(n, 0.0), v(n, 0.0);
  const double ln10 = std::log(10.0);
  for (int epoch = 1; epoch <= epochs; ++epoch) {
    std::fill(gradient.begin(), gradient.end(), 0.0);
    for (const Sample& s : data.Samples) {
      const double sig = Sigmoid(k, EvaluateSample(data, s, w));
      const double dE = -2.0 * (s.Result - sig) * sig * (1 - sig) * k * ln10 / 400.0;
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
    if (epoch % ReportEvery == 0 || epoch == epochs)
      std::printf("epoch %d: error %.6f, held out %.6f\n", epoch, MeanError(data, w, k),
                  MeanError(data, data.Validation, w, k)),
          std::fflush(stdout);
  }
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
    std::fprintf(stderr, "usage: horvel-bench tune DATA OUTPUT.cpp [EPOCHS [REGULARIZATION]]\n");
    return 2;
  }
  const int epochs = argc > 4 ? std::atoi(argv[4]) : DefaultEpochs;
  if (argc > 5) Regularization = std::atof(argv[5]);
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
  std::printf("K %.4f, starting error %.6f, held out %.6f\n", k, MeanError(data, w.data(), k),
              MeanError(data, data.Validation, w.data(), k));
  Tune(data, w.data(), initial.data(), k, epochs);
  return Write(argv[3], w.data()) ? 0 : 1;
}
