// Exchange files: any file read as survey points and breaklines into the working surface.
// Seeds: point records and a breakline block in the file's column layout (the system writes
// none).
#include "fuzz_addin.h"
#include "ormesa/xng_file.h"

namespace {

// A point record of kind `kind`: 35 characters of label, then y, x and z.
std::string Record(double x, double y, double z, char kind = '4') {
    char values[96];
    std::snprintf(values, sizeof values, "%.3f %.3f %.3f", y, x, z);
    std::string line(1, kind);
    line += " 99 88 77 label";
    line.resize(35, ' ');
    return line + values + " 123.0\n";
}

}  // namespace

void Seeds(const std::string& folder) {
    std::string text = Record(0, 0, 10) + Record(100, 0, 20) + Record(0, 100, 30) + Record(100, 100, 40) +
                       Record(50, 50, 25) + "$ breaklines\n";
    text += Record(10, 10, 1) + Record(11, 10, 2) + Record(12, 10, 3) + "$\n" + Record(80, 20, 7);
    fuzz::WriteText(folder + "/survey.xng", text);
}

HX_FUZZ_START(fuzz::StartAddin())

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CurrentSurface = &WorkingSurface;
    ReadXngFile(fuzz::Input(data, size, "in.xng").c_str());
    fuzz::EndRun();
    return 0;
}
