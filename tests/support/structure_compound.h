// A workbench over a file that starts as a compound file does, whose reader
// gets the stand-in helper library: what the module does with a compound
// file, call by call, without the real helper.
#ifndef TESTS_SUPPORT_STRUCTURE_COMPOUND_H
#define TESTS_SUPPORT_STRUCTURE_COMPOUND_H

#include "support/structure_fake_ole.h"
#include "support/structure_workbench.h"

namespace structuretest {

struct CompoundBench {
    CompoundBench();
    Workbench bench;
    FakeOle fake;  // its streams are what the compound file holds
};

}  // namespace structuretest

#endif
