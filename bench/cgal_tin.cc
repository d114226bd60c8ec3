// The comparison program of the TIN benchmark: reads a scratch file of points (x, y, z as
// native doubles, written by tin_bench on the same machine), builds their 2D Delaunay
// triangulation with the exact-predicates kernel, and prints the seconds of the build
// (reading excluded) and the number of finite triangles. Usage: cgal_tin POINTS
#include <CGAL/Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>

#include <chrono>
#include <cstdio>
#include <vector>

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using Triangulation = CGAL::Delaunay_triangulation_2<Kernel>;

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    std::FILE* f = std::fopen(argv[1], "rb");
    if (!f) return 1;
    std::vector<Kernel::Point_2> points;
    for (double p[3]; std::fread(p, sizeof p, 1, f) == 1;) points.emplace_back(p[0], p[1]);
    std::fclose(f);
    const auto start = std::chrono::steady_clock::now();
    Triangulation t;
    t.insert(points.begin(), points.end());
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%.6f %zu\n", seconds, static_cast<size_t>(t.number_of_faces()));
    return 0;
}
