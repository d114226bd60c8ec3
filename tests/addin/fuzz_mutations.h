// Damaged variants of small valid files for the mutation tests of the add-on's file readers:
// every truncation, random byte and bit flips, NUL bytes, lost or changed line ends, a very
// long line, and numbers swapped for huge, tiny, NaN and infinity texts. The random choices
// come from a fixed seed, so every run reads the same variants.
#pragma once
#include <cctype>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace fuzz {

// Texts that replace a number of a file.
inline const std::vector<std::string>& OddNumbers() {
    static const std::vector<std::string> texts = {
        "1e999", "-1e999", "1e-999", "nan", "NaN", "-nan", "inf", "-INF", "infinity",
        "99999999999999999999999999", "-99999999999999999999999999", "1.7976931348623157e308",
        "4.9e-324", "0x1p+1024", "1e", "-", ".", "+-1", "2147483648", "-2147483649", "65536",
        "-32769", "1.#INF", "0", "-0"};
    return texts;
}

// The start and end of every number (a digit run with an optional sign and point) of `text`.
inline std::vector<std::pair<size_t, size_t>> NumberSpans(const std::string& text) {
    std::vector<std::pair<size_t, size_t>> spans;
    for (size_t k = 0; k < text.size();) {
        if (!std::isdigit(static_cast<unsigned char>(text[k]))) {
            ++k;
            continue;
        }
        size_t a = k;
        if (a > 0 && (text[a - 1] == '-' || text[a - 1] == '+' || text[a - 1] == '.')) --a;
        while (k < text.size() && (std::isdigit(static_cast<unsigned char>(text[k])) || text[k] == '.')) ++k;
        spans.emplace_back(a, k);
    }
    return spans;
}

// One random damage of `text`.
inline std::string Damage(const std::string& text, std::mt19937& rng) {
    std::string out = text;
    auto pick = [&rng](size_t n) { return n ? static_cast<size_t>(rng() % n) : 0; };
    switch (rng() % 9) {
    case 0:  // byte flips
        for (int k = 1 + int(rng() % 4); k > 0 && !out.empty(); --k) out[pick(out.size())] = char(rng() & 0xFF);
        break;
    case 1:  // bit flips
        for (int k = 1 + int(rng() % 8); k > 0 && !out.empty(); --k) out[pick(out.size())] ^= char(1u << (rng() % 8));
        break;
    case 2:  // NUL bytes
        for (int k = 1 + int(rng() % 3); k > 0; --k) out.insert(pick(out.size() + 1), 1, '\0');
        break;
    case 3: {  // no line ends at all
        std::string joined;
        for (char c : out)
            if (c != '\n' && c != '\r') joined += c;
        out = joined;
        break;
    }
    case 4:  // every LF a CR
        for (char& c : out)
            if (c == '\n') c = '\r';
        break;
    case 5:  // a very long line
        out.insert(pick(out.size() + 1), std::string(5000 + pick(20000), "x9 ;,.-e\t"[pick(9)]));
        break;
    case 6: {  // a number swapped for an odd text
        const auto spans = NumberSpans(out);
        if (spans.empty()) break;
        const auto [a, b] = spans[pick(spans.size())];
        out.replace(a, b - a, OddNumbers()[pick(OddNumbers().size())]);
        break;
    }
    case 7: {  // a span cut out or doubled
        const size_t a = pick(out.size() + 1), n = pick(out.size() - a + 1);
        if (rng() & 1) out.erase(a, n);
        else out.insert(a, out.substr(a, n));
        break;
    }
    default:  // a very long number
        out.insert(pick(out.size() + 1), std::string(400 + pick(2000), '9'));
        break;
    }
    return out;
}

// The variants of `seeds`: every truncation of each seed, `perSeed` random damages of each,
// and each seed with every number replaced by each odd text.
inline std::vector<std::string> Variants(const std::vector<std::string>& seeds, int perSeed = 120,
                                         uint32_t seed = 0x5EED0CF) {
    std::mt19937 rng(seed);
    std::vector<std::string> out;
    for (const std::string& s : seeds) {
        for (size_t n = 0; n < s.size(); ++n) out.push_back(s.substr(0, n));
        for (int k = 0; k < perSeed; ++k) {
            std::string v = Damage(s, rng);
            if (rng() % 3 == 0) v = Damage(v, rng);  // some twice damaged
            out.push_back(v);
        }
        for (const std::string& odd : OddNumbers()) {
            std::string v = s;
            const auto spans = NumberSpans(s);
            for (auto it = spans.rbegin(); it != spans.rend(); ++it) v.replace(it->first, it->second - it->first, odd);
            out.push_back(v);
        }
    }
    return out;
}

}  // namespace fuzz
