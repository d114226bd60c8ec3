// Message files: any file loaded as the add-on's messages, every message then formatted with
// arguments of every kind. Seeds: the message file the build writes.
#include <fstream>
#include <iterator>

#include "fuzz_addin.h"

void Seeds(const std::string& folder) {
    std::ifstream in(HX_BINARY_DIR "/out/msgfile.olb", std::ios::binary);
    fuzz::WriteText(folder + "/msgfile.olb", std::string(std::istreambuf_iterator<char>(in), {}));
}

HX_FUZZ_START(fuzz::StartAddin())

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (LoadMessageFile(fuzz::Input(data, size, "msgfile.olb").c_str()) == 1) {
        for (int k = -1; k <= MessageCount(); ++k) {
            FormatMsg(k);
            FormatMsg(k, 7);
            FormatMsg(k, "text", 12345678901LL);
            FormatMsg(k, 2.5, "a", 3);
        }
    }
    FreeMessages();
    hxtest::Host::Reset();
    return 0;
}
