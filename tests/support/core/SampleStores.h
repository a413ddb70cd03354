// Small record stores for the simulated welder, shared by the tests that
// download from it.
#pragma once

#include <string>

#include "core/platform/Cp1250.h"
#include "sim/Records.h"

namespace tav::test {

// Two sites, one with Polish letters; operators 1 and 2; codes +, - and 1.
inline tav::sim::RecordStore SmallStore() {
    const std::string text = tav::cp1250::FromUtf8(
        "site ŁÓDŹ\n"
        "2009.03.15;07:42;1;12;A;ZKP;M 90;39.5;39.4;120;120;10;10;21;1.25;+\n"
        "2009.03.15;08:05;1;13;M;ZKP;T 90;39.5;39.6;95;95;8;8;21;0.84;-\n"
        "site 1024\n"
        "2009.03.20;09:00;2;14;A;FRI;M 110;39.5;39.5;100;100;9;9;-3;1.10;1\n");
    return tav::sim::ParseRecordText(text, "small");
}

}  // namespace tav::test
