#pragma once

#include "Lv2Host.h"
#include "TestedBundle.h"

#include <gtest/gtest.h>
#include <lilv/lilv.h>
#include <lv2/atom/atom.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace morvelt::test
{
using namespace morvelt::host;

// The bundle is read once per test program, as a host reads its plug-in folders once.
inline const Lv2Bundle& lv2Bundle()
{
    static const Lv2Bundle bundle (testedBundle (Format::lv2));
    return bundle;
}

// The instance run over whole channels (one or two) in blocks of the given size.
inline std::vector<std::vector<float>> renderLv2 (Lv2Instance& instance, const std::vector<std::vector<float>>& input,
                                                  int blockSize)
{
    std::vector<std::vector<float>> output (input.size(), std::vector<float> (input.front().size()));
    for (size_t start = 0; start < input.front().size(); start += (size_t)blockSize)
    {
        std::vector<const float*> inputs;
        std::vector<float*> outputs;
        for (size_t c = 0; c < input.size(); ++c)
        {
            inputs.push_back (input[c].data() + start);
            outputs.push_back (output[c].data() + start);
        }
        instance.run (inputs, outputs, (int)std::min<size_t> ((size_t)blockSize, input.front().size() - start));
    }
    return output;
}

// A node that lilv handed out, freed at the end of a scope.
struct FreeLilvNode
{
    void operator() (LilvNode* node) const { lilv_node_free (node); }
};
using LilvNodeHolder = std::unique_ptr<LilvNode, FreeLilvNode>;
} // namespace morvelt::test
