// A minor, 138 beats per minute, four rows to the beat, sixteen to the bar:
//   intro  Am G         pad swell, riser, snare roll
//   A      Am F C G     full groove, lead melody with echo
//   A'     Am F C G     answer phrase with harmony in thirds
//   B      Dm G C E     chorus, higher melody, tom fill
//   break  Am F C G     no kick, long vibrato notes
//   var    F G Em Am    half-time drums, sliding bass line
//   build  F G          snare roll and riser
//   A A' B again, then B' and an outro that fades out on A minor.
// The groove starts 3.5 seconds in and the first A, A' and B run until 24 seconds, so the
// strongest part plays while the show does.
#include "song.hpp"

#include <array>
#include <stdexcept>
#include <string>
#include <string_view>

#include "synth.hpp"

namespace datagen {

namespace {

enum Channel : int {
    kChKick,
    kChSnare,
    kChHats,
    kChFx,
    kChBass,
    kChLead,
    kChEcho,
    kChArp,
    kChPadA,
    kChPadB,
    kChPadC,
    kChHarmony,
};

constexpr int kBar = 16;

uint8_t vol(int v) {
    return uint8_t(0x10 + (v < 0 ? 0 : (v > 64 ? 64 : v)));
}

// "A4", "C#5", "G#3": XM note number.
uint8_t note(std::string_view name) {
    static constexpr int kPitch[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    if (name.size() < 2 || name[0] < 'A' || name[0] > 'G') throw std::invalid_argument("bad note");
    int pc = kPitch[name[0] - 'A'];
    size_t i = 1;
    if (name[i] == '#') {
        ++pc;
        ++i;
    }
    if (i >= name.size() || name[i] < '0' || name[i] > '7')
        throw std::invalid_argument("bad octave");
    return uint8_t((name[i] - '0') * 12 + pc + 1);
}

struct Chord {
    uint8_t bass;  // root in the bass register
    uint8_t arp;   // root of the arpeggio
    uint8_t arp_param;
    std::array<uint8_t, 3> pad;
};

Chord chord(std::string_view name) {
    if (name == "Am") return {note("A2"), note("A4"), 0x37, {note("A3"), note("C4"), note("E4")}};
    if (name == "F") return {note("F2"), note("F4"), 0x47, {note("A3"), note("C4"), note("F4")}};
    if (name == "C") return {note("C3"), note("C5"), 0x47, {note("G3"), note("C4"), note("E4")}};
    if (name == "G") return {note("G2"), note("G4"), 0x47, {note("G3"), note("B3"), note("D4")}};
    if (name == "Dm") return {note("D3"), note("D5"), 0x37, {note("A3"), note("D4"), note("F4")}};
    if (name == "E") return {note("E2"), note("E4"), 0x47, {note("G#3"), note("B3"), note("E4")}};
    if (name == "Em") return {note("E2"), note("E4"), 0x37, {note("G3"), note("B3"), note("E4")}};
    throw std::invalid_argument("unknown chord");
}

XmCell& cell(XmPattern& p, int row, int ch) {
    if (row < 0 || row >= p.rows) throw std::out_of_range("row outside the pattern");
    return p.at(row, ch);
}

void hit(XmPattern& p, int row, int ch, uint8_t n, uint8_t ins, int v) {
    XmCell& c = cell(p, row, ch);
    c.note = n;
    c.instrument = ins;
    c.volume = vol(v);
}

void effect(XmPattern& p, int row, int ch, uint8_t fx, uint8_t param) {
    XmCell& c = cell(p, row, ch);
    c.effect = fx;
    c.param = param;
}

// ---- drums --------------------------------------------------------------------------------------

// One bar of drums; each string has a character per row ('.' = nothing).
//   kick:  x full, k soft        snare: x full, g ghost
//   hats:  c closed, C accented closed, o open
void drums(XmPattern& p, int bar, std::string_view kick, std::string_view snare,
           std::string_view hats) {
    const int base = bar * kBar;
    for (int i = 0; i < kBar; ++i) {
        const int row = base + i;
        if (i < int(kick.size()) && kick[size_t(i)] != '.')
            hit(p, row, kChKick, note("C4"), kKick, kick[size_t(i)] == 'x' ? 64 : 40);
        if (i < int(snare.size()) && snare[size_t(i)] != '.')
            hit(p, row, kChSnare, note("C4"), kSnare, snare[size_t(i)] == 'x' ? 64 : 22);
        if (i < int(hats.size()) && hats[size_t(i)] != '.') {
            const char h = hats[size_t(i)];
            hit(p, row, kChHats, note("C4"), h == 'o' ? kOpenHat : kClosedHat, h == 'c' ? 34 : 52);
        }
    }
}

// A snare roll from row `from` to `to` (exclusive), every `step` rows, getting louder.
void snare_roll(XmPattern& p, int from, int to, int step, int v0, int v1) {
    for (int row = from; row < to; row += step)
        hit(p, row, kChSnare, note("C4"), kSnare, v0 + (v1 - v0) * (row - from) / (to - from));
}

// Toms are the kick pitched up and bent down.
void tom(XmPattern& p, int row, std::string_view pitch) {
    hit(p, row, kChKick, note(pitch), kKick, 56);
    effect(p, row, kChKick, kFxPortaDown, 0x0C);
    if (row + 1 < p.rows) effect(p, row + 1, kChKick, kFxPortaDown, 0x0C);
}

void crash(XmPattern& p, int row, int v = 56) {
    hit(p, row, kChFx, note("C4"), kCrash, v);
}

// A noise riser over `rows` rows: the pitch slides up while the volume column fades it in.
void riser(XmPattern& p, int from, int rows) {
    hit(p, from, kChFx, note("C4"), kRiser, 6);
    for (int r = from + 1; r < from + rows; ++r) {
        effect(p, r, kChFx, kFxPortaUp, 0x02);
        if (r % 2 == 0) cell(p, r, kChFx).volume = 0x71;  // volume column: slide up 1 per tick
    }
}

// ---- harmony ------------------------------------------------------------------------------------

// One bar of bass from a figure: R root, O octave, 5 fifth, - key off, . nothing.
void bass_bar(XmPattern& p, int bar, const Chord& c, std::string_view figure) {
    for (int i = 0; i < int(figure.size()) && i < kBar; ++i) {
        const int row = bar * kBar + i;
        switch (figure[size_t(i)]) {
            case 'R':
                hit(p, row, kChBass, c.bass, kBass, 60);
                break;
            case 'O':
                hit(p, row, kChBass, uint8_t(c.bass + 12), kBass, 50);
                break;
            case '5':
                hit(p, row, kChBass, uint8_t(c.bass + 7), kBass, 52);
                break;
            case '-':
                cell(p, row, kChBass).note = kKeyOff;
                break;
            default:
                break;
        }
    }
}

// The chord as an arpeggio: a pluck every `step` rows, arpeggio effect on every row.
void arp_bar(XmPattern& p, int bar, const Chord& c, int v, int step = 2, int rows = kBar) {
    for (int i = 0; i < rows; ++i) {
        const int row = bar * kBar + i;
        if (i % step == 0) hit(p, row, kChArp, c.arp, kArp, v);
        effect(p, row, kChArp, kFxArpeggio, c.arp_param);
    }
}

void pad_bar(XmPattern& p, int bar, const Chord& c, int v) {
    static constexpr int kChannels[3] = {kChPadA, kChPadB, kChPadC};
    static constexpr uint8_t kPan[3] = {0x40, 0x80, 0xC0};
    for (int i = 0; i < 3; ++i) {
        hit(p, bar * kBar, kChannels[i], c.pad[size_t(i)], kPad, v);
        effect(p, bar * kBar, kChannels[i], kFxPanning, kPan[i]);
    }
}

// Volume slides on the pad voices for rows [from, to), every `every` rows.
void pad_slide(XmPattern& p, int from, int to, int every, uint8_t param) {
    for (int row = from; row < to; row += every)
        for (int ch : {kChPadA, kChPadB, kChPadC}) effect(p, row, ch, kFxVolumeSlide, param);
}

// ---- melodies -----------------------------------------------------------------------------------

// A line of notes, written as "A4:4 C#5:2v r:4 ...": pitch, length in rows, then flags:
//   v vibrato after the first row      p slide into the note from the one before
//   f fall off over the last two rows  d die away (volume column fade) after the first row
// "r" is a rest (key off); "_" holds the note before. Returns the row after the last note.
int melody(XmPattern& p, int ch, int row, std::string_view line, uint8_t ins, int v) {
    size_t pos = 0;
    while (pos < line.size()) {
        if (line[pos] == ' ' || line[pos] == '|') {
            ++pos;
            continue;
        }
        size_t end = line.find(' ', pos);
        if (end == std::string_view::npos) end = line.size();
        const std::string_view token = line.substr(pos, end - pos);
        pos = end;
        const size_t colon = token.find(':');
        if (colon == std::string_view::npos) throw std::invalid_argument("note without length");
        const std::string_view pitch = token.substr(0, colon);
        size_t k = colon + 1;
        int length = 0;
        while (k < token.size() && token[k] >= '0' && token[k] <= '9')
            length = length * 10 + (token[k++] - '0');
        const std::string_view flags = token.substr(k);
        if (length <= 0 || row + length > p.rows)
            throw std::out_of_range("melody runs past the pattern");
        auto has = [&](char f) { return flags.find(f) != std::string_view::npos; };

        if (pitch == "r") {
            cell(p, row, ch).note = kKeyOff;
        } else if (pitch != "_") {
            XmCell& c = cell(p, row, ch);
            c.note = note(pitch);
            c.volume = vol(v);
            if (has('p')) {
                effect(p, row, ch, kFxTonePorta, ch == kChBass ? 0x18 : 0x10);
            } else {
                c.instrument = ins;
            }
        }
        for (int i = 1; i < length; ++i) {
            const int r = row + i;
            if (has('p') && i < 3) {
                effect(p, r, ch, kFxTonePorta, 0x00);
            } else if (has('f') && i >= length - 2) {
                effect(p, r, ch, kFxPortaDown, 0x08);
            } else if (has('v') && i >= 2) {
                effect(p, r, ch, kFxVibrato, 0x44);
            }
            if (has('d')) cell(p, r, ch).volume = 0x61;  // volume column: slide down 1 per tick
        }
        row += length;
    }
    return row;
}

// The lead again `delay` rows later, quieter and on the right: a tape echo.
void echo(XmPattern& p, int delay, double level) {
    for (int row = p.rows - 1 - delay; row >= 0; --row) {
        const XmCell& src = p.at(row, kChLead);
        XmCell& dst = p.at(row + delay, kChEcho);
        dst = src;
        if (src.volume >= 0x10 && src.volume <= 0x50)
            dst.volume = vol(int((src.volume - 0x10) * level + 0.5));
        if (src.note != 0 && src.note != kKeyOff && src.instrument != 0) {
            dst.effect = kFxPanning;
            dst.param = 0xD0;
        }
    }
}

// A diatonic third below the lead, in A minor; over an E major chord the scale takes G sharp.
void harmony(XmPattern& p, int from_row, int to_row, int v,
             const std::array<const char*, 4>& chords) {
    for (int row = from_row; row < to_row; ++row) {
        const XmCell& src = p.at(row, kChLead);
        XmCell& dst = p.at(row, kChHarmony);
        dst = src;
        if (src.note == 0 || src.note == kKeyOff) continue;
        const bool raised = std::string_view(chords[size_t(row / kBar)]) == "E";
        const int scale[7] = {9, 11, 0, 2, 4, 5, raised ? 8 : 7};
        const int pc = (src.note - 1) % 12;
        int down = 3;  // a note outside the scale gets a minor third
        for (int i = 0; i < 7; ++i) {
            if (scale[i] == pc) down = (pc - scale[(i + 5) % 7] + 12) % 12;
        }
        dst.note = uint8_t(src.note - down);
        dst.volume = vol(v);
        if (src.instrument != 0) {
            dst.effect = kFxPanning;
            dst.param = 0x30;
        }
    }
}

void key_off_all(XmPattern& p, int row) {
    for (int ch = 0; ch < p.channels; ++ch) {
        XmCell& c = p.at(row, ch);
        c = XmCell{};
        c.note = kKeyOff;
    }
}

// ---- the parts ----------------------------------------------------------------------------------

constexpr const char* kLeadA =
    "A4:4 C5:2 E5:2 A5:6v G5:2 | F5:6v E5:2 C5:4 A4:4 | G5:4 E5:2 C5:2 E5:4 G5:4 | D5:8v B4:4 G4:4";
constexpr const char* kLeadA2 =
    "A4:4 C5:2 E5:2 A5:6v G5:2 | F5:6v E5:2 C5:4 F5:4 | G5:4 A5:2 G5:2 E5:4 C5:4 | B4:4 D5:4 G5:8v";
constexpr const char* kLeadB =
    "F5:4 A5:4 D6:6v C6:2 | B5:6v A5:2 G5:4 D5:4 | E5:4 G5:2 C6:2 E6:4 D6:2 C6:2 | B5:8v G#5:4 "
    "E5:4";
constexpr const char* kLeadB2 =
    "F5:2 E5:2 F5:2 A5:2 D6:6v C6:2 | B5:6v C6:2 D6:4 B5:4 | C6:4 G5:2 E5:2 C6:4 E6:4p | "
    "D6:4 C6:2 B5:2 C6:2 B5:2 G#5:4f";
constexpr const char* kLeadBreak =
    "E5:8v D5:4 C5:4 | C5:8v A4:4 C5:4 | E5:8v G5:4 E5:4 | D5:12v r:4";
constexpr const char* kLeadOutro =
    "A5:8v E5:4 C5:4 | F5:6v E5:2 C5:4 A4:4 | B4:6v C5:2 D5:4 G5:4 | A5:16vd";
constexpr const char* kBassVariation =
    "F2:3 F2:1 A2:2 C3:2 F3:4p E3:2 C3:2 | G2:3 G2:1 B2:2 D3:2 G3:4p F3:2 D3:2 | "
    "E2:3 E2:1 G2:2 B2:2 E3:4p D3:2 B2:2 | A2:3 A2:1 C3:2 E3:2 A3:6p G3:2";

constexpr const char* kKick4 = "x...x...x...x...";
constexpr const char* kSnare24 = "....x.......x...";
constexpr const char* kHats = "c.occ.occ.occ.oC";

void groove(XmPattern& p, const std::array<const char*, 4>& chords, std::string_view bass_figure) {
    for (int bar = 0; bar < 4; ++bar) {
        const Chord c = chord(chords[size_t(bar)]);
        drums(p, bar, kKick4, bar == 3 ? "....x.......x.gx" : kSnare24, kHats);
        bass_bar(p, bar, c, bass_figure);
        arp_bar(p, bar, c, 24);
        pad_bar(p, bar, c, 34);
    }
}

XmPattern intro() {
    XmPattern p(32, kSongChannels);
    pad_bar(p, 0, chord("Am"), 16);
    pad_slide(p, 1, 10, 1, 0x10);
    pad_bar(p, 1, chord("G"), 44);
    arp_bar(p, 0, chord("Am"), 18);
    arp_bar(p, 1, chord("G"), 24);
    drums(p, 0, "", "", "c.c.c.c.c.c.c.c.");
    drums(p, 1, kKick4, "", "c.occ.occ.occ.oc");
    snare_roll(p, 24, 32, 1, 20, 60);
    bass_bar(p, 1, chord("G"), "R.R.R.R.O.O.O.O.");
    riser(p, 0, 32);
    return p;
}

XmPattern main_a() {
    XmPattern p(64, kSongChannels);
    groove(p, {"Am", "F", "C", "G"}, "R.O.R.O.R.O.R.O.");
    crash(p, 0);
    melody(p, kChLead, 0, kLeadA, kLead, 54);
    echo(p, 3, 0.4);
    return p;
}

XmPattern main_a2() {
    XmPattern p(64, kSongChannels);
    groove(p, {"Am", "F", "C", "G"}, "R.RO.RO.R.RO.RO5");
    crash(p, 0);
    melody(p, kChLead, 0, kLeadA2, kLead, 54);
    harmony(p, 32, 64, 28, {"Am", "F", "C", "G"});
    echo(p, 3, 0.4);
    return p;
}

XmPattern chorus(bool second) {
    XmPattern p(64, kSongChannels);
    groove(p, {"Dm", "G", "C", "E"}, "R.O.R.O.R.O.R.O5");
    crash(p, 0, 60);
    if (second) {
        crash(p, 32);
        melody(p, kChLead, 0, kLeadB2, kLead, 56);
    } else {
        melody(p, kChLead, 0, kLeadB, kLead, 56);
    }
    harmony(p, 0, 64, 30, {"Dm", "G", "C", "E"});
    echo(p, 3, 0.35);
    // Tom fill into the next part.
    for (int row = 56; row < 64; ++row) p.at(row, kChKick) = XmCell{};
    tom(p, 56, "D#5");
    tom(p, 58, "C5");
    tom(p, 60, "A4");
    tom(p, 62, "F4");
    snare_roll(p, 60, 64, 1, 30, 56);
    return p;
}

XmPattern breakdown() {
    XmPattern p(64, kSongChannels);
    const std::array<const char*, 4> chords = {"Am", "F", "C", "G"};
    for (int bar = 0; bar < 4; ++bar) {
        const Chord c = chord(chords[size_t(bar)]);
        drums(p, bar, bar == 0 ? "x..............." : "", "", "c...c...c...c.c.");
        bass_bar(p, bar, c, "R.......O.....-.");
        arp_bar(p, bar, c, 22);
        pad_bar(p, bar, c, 40);
    }
    melody(p, kChLead, 0, kLeadBreak, kLead, 48);
    echo(p, 3, 0.45);
    return p;
}

XmPattern variation() {
    XmPattern p(64, kSongChannels);
    const std::array<const char*, 4> chords = {"F", "G", "Em", "Am"};
    for (int bar = 0; bar < 4; ++bar) {
        const Chord c = chord(chords[size_t(bar)]);
        drums(p, bar, "x.........x.....", "........x.......", "cCcCcCcCcCcCcCcC");
        pad_bar(p, bar, c, 36);
        if (bar >= 2) arp_bar(p, bar, c, 20);
    }
    melody(p, kChBass, 0, kBassVariation, kBass, 58);
    melody(p, kChLead, 32, "r:8 E5:2 G5:2 B5:4 | A5:8v E5:4 C5:4", kLead, 46);
    echo(p, 3, 0.45);
    return p;
}

XmPattern build() {
    XmPattern p(32, kSongChannels);
    drums(p, 0, kKick4, "", "c.c.c.c.c.c.c.c.");
    drums(p, 1, "x.x.x.x.x.x.x.x.", "", "cccccccccccccccc");
    snare_roll(p, 0, 16, 2, 20, 40);
    snare_roll(p, 16, 32, 1, 40, 64);
    bass_bar(p, 0, chord("F"), "R.R.R.R.R.R.R.R.");
    bass_bar(p, 1, chord("G"), "R.R.R.R.O.O.O.O.");
    pad_bar(p, 0, chord("F"), 30);
    pad_bar(p, 1, chord("G"), 40);
    arp_bar(p, 0, chord("F"), 22);
    arp_bar(p, 1, chord("G"), 28);
    melody(p, kChLead, 0, "r:16 | G4:2 A4:2 B4:2 D5:2 G5:8v", kLead, 50);
    echo(p, 3, 0.4);
    riser(p, 0, 32);
    return p;
}

XmPattern outro() {
    XmPattern p(64, kSongChannels);
    const std::array<const char*, 4> chords = {"Am", "F", "G", "Am"};
    for (int bar = 0; bar < 4; ++bar) {
        const Chord c = chord(chords[size_t(bar)]);
        if (bar < 2) drums(p, bar, kKick4, kSnare24, kHats);
        if (bar == 2) drums(p, bar, "x...............", "", "c.c.c.c.c.c.c.c.");
        pad_bar(p, bar, c, bar == 3 ? 40 : 34);
        if (bar < 3) arp_bar(p, bar, c, 24 - bar * 6);
    }
    crash(p, 0);
    bass_bar(p, 0, chord("Am"), "R.O.R.O.R.O.R.O.");
    bass_bar(p, 1, chord("F"), "R.O.R.O.R.O.R.O.");
    bass_bar(p, 2, chord("G"), "R.......R.......");
    bass_bar(p, 3, chord("Am"), "R...........-...");
    pad_slide(p, 49, 63, 2, 0x01);
    melody(p, kChLead, 0, kLeadOutro, kLead, 50);
    echo(p, 3, 0.4);
    key_off_all(p, 63);
    return p;
}

}  // namespace

XmModule compose_song() {
    XmModule m;
    m.name = "three";
    m.tracker = "datagen";
    m.channels = kSongChannels;
    m.speed = 6;
    m.bpm = 138;
    m.linear_frequencies = true;
    m.patterns = {intro(),     main_a(), main_a2(),    chorus(false), breakdown(),
                  variation(), build(),  chorus(true), outro()};
    m.orders = {0, 1, 2, 3, 4, 5, 6, 1, 2, 3, 7, 8};
    m.instruments = make_instruments();
    return m;
}

}  // namespace datagen
