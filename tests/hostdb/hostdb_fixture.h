// Fixture of the drawing-database tests: a fresh host per test, entity and table lists copied
// into plain values, and small helpers around the HST calls.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "host/hst.h"
#include "hostdb_host.h"

// A host list copied out of its nodes (the nodes are released).
class List {
public:
    // One host node as plain values. The code tells which field has a meaning; the others hold
    // whatever the same node gave for them.
    struct Node {
        int code;
        std::string text;
        int16_t i16 = 0;
        int32_t i32 = 0;
        double real = 0;
        std::array<double, 3> point{};
        int64_t name[2] = {0, 0};
    };
    // Takes the chain over: it is released at the end, so the caller must not use or release it
    // again. A null chain, as the host returns for an erased entity, gives an empty list.
    explicit List(hst_resbuf* chain = nullptr) {
        for (const hst_resbuf* n = chain; n; n = n->rbnext) {
            Node x{n->restype, "", n->resval.rint, n->resval.rlong, n->resval.rreal, {}, {}};
            std::copy(n->resval.rpoint, n->resval.rpoint + 3, x.point.begin());
            x.name[0] = n->resval.rlname[0];
            x.name[1] = n->resval.rlname[1];
            // Numbers are copied whatever the code is, but rstring may be followed only when the
            // code says the value is a text.
            if (IsText(n->restype) && n->resval.rstring) x.text = n->resval.rstring;
            nodes_.push_back(x);
        }
        hst_relrb(chain);
    }
    bool empty() const { return nodes_.empty(); }
    // Needs a list that is not empty; check empty() first when the entity may be missing.
    const Node& front() const { return nodes_.front(); }
    bool Has(int code) const { return Find(code) != nullptr; }
    // This and the next readers answer for the first node with the code. A missing code gives a
    // value no test expects, so it cannot be taken for an empty text or a zero.
    std::string Text(int code) const { return Find(code) ? Find(code)->text : "<none>"; }
    int Short(int code) const { return Find(code) ? Find(code)->i16 : -99999; }
    double Real(int code) const { return Find(code) ? Find(code)->real : -99999; }
    std::array<double, 3> Point(int code) const {
        return Find(code) ? Find(code)->point : std::array<double, 3>{-99999, -99999, -99999};
    }
    std::vector<int> Codes() const {
        std::vector<int> codes;
        for (const Node& n : nodes_) codes.push_back(n.code);
        return codes;
    }

private:
    // The codes whose text is copied: 0 to 9 and RTSTR. A node with another code keeps an empty
    // text.
    static bool IsText(int code) { return (code >= 0 && code <= 9) || code == RTSTR; }
    const Node* Find(int code) const {
        for (const Node& n : nodes_)
            if (n.code == code) return &n;
        return nullptr;
    }
    std::vector<Node> nodes_;
};

class HostDb : public ::testing::Test {
protected:
    // Handles start again at 1 after a reset, which is why tests can name entities by fixed
    // handles.
    void SetUp() override { ResetHost(); }

    // hst_entmake (or hst_tblmake) of a built list, which is released; -5001 for no list.
    static int Make(hst_resbuf* list, bool table = false) {
        // A list that could not be built counts as a refused entity. Otherwise the list is
        // released whatever the host answered, so a caller passes a fresh one each time.
        if (!list) return RTERROR;
        int status = table ? hst_tblmake(list) : hst_entmake(list);
        hst_relrb(list);
        return status;
    }
    static List Get(const hst_name e) { return List(hst_entget(e)); }
    static List Last() {
        hst_name e;
        // Without a visible entity the result is an empty list, not a failure.
        return hst_entlast(e) == RTNORM ? Get(e) : List();
    }
    static List Table(const char* table, const char* name) { return List(hst_tblsearch(table, name, 0)); }
    static void SetText(const char* var, const char* value) {
        hst_resbuf v{};
        v.restype = RTSTR;
        v.resval.rstring = const_cast<char*>(value);
        // A failure here ends this helper but not the test that called it.
        ASSERT_EQ(hst_setvar(var, &v), RTNORM) << var;
    }
    static void SetShort(const char* var, int value) {
        hst_resbuf v{};
        v.restype = RTSHORT;
        v.resval.rint = static_cast<int16_t>(value);
        ASSERT_EQ(hst_setvar(var, &v), RTNORM) << var;
    }
    // Handles of a set's members, blank-separated, in set order.
    static std::string SetHandles(const hst_name set) {
        std::string out;
        // Starts at 0, so a set whose length cannot be read gives an empty text.
        int32_t n = 0;
        hst_sslength(set, &n);
        for (int32_t i = 0; i < n; ++i) {
            hst_name e;
            hst_ssname(set, i, e);
            out += (i ? " " : "") + Get(e).Text(5);
        }
        return out;
    }
    // Handles selected by hst_ssget with a mode (the set is freed); "-5001" when refused.
    static std::string Handles(const char* mode, const double* p1, const double* p2, const hst_resbuf* filter) {
        hst_name set;
        int status = hst_ssget(mode, p1, p2, filter, set);
        // The status becomes the text, which lets one comparison cover both the refusal and a
        // wrong selection.
        if (status != RTNORM) return std::to_string(status);
        std::string out = SetHandles(set);
        hst_ssfree(set);
        return out;
    }
};
