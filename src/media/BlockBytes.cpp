/*
 * Gives positioned reads of one block's byte range in an archive. The Of functions locate and
 * check the range, then take over a descriptor already shared or duplicate the archive's. ReadAt
 * clips each request to that range and uses pread, which neither uses nor moves the file position,
 * so copies on several threads do not disturb each other.
 */
#include "media/BlockBytes.h"

#include "format/ArchiveFile.h"
#include "format/BlockReader.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace korvex::media {

// Closes its number when the last BlockBytes sharing it goes. It cannot be copied, as two owners
// would close the same number twice.
struct BlockBytes::Descriptor {
    int number = -1;
    explicit Descriptor(int n) : number(n) {}
    ~Descriptor() {
        if (number >= 0) {
            ::close(number);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
};

MediaOutcome BlockBytes::Of(const ArchiveFile& archive, const BlockTables& tables,
                            int32_t blockNumber, BlockBytes& bytes) {
    return Of(archive, tables, blockNumber, BlockBytes(), bytes);
}

MediaOutcome BlockBytes::Of(const ArchiveFile& archive, const BlockTables& tables,
                            int32_t blockNumber, const BlockBytes& sharing, BlockBytes& bytes) {
    // The range and its checks are the block reader's; the reads go to a
    // descriptor of their own, so that decoders on other threads need no
    // shared archive object.
    BlockReader reader;
    FileError error;
    // Locate comes first, since the size check, Range() and Size() all work on what it found.
    if (!reader.Locate(tables, blockNumber, error)) {
        return MediaOutcome::Failed(MediaOutcome::Kind::Read, error.Text);
    }
    if (!reader.CheckInside(archive.Size(), error)) {
        return MediaOutcome::Failed(MediaOutcome::Kind::Read,
                                    BlockReader::Failure(blockNumber, error.Text));
    }
    // Nothing here compares the archives, so the caller must see to it that sharing was opened
    // from this same one.
    if (sharing.IsOpen()) {
        bytes.descriptor_ = sharing.descriptor_;
        bytes.start_ = reader.Range().Start;
        bytes.size_ = reader.Size() < 0 ? 0 : reader.Size();
        return MediaOutcome::Done();
    }
    return OfDescriptor(archive.File().Descriptor(), reader.Range().Start, reader.Size(), bytes);
}

MediaOutcome BlockBytes::OfDescriptor(int descriptor, int64_t start, int64_t size,
                                      BlockBytes& bytes) {
    // The duplicate has its own number, so closing the original leaves it usable, and it is closed
    // on exec.
    const int copy = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) {
        return MediaOutcome::Failed(MediaOutcome::Kind::Read,
                                    std::string("Cannot read the block: ") + std::strerror(errno) +
                                        ".");
    }
    bytes.descriptor_ = std::make_shared<const Descriptor>(copy);
    bytes.start_ = start;
    bytes.size_ = size < 0 ? 0 : size;
    return MediaOutcome::Done();
}

int64_t BlockBytes::ReadAt(int64_t offset, unsigned char* destination, int64_t count) const {
    if (descriptor_ == nullptr) {
        return -EBADF;
    }
    if (offset < 0 || count < 0) {
        return -EINVAL;
    }
    if (offset >= size_) {
        return 0;
    }
    // Subtracting avoids the overflow that offset + count could cause. With a size of 100, offset
    // 90 and count 20, count becomes 10.
    if (count > size_ - offset) {
        count = size_ - offset;
    }
    int64_t done = 0;
    while (done < count) {
        const ssize_t got = ::pread(descriptor_->number, destination + done,
                                    static_cast<std::size_t>(count - done), start_ + offset + done);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            // Bytes already read are returned ahead of the error. A caller that continues from
            // there gets the error code if the next read fails at once.
            return done > 0 ? done : -errno;
        }
        if (got == 0) {
            break; // the archive is shorter than when it was checked
        }
        done += got;
    }
    return done;
}

} // namespace korvex::media
