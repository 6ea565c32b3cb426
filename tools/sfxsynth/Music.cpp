#include "Music.h"

#include <cstddef>

namespace SfxSynth {

namespace {

constexpr double kBeat = 2.0 / 3.0;  // 90 beats per minute
constexpr int kBars = 8;
constexpr double kLoop = kBars * 4 * kBeat;

struct Chord {
    double bass;
    double pad[4];
};

// Cadd9, Am7, Fmaj7, G6: two bars each.
const Chord kChords[] = {
    {48, {60, 64, 67, 74}},
    {45, {57, 60, 64, 67}},
    {41, {53, 57, 60, 64}},
    {43, {55, 59, 62, 64}},
};

struct MelodyNote {
    int eighth;  // position in eighth notes from the start of the loop
    double note;
    int eighths;
};

// C major pentatonic; the last phrase leads back into the first.
const MelodyNote kMelody[] = {
    {0, 76, 2},  {2, 79, 2},  {4, 81, 3},  {7, 79, 1},  {8, 76, 2},  {10, 74, 2}, {12, 72, 4},
    {16, 69, 2}, {18, 72, 2}, {20, 76, 3}, {23, 74, 1}, {24, 72, 2}, {26, 69, 2}, {28, 67, 4},
    {32, 69, 2}, {34, 72, 2}, {36, 74, 2}, {38, 76, 2}, {40, 79, 3}, {43, 76, 1}, {44, 74, 4},
    {48, 74, 2}, {50, 76, 2}, {52, 79, 2}, {54, 81, 2}, {56, 79, 3}, {59, 74, 1}, {60, 76, 4},
};

// Two slightly detuned voices with a touch of second and third harmonic: warm, no filter needed.
void AddPad(Signal& s, int rate, double start, double length, double note) {
    for (double cents : {-5.0, 5.0}) {
        const double f = MidiHz(note + cents / 100.0);
        const double harmonics[][2] = {{1.0, 0.06}, {2.0, 0.015}, {3.0, 0.006}};
        for (const auto& h : harmonics) {
            AddNote(s, rate,
                    {.start = start,
                     .length = length,
                     .f0 = f * h[0],
                     .amp = h[1],
                     .attack = 0.9,
                     .release = 1.4,
                     .phase = cents > 0 ? 0.25 : 0.0},
                    true);
        }
    }
}

const std::vector<Partial> kPluck = {{1.0, 1.0, 0.7},   {2.0, 0.5, 0.35},  {3.0, 0.28, 0.2},
                                     {4.0, 0.14, 0.12}, {5.0, 0.08, 0.08}, {6.0, 0.04, 0.05}};

}  // namespace

Signal MakeMusic(int rate) {
    Signal pads(static_cast<size_t>(Samples(kLoop, rate)), 0.0);
    Signal bass = pads;
    Signal pluck = pads;

    for (int c = 0; c < 4; ++c) {
        const Chord& chord = kChords[c];
        const double start = c * 8 * kBeat;
        for (double n : chord.pad) {
            AddPad(pads, rate, start, 8 * kBeat + 1.0, n);
        }
        for (int half = 0; half < 2; ++half) {
            AddNote(bass, rate,
                    {.start = start + half * 4 * kBeat,
                     .length = 4 * kBeat,
                     .f0 = MidiHz(chord.bass),
                     .amp = 0.22,
                     .attack = 0.02,
                     .decay = 1.6,
                     .release = 0.3},
                    true);
            AddNote(bass, rate,
                    {.start = start + half * 4 * kBeat,
                     .length = 4 * kBeat,
                     .f0 = 2 * MidiHz(chord.bass),
                     .amp = 0.05,
                     .attack = 0.02,
                     .decay = 0.8,
                     .release = 0.3},
                    true);
        }
        // A soft broken chord on the offbeats, an octave below the melody.
        for (int i = 0; i < 4; ++i) {
            const double t = start + (2 * i + 1) * kBeat;
            AddStruck(pluck, rate, t, 1.2, MidiHz(chord.pad[i % 4]), 0.07, kPluck, true, 0.006);
        }
    }
    for (const MelodyNote& m : kMelody) {
        const double t = m.eighth * kBeat / 2;
        AddStruck(pluck, rate, t, m.eighths * kBeat / 2 + 0.8, MidiHz(m.note), 0.16, kPluck, true,
                  0.004);
    }

    // Dotted-eighth echo of the plucks, wrapped around the loop like everything else.
    Signal music = pads;
    Mix(music, bass, rate, 0.0, 1.0, true);
    Mix(music, pluck, rate, 0.0, 1.0, true);
    Mix(music, pluck, rate, 0.75 * kBeat, 0.3, true);
    Mix(music, pluck, rate, 1.5 * kBeat, 0.1, true);
    return music;
}

}  // namespace SfxSynth
