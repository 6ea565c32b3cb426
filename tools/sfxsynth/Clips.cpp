/*
 * Synthesises the game's sound effects and its music loop from code, then saves them as WAV files.
 * Each recipe function returns a mono buffer built by layering oscillator notes, struck partials
 * and filtered noise from the Dsp helpers. MakeClips passes each buffer through Make, where Finish
 * fades one-shots and sets the peak, so inside a recipe the balance between layers matters more
 * than the absolute level. WriteClips then encodes the finished list. Noise comes from generators
 * seeded with constants inside the recipes, so changing a seed or the order of draws changes the
 * sound.
 */
#include "Clips.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "Dsp.h"
#include "Music.h"
#include "Wav.h"

namespace SfxSynth {

namespace {

// Recipes pass this same rate to the buffer, the notes and the filters. Mixing rates within one
// recipe would shift its pitches, times and cutoffs.
constexpr int kRate = 44100;

// The buffer gets its final size here: unwrapped AddNote, AddNoise and Mix calls drop what runs
// past the end instead of growing it. Silence(0.09) holds 3969 samples.
Signal Silence(double seconds) {
    return Signal(static_cast<size_t>(Samples(seconds, kRate)), 0.0);
}

// Short fades keep one-shots from clicking; then the peak goes to `peakDb`.
void Finish(Clip& clip, double peakDb) {
    Signal& s = clip.samples;
    if (!clip.loop) {
        // Capping both fades at the buffer size keeps the indexes in range for very short clips,
        // and an empty buffer skips the loops altogether. At 44100 Hz the fades are 44 and 529
        // samples long.
        const int in = std::min<int>(Samples(0.001, clip.rate), static_cast<int>(s.size()));
        const int out = std::min<int>(Samples(0.012, clip.rate), static_cast<int>(s.size()));
        for (int i = 0; i < in; ++i) {
            s[i] *= static_cast<double>(i) / in;
        }
        // Runs backwards from the end: i = 0 is the last sample, which becomes exactly zero.
        for (int i = 0; i < out; ++i) {
            s[s.size() - 1 - i] *= static_cast<double>(i) / out;
        }
    }
    // Measured after the fades, because they may have lowered the loudest sample. With a peak of
    // 1.6 and a target of -3 dB the gain is 0.708 / 1.6, about 0.44. A silent or empty buffer is
    // left alone, which avoids dividing by zero.
    const double peak = Peak(s);
    if (peak > 0.0) {
        const double gain = DbToGain(peakDb) / peak;
        for (double& v : s) {
            v *= gain;
        }
    }
}

// The rate is only recorded, never used to resample, so it must be the rate the samples were
// rendered at. The same goes for loop: it skips the fades but does not make a buffer seamless.
Clip Make(const char* path, Signal samples, double peakDb, bool loop = false, int rate = kRate) {
    Clip clip{path, rate, loop, std::move(samples)};
    Finish(clip, peakDb);
    return clip;
}

// A filtered noise burst: clicks, cracks and transients.
Signal Burst(uint64_t seed, double length, double decay, Biquad filter) {
    Signal s = Silence(length);
    Rng rng(seed);
    // The noise starts at full scale, so the level after filtering depends on how much the filter
    // lets through; callers make up for that with their Mix gain, for example 2.2 in Bomb. The
    // filter is a private copy and starts with an empty history.
    AddNoise(s, kRate, rng, 0.0, length, 1.0, 0.0005, decay);
    filter.Run(s);
    return s;
}

// Fields are ratio, level and decay in seconds. Higher partials are quieter and die sooner, and
// the slightly stretched 3.01 and 4.17 keep the tone from sounding like a plain harmonic note.
const std::vector<Partial> kBell = {
    {1.0, 1.0, 0.30}, {2.0, 0.35, 0.16}, {3.01, 0.18, 0.09}, {4.17, 0.08, 0.05}};

// A rising glide with a bell on top. The bell enters at 0.09 s, before the glide ends, and its
// 1320 Hz is a fifth above the glide's final 880 Hz. It ends at 0.09 + 0.27 = 0.36 s, exactly the
// buffer length.
Signal PopupShow() {
    Signal s = Silence(0.36);
    AddNote(s, kRate,
            {.length = 0.2,
             .f0 = 420,
             .f1 = 880,
             .amp = 0.8,
             .attack = 0.01,
             .decay = 0.09,
             .release = 0.04});
    AddStruck(s, kRate, 0.09, 0.27, 1320, 0.35, kBell);
    return s;
}

// A noise click supplies the edge, and two short tones the body, the lower starting an octave
// below the upper (950 against 1900 Hz). Fields left out of the braces take Note's defaults, so
// both tones have a 10 ms release.
Signal Button() {
    Signal s = Silence(0.09);
    Mix(s, Burst(101, 0.01, 0.0015, Biquad::Highpass(2000, 0.7, kRate)), kRate, 0.0, 0.5);
    AddNote(s, kRate,
            {.length = 0.08, .f0 = 1900, .f1 = 1500, .amp = 0.7, .attack = 0.0005, .decay = 0.012});
    AddNote(s, kRate, {.length = 0.08, .f0 = 950, .amp = 0.35, .attack = 0.001, .decay = 0.02});
    return s;
}

Signal Bomb() {
    Signal s = Silence(1.6);
    AddNote(s, kRate,
            {.length = 1.5,
             .f0 = 110,
             .f1 = 36,
             .amp = 1.0,
             .attack = 0.004,
             .decay = 0.45,
             .release = 0.3});
    AddNote(s, kRate,
            {.length = 1.5,
             .f0 = 58,
             .f1 = 30,
             .amp = 0.6,
             .attack = 0.01,
             .decay = 0.6,
             .release = 0.3});
    Mix(s, Burst(301, 1.5, 0.35, Biquad::Lowpass(900, 0.8, kRate)), kRate, 0.0, 2.2);
    Mix(s, Burst(302, 0.1, 0.02, Biquad::Highpass(3000, 0.7, kRate)), kRate, 0.0, 0.6);
    // The layers are summed before clipping so that they distort together. With a drive of 2 the
    // output stays within ±0.5, and layer gains decide how hard it saturates; Finish later resets
    // the overall peak.
    SoftClip(s, 2.0);
    // Comes after the clipper because clipping creates new high harmonics, which this filter
    // tames.
    Biquad::Lowpass(5000, 0.7, kRate).Run(s);
    return s;
}

// Plates are plastic: a few inharmonic modes, quickly damped, over a short tick.
Signal Hit(uint64_t seed, double freq, double tickFreq, const std::vector<Partial>& modes) {
    // The modes are ratios to freq, so one table can be moved to another pitch. With freq 340 and
    // a ratio of 6.8 the highest mode lies at 2312 Hz. The seed changes only the tick.
    Signal s = Silence(0.32);
    AddStruck(s, kRate, 0.0, 0.32, freq, 0.8, modes);
    Mix(s, Burst(seed, 0.01, 0.002, Biquad::Bandpass(tickFreq, 1.2, kRate)), kRate, 0.0, 1.5);
    return s;
}

Signal OnWin() {
    Signal s = Silence(1.75);
    const double run[] = {67, 72, 76, 79};  // G4 C5 E5 G5
    // Notes start every 0.11 s but last 0.14 s, so neighbours overlap. The fourth runs from 0.33
    // to 0.47 s and reaches into the chord that starts at 0.45 s.
    for (int i = 0; i < 4; ++i) {
        AddNote(s, kRate,
                {.start = 0.11 * i,
                 .length = 0.14,
                 .f0 = MidiHz(run[i]),
                 .amp = 0.5,
                 .attack = 0.008,
                 .decay = 0.2,
                 .release = 0.04,
                 .wave = Wave::Saw});
    }
    const double chord[] = {72, 76, 79, 84};  // C major, C6 on top
    for (double n : chord) {
        AddNote(s, kRate,
                {.start = 0.45,
                 .length = 1.3,
                 .f0 = MidiHz(n),
                 .amp = 0.35,
                 .attack = 0.02,
                 .decay = 0.9,
                 .release = 0.35,
                 .wave = Wave::Saw});
    }
    Biquad::Lowpass(2800, 0.7, kRate).Run(s);
    // Added after the low-pass so that the bell keeps its brightness: its fundamental is about
    // 2093 Hz and its second partial, near 4186 Hz, would be dulled by the 2800 Hz cutoff.
    AddStruck(s, kRate, 0.45, 1.2, MidiHz(96), 0.15, kBell);
    return s;
}

// Three layers start together: a thump falling from 190 to 85 Hz, a dull tick, and a faint
// metallic ping whose two partials fade within hundredths of a second.
Signal Pin() {
    Signal s = Silence(0.25);
    AddNote(s, kRate,
            {.length = 0.22,
             .f0 = 190,
             .f1 = 85,
             .amp = 1.0,
             .attack = 0.001,
             .decay = 0.05,
             .release = 0.05});
    Mix(s, Burst(801, 0.01, 0.002, Biquad::Lowpass(4000, 0.7, kRate)), kRate, 0.0, 0.8);
    AddStruck(s, kRate, 0.0, 0.1, 2300, 0.25, {{1.0, 1.0, 0.015}, {1.47, 0.5, 0.01}});
    return s;
}

// A ratchet turning ever faster while its pitch rises, then the screw comes free.
Signal Unpin() {
    Signal s = Silence(0.38);
    // The sweep gets its own buffer so that the ratchet modulation below does not touch the final
    // pop.
    Signal sweep = Silence(0.3);
    AddNote(sweep, kRate,
            {.length = 0.3,
             .f0 = 300,
             .f1 = 1000,
             .amp = 0.8,
             .attack = 0.01,
             .release = 0.03,
             .wave = Wave::Triangle});
    double ratchet = 0.0;
    for (size_t i = 0; i < sweep.size(); ++i) {
        const double u = static_cast<double>(i) / sweep.size();
        // The phase is summed step by step because the rate itself changes, from 25 to nearly 50
        // teeth per second. Over 0.3 s that averages 37.5, or about 11 teeth.
        ratchet += (25.0 + 25.0 * u) / kRate;
        // Only the positive half of the sine counts, and squaring narrows it. The gain therefore
        // rests at 0.5 for half of each cycle and rises to 1.0 at the tooth.
        const double tooth = std::max(0.0, Sin(kTwoPi * ratchet));
        sweep[i] *= 0.5 + 0.5 * tooth * tooth;
    }
    Mix(s, sweep, kRate, 0.0, 1.0);
    // The pop starts 20 ms before the sweep ends, so the release of one covers the attack of the
    // other.
    AddNote(s, kRate,
            {.start = 0.28,
             .length = 0.09,
             .f0 = 1200,
             .f1 = 1500,
             .amp = 0.4,
             .attack = 0.002,
             .decay = 0.02});
    return s;
}

// Two clicks of the mechanism 70 ms apart, then two bells a fourth apart. The second bell ends at
// 0.22 + 0.48 = 0.7 s, the end of the buffer.
Signal Unlock() {
    Signal s = Silence(0.7);
    Mix(s, Burst(1001, 0.02, 0.003, Biquad::Bandpass(3500, 1.0, kRate)), kRate, 0.0, 1.4);
    Mix(s, Burst(1002, 0.02, 0.004, Biquad::Bandpass(2600, 1.0, kRate)), kRate, 0.07, 1.4);
    AddStruck(s, kRate, 0.12, 0.55, MidiHz(88), 0.5, kBell);  // E6
    AddStruck(s, kRate, 0.22, 0.48, MidiHz(93), 0.5, kBell);  // A6
    return s;
}

// Two strokes of a saw per second, built only from parts that repeat each second, so the clip
// loops without a seam.
Signal Sawing() {
    const int n = kRate;  // one second
    Signal noise(n);
    Rng rng(1101);
    for (double& v : noise) {
        v = rng.Bipolar();
    }
    // Both filters work on copies of the same noise, and they run circularly because a filter
    // starting from silence would leave a step at the loop point.
    Signal body = noise;
    Biquad::Bandpass(2600, 1.4, kRate).RunCircular(body);
    Signal grit = noise;
    Biquad::Highpass(5500, 0.7, kRate).RunCircular(grit);
    Signal buzz(n, 0.0);
    // 180 Hz fits a whole number of cycles into the second, and with no attack, decay or release
    // the level stays flat, so the end meets the start.
    AddNote(
        buzz, kRate,
        {.length = 1.0, .f0 = 180, .amp = 0.25, .attack = 0.0, .release = 0.0, .wave = Wave::Saw},
        true);
    Signal s(n);
    for (int i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kRate;
        // This sine makes one cycle per second; squaring it gives the two strokes, peaking at 0.25
        // and 0.75 s. The swell runs between 0.3 and 1.0, and is 0.3 at the loop point.
        const double stroke = Sin(kPi * t * 2.0);  // two strokes per second
        const double swell = 0.3 + 0.7 * stroke * stroke;
        // Keep this a whole number of cycles per clip, or the teeth jump at the seam.
        const double teeth = 0.5 + 0.5 * Sin(kTwoPi * 90.0 * t);  // 90 teeth per second
        s[i] = swell *
               (body[i] * (0.55 + 0.45 * teeth * teeth * teeth) + 0.2 * grit[i] + buzz[i] * teeth);
    }
    Biquad::Lowpass(7000, 0.7, kRate).RunCircular(s);
    return s;
}

Signal GetReward() {
    Signal s = Silence(1.15);
    const double notes[] = {84, 88, 91, 96, 100};  // C6 E6 G6 C7 E7
    for (int i = 0; i < 5; ++i) {
        // Each bell starts 70 ms after the last and is shortened by the same amount, so all end
        // with the buffer. The fifth starts at 0.28 s and lasts 0.87 s.
        AddStruck(s, kRate, 0.07 * i, 1.15 - 0.07 * i, MidiHz(notes[i]), 0.5, kBell);
    }
    for (double n : {72.0, 76.0, 79.0}) {
        AddNote(s, kRate,
                {.length = 1.1,
                 .f0 = MidiHz(n),
                 .amp = 0.18,
                 .attack = 0.05,
                 .decay = 0.5,
                 .release = 0.3,
                 .wave = Wave::Triangle});
    }
    return s;
}

// Two bells a fifth apart; the second starts at 0.09 s and lasts 0.46 s, filling the buffer
// exactly.
Signal GetItem() {
    Signal s = Silence(0.55);
    AddStruck(s, kRate, 0.0, 0.55, MidiHz(79), 0.6, kBell);   // G5
    AddStruck(s, kRate, 0.09, 0.46, MidiHz(86), 0.6, kBell);  // D6
    return s;
}

// The glide rises a fifth, from 660 to 990 Hz, and the struck tone lies an octave above its start.
Signal Progress() {
    Signal s = Silence(0.22);
    AddNote(s, kRate,
            {.length = 0.12,
             .f0 = 660,
             .f1 = 990,
             .amp = 0.6,
             .attack = 0.004,
             .decay = 0.05,
             .release = 0.03});
    AddStruck(s, kRate, 0.05, 0.17, 1320, 0.3, {{1.0, 1.0, 0.06}, {2.0, 0.2, 0.03}});
    return s;
}

Signal Collect() {
    Signal s = Silence(0.5);
    AddNote(s, kRate,
            {.length = 0.075,
             .f0 = MidiHz(83),
             .amp = 0.5,
             .attack = 0.001,
             .release = 0.005,
             .wave = Wave::Square});  // B5
    // Starts exactly where the first note stops. The first holds its level because its decay is
    // left at 0, while this one rings down.
    AddNote(s, kRate,
            {.start = 0.075,
             .length = 0.425,
             .f0 = MidiHz(88),
             .amp = 0.5,
             .attack = 0.001,
             .decay = 0.12,
             .release = 0.05,
             .wave = Wave::Square});
    Biquad::Lowpass(6000, 0.7, kRate).Run(s);
    return s;
}

Signal Tap() {
    Signal s = Silence(0.06);
    AddStruck(s, kRate, 0.0, 0.06, 800, 0.8, {{1.0, 1.0, 0.012}, {2.6, 0.4, 0.006}});
    Mix(s, Burst(1701, 0.006, 0.0015, Biquad::Lowpass(3000, 0.7, kRate)), kRate, 0.0, 0.7);
    return s;
}

const std::vector<Partial> kCoin = {{1.0, 1.0, 0.12}, {2.76, 0.3, 0.05}, {5.4, 0.15, 0.03}};

Signal AddCoin() {
    Signal s = Silence(0.7);
    Rng rng(1801);
    const double pitches[] = {2093.0, 2349.3, 2637.0, 2793.8};
    double t = 0.0;
    for (int i = 0; i < 3; ++i) {
        // Pitch, noise and timing all draw from one generator, so order matters: each AddNoise
        // call uses 441 draws here, and changing its length would change the later pitches and
        // gaps. Draws are independent, so a pitch can repeat.
        const double f = pitches[rng.Next() % 4];
        AddStruck(s, kRate, t, 0.7 - t, f, 0.7 - 0.12 * i, kCoin);
        AddNoise(s, kRate, rng, t, 0.01, 0.08, 0.0005, 0.002);
        t += 0.075 + 0.02 * rng.Uniform();
    }
    return s;
}

// A soft low double buzz: "not there", without the sting of an error.
Signal Refuse() {
    Signal s = Silence(0.24);
    // The second buzz starts at 0.11 s, 20 ms after the first ends, which keeps the two apart.
    // Each sinks by about a whole tone.
    for (int i = 0; i < 2; ++i) {
        AddNote(s, kRate,
                {.start = 0.11 * i,
                 .length = 0.09,
                 .f0 = 196.0,
                 .f1 = 174.6,
                 .amp = 0.6,
                 .attack = 0.004,
                 .decay = 0.05,
                 .release = 0.02,
                 .wave = Wave::Square});
    }
    Biquad::Lowpass(1400, 0.7, kRate).Run(s);
    return s;
}

Signal UpdateCoin() {
    Signal s = Silence(0.5);
    const double steps[] = {84, 86, 88, 91, 93, 96, 98};  // pentatonic, rising
    for (int i = 0; i < 7; ++i) {
        const double t = 0.055 * i;
        // Each step is a little louder, from 0.6 up to 0.96, and the length shrinks so that the
        // last, starting at 0.33 s, still ends with the buffer.
        AddStruck(s, kRate, t, 0.5 - t, MidiHz(steps[i]), 0.6 + 0.06 * i,
                  {{1.0, 1.0, 0.03}, {2.76, 0.25, 0.015}});
    }
    return s;
}

}  // namespace

std::vector<Clip> MakeClips() {
    // Three sets of modes make the hits sound like different plates; within each, higher modes are
    // weaker and shorter.
    const std::vector<Partial> hit1 = {
        {1.0, 1.0, 0.06}, {2.32, 0.5, 0.035}, {4.25, 0.3, 0.02}, {6.8, 0.15, 0.012}};
    const std::vector<Partial> hit2 = {
        {1.0, 1.0, 0.05}, {1.59, 0.6, 0.04}, {3.1, 0.35, 0.02}, {5.2, 0.2, 0.01}};
    const std::vector<Partial> hit3 = {{1.0, 1.0, 0.08}, {2.76, 0.45, 0.04}, {5.4, 0.25, 0.02}};

    std::vector<Clip> clips;
    // The music is rendered and labelled with its own rate; both arguments must stay the same.
    // Only this clip and Sawing are marked as loops.
    clips.push_back(Make("Audio/Musics/Music", MakeMusic(kMusicRate), -3.0, true, kMusicRate));
    clips.push_back(Make("Audio/Screw/PopupShow", PopupShow(), -3.0));
    clips.push_back(Make("Audio/Screw/Button", Button(), -4.0));
    clips.push_back(Make("Audio/Screw/bomb", Bomb(), -1.0));
    clips.push_back(Make("Audio/Screw/hit1", Hit(401, 340, 3000, hit1), -2.0));
    clips.push_back(Make("Audio/Screw/hit2", Hit(501, 520, 4500, hit2), -2.0));
    clips.push_back(Make("Audio/Screw/hit3", Hit(601, 240, 2000, hit3), -2.0));
    clips.push_back(Make("Audio/Screw/OnWin", OnWin(), -1.0));
    clips.push_back(Make("Audio/Screw/Pin", Pin(), -1.0));
    clips.push_back(Make("Audio/Screw/UnPin", Unpin(), -1.5));
    clips.push_back(Make("Audio/Screw/Unlock", Unlock(), -1.5));
    clips.push_back(Make("Audio/Screw/Sawing", Sawing(), -3.0, true));
    clips.push_back(Make("Audio/Screw/GetReward", GetReward(), -1.5));
    clips.push_back(Make("Audio/Screw/GetItem", GetItem(), -2.0));
    clips.push_back(Make("Audio/Screw/Progress", Progress(), -4.0));
    clips.push_back(Make("Audio/Screw/04_Collect", Collect(), -2.0));
    clips.push_back(Make("Audio/Screw/tap", Tap(), -5.0));
    clips.push_back(Make("Audio/Screw/AddCoin", AddCoin(), -2.0));
    clips.push_back(Make("Audio/Screw/UpdateCoin", UpdateCoin(), -3.0));
    clips.push_back(Make("Audio/Screw/Refuse", Refuse(), -4.0));
    return clips;
}

bool WriteClips(const std::vector<Clip>& clips, const std::string& resourcesDir,
                std::string& error) {
    namespace fs = std::filesystem;
    // Stops at the first failure; files written before it stay on disk.
    for (const Clip& clip : clips) {
        const fs::path file = fs::path(resourcesDir) / (clip.path + ".wav");
        // The error code keeps create_directories from throwing. Its value is not examined: if the
        // folder is missing, opening the file fails and the stream test below reports it.
        std::error_code ec;
        fs::create_directories(file.parent_path(), ec);
        const std::vector<uint8_t> bytes = EncodeWav(clip.samples, clip.rate);
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            error = "cannot write " + file.string();
            return false;
        }
    }
    return true;
}

}  // namespace SfxSynth
