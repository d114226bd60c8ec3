// Independent oracle of the breakline TIN tests: a constrained Delaunay triangulation of
// points and breaklines (exact predicates and constructions) answering elevation queries
// by linear interpolation in the triangle that holds each query point.
//
// Input (text): n, then n lines "x y z"; m, then m breaklines "k i0 i1 ... ik-1" (point
// numbers); q, then q lines "x y". Output: one z per query ("nan" outside the hull) in the
// output file, and on standard output the seconds the triangulation took (benchmarks).
#include <CGAL/Constrained_Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_exact_constructions_kernel.h>
#include <CGAL/Triangulation_vertex_base_with_info_2.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <vector>

using K = CGAL::Exact_predicates_exact_constructions_kernel;
using Vb = CGAL::Triangulation_vertex_base_with_info_2<double, K>;
using Fb = CGAL::Constrained_triangulation_face_base_2<K>;
using Tds = CGAL::Triangulation_data_structure_2<Vb, Fb>;
using Cdt = CGAL::Constrained_Delaunay_triangulation_2<K, Tds, CGAL::Exact_intersections_tag>;

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    std::ifstream in(argv[1]);
    std::FILE* out = std::fopen(argv[2], "w");
    if (!in || !out) return 2;
    size_t n = 0;
    in >> n;
    std::vector<std::pair<K::Point_2, double>> points(n);
    for (auto& p : points) {
        double x, y, z;
        in >> x >> y >> z;
        p = {K::Point_2(x, y), z};
    }
    size_t m = 0;
    in >> m;
    std::vector<std::vector<size_t>> lines(m);
    for (auto& ids : lines) {
        size_t k = 0;
        in >> k;
        ids.resize(k);
        for (auto& id : ids) in >> id;
    }
    const auto start = std::chrono::steady_clock::now();
    Cdt cdt;
    std::vector<K::Point_2> plain(n);
    std::map<std::pair<double, double>, double> zOf;
    for (size_t i = 0; i < n; ++i) {
        plain[i] = points[i].first;
        zOf[{CGAL::to_double(plain[i].x()), CGAL::to_double(plain[i].y())}] = points[i].second;
    }
    cdt.insert(plain.begin(), plain.end());  // spatially sorted insertion
    for (auto v : cdt.finite_vertex_handles())
        v->info() = zOf[{CGAL::to_double(v->point().x()), CGAL::to_double(v->point().y())}];
    for (const auto& ids : lines)
        for (size_t j = 0; j + 1 < ids.size(); ++j) cdt.insert_constraint(plain[ids[j]], plain[ids[j + 1]]);
    std::printf("%.3f\n", std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    size_t q = 0;
    in >> q;
    for (size_t i = 0; i < q; ++i) {
        double x, y;
        in >> x >> y;
        const K::Point_2 p(x, y);
        Cdt::Face_handle f = cdt.locate(p);
        if (f == nullptr || cdt.is_infinite(f)) {
            std::fprintf(out, "nan\n");
            continue;
        }
        const K::Point_2 &a = f->vertex(0)->point(), &b = f->vertex(1)->point(), &c = f->vertex(2)->point();
        const K::FT area = CGAL::area(a, b, c);
        const K::FT wa = CGAL::area(p, b, c) / area, wb = CGAL::area(a, p, c) / area;
        const K::FT z = wa * f->vertex(0)->info() + wb * f->vertex(1)->info() +
                        (1 - wa - wb) * f->vertex(2)->info();
        std::fprintf(out, "%.17g\n", CGAL::to_double(z));
    }
    std::fclose(out);
    return 0;
}
