// The run-type rows and the size index, filled by walking both downwards together.
#include "runtime/src/run_type.h"

namespace VorneRuntime {

namespace {

constexpr uint32_t kSmallFlags = 0x101; // sizes 16 to 104
constexpr uint32_t kFlags = 0x100;

} // namespace

const RunType::Row RunType::TYPES[COUNT] = {
    {kSmallFlags, 16}, {kSmallFlags, 24}, {kSmallFlags, 32}, {kSmallFlags, 40}, {kSmallFlags, 48}, {kSmallFlags, 56},
    {kSmallFlags, 64}, {kSmallFlags, 72}, {kSmallFlags, 80}, {kSmallFlags, 88}, {kSmallFlags, 96}, {kSmallFlags, 104},
    {kFlags, 112},     {kFlags, 120},     {kFlags, 128},     {kFlags, 136},     {kFlags, 144},     {kFlags, 152},
    {kFlags, 160},     {kFlags, 168},     {kFlags, 176},     {kFlags, 184},     {kFlags, 192},     {kFlags, 200},
    {kFlags, 208},     {kFlags, 216},     {kFlags, 224},     {kFlags, 232},     {kFlags, 240},     {kFlags, 248},
    {kFlags, 256},     {kFlags, 264},     {kFlags, 272},     {kFlags, 280},     {kFlags, 288},     {kFlags, 296},
    {kFlags, 304},     {kFlags, 312},     {kFlags, 320},     {kFlags, 328},     {kFlags, 336},     {kFlags, 344},
    {kFlags, 352},     {kFlags, 360},     {kFlags, 400},     {kFlags, 448},     {kFlags, 504},     {kFlags, 576},
    {kFlags, 672},     {kFlags, 800},     {kFlags, 1008},    {kFlags, 1344},    {kFlags, 2016},
};

uint32_t RunType::g_size2Idx[INDEX_ENTRIES] = {};

void RunType::InitRunTypeMap()
{
    // row: the next row (from the top) whose size the walk has not met yet; -1 below row 0.
    int row = static_cast<int>(COUNT) - 1;
    for (uint32_t size = INDEX_ENTRIES * 8; size >= 8; size -= 8) {
        uint32_t& entry = g_size2Idx[size / 8 - 1];
        if (row < 0) {
            entry = 0; // below the smallest row
        } else if (size == TYPES[row].size) {
            entry = static_cast<uint32_t>(row);
            --row;
        } else if (row + 1 < static_cast<int>(COUNT)) {
            entry = static_cast<uint32_t>(row + 1); // between this row and the one above
        }
        // else: above the largest row, nothing is written
    }
}

} // namespace VorneRuntime
