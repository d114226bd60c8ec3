// Section requests: making, copying and freeing them, and the defaults of the section
// configuration that every graph run starts from.
#include <initializer_list>
#include <cstdlib>
#include <cstring>

#include "ormesa/dialogs.h"
#include "ormesa/sections.h"
#include "ormesa/sections_requests.h"

namespace {

// strncpy writes no terminator when the text has size - 1 characters or more, so the last byte is
// set by hand and a longer text is cut. The size must be at least 1.
void CopyText(char* field, size_t size, const char* text) {
    std::strncpy(field, text, size - 1);
    field[size - 1] = '\0';
}

// *copy := a new copy of `text` (null stays null); false when memory fails.
bool DuplicateText(char** copy, const char* text) {
    *copy = nullptr;
    if (!text) return true;
    const size_t size = std::strlen(text) + 1;
    *copy = static_cast<char*>(std::malloc(size));
    if (!*copy) return false;
    std::memcpy(*copy, text, size);
    return true;
}

void FreeLogs(SectionLog* log) {
    while (log) {
        SectionLog* next = log->next;
        std::free(log);
        log = next;
    }
}

// The log records of `source` copied in order; false when memory fails (*out then holds
// the records copied so far).
bool CopyLogs(SectionLog** out, const SectionLog* source) {
    *out = nullptr;
    // The link is the place for the next copy: first *out, then the next field of the last copy.
    // Each copy is ended with null before it is linked, so a list left by a failure can still be
    // walked and freed.
    for (SectionLog** link = out; source; source = source->next) {
        SectionLog* copy = static_cast<SectionLog*>(std::malloc(sizeof(SectionLog)));
        if (!copy) return false;
        std::memcpy(copy->data, source->data, sizeof copy->data);
        copy->next = nullptr;
        *link = copy;
        link = &copy->next;
    }
    return true;
}

// A copy of one request for a new list (next null); null after the out-of-memory alert.
SectionRequest* CopyOneRequest(const SectionRequest* source) {
    SectionRequest* copy = NewSectionRequest();
    if (!copy) {
        NoMemoryAlert();
        return nullptr;
    }
    *copy = *source;
    // After the plain assignment the copy still holds the source's pointers. They must all be
    // cleared before anything can fail, or FreeSectionRequest on the half-made copy would free
    // memory of the source.
    copy->next = nullptr;
    // Nothing the source owns may be shared by the copy.
    copy->first = SurfaceRef{};
    copy->second = SurfaceRef{};
    std::memset(copy->records, 0, sizeof copy->records);
    copy->logs = nullptr;
    copy->label = copy->label2 = nullptr;
    // The chain stops at the first failure, and what it did not reach is still null and can be
    // freed. Of both surface references only the name is carried over, not the surface pointer or
    // the samples.
    const bool done = CopyRefName(&copy->first, &source->first) == 0 &&
                      CopyRefName(&copy->second, &source->second) == 0 && CopyLogs(&copy->logs, source->logs) &&
                      DuplicateText(&copy->label, source->label) && DuplicateText(&copy->label2, source->label2);
    if (done) return copy;
    NoMemoryAlert();
    FreeSectionRequest(copy);
    return nullptr;
}

}  // namespace

SectionRequest* NewSectionRequest() {
    SectionRequest* request = static_cast<SectionRequest*>(std::calloc(1, sizeof(SectionRequest)));
    if (request) request->color = 256;
    return request;
}

// A source without a name counts as success and leaves the destination alone. A name already in
// the destination is overwritten, not freed.
int CopyRefName(SurfaceRef* destination, const SurfaceRef* source) {
    if (!destination || !source || !source->name) return 0;
    char* copy = nullptr;
    if (!DuplicateText(&copy, source->name)) {
        NoMemoryAlert();
        return 1;
    }
    destination->name = copy;
    return 0;
}

// Returns 1 when a copy fails; *out then holds the requests copied before it, which are the
// caller's to free.
int CopySectionRequests(SectionRequest** out, const SectionRequest* source) {
    if (!out) return 0;
    *out = nullptr;
    for (SectionRequest** link = out; source; source = source->next) {
        SectionRequest* copy = CopyOneRequest(source);
        if (!copy) return 1;
        *link = copy;
        link = &copy->next;
    }
    return 0;
}

void FreeRefData(SurfaceRef* ref) {
    std::free(ref->name);
    ref->name = nullptr;
    FreeRefRunData(ref);
}

// Drops the samples but keeps name and surface. The pointers are nulled because FreeSectionRequest
// reaches each reference twice, through FreeRefData and again through FreeRequestRunData.
void FreeRefRunData(SurfaceRef* ref) {
    std::free(ref->points);
    std::free(ref->neighbourTable);
    ref->points = nullptr;
    ref->neighbourTable = nullptr;
    ref->count = ref->capacity = 0;
    ref->farthest = 0;
}

// Names and labels stay, as does the request itself, so this also suits a request on the stack
// such as the one in CapWorker, which frees those texts on its own.
void FreeRequestRunData(SectionRequest* request) {
    FreeRefRunData(&request->first);
    FreeRefRunData(&request->second);
    for (SurfaceRecord& record : request->records) FreeSurfaceData(&record);
    FreeLogs(request->logs);
    request->logs = nullptr;
}

void FreeSectionRequest(SectionRequest* request) {
    if (!request) return;
    std::free(request->label);
    std::free(request->label2);
    FreeRefData(&request->first);
    FreeRefData(&request->second);
    FreeRequestRunData(request);
    std::free(request);
}

void FreeSectionRequests(SectionRequest* list) {
    while (list) {
        SectionRequest* next = list->next;
        FreeSectionRequest(list);
        list = next;
    }
}

// Sets just the fields below; the rest of SectionConfig keeps its values.
void SectionDefaults() {
    SectionConfigRecord& c = SectionConfig;
    CopyText(c.scale_kind, sizeof c.scale_kind, "linear");
    CopyText(c.path_kind, sizeof c.path_kind, "extended");
    CopyText(c.fill_style, sizeof c.fill_style, "sing_poly");
    CopyText(c.graph_space, sizeof c.graph_space, "model_sp");
    CopyText(c.axes_layer, sizeof c.axes_layer, "om_axes");
    CopyText(c.grid_layer, sizeof c.grid_layer, "om_grid");
    CopyText(c.text_layer, sizeof c.text_layer, "om_text");
    c.graph_rows = c.graph_columns = c.row_order = 1;
    c.layer_2d_choice = 1;
    c.graph_draw_mode = 1;
}
