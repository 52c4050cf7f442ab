// Tests of the map commands both programs take alike: the one map-file name of MAPF and PEAK.
#include "foundations/text/map_commands.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace foundations {
namespace {

// Each row names the map file with MAPF and PEAK in some order; the warning comes only when the
// command that names it now is not the one that named it last and the name changes.
TEST(MapFileName, TheLaterCommandWarnsWhenItReplacesTheOthersFile) {
    struct Step {
        MapFileCommand command;
        std::string name;
    };
    struct Case {
        std::string label;
        std::vector<Step> steps;
        std::string warnings;
    };
    constexpr MapFileCommand mapf = MapFileCommand::map_file, peak = MapFileCommand::peak;
    const std::string replaced = " INTPRT> *Warning* The map file ";
    const Case cases[] = {
        {"MAPF alone", {{mapf, "out.map"}}, ""},
        {"PEAK alone", {{peak, "in.map"}}, ""},
        {"MAPF twice", {{mapf, "a.map"}, {mapf, "b.map"}}, ""},
        {"PEAK twice", {{peak, "a.map"}, {peak, "b.map"}}, ""},
        {"PEAK then MAPF",
         {{peak, "in.map"}, {mapf, "out.map"}},
         replaced + "out.map replaces in.map named by PEAK: out.map is read, no map is written\n"},
        {"MAPF then PEAK",
         {{mapf, "out.map"}, {peak, "in.map"}},
         replaced + "in.map replaces out.map named by MAPF: in.map is read, no map is written\n"},
        // The same file named by both: nothing is replaced.
        {"MAPF then PEAK of one file", {{mapf, "one.map"}, {peak, "one.map"}}, ""},
        // The file MAPF named last is the one replaced, though PEAK came first.
        {"PEAK, MAPF, PEAK",
         {{peak, "a.map"}, {mapf, "b.map"}, {peak, "c.map"}},
         replaced + "b.map replaces a.map named by PEAK: b.map is read, no map is written\n" + replaced +
             "c.map replaces b.map named by MAPF: c.map is read, no map is written\n"},
    };
    for (const Case& c : cases) {
        std::ostringstream terminal;
        std::string field(72, ' ');
        MapFileCommand named_by = MapFileCommand::none;
        for (const Step& step : c.steps) {
            const std::string previous = field;
            field = step.name + std::string(72 - step.name.size(), ' ');
            note_map_file_name(step.command, previous, field, named_by, terminal);
            EXPECT_EQ(named_by, step.command) << c.label;
        }
        EXPECT_EQ(terminal.str(), c.warnings) << c.label;
    }
}

}  // namespace
}  // namespace foundations
