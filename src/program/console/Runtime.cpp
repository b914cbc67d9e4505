#include "program/console/Runtime.h"

#include <cstdlib>
#include <cstring>

#include "program/console/TextFile.h"
#include "pc/Machine.h"

namespace {

struct Region {
    void* data;
    std::size_t size;
};

// Filled during static initialisation, before main; a fixed table so registration needs
// no heap and no ordering between translation units.
constexpr int kMaxRegions = 32;
Region regions[kMaxRegions];
int regionCount = 0;

}  // namespace

ZeroAtStart::ZeroAtStart(void* data, std::size_t size) {
    if (regionCount == kMaxRegions) std::abort();
    regions[regionCount++] = {data, size};
}

void StartRuntime() {
    for (int i = 0; i < regionCount; ++i) std::memset(regions[i].data, 0, regions[i].size);
    pc::Pc().HookHostEnd(&WriteOutOpenFiles);
}
