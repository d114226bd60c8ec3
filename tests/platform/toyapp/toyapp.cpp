// A toy application of the stand-in host, for the platform tests: registers typed commands and
// LISP functions (one of them bound to an export that does not exist) in its hst_app_init.
#include <cstdio>

#include "host/hst.h"

#define TOY_EXPORT extern "C" __attribute__((visibility("default")))

TOY_EXPORT int hst_app_init(void) {
    static const char* const kTable[][2] = {
        {"C:TOY", "toy_command"},      {"C:TOYMISSING", "toy_not_there"}, {"TOY_TYPES", "toy_types"},
        {"TOY_LIST", "toy_list"},      {"C:TOYLOOP", "toy_loop"},         {"C:TOYASK", "toy_ask"},
        {"TOY_INVOKE", "toy_invoke"},
    };
    for (const auto& row : kTable)
        if (hst_register(row[0], row[1]) != RTNORM) return 0;
    return 1;
}

TOY_EXPORT int hst_app_exit(void) {
    hst_printf("\ntoy exit");
    return 0;
}

TOY_EXPORT int toy_command(void) {
    hst_printf("\ntoy ran");
    return RTNORM;
}

// The result types of the arguments, as a list of shorts.
TOY_EXPORT int toy_types(void) {
    hst_resbuf *head = nullptr, **tail = &head;
    for (const hst_resbuf* a = hst_getargs(); a; a = a->rbnext) {
        *tail = hst_newrb(RTSHORT);
        (*tail)->resval.rint = a->restype;
        tail = &(*tail)->rbnext;
    }
    hst_retnil();
    int status = head ? hst_retlist(head) : RTNORM;
    hst_relrb(head);
    return status;
}

// (1 2.5 "A" (1.0 2.0 3.0) ("X" . 1)) built as a node chain.
TOY_EXPORT int toy_list(void) {
    double p[3] = {1, 2, 3};
    hst_resbuf* list = hst_newrb(RTSHORT);
    list->resval.rint = 1;
    hst_resbuf* n = list->rbnext = hst_newrb(RTREAL);
    n->resval.rreal = 2.5;
    n = n->rbnext = hst_newrb(RTSTR);
    n->resval.rstring = hst_strmalloc(2);
    n->resval.rstring[0] = 'A';
    n = n->rbnext = hst_newrb(RT3DPOINT);
    for (int k = 0; k < 3; ++k) n->resval.rpoint[k] = p[k];
    n = n->rbnext = hst_newrb(RTLB);
    n = n->rbnext = hst_newrb(RTSTR);
    n->resval.rstring = hst_strmalloc(2);
    n->resval.rstring[0] = 'X';
    n = n->rbnext = hst_newrb(RTDOTE);
    n = n->rbnext = hst_newrb(RTSHORT);
    n->resval.rint = 1;
    n->rbnext = hst_newrb(RTLE);
    int status = hst_retlist(list);
    hst_relrb(list);
    return status;
}

// Polls for a user break up to 1000 times and prints how many polls it took.
TOY_EXPORT int toy_loop(void) {
    int polls = 0;
    while (polls < 1000) {
        ++polls;
        if (hst_usrbrk()) break;
    }
    hst_printf("\npolls %d", polls);
    return RTNORM;
}

TOY_EXPORT int toy_ask(void) {
    int value = 0;
    int status = hst_getint("\nNumber: ", &value);
    hst_printf("\nstatus %d value %d", status, value);
    return status == RTNORM ? RTNORM : status;
}

// Calls TOY_LIST through hst_invoke and returns its result.
TOY_EXPORT int toy_invoke(void) {
    hst_resbuf* call = hst_newrb(RTSTR);
    call->resval.rstring = hst_strmalloc(9);
    std::snprintf(call->resval.rstring, 9, "TOY_LIST");
    hst_resbuf* result = nullptr;
    int status = hst_invoke(call, &result);
    hst_relrb(call);
    if (status == RTNORM) hst_retlist(result);
    hst_relrb(result);
    return status;
}
