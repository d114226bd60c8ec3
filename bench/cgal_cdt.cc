// The comparison program of the breakline TIN benchmark: reads a scratch file of points and
// breaklines (written by break_tin_bench: n, n lines "x y z", m, m lines "k i0 ... ik-1"),
// builds their constrained Delaunay triangulation with the exact-predicates kernel
// (constraints that cross meet at constructed points), inserting the points as one range
// and the constraints in one batch, and prints the seconds of the triangulation (reading
// excluded) and the number of finite triangles. Usage: cgal_cdt INPUT
#include <CGAL/Constrained_Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <utility>
#include <vector>

using K = CGAL::Exact_predicates_inexact_constructions_kernel;
using Cdt = CGAL::Constrained_Delaunay_triangulation_2<K, CGAL::Default, CGAL::Exact_predicates_tag>;

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    std::ifstream in(argv[1]);
    if (!in) return 1;
    size_t n = 0;
    in >> n;
    std::vector<K::Point_2> points(n);
    for (auto& p : points) {
        double x, y, z;
        in >> x >> y >> z;
        p = K::Point_2(x, y);
    }
    size_t m = 0;
    in >> m;
    std::vector<std::pair<K::Point_2, K::Point_2>> segments;
    for (size_t l = 0; l < m; ++l) {
        size_t k = 0;
        in >> k;
        std::vector<size_t> ids(k);
        for (auto& id : ids) in >> id;
        for (size_t j = 0; j + 1 < k; ++j) segments.emplace_back(points[ids[j]], points[ids[j + 1]]);
    }
    const auto start = std::chrono::steady_clock::now();
    Cdt cdt;
    cdt.insert(points.begin(), points.end());
    cdt.insert_constraints(segments.begin(), segments.end());
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%.6f %zu\n", seconds, static_cast<size_t>(cdt.number_of_faces()));
    return 0;
}
