// The Corvane stand-in builds a drawing from nothing with every adder and with dwg_entmake (a
// block with an attribute definition and an INSERT with its attribute, a polyline with
// vertices, texts, arcs through three points, layers, linetypes and the other tables), saves
// it as R12, reopens it and lists the same entities.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dwg_testutil.h"

namespace {

const char* kScript =
    "add layer PARTS 0 3 -\n"
    "add ltype DASHED 0 dashes 2 0.75 0.5 -0.25\n"
    "add style ROMAN 0 0 1 0 0 0.2 romans -\n"
    "add appid MYAPP 0\n"
    "add ucs TILT 0 1,2,3 1,0,0 0,1,0\n"
    "add view TOP 10 20 0,0,0 0,0,1 0,0,0 50 0 0 0\n"
    "add block - BOLT 0 0,0,0 -\n"
    "add circle PARTS,DASHED,0,1 - 0,0,0 0.5\n"
    "add attdef - - 0,0,0 0.2 M8 Size? SIZE 0 0 0 1 0 - 0 0 0 -\n"
    "add endblk\n"
    "add insert - - 1 BOLT 4,6,0 1 1 1 0 2 3 5 5\n"
    "add attrib - - 4,6,0 0.2 M10 SIZE 0 0 0 1 0 - 0 0 0 -\n"
    "add seqend\n"
    "add line PARTS,,-2,5 - 0,0,0 1,2,0\n"
    "add point - - 3,3,0 0\n"
    "add arc - - 1,2,0 2 0.25 2.5\n"
    "add arc3point - - 0,0,0 1,-1,0 2,0,0\n"
    "add text - - 1,2,0 0.2 label 0 1 0 - 0 0 0 -\n"
    "add trace - - 0,0,0 1,0,0 0,1,0 1,1,0\n"
    "add solid - - 0,0,0 1,0,0 0,1,0 -\n"
    "add 3dface - 0,0,0 1,0,0 1,1,0 0,1,1 3\n"
    "add polyline - - 1 0,0,0 1 0 0 0 0 0 0 0\n"
    "add vertex - 0,0,0 0 0 0 0 0\n"
    "add vertex - 1,2,0 0 0 1 0 0\n"
    "add seqend\n"
    "add dimension - - *D0 STANDARD 0,0,0 1,0,0 0,0,0 1 - 0,0,0 0,0,0 0,0,0 0,0,0 0 0 0 0 0\n"
    "add shape - - 0,0,0 1 BOX 0 1 0\n"
    "add ellipse - - 0,0,0 2,0,0 0.5 0 6.28\n"
    "add leader - - 0,0,0 0 2\n"
    "add ray - 0,0,0 1,0,0\n"
    "add xline - 0,0,0 1,0,0\n"
    "add tolerance - - 0,0,0 1,0,0 text STANDARD\n"
    "make (0 \"LINE\") (10 5 5 0) (11 6 6 0) (8 \"PARTS\")\n";

TEST(DwgEntmakeCvhost, EveryAdderThenSaveAndReopen) {
  dwgtest::ScratchDir dir;
  std::string saved = dir.File("built.dwg");
  std::ofstream(dir.File("script.txt"))
      << "new\n" << kScript << "list\nsave " << saved << " 12\nfree\nopen " << saved << "\nlist\n";
  std::string out = dir.File("out.txt");
  std::string cmd = std::string(HX_BINARY_DIR) + "/out/cvhost " + dir.File("script.txt") + " > " + out;
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::ifstream in(out);
  std::vector<std::string> before, after;
  std::vector<std::string>* lists = &before;
  int adds = 0;
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string word, name;
    int status = 0;
    words >> word;
    if (word == "add") {
      words >> name >> status;
      EXPECT_EQ(status, name == "endblk" ? -5005 : 5100) << line;
      ++adds;
    } else if (word == "make") {
      words >> status;
      EXPECT_EQ(status, 5100) << line;
    } else if (word == "save") {
      words >> status;
      EXPECT_EQ(status, 5100) << line;
    } else if (word == "open") {
      EXPECT_EQ(line, "open ok status 0");
      lists = &after;
    } else if (line.rfind("entity (", 0) == 0) {
      lists->push_back(line);
    }
  }
  EXPECT_EQ(adds, 32);
  // The types without an R12 record (SHAPE, ELLIPSE, LEADER, RAY, XLINE, TOLERANCE are made
  // as invalid nodes without a list) are not written; everything else comes back as it was.
  ASSERT_EQ(before.size(), 17u);
  EXPECT_EQ(after, before);
}

}  // namespace
