// Section requests: copies own their texts and share nothing with the source, the section
// defaults keep the logs layer and the dialog-edited fields.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "ormesa/sections.h"
#include "ormesa/sections_requests.h"

namespace {

// The copy is a separate malloc block with room for the terminator, so a request can own it and
// FreeSectionRequests can release it with the list.
char* Text(const char* t) {
    char* copy = static_cast<char*>(std::malloc(std::strlen(t) + 1));
    std::strcpy(copy, t);
    return copy;
}

TEST(SectionRequests, CopiesOwnTheirTextsAndShareNothing) {
    SurfaceRecord surface{};
    SectionRequest* source = nullptr;
    // link holds the address of the pointer to fill next, first the head and then each next field,
    // so the list runs A, B, C with no special case for the first request.
    SectionRequest** link = &source;
    for (const char* name : {"A", "B", "C"}) {
        SectionRequest* r = NewSectionRequest();
        ASSERT_EQ(r->color, 256);
        r->first.name = Text(name);
        // The surface lives on this test's stack and is merely borrowed, so freeing the source
        // must leave it alone, and a copy must start with no surface.
        r->first.surface = &surface;
        r->first.points = static_cast<double*>(std::calloc(3, sizeof(double)));
        r->first.count = r->first.capacity = 1;
        r->label = Text("TERRAIN");
        // Embedded records that hold data must not be shared (a double free otherwise).
        r->records[0].Points = static_cast<double*>(std::calloc(3, sizeof(double)));
        r->records[0].PCount = 1;
        r->logs = static_cast<SectionLog*>(std::calloc(1, sizeof(SectionLog)));
        std::strcpy(r->logs->data, name);
        *link = r;
        link = &r->next;
    }
    SectionRequest* copy = nullptr;
    ASSERT_EQ(CopySectionRequests(&copy, source), 0);
    const SectionRequest* s = source;
    int n = 0;
    // Both lists advance together: the assertion on s stops a copy that is too long, and the count
    // of 3 after the loop catches one that is too short.
    for (const SectionRequest* c = copy; c; c = c->next, s = s->next, ++n) {
        ASSERT_NE(s, nullptr);
        EXPECT_STREQ(c->first.name, s->first.name);
        EXPECT_NE(c->first.name, s->first.name);
        EXPECT_EQ(c->first.surface, nullptr);
        EXPECT_EQ(c->first.points, nullptr);
        EXPECT_EQ(c->second.name, nullptr);
        EXPECT_STREQ(c->label, "TERRAIN");
        EXPECT_NE(c->label, s->label);
        EXPECT_EQ(c->records[0].Points, nullptr);
        ASSERT_NE(c->logs, nullptr);
        EXPECT_NE(c->logs, s->logs);
        EXPECT_STREQ(c->logs->data, s->logs->data);
        EXPECT_EQ(c->color, 256);
    }
    EXPECT_EQ(n, 3);
    // Both lists are freed, so a block they shared would be released twice here.
    FreeSectionRequests(copy);
    FreeSectionRequests(source);

    SectionRequest* empty = source;  // anything: a null source gives an empty list
    EXPECT_EQ(CopySectionRequests(&empty, nullptr), 0);
    // The pointer was non-null before the call, so null here proves that the output was written.
    EXPECT_EQ(empty, nullptr);
    EXPECT_EQ(CopySectionRequests(nullptr, nullptr), 0);
}

TEST(SectionRequests, DefaultsKeepTheLogsLayerAndTheDialogFields) {
    // SectionConfig is global, so it is saved by value and put back at the end; the checks are
    // EXPECT, which lets a failure still reach the restore.
    const SectionConfigRecord before = SectionConfig;
    std::strcpy(SectionConfig.axes_layer, "MINE");
    std::strcpy(SectionConfig.logs_layer, "WELLS");
    // The starting values differ from the expected defaults, as 4 against 1 row, so a field that
    // was not reset shows up.
    SectionConfig.graph_rows = 4;
    SectionConfig.layer_2d_choice = 0;
    SectionConfig.back_grid = 1;
    SectionDefaults();
    EXPECT_STREQ(SectionConfig.axes_layer, "om_axes");
    EXPECT_STREQ(SectionConfig.grid_layer, "om_grid");
    EXPECT_STREQ(SectionConfig.text_layer, "om_text");
    EXPECT_STREQ(SectionConfig.logs_layer, "WELLS");
    EXPECT_STREQ(SectionConfig.fill_style, "sing_poly");
    EXPECT_STREQ(SectionConfig.scale_kind, "linear");
    EXPECT_EQ(SectionConfig.graph_rows, 1);
    EXPECT_EQ(SectionConfig.graph_columns, 1);
    EXPECT_EQ(SectionConfig.layer_2d_choice, 1);
    EXPECT_EQ(SectionConfig.back_grid, 1);
    SectionConfig = before;
}

}  // namespace
