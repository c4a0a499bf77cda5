// The readers take a path: each input goes to one file of this process, rewritten per input,
// in memory where the machine has a memory file system.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

inline const char* writeFuzzInput(const std::uint8_t* data, std::size_t size) {
    static const std::string path =
        std::string(access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + "/lumo_lens_fuzz_" +
        std::to_string(getpid());
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return nullptr;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    return path.c_str();
}
