// prismora-soundgen OUTDIR
//   Synthesises every sound cue of the game into OUTDIR/sounds/NAME.wav (16-bit PCM, 44.1 kHz,
//   mono). Soft envelopes, sine and FM tones; the output is the same on every run.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr double kPi = 3.14159265358979323846;

using Buffer = std::vector<double>;

double note(int midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); }

// Attack-decay envelope: linear rise over `attack` seconds, exponential fall with time constant
// `decay`, and a short linear fade at the very end so no sound stops on a click.
double envelope(double t, double len, double attack, double decay) {
  if (t < 0 || t >= len) return 0;
  double a = t < attack ? t / attack : 1.0;
  double d = std::exp(-(t - std::min(t, attack)) / decay);
  double tail = std::min(1.0, (len - t) / 0.008);
  return a * d * tail;
}

struct Tone {
  double start;      // seconds
  double len;        // seconds
  double f0, f1;     // frequency glides from f0 to f1 (exponentially)
  double amp;
  double attack, decay;
  double fm_ratio;   // modulator frequency / carrier frequency (0: plain sine)
  double fm_index;   // modulation depth, decaying with the envelope
  double harmonic;   // level of the octave partial
};

void add(Buffer& b, const Tone& t) {
  size_t first = static_cast<size_t>(t.start * kRate);
  size_t n = static_cast<size_t>(t.len * kRate);
  if (b.size() < first + n) b.resize(first + n, 0.0);
  double phase = 0, mphase = 0;
  for (size_t i = 0; i < n; ++i) {
    double tt = static_cast<double>(i) / kRate;
    double f = t.f0 * std::pow(t.f1 / t.f0, tt / t.len);
    double env = envelope(tt, t.len, t.attack, t.decay);
    double mod = t.fm_ratio > 0 ? t.fm_index * env * std::sin(mphase) : 0;
    double s = std::sin(phase + mod) + t.harmonic * std::sin(2 * phase + mod * 0.5);
    b[first + i] += t.amp * env * s;
    phase += 2 * kPi * f / kRate;
    mphase += 2 * kPi * f * t.fm_ratio / kRate;
  }
}

// Soft filtered noise burst (for the contact of a ball), from a fixed-seed generator.
void add_noise(Buffer& b, double start, double len, double amp, double decay, uint32_t seed) {
  size_t first = static_cast<size_t>(start * kRate);
  size_t n = static_cast<size_t>(len * kRate);
  if (b.size() < first + n) b.resize(first + n, 0.0);
  uint32_t s = seed;
  double lp = 0;
  for (size_t i = 0; i < n; ++i) {
    s = s * 1664525u + 1013904223u;
    double w = (static_cast<double>(s >> 8) / 16777216.0) * 2 - 1;
    lp += 0.12 * (w - lp);  // one-pole low-pass: a soft thud rather than a hiss
    double tt = static_cast<double>(i) / kRate;
    b[first + i] += amp * envelope(tt, len, 0.002, decay) * lp;
  }
}

Buffer make(const std::string& cue) {
  Buffer b;
  if (cue == "button") {
    add(b, {0, 0.09, 1100, 700, 0.6, 0.002, 0.025, 2.0, 0.8, 0.1});
  } else if (cue == "ballup") {
    add(b, {0, 0.12, 520, 880, 0.55, 0.004, 0.05, 1.0, 0.4, 0.15});
  } else if (cue == "balldown") {
    add(b, {0, 0.16, 300, 190, 0.7, 0.002, 0.045, 1.5, 0.6, 0.2});
    add_noise(b, 0, 0.05, 0.35, 0.012, 7);
  } else if (cue == "undo") {
    add(b, {0, 0.22, 900, 420, 0.5, 0.006, 0.09, 1.0, 0.5, 0.1});
    add(b, {0.07, 0.2, 700, 330, 0.3, 0.006, 0.08, 1.0, 0.3, 0.0});
  } else if (cue == "getCoin") {
    add(b, {0, 0.1, note(83), note(83), 0.45, 0.002, 0.06, 3.0, 0.9, 0.2});
    add(b, {0.07, 0.3, note(88), note(88), 0.5, 0.002, 0.11, 3.0, 0.9, 0.2});
  } else if (cue == "addtube") {
    add(b, {0, 0.3, 380, 950, 0.4, 0.02, 0.2, 0.5, 1.2, 0.1});
    add(b, {0.2, 0.35, note(84), note(84), 0.4, 0.003, 0.12, 3.5, 1.2, 0.0});
    add(b, {0.26, 0.35, note(91), note(91), 0.3, 0.003, 0.12, 3.5, 1.0, 0.0});
  } else if (cue == "bottleok") {
    const int notes[] = {88, 92, 95, 100};
    for (int i = 0; i < 4; ++i)
      add(b, {i * 0.055, 0.45, note(notes[i]), note(notes[i]), 0.3, 0.003, 0.15, 3.5, 1.5, 0.0});
  } else if (cue == "tubecap") {
    // A lid snapping onto glass: a short knock, then a bright glassy ring.
    add_noise(b, 0, 0.04, 0.5, 0.008, 11);
    add(b, {0, 0.08, 420, 260, 0.5, 0.001, 0.025, 1.5, 0.8, 0.1});
    add(b, {0.012, 0.3, note(96), note(96), 0.22, 0.002, 0.09, 2.76, 1.1, 0.0});
    add(b, {0.012, 0.26, note(103), note(103), 0.12, 0.002, 0.07, 2.76, 0.9, 0.0});
  } else if (cue == "levelstart") {
    const int notes[] = {67, 72, 76};
    for (int i = 0; i < 3; ++i)
      add(b, {i * 0.11, 0.5, note(notes[i]), note(notes[i]), 0.38, 0.006, 0.16, 2.0, 0.9, 0.25});
  } else if (cue == "levelwin") {
    const int notes[] = {72, 76, 79, 84};
    for (int i = 0; i < 4; ++i)
      add(b, {i * 0.12, 0.5, note(notes[i]), note(notes[i]), 0.35, 0.005, 0.18, 2.0, 1.0, 0.25});
    for (int n : {72, 76, 79, 84})  // closing chord
      add(b, {0.5, 1.0, note(n), note(n), 0.2, 0.01, 0.4, 3.0, 0.8, 0.2});
  } else if (cue == "logo") {
    const int notes[] = {60, 67, 72, 76, 79};
    for (int i = 0; i < 5; ++i)
      add(b, {i * 0.09, 1.0, note(notes[i]), note(notes[i]), 0.25, 0.01, 0.35, 3.5, 1.3, 0.0});
  }
  return b;
}

bool write_wav(const std::filesystem::path& file, const Buffer& in) {
  // Normalise to a peak of about -3 dBFS.
  double peak = 1e-9;
  for (double v : in) peak = std::max(peak, std::fabs(v));
  double gain = 0.7 / peak;
  std::vector<int16_t> pcm(in.size());
  for (size_t i = 0; i < in.size(); ++i)
    pcm[i] = static_cast<int16_t>(std::lround(std::clamp(in[i] * gain, -1.0, 1.0) * 32767));
  std::ofstream f(file, std::ios::binary);
  auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) f.put(static_cast<char>((v >> (8 * i)) & 0xff)); };
  auto u16 = [&](uint16_t v) { for (int i = 0; i < 2; ++i) f.put(static_cast<char>((v >> (8 * i)) & 0xff)); };
  uint32_t data = static_cast<uint32_t>(pcm.size() * 2);
  f.write("RIFF", 4);
  u32(36 + data);
  f.write("WAVE", 4);
  f.write("fmt ", 4);
  u32(16);
  u16(1);  // PCM
  u16(1);  // mono
  u32(kRate);
  u32(kRate * 2);
  u16(2);
  u16(16);
  f.write("data", 4);
  u32(data);
  for (int16_t s : pcm) u16(static_cast<uint16_t>(s));
  return static_cast<bool>(f);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: prismora-soundgen OUTDIR\n";
    return 2;
  }
  std::filesystem::path dir = std::filesystem::path(argv[1]) / "sounds";
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  const char* cues[] = {"button", "logo", "getCoin", "addtube", "balldown",
                        "ballup", "undo", "levelstart", "levelwin", "bottleok", "tubecap"};
  int failed = 0;
  for (const char* cue : cues) {
    if (!write_wav(dir / (std::string(cue) + ".wav"), make(cue))) {
      std::cerr << "soundgen: cannot write " << cue << ".wav\n";
      ++failed;
    }
  }
  if (failed) return 1;
  std::cout << "soundgen: wrote " << std::size(cues) << " sounds under " << dir.string() << "\n";
  return 0;
}
