#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace morvelt::test
{
// Processor states whose XML text ends inside a character reference or another construct, as a
// damaged or hostile project may hold them (they also seed the state fuzzers), by file name.
inline std::vector<std::pair<std::string, std::vector<std::uint8_t>>> unfinishedXmlStates()
{
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> states;
    for (const auto& entry : std::filesystem::directory_iterator (MORVELT_TEST_DATA "/unfinished-xml"))
    {
        std::ifstream in (entry.path(), std::ios::binary);
        states.emplace_back (entry.path().filename().string(),
                             std::vector<std::uint8_t> (std::istreambuf_iterator<char> (in), {}));
    }
    return states;
}
} // namespace morvelt::test
