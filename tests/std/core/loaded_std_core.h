// Test helper: libquorvel-std-core.so as loaded (the tests link it), its exported names through
// dlsym, and its own ELF file's sections mapped to where they are in memory.
#pragma once

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <link.h>

#include <cstdint>
#include <string>

#include "tests/runtime/src/elf_sections.h"

struct LoadedStdCore {
    void* handle = nullptr;
    uintptr_t bias = 0;
    PackageImageFile file;

    LoadedStdCore()
    {
        handle = dlopen("libquorvel-std-core.so", RTLD_NOW | RTLD_NOLOAD);
        link_map* map = nullptr;
        if (handle == nullptr || dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr) {
            ADD_FAILURE() << "std.core is not loaded";
            return;
        }
        bias = static_cast<uintptr_t>(map->l_addr);
        std::string why;
        EXPECT_TRUE(ReadElfSections(map->l_name, file.elf, why)) << map->l_name << ": " << why;
    }
    ~LoadedStdCore()
    {
        if (handle != nullptr) {
            dlclose(handle);
        }
    }
    LoadedStdCore(const LoadedStdCore&) = delete;
    LoadedStdCore& operator=(const LoadedStdCore&) = delete;

    // An exported name's address (a failure when it is not exported).
    template <typename T = void>
    T* Find(const char* name) const
    {
        void* address = dlsym(handle, name);
        EXPECT_NE(address, nullptr) << name;
        return static_cast<T*>(address);
    }
    // The link-time address of a loaded address.
    uint64_t LinkAddress(const void* address) const { return reinterpret_cast<uintptr_t>(address) - bias; }
    // The link-time address of an exported name.
    uint64_t LinkAddressOf(const char* name) const { return LinkAddress(Find(name)); }
    template <typename T>
    T* InMemory(const ElfSection& section) const
    {
        return reinterpret_cast<T*>(bias + static_cast<uintptr_t>(section.address));
    }
    // The size bytes at address lie in the named section.
    bool Holds(const char* sectionName, const void* address, uint64_t size) const
    {
        const ElfSection section = file.Section(sectionName);
        const uint64_t at = LinkAddress(address);
        return section.size != 0 && at >= section.address && at + size <= section.address + section.size;
    }
};
