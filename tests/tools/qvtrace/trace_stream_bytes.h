// Building test streams byte by byte: the header, LEB128 numbers, records.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace QvTraceTesting {

using Bytes = std::vector<uint8_t>;

inline Bytes Header()
{
    // The magic text fills 13 bytes, and the 19 after it stay zero as the padding that the decoder
    // checks.
    Bytes header(32, 0);
    memcpy(header.data(), "Quorvel trace", 13);
    return header;
}

class Stream {
public:
    // The header is already there, so the first record added starts at offset 32.
    Stream() : bytes_(Header()) {}
    Stream& Raw(std::initializer_list<uint8_t> bytes)
    {
        bytes_.insert(bytes_.end(), bytes);
        return *this;
    }
    Stream& Leb(uint64_t value)
    {
        // A do loop, so that 0 still gives one byte. Low groups come first with the top bit
        // marking more: 300 gives 0xAC 0x02.
        do {
            uint8_t byte = value & 0x7F;
            value >>= 7;
            bytes_.push_back(value != 0 ? byte | 0x80 : byte);
        } while (value != 0);
        return *this;
    }
    Stream& Batch(uint32_t proc, uint64_t ticks) { return Raw({1, 1}).Leb(proc).Leb(ticks); }
    Stream& Event(uint8_t code, std::initializer_list<uint64_t> values, uint64_t delta = 1)
    {
        // The count byte covers the values but not the delta.
        Raw({code, static_cast<uint8_t>(values.size())}).Leb(delta);
        for (uint64_t v : values) {
            Leb(v);
        }
        return *this;
    }
    Stream& String(uint64_t id, const std::string& text)
    {
        Raw({4}).Leb(id).Leb(text.size());
        bytes_.insert(bytes_.end(), text.begin(), text.end());
        return *this;
    }
    // Frames of {pc, function, file, line}.
    Stream& Stack(uint64_t id, std::initializer_list<std::initializer_list<uint64_t>> frames)
    {
        // The count byte is the id's 1 plus 4 per frame, so one frame gives 5. It fits a byte up
        // to 63 frames. Each inner list must hold four numbers; nothing here checks that.
        Raw({3, static_cast<uint8_t>(4 * frames.size() + 1)}).Leb(id).Raw({static_cast<uint8_t>(frames.size())});
        for (auto frame : frames) {
            for (uint64_t v : frame) {
                Leb(v);
            }
        }
        return *this;
    }
    Stream& Footer(uint64_t rate) { return Raw({2, 0}).Leb(rate); }
    // The reference lasts only as long as the stream, so copy it when calling on a temporary.
    const Bytes& Get() const { return bytes_; }
    size_t Size() const { return bytes_.size(); }

private:
    Bytes bytes_;
};

} // namespace QvTraceTesting
