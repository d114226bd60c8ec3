// Command-line questions: prompt text with the default, input rules, and the one result
// contract (0 value, 1 failed or cancelled, -1 another keyword).
#include "ormesa/prompts.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "host/hst.h"
#include "ormesa/messages.h"
#include "ormesa/numbers.h"
#include "ormesa/options.h"

namespace {

enum : int { MsgWindowFirst = 460, MsgWindowCorner = 461, MsgYesNoKeywords = 462,
             MsgYes = 394, MsgSlopeUnitNames = 1269 };
// AskKeyword adds NoEmptyBit when there is no default to fall back on, so that a bare Enter is
// refused.
constexpr int PromptBit = 256, NoEmptyBit = 1, CornerBits = 33;
constexpr size_t PromptSize = 512;
constexpr size_t SlopeReplyLength = 98;

// "<lead>question <default>: " or "<lead>question: ".
void BuildPrompt(char* out, const char* lead, const char* question, const char* dflt) {
    if (dflt)
        std::snprintf(out, PromptSize, "%s%s <%s>: ", lead, question ? question : "", dflt);
    else
        std::snprintf(out, PromptSize, "%s%s: ", lead, question ? question : "");
}

void CopyReply(char* to, const char* from) {
    // `to` must hold PromptReplySize bytes; a null `to` drops the reply. The self-copy is skipped
    // because snprintf must not read from the buffer it writes.
    if (to && to != from) std::snprintf(to, PromptReplySize, "%s", from ? from : "");
}

// A keyword answer (hst_getkword) with the default taken on Enter; 0 or 1.
int AskKeyword(const char* question, const char* keywords, const char* dflt, char* answer) {
    char prompt[PromptSize];
    BuildPrompt(prompt, "\n", question, dflt);
    hst_initget(dflt ? PromptBit : PromptBit | NoEmptyBit, keywords);
    char reply[PromptReplySize] = "";
    const int st = hst_getkword(prompt, reply);
    // An empty reply with RTNORM counts as Enter and falls through to the default below.
    if (st == RTNORM && reply[0]) {
        CopyReply(answer, reply);
        return 0;
    }
    // The default is copied on a cancel too, so a caller must test the result before it uses
    // `answer`.
    if (dflt) CopyReply(answer, dflt);
    return st == RTNORM || st == RTNONE ? 0 : 1;
}

// Asks for a slope text for `s` in the current unit; a non-empty reply is read with
// ParseSlopeText. `replied` tells whether the record changed.
int AskSlope(const char* question, SlopeSetting* s, bool* replied) {
    // Read once, so the unit named in the prompt is the one stored with the reply.
    const int16_t unit = CurrentSlopeUnit();
    char shown[SlopeTextSize] = "";
    FormatSlopeText(s, shown);
    char prompt[PromptSize];
    // The unit names must be consecutive messages in unit order: unit 2 takes message 1271.
    std::snprintf(prompt, PromptSize, "%s %s <%s>:", question ? question : "",
                  GetMsg(MsgSlopeUnitNames + unit), shown);
    hst_initget(PromptBit, nullptr);
    char reply[PromptReplySize] = "";
    *replied = false;
    if (hst_getstring(1, prompt, reply) != RTNORM) return 1;
    // Enter keeps the setting: neither text nor unit is written and nothing is parsed.
    if (!reply[0]) return 0;
    *replied = true;
    // Text and unit must both be in the record before ParseSlopeText, which receives nothing else.
    // The reply is cut to 98 characters.
    std::snprintf(s->text, SlopeReplyLength + 1, "%s", reply);
    s->unit = unit;
    return ParseSlopeText(s);
}

}  // namespace

// `dflt` is only shown and copied to `text`, never parsed. Enter leaves *value alone, so the
// caller must preset it to match.
int GetIntDefault(int bits, const char* keywords, const char* question, const char* dflt,
                  int16_t* value, char* text) {
    char prompt[PromptSize];
    BuildPrompt(prompt, "", question, dflt);
    if (keywords && dflt) CopyReply(text, dflt);
    hst_initget(bits | PromptBit, keywords);
    int typed = 0;
    switch (hst_getint(prompt, &typed)) {
    case RTNONE:
        if (dflt) CopyReply(text, dflt);
        return 0;
    case RTNORM:
        if (value) *value = static_cast<int16_t>(typed);
        if (text) std::snprintf(text, PromptReplySize, "%d", typed);
        return 0;
    case RTKWORD:
        // Without a buffer the keyword cannot be fetched, so even "Auto" ends as -1 here, with
        // *value unchanged.
        if (!text) return -1;
        hst_getinput(text);
        // "Auto" is the one keyword that counts as a value: it is stored as 0 and returns 0.
        if (std::strcmp(text, "Auto") != 0) return -1;
        if (value) *value = 0;
        return 0;
    default: return 1;
    }
}

int GetRealDefault(int bits, const char* question, double* value) {
    char prompt[PromptSize];
    BuildPrompt(prompt, "", question, RealToText(*value));
    hst_initget(bits | PromptBit, nullptr);
    double typed = *value;
    const int st = hst_getreal(prompt, &typed);
    // Enter and cancel both leave the caller's number as it was.
    if (st == RTNORM) *value = typed;
    return st == RTNORM || st == RTNONE ? 0 : 1;
}

int GetDistDefault(int bits, const char* keywords, const char* question, const char* dflt,
                   double* value, char* keyword) {
    char prompt[PromptSize];
    BuildPrompt(prompt, "", question, dflt);
    hst_initget(bits | PromptBit, keywords);
    double typed = 0;
    char reply[PromptReplySize] = "";
    switch (hst_getdist(nullptr, prompt, &typed)) {
    case RTNORM: *value = typed; return 0;
    case RTNONE:
        // Any other default text is not turned into a number: with "0.0", Enter keeps what *value
        // held, so the caller sets it beforehand.
        if (dflt && std::strcmp(dflt, "Auto") == 0) *value = 0.0;
        return 0;
    case RTKWORD:
        hst_getinput(reply);
        // Copied before the "Auto" test, so the caller sees the keyword whichever result follows.
        CopyReply(keyword, reply);
        if (std::strcmp(reply, "Auto") != 0) return -1;
        *value = 0.0;
        return 0;
    default: return 1;
    }
}

int GetLongDefault(int bits, const char* question, int32_t* value) {
    char dflt[32];
    std::snprintf(dflt, sizeof dflt, "%ld", static_cast<long>(*value));
    char prompt[PromptSize];
    BuildPrompt(prompt, "", question, dflt);
    hst_initget(bits | PromptBit, nullptr);
    double typed = 0;
    // Read as a real and then limited to the 32-bit range: 3000000000 becomes 2147483647, and 12.9
    // is cut to 12.
    const int st = hst_getreal(prompt, &typed);
    if (st == RTNORM) {
        // NaN would fail both range comparisons and reach the integer cast, which is undefined for
        // it.
        if (std::isnan(typed)) return 1;
        *value = typed >= 2147483647.0    ? 2147483647
                 : typed <= -2147483648.0 ? -2147483647 - 1
                                          : static_cast<int32_t>(typed);
    }
    return st == RTNORM || st == RTNONE ? 0 : 1;
}

int GetKeywordDefault(const char* question, const char* keywords, const char* dflt,
                      char* answer) {
    return AskKeyword(question, keywords, dflt, answer);
}

int GetPointDefault(int bits, const char* keywords, const double* base, const char* question,
                    char* keyword, double* point) {
    hst_initget(bits | PromptBit, keywords);
    // The host works on a copy, so a cancel cannot disturb `point`, which must be initialised on
    // entry.
    double typed[3] = {point[0], point[1], point[2]};
    const int st = hst_getpoint(base, question, typed);
    if (st == RTNORM) {
        std::memcpy(point, typed, sizeof typed);
        return 0;
    }
    // Without keywords only a given point succeeds; Enter ends as 1 even when there is a base.
    if (!keywords) return 1;
    if (st == RTKWORD) {
        char reply[PromptReplySize] = "";
        hst_getinput(reply);
        CopyReply(keyword, reply);
        if (base) std::memcpy(point, base, sizeof typed);
        return -1;
    }
    if (st != RTNONE) return 1;
    // Compares the whole list, so Enter means "Max" only when that is the sole keyword offered.
    if (strcasecmp(keywords, "Max") == 0) {
        CopyReply(keyword, "Max");
        return -1;
    }
    // Enter takes the base point; with no base, `point` keeps its old coordinates and the result
    // is still 0.
    if (base) std::memcpy(point, base, sizeof typed);
    return 0;
}

int GetWindow(double* first, double* second, const char* question) {
    hst_prompt(question ? question : "");
    char keyword[PromptReplySize] = "";
    // With this keyword list Enter and "Max" both come back as -1, so 0 always means a point was
    // given.
    const int r = GetPointDefault(0, "Max", nullptr, GetMsg(MsgWindowFirst), keyword, first);
    if (r == 0) {
        hst_initget(CornerBits, nullptr);
        // If the corner fails, `first` already holds the new point.
        return hst_getcorner(first, GetMsg(MsgWindowCorner), second) == RTNORM ? 0 : 1;
    }
    if (r == -1 && strcasecmp(keyword, "Max") == 0) {
        // "Max" is reported as -1 with x and y zeroed in both corners; z is not touched.
        first[0] = first[1] = second[0] = second[1] = 0.0;
        return -1;
    }
    return 1;
}

int GetYesNo(const char* question, const char* dflt, uint8_t* flag) {
    char answer[PromptReplySize] = "";
    // On failure *flag is not written.
    if (AskKeyword(question, GetMsg(MsgYesNoKeywords), dflt, answer) != 0) return 1;
    // The match is exact, and Enter returns `dflt` itself, so a default of yes must be spelled
    // just like message 394.
    const char* yes = GetMsg(MsgYes);
    *flag = yes && std::strcmp(answer, yes) == 0 ? 1 : 0;
    return 0;
}

int GetSlopeText(const char* question, SlopeSetting* setting) {
    RefreshSlopeTexts();
    bool replied = false;
    return AskSlope(question, setting, &replied);
}

int GetSlopeValue(const char* question, double* value) {
    // AskSlope works on a record, so the bare number is wrapped in one whose text is made from the
    // value before the prompt shows it.
    SlopeSetting temporary{};
    temporary.value = *value;
    RefreshSlopeText(&temporary);
    bool replied = false;
    const int result = AskSlope(question, &temporary, &replied);
    // Without a reply the caller's number is not written at all.
    if (replied) *value = temporary.value;
    return result;
}
