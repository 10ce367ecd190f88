/*
 * Implements the TStream helpers on top of the virtual Read, Write and Seek, plus the
 * vector-backed TMemoryStream. Position is read through a zero seek from the current position, so
 * every helper works on any subclass; ReadBuffer and the array forms add the range checks the raw
 * Read lacks.
 */
#include "Base/ByteStream.h"

#include <algorithm>
#include <cstring>

namespace OrvoStore {

std::int64_t TStream::Remaining()
{
    const std::int64_t position = Position();
    const std::int64_t size = Size();
    // Seek may leave the position past the end, so the difference is clamped to 0.
    return position < size ? size - position : 0;
}

void TStream::ReadBuffer(void* buffer, std::size_t count)
{
    if (count == 0)
        return;
    const std::int64_t position = Position();
    const std::int64_t available = Remaining();
    // Checked before reading, so a request known to be too long fails without moving; e.g. 10
    // bytes wanted with 6 left raises at once.
    if (static_cast<std::uint64_t>(available) < count)
        throw EStreamError("read past the end of the stream: " + std::to_string(count) +
                           " bytes wanted at position " + std::to_string(position) + ", " +
                           std::to_string(available) + " available");
    const std::size_t got = Read(buffer, count);
    if (got != count) {
        // A read that still came up short rewinds to its start, so the caller sees the position
        // unchanged.
        SetPosition(position);
        throw EStreamError("stream read error at position " + std::to_string(position) +
                           ": " + std::to_string(count) + " bytes wanted, " +
                           std::to_string(got) + " read");
    }
}

namespace {

void CheckRange(std::size_t arraySize, std::int64_t offset, std::int64_t count)
{
    // Negatives are rejected first so the unsigned sum is meaningful; offset 8 and count 4 on a
    // 10-byte buffer fail because 12 exceeds 10.
    if (offset < 0 || count < 0 || static_cast<std::uint64_t>(offset) + static_cast<std::uint64_t>(count) > arraySize)
        throw EStreamError("range " + std::to_string(offset) + "+" + std::to_string(count) +
                           " outside a buffer of " + std::to_string(arraySize) + " bytes");
}

} // namespace

std::int64_t TStream::Read(std::vector<std::uint8_t>& buffer, std::int64_t offset, std::int64_t count)
{
    CheckRange(buffer.size(), offset, count);
    return static_cast<std::int64_t>(Read(buffer.data() + offset, static_cast<std::size_t>(count)));
}

std::int64_t TStream::Write(const std::vector<std::uint8_t>& buffer, std::int64_t offset, std::int64_t count)
{
    CheckRange(buffer.size(), offset, count);
    return static_cast<std::int64_t>(Write(buffer.data() + offset, static_cast<std::size_t>(count)));
}

// ---- TMemoryStream ----

std::size_t TMemoryStream::Read(void* buffer, std::size_t count)
{
    if (FPosition >= FData.size())
        return 0;
    const std::size_t n = std::min(count, FData.size() - FPosition);
    std::memcpy(buffer, FData.data() + FPosition, n);
    FPosition += n;
    return n;
}

std::size_t TMemoryStream::Write(const void* buffer, std::size_t count)
{
    if (count == 0)
        return 0;
    // resize fills any gap with zeros: writing 2 bytes at position 10 of a 4-byte stream grows it
    // to 12, bytes 4 to 9 zero.
    if (FPosition + count > FData.size())
        FData.resize(FPosition + count);
    std::memcpy(FData.data() + FPosition, buffer, count);
    FPosition += count;
    return count;
}

std::int64_t TMemoryStream::Seek(std::int64_t offset, TSeekOrigin origin)
{
    std::int64_t base = 0;
    if (origin == TSeekOrigin::soCurrent)
        base = static_cast<std::int64_t>(FPosition);
    else if (origin == TSeekOrigin::soEnd)
        base = static_cast<std::int64_t>(FData.size());
    const std::int64_t target = base + offset;
    if (target < 0)
        throw EStreamError("stream seek before the beginning (" + std::to_string(target) + ")");
    FPosition = static_cast<std::size_t>(target);
    return target;
}

void TMemoryStream::SetSize(std::int64_t size)
{
    if (size < 0)
        throw EStreamError("negative stream size " + std::to_string(size));
    FData.resize(static_cast<std::size_t>(size));
    // Shrinking below the position pulls the position back to the new end.
    FPosition = std::min(FPosition, FData.size());
}

void TMemoryStream::Clear()
{
    FData.clear();
    FPosition = 0;
}

} // namespace OrvoStore
