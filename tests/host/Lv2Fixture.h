#pragma once

#include "Lv2Host.h"
#include "TestedBundle.h"

#include <gtest/gtest.h>
#include <lilv/lilv.h>
#include <lv2/atom/atom.h>

#include <memory>
#include <string>

namespace morvelt::test
{
using namespace morvelt::host;

// The bundle is read once per test program, as a host reads its plug-in folders once.
inline const Lv2Bundle& lv2Bundle()
{
    static const Lv2Bundle bundle (testedBundle (Format::lv2));
    return bundle;
}

// The LV2 property of a parameter: the plug-in's URI, a colon and the parameter's string ID.
inline std::string parameterUri (const std::string& stringId)
{
    return MORVELT_LV2_URI ":" + stringId;
}

// A node that lilv handed out, freed at the end of a scope.
struct FreeLilvNode
{
    void operator() (LilvNode* node) const { lilv_node_free (node); }
};
using LilvNodeHolder = std::unique_ptr<LilvNode, FreeLilvNode>;
} // namespace morvelt::test
