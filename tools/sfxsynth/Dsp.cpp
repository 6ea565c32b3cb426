/*
 * Provides the deterministic maths, random numbers, oscillators and filters from which the clips
 * are built. AddNote is the central renderer: it turns a Note into samples through WaveAt, and
 * AddStruck calls it once per audible partial. The generators and Mix add into a buffer the caller
 * has already sized, while the filters and SoftClip rewrite it in place. Rng and Biquad carry
 * state from call to call, so the order of calls affects the result.
 */
#include "Dsp.h"

#include <algorithm>
#include <cmath>

namespace SfxSynth {

namespace {

constexpr double kLn2 = 0.69314718055994530942;

// Taylor series of sin on [-pi/2, pi/2] in Horner form; the error is below 1e-11 there.
double SinReduced(double x) {
    constexpr double c3 = -1.0 / 6.0;
    constexpr double c5 = 1.0 / 120.0;
    constexpr double c7 = -1.0 / 5040.0;
    constexpr double c9 = 1.0 / 362880.0;
    constexpr double c11 = -1.0 / 39916800.0;
    constexpr double c13 = 1.0 / 6227020800.0;
    constexpr double c15 = -1.0 / 1307674368000.0;
    constexpr double c17 = 1.0 / 355687428096000.0;
    const double x2 = x * x;
    return x *
           (1.0 +
            x2 * (c3 +
                  x2 * (c5 +
                        x2 * (c7 + x2 * (c9 + x2 * (c11 + x2 * (c13 + x2 * (c15 + x2 * c17))))))));
}

}  // namespace

// Takes off whole turns, then mirrors the outer quarters inwards, since sin(pi - r) = sin(r). For
// x = 2 the value passed on is about 1.1416. Precision falls as x grows, which is one reason
// AddNote keeps its phase within one cycle.
double Sin(double x) {
    double r = x - kTwoPi * std::floor(x / kTwoPi + 0.5);  // [-pi, pi]
    if (r > kPi / 2) {
        r = kPi - r;
    } else if (r < -kPi / 2) {
        r = -kPi - r;
    }
    return SinReduced(r);
}

double Cos(double x) {
    return Sin(x + kPi / 2);
}

// Splits x into k * ln2 + r, sums the series for the small r and scales by 2^k. For x = 1, k is 1
// and r about 0.307; the series gives 1.359, doubled to 2.718. Inputs above 700 are held there so
// the result stays finite.
double Exp(double x) {
    if (x < -700.0) {
        return 0.0;
    }
    if (x > 700.0) {
        x = 700.0;
    }
    const double k = std::floor(x / kLn2 + 0.5);
    const double r = x - k * kLn2;  // |r| <= ln2 / 2
    double term = 1.0;
    double sum = 1.0;
    for (int n = 1; n <= 14; ++n) {
        term *= r / n;
        sum += term;
    }
    return std::ldexp(sum, static_cast<int>(k));
}

double Ln(double x) {
    int e = 0;
    double m = std::frexp(x, &e);  // x = m * 2^e, m in [0.5, 1)
    // Moves m into [0.707, 1.414), centred on 1, so that z stays small and the series converges
    // fast. For x = 8, frexp gives 0.5 and 4; m becomes 1, e becomes 3, and the result is 3 * ln2.
    if (m < 0.70710678118654752440) {
        m *= 2.0;
        --e;
    }
    // ln m = 2 atanh(z), z = (m - 1) / (m + 1), |z| < 0.172
    const double z = (m - 1.0) / (m + 1.0);
    const double z2 = z * z;
    double term = z;
    double sum = 0.0;
    for (int n = 1; n <= 29; n += 2) {
        sum += term / n;
        term *= z2;
    }
    return 2.0 * sum + e * kLn2;
}

double Tanh(double x) {
    // Past 20 the true value rounds to 1 in double precision, so nothing is lost by returning
    // early.
    if (x > 20.0) {
        return 1.0;
    }
    if (x < -20.0) {
        return -1.0;
    }
    const double e = Exp(2.0 * x);
    return (e - 1.0) / (e + 1.0);
}

double Pow2(double x) {
    return Exp(x * kLn2);
}

// Fractional notes work too, which the music uses for detuning by cents. Note 81 is 12 semitones
// above 69 and gives 880 Hz.
double MidiHz(double note) {
    return 440.0 * Pow2((note - 69.0) / 12.0);
}

// Computes 10^(db / 20) through the natural logarithm of 10, so -3 dB gives about 0.708.
double DbToGain(double db) {
    return Exp(db / 20.0 * 2.30258509299404568402);
}

// The increment must be odd for the generator to reach its full period, hence the final | 1. The
// seed selects both the increment and the starting state, and the two Next calls stir it in.
Rng::Rng(uint64_t seed) : state(0), inc((seed << 1u) | 1u) {
    Next();
    state += 0x853c49e6748fea9bULL ^ seed;
    Next();
}

uint32_t Rng::Next() {
    // The output is made from the old state, while the new one relies on unsigned wraparound
    // modulo 2^64.
    const uint64_t old = state;
    state = old * 6364136223846793005ULL + inc;
    const auto xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
    const auto rot = static_cast<uint32_t>(old >> 59u);
    // Rotates right by the top five bits of the old state. The mask turns a shift of 32, undefined
    // for a 32-bit value, into 0 when rot is 0.
    return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
}

double Rng::Uniform() {
    return Next() / 4294967296.0;
}

double Rng::Bipolar() {
    return Uniform() * 2.0 - 1.0;
}

// Rounds to the nearest sample: 0.0005 s at 44100 Hz is 22.05, hence 22.
int Samples(double seconds, int rate) {
    return static_cast<int>(std::floor(seconds * rate + 0.5));
}

namespace {

// Band-limited waveform at `phase` (cycles) for a fundamental `freq`. Harmonics come from the
// Chebyshev recurrence sin(hx) = 2 cos(x) sin((h-1)x) - sin((h-2)x): one Sin and one Cos a sample.
double WaveAt(Wave wave, double phase, double freq, int rate) {
    const double s1 = Sin(kTwoPi * phase);
    // Returns before the harmonic limit is tested, so a sine is not band-limited here; AddStruck
    // tests its own partials.
    if (wave == Wave::Sine) {
        return s1;
    }
    const double twoCos = 2.0 * Cos(kTwoPi * phase);
    const double limit = 0.45 * rate;
    double prev = 0.0;  // sin(0x)
    double cur = s1;    // sin(1x)
    double sum = 0.0;
    // Stops at 0.45 of the rate or at 40 harmonics, whichever comes first. At 44100 Hz a 1318.5 Hz
    // note gets 15. The weights are the Fourier series of each shape, with a nominal peak of 1.
    for (int h = 1; h * freq < limit && h <= 40; ++h) {
        switch (wave) {
            case Wave::Triangle:
                if (h % 2 == 1) {
                    sum += ((h / 2) % 2 == 0 ? 1.0 : -1.0) * cur / (h * h) * (8.0 / (kPi * kPi));
                }
                break;
            case Wave::Square:
                if (h % 2 == 1) {
                    sum += cur / h * (4.0 / kPi);
                }
                break;
            case Wave::Saw:
                sum += (h % 2 == 1 ? 1.0 : -1.0) * cur / h * (2.0 / kPi);
                break;
            case Wave::Sine:
                break;
        }
        const double next = twoCos * cur - prev;
        prev = cur;
        cur = next;
    }
    return sum;
}

}  // namespace

// Needs f0 above zero, since the glide divides by it, and a non-empty buffer when wrapping,
// because of the modulo.
void AddNote(Signal& out, int rate, const Note& note, bool wrap) {
    const int n = static_cast<int>(out.size());
    const int first = Samples(note.start, rate);
    const int count = Samples(note.length, rate);
    const double f1 = note.f1 > 0.0 ? note.f1 : note.f0;
    const double glide = f1 / note.f0;
    const double logGlide = Ln(glide);
    double phase = note.phase;
    // The decay runs as a running product: one multiplication a sample instead of an Exp.
    const double decayStep = note.decay > 0.0 ? Exp(-1.0 / (note.decay * rate)) : 1.0;
    double decayed = 1.0;
    for (int i = 0; i < count; ++i) {
        int idx = first + i;
        if (wrap) {
            idx %= n;
        } else if (idx >= n) {
            // Cuts the note off without its release, so start + length should fit the buffer.
            break;
        }
        const double t = static_cast<double>(i) / rate;
        const double u = static_cast<double>(i) / count;
        // Equal ratios in equal times: a glide from 420 to 880 Hz passes 608 Hz halfway, not 650.
        const double freq = glide == 1.0 ? note.f0 : note.f0 * Exp(u * logGlide);
        double env = note.amp;
        if (note.attack > 0.0 && t < note.attack) {
            env *= t / note.attack;
        }
        // The decay counts from the start of the note, not from the end of the attack, so a slow
        // attack with a fast decay never reaches amp.
        env *= decayed;
        decayed *= decayStep;
        const double left = note.length - t;
        if (note.release > 0.0 && left < note.release) {
            env *= std::max(0.0, left / note.release);
        }
        out[idx] += env * WaveAt(note.wave, phase, freq, rate);
        // Accumulating the phase keeps the wave continuous while the frequency glides.
        phase += freq / rate;
        phase -= std::floor(phase);
    }
}

void AddStruck(Signal& out, int rate, double start, double length, double freq, double amp,
               const std::vector<Partial>& partials, bool wrap, double attack) {
    for (const Partial& p : partials) {
        if (freq * p.ratio >= 0.45 * rate) {
            continue;
        }
        Note note;
        note.start = start;
        note.length = length;
        note.f0 = freq * p.ratio;
        note.amp = amp * p.amp;
        note.attack = attack;
        note.decay = p.decay;
        // Limits the release to a quarter of a short note: 0.06 s gives 15 ms instead of 20.
        note.release = std::min(0.02, length / 4);
        AddNote(out, rate, note, wrap);
    }
}

void AddNoise(Signal& out, int rate, Rng& rng, double start, double length, double amp,
              double attack, double decay) {
    const int first = Samples(start, rate);
    const int count = Samples(length, rate);
    for (int i = 0; i < count && first + i < static_cast<int>(out.size()); ++i) {
        const double t = static_cast<double>(i) / rate;
        double env = amp;
        if (attack > 0.0 && t < attack) {
            env *= t / attack;
        }
        if (decay > 0.0) {
            env *= Exp(-t / decay);
        }
        // Takes one draw per sample written, so the length and the end of the buffer determine
        // where the caller's generator stands afterwards.
        out[first + i] += env * rng.Bipolar();
    }
}

namespace {

struct Coeffs {
    double cw, alpha;
};

// Shared by the three designs: the angle per sample gives the cosine, and a larger q gives a
// smaller alpha and a narrower resonance.
Coeffs Prepare(double freq, double q, int rate) {
    const double w0 = kTwoPi * freq / rate;
    return {Cos(w0), Sin(w0) / (2.0 * q)};
}

}  // namespace

// Dividing by a0 here spares Process that step. The gain is 1 at zero frequency.
Biquad Biquad::Lowpass(double freq, double q, int rate) {
    const Coeffs c = Prepare(freq, q, rate);
    const double a0 = 1.0 + c.alpha;
    Biquad f;
    f.b0 = (1.0 - c.cw) / 2.0 / a0;
    f.b1 = (1.0 - c.cw) / a0;
    f.b2 = f.b0;
    f.a1 = -2.0 * c.cw / a0;
    f.a2 = (1.0 - c.alpha) / a0;
    return f;
}

// The coefficients sum to zero, so a constant offset is removed; the gain is 1 at half the sample
// rate.
Biquad Biquad::Highpass(double freq, double q, int rate) {
    const Coeffs c = Prepare(freq, q, rate);
    const double a0 = 1.0 + c.alpha;
    Biquad f;
    f.b0 = (1.0 + c.cw) / 2.0 / a0;
    f.b1 = -(1.0 + c.cw) / a0;
    f.b2 = f.b0;
    f.a1 = -2.0 * c.cw / a0;
    f.a2 = (1.0 - c.alpha) / a0;
    return f;
}

// The gain is 1 at the centre frequency, whatever q is.
Biquad Biquad::Bandpass(double freq, double q, int rate) {
    const Coeffs c = Prepare(freq, q, rate);
    const double a0 = 1.0 + c.alpha;
    Biquad f;
    f.b0 = c.alpha / a0;
    f.b1 = 0.0;
    f.b2 = -c.alpha / a0;
    f.a1 = -2.0 * c.cw / a0;
    f.a2 = (1.0 - c.alpha) / a0;
    return f;
}

double Biquad::Process(double x) {
    const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    // Older values move first; swapping these lines would lose a sample of history. The history
    // persists, so a second Run continues from the first.
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return y;
}

void Biquad::Run(Signal& s) {
    for (double& v : s) {
        v = Process(v);
    }
}

void Biquad::RunCircular(Signal& s) {
    // The output is thrown away; only the history left by the end of the loop is wanted.
    for (double v : s) {
        Process(v);
    }
    Run(s);
}

void Mix(Signal& dst, const Signal& src, int rate, double start, double gain, bool wrap) {
    const int n = static_cast<int>(dst.size());
    const int first = Samples(start, rate);
    for (int i = 0; i < static_cast<int>(src.size()); ++i) {
        int idx = first + i;
        if (wrap) {
            // Folds the overhang back to the start, so an echo begun near the end of a loop is
            // heard at its beginning.
            idx %= n;
        } else if (idx >= n) {
            break;
        }
        dst[idx] += gain * src[i];
    }
}

// Quiet samples pass almost unchanged and loud ones approach 1 / drive. With drive 2, an input of
// 0.1 gives 0.099 and 1.0 gives 0.482. The drive must not be zero.
void SoftClip(Signal& s, double drive) {
    for (double& v : s) {
        v = Tanh(v * drive) / drive;
    }
}

// Returns 0 for an empty or silent signal, which Finish tests before dividing.
double Peak(const Signal& s) {
    double peak = 0.0;
    for (double v : s) {
        peak = std::max(peak, std::fabs(v));
    }
    return peak;
}

}  // namespace SfxSynth
