#pragma once
// Building blocks of the sound synthesiser. Every function here uses only IEEE basic arithmetic
// (no libm transcendental calls), so the same recipe gives the same bits on every machine and
// with every optimisation level: the clips in the repository can be checked against the tool.
#include <cstdint>
#include <vector>

namespace SfxSynth {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;

double Sin(double x);
double Cos(double x);
double Exp(double x);
double Ln(double x);  // x > 0
double Tanh(double x);
// 2 raised to x; semitone and cent ratios.
double Pow2(double x);
// Frequency in hertz of a MIDI note number (69 = A4 = 440 Hz).
double MidiHz(double note);
double DbToGain(double db);

// PCG32: small, fast and fully specified, so a seed always gives the same stream.
class Rng {
public:
    explicit Rng(uint64_t seed);
    uint32_t Next();
    double Uniform();  // [0, 1)
    double Bipolar();  // [-1, 1)

private:
    uint64_t state;
    uint64_t inc;
};

using Signal = std::vector<double>;

int Samples(double seconds, int rate);

enum class Wave { Sine, Triangle, Square, Saw };

// One oscillator note, added into `out`. Frequency glides exponentially from f0 to f1 over the
// note; the envelope rises linearly over `attack` and decays exponentially with time constant
// `decay` (0 holds the level); the last `release` seconds fade to zero. Band-limited: harmonics
// above 0.45 of the sample rate are left out. With `wrap` the note continues past the end of
// `out` at its beginning (seamless loops).
struct Note {
    double start = 0.0;
    double length = 0.1;
    double f0 = 440.0;
    double f1 = 0.0;  // 0: same as f0
    double amp = 1.0;
    double attack = 0.002;
    double decay = 0.0;
    double release = 0.01;
    Wave wave = Wave::Sine;
    double phase = 0.0;  // in cycles
};
void AddNote(Signal& out, int rate, const Note& note, bool wrap = false);

// Partials of a struck or plucked body: ratio to the fundamental, relative level and decay time.
struct Partial {
    double ratio;
    double amp;
    double decay;
};
void AddStruck(Signal& out, int rate, double start, double length, double freq, double amp,
               const std::vector<Partial>& partials, bool wrap = false, double attack = 0.001);

// Noise burst with an exponential decay, added into `out`.
void AddNoise(Signal& out, int rate, Rng& rng, double start, double length, double amp,
              double attack, double decay);

// RBJ biquad.
class Biquad {
public:
    static Biquad Lowpass(double freq, double q, int rate);
    static Biquad Highpass(double freq, double q, int rate);
    static Biquad Bandpass(double freq, double q, int rate);
    double Process(double x);
    void Run(Signal& s);
    // Filters a loop as if it repeated forever: one pass settles the state, the second is kept.
    void RunCircular(Signal& s);

private:
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
};

// Adds `src` into `dst` at `start` seconds with gain; circular when `wrap`.
void Mix(Signal& dst, const Signal& src, int rate, double start, double gain, bool wrap = false);
void SoftClip(Signal& s, double drive);
double Peak(const Signal& s);

}  // namespace SfxSynth
