// makesound: writes the start sound, a soft two-note chime, as a 22050 Hz
// mono 16-bit PCM WAV file.
//
//   makesound <path/to/discario.wav>
//
// Missing folders on the way are created. Exit status 0 on success, 1 on a
// usage error, 2 when the file cannot be written.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr int SampleRate = 22050;
constexpr double Duration = 1.5;   // seconds
constexpr double PeakLevel = 0.6;  // of full scale, leaves headroom for players

struct Note {
    double start;      // seconds
    double frequency;  // Hz
    double gain;
};

// A bell-like voice: a fundamental with a few softer, faster-fading partials,
// a short raised-cosine attack (no click) and an exponential decay.
double voice(const Note& note, double t)
{
    const double local = t - note.start;
    if (local < 0.0)
        return 0.0;
    constexpr double attack = 0.012;
    const double rise = local < attack ? 0.5 - 0.5 * std::cos(std::numbers::pi * local / attack) : 1.0;
    struct Partial {
        double ratio;
        double level;
        double decay;  // 1/s
    };
    static constexpr Partial partials[] = {{1.0, 1.00, 2.6}, {2.0, 0.35, 4.5}, {3.0, 0.12, 7.0}, {4.2, 0.05, 11.0}};
    double sum = 0.0;
    for (const Partial& p : partials)
        sum += p.level * std::exp(-p.decay * local) *
               std::sin(2.0 * std::numbers::pi * note.frequency * p.ratio * local);
    return note.gain * rise * sum;
}

void putLE(std::ofstream& out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.put(static_cast<char>((value >> (8 * i)) & 0xFFu));
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: makesound <output.wav>\n";
        return 1;
    }
    const std::filesystem::path path(argv[1]);

    // E5 then the B5 a fifth above: bright, short, unobtrusive.
    const std::vector<Note> notes = {{0.00, 659.26, 0.9}, {0.22, 987.77, 0.7}};

    const int count = static_cast<int>(SampleRate * Duration);
    std::vector<double> mix(static_cast<std::size_t>(count));
    double peak = 0.0;
    for (int i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / SampleRate;
        double s = 0.0;
        for (const Note& n : notes)
            s += voice(n, t);
        // The last 80 ms fade to silence so the file never ends on a step.
        const double tail = Duration - t;
        if (tail < 0.08)
            s *= tail / 0.08;
        mix[static_cast<std::size_t>(i)] = s;
        peak = std::max(peak, std::abs(s));
    }
    const double scale = peak > 0.0 ? PeakLevel * 32767.0 / peak : 0.0;

    std::error_code ec;
    if (path.has_parent_path())
        std::filesystem::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) {
        std::cerr << "makesound: cannot write " << path.string() << '\n';
        return 2;
    }

    const auto dataBytes = static_cast<std::uint32_t>(count * 2);
    out.write("RIFF", 4);
    putLE(out, 36 + dataBytes, 4);
    out.write("WAVEfmt ", 8);
    putLE(out, 16, 4);  // fmt chunk size
    putLE(out, 1, 2);   // PCM
    putLE(out, 1, 2);   // mono
    putLE(out, SampleRate, 4);
    putLE(out, SampleRate * 2, 4);  // byte rate
    putLE(out, 2, 2);               // block align
    putLE(out, 16, 2);              // bits per sample
    out.write("data", 4);
    putLE(out, dataBytes, 4);
    for (double s : mix) {
        const auto v = static_cast<std::int16_t>(std::lround(std::clamp(s * scale, -32768.0, 32767.0)));
        putLE(out, static_cast<std::uint16_t>(v), 2);
    }
    out.close();
    if (!out) {
        std::cerr << "makesound: error writing " << path.string() << '\n';
        return 2;
    }
    return 0;
}
