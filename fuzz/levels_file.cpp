// Contour levels files: any file read as the levels (and colours) of a run over a z range;
// every level traced must lie in the range. Seeds: levels as the file form holds them, with
// and without colours (the system writes none).
#include <cmath>

#include "fuzz_addin.h"
#include "ormesa/contours.h"

namespace {

double Low = -5, High = 30;
void Trace() {
    if (!(Contours.ContourLevel >= Low && Contours.ContourLevel <= High)) std::abort();
}

}  // namespace

void Seeds(const std::string& folder) {
    fuzz::WriteText(folder + "/levels.txt", "10\n20.5\n-3\n1e1\n");
    fuzz::WriteText(folder + "/coloured.txt", std::string(GetMsg(470)) + "\n10 3\n20 7\n30 300\n");
}

HX_FUZZ_START(fuzz::StartAddin())

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ResetOptions();
    color = 1;
    std::snprintf(elevfile, sizeof elevfile, "%s", fuzz::Input(data, size, "levels.txt").c_str());
    ContourLevelRun run{Trace, nullptr, Low, High};
    run.gridRun = size % 2 == 0;
    Contours.ContourColorIndex = 1;
    LevelsFromFile(run);
    ResetOptions();
    fuzz::EndRun();
    return 0;
}
