#include "cli/mount/MountCommand.h"

#include "cli/ExitCode.h"
#include "cli/LoadedArchive.h"
#include "cli/mount/ArchiveFileSystem.h"
#include "cli/mount/MountPoint.h"
#include "cli/output/Diagnostics.h"

#define FUSE_USE_VERSION 312
#include <fuse3/fuse_lowlevel.h>

#include <CLI/CLI.hpp>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

namespace korvex::cli {

namespace {

// Nothing changes while mounted, so the kernel may keep names, attributes
// and missing names for as long as it likes (a change of the archive shows
// as EIO on reading, never as other names or sizes).
constexpr double Forever = 1e9;

// Reads up to this size are answered from a buffer filled by pread; larger
// ones by splice from the archive's pages, which saves the copy only where
// there is enough to move.
constexpr std::size_t SpliceFrom = 64 * 1024;

ArchiveFileSystem& Mounted(fuse_req_t request) {
    return *static_cast<ArchiveFileSystem*>(fuse_req_userdata(request));
}

void Init(void*, fuse_conn_info* connection) {
    // Data goes from the archive's pages to the reader by splice where the
    // kernel allows it, in requests as large as it takes.
    connection->want |= connection->capable & (FUSE_CAP_SPLICE_WRITE | FUSE_CAP_SPLICE_MOVE);
    connection->want |= connection->capable & (FUSE_CAP_READDIRPLUS | FUSE_CAP_READDIRPLUS_AUTO);
    connection->want |= connection->capable & FUSE_CAP_PARALLEL_DIROPS;
    connection->max_readahead = 1 << 20;
}

fuse_entry_param EntryOf(const ArchiveFileSystem& files, int32_t block) {
    fuse_entry_param entry{};
    entry.ino = ArchiveFileSystem::InodeOf(block);
    entry.attr_timeout = Forever;
    entry.entry_timeout = Forever;
    files.FileStatus(block, entry.attr);
    return entry;
}

void Lookup(fuse_req_t request, fuse_ino_t parent, const char* name) {
    if (parent != ArchiveFileSystem::RootInode) {
        fuse_reply_err(request, ENOTDIR);
        return;
    }
    const ArchiveFileSystem& files = Mounted(request);
    const int32_t block = files.Find(name);
    if (block == 0) {
        // A missing name the kernel may remember as missing.
        fuse_entry_param missing{};
        missing.entry_timeout = Forever;
        fuse_reply_entry(request, &missing);
        return;
    }
    const fuse_entry_param entry = EntryOf(files, block);
    fuse_reply_entry(request, &entry);
}

void GetAttr(fuse_req_t request, fuse_ino_t inode, fuse_file_info*) {
    const ArchiveFileSystem& files = Mounted(request);
    struct stat status {};
    if (inode == ArchiveFileSystem::RootInode) {
        files.FolderStatus(status);
    } else if (const int32_t block = files.BlockOf(inode); block != 0) {
        files.FileStatus(block, status);
    } else {
        fuse_reply_err(request, ENOENT);
        return;
    }
    fuse_reply_attr(request, &status, Forever);
}

void Open(fuse_req_t request, fuse_ino_t inode, fuse_file_info* info) {
    const ArchiveFileSystem& files = Mounted(request);
    if (inode == ArchiveFileSystem::RootInode) {
        fuse_reply_err(request, EISDIR);
        return;
    }
    if (files.BlockOf(inode) == 0) {
        fuse_reply_err(request, ENOENT);
        return;
    }
    if ((info->flags & O_ACCMODE) != O_RDONLY || (info->flags & O_TRUNC) != 0) {
        fuse_reply_err(request, EROFS);
        return;
    }
    // The kernel keeps a file's pages from one open to the next while the
    // archive is as mounted; once it has changed, an open drops them, so
    // that the reads come here and fail.
    info->keep_cache = files.Unchanged() ? 1 : 0;
    info->noflush = 1;
    fuse_reply_open(request, info);
}

void Read(fuse_req_t request, fuse_ino_t inode, std::size_t size, off_t offset, fuse_file_info*) {
    const ArchiveFileSystem& files = Mounted(request);
    int64_t position = 0;
    std::size_t length = 0;
    const int located = files.Locate(files.BlockOf(inode), size, offset, position, length);
    if (located != 0) {
        fuse_reply_err(request, -located);
        return;
    }
    if (length < SpliceFrom) {
        thread_local std::vector<char> buffer(SpliceFrom);
        std::size_t got = 0;
        while (got < length) {
            const ssize_t read = ::pread(files.Descriptor(), buffer.data() + got, length - got,
                                         static_cast<off_t>(position + got));
            if (read < 0 && errno == EINTR) {
                continue;
            }
            if (read <= 0) {
                fuse_reply_err(request, EIO);
                return;
            }
            got += static_cast<std::size_t>(read);
        }
        fuse_reply_buf(request, buffer.data(), got);
        return;
    }
    // The reply names the archive's descriptor and position; FUSE splices
    // the bytes, or reads them with pread, retrying short reads.
    fuse_bufvec bytes = FUSE_BUFVEC_INIT(length);
    bytes.buf[0].flags =
        static_cast<fuse_buf_flags>(FUSE_BUF_IS_FD | FUSE_BUF_FD_SEEK | FUSE_BUF_FD_RETRY);
    bytes.buf[0].fd = files.Descriptor();
    bytes.buf[0].pos = position;
    fuse_reply_data(request, &bytes, FUSE_BUF_SPLICE_MOVE);
}

void OpenDir(fuse_req_t request, fuse_ino_t inode, fuse_file_info* info) {
    if (inode != ArchiveFileSystem::RootInode) {
        fuse_reply_err(request, ENOTDIR);
        return;
    }
    // The listing never changes: the kernel keeps it once read in full.
    info->cache_readdir = 1;
    info->keep_cache = 1;
    fuse_reply_open(request, info);
}

// Offsets: 1 after ".", 2 after "..", b + 2 after block b; the kernel asks
// again from the last offset it got, one buffer at a time, so a folder of any
// size goes out in pieces without being held in full. With plus, every entry
// carries its attributes, which the kernel keeps like a lookup's.
void List(fuse_req_t request, fuse_ino_t inode, std::size_t size, off_t offset, bool plus) {
    if (inode != ArchiveFileSystem::RootInode) {
        fuse_reply_err(request, ENOTDIR);
        return;
    }
    const ArchiveFileSystem& files = Mounted(request);
    std::vector<char> buffer(size);
    std::size_t used = 0;
    std::string name;
    // Adds one entry; false when it no longer fits.
    const auto add = [&](const char* text, const fuse_entry_param& entry, off_t next) {
        const std::size_t room = size - used;
        const std::size_t needed =
            plus ? fuse_add_direntry_plus(request, buffer.data() + used, room, text, &entry, next)
                 : fuse_add_direntry(request, buffer.data() + used, room, text, &entry.attr, next);
        if (needed > room) {
            return false;
        }
        used += needed;
        return true;
    };
    fuse_entry_param folder{};
    files.FolderStatus(folder.attr);
    // The kernel neither looks up nor counts "." and "..".
    bool room = true;
    if (offset < 1) {
        room = add(".", folder, 1);
    }
    if (room && offset < 2) {
        room = add("..", folder, 2);
    }
    for (int32_t block = static_cast<int32_t>(std::max<off_t>(offset, 2) - 1);
         room && block <= files.Blocks(); ++block) {
        name.assign(files.NameOf(block));
        room = add(name.c_str(), EntryOf(files, block), static_cast<off_t>(block) + 2);
    }
    fuse_reply_buf(request, buffer.data(), used);
}

void ReadDir(fuse_req_t request, fuse_ino_t inode, std::size_t size, off_t offset,
             fuse_file_info*) {
    List(request, inode, size, offset, false);
}

void ReadDirPlus(fuse_req_t request, fuse_ino_t inode, std::size_t size, off_t offset,
                 fuse_file_info*) {
    List(request, inode, size, offset, true);
}

void StatFs(fuse_req_t request, fuse_ino_t) {
    struct statvfs totals {};
    Mounted(request).Totals(totals);
    fuse_reply_statfs(request, &totals);
}

// Everything that would change the folder or a file. The mount is read-only,
// so the kernel refuses most of these before they get here.
template <typename... Arguments>
void Refuse(fuse_req_t request, Arguments...) {
    fuse_reply_err(request, EROFS);
}

fuse_lowlevel_ops Operations() {
    fuse_lowlevel_ops operations{};
    operations.init = Init;
    operations.lookup = Lookup;
    operations.getattr = GetAttr;
    operations.open = Open;
    operations.read = Read;
    operations.opendir = OpenDir;
    operations.readdir = ReadDir;
    operations.readdirplus = ReadDirPlus;
    operations.statfs = StatFs;
    operations.setattr = Refuse<fuse_ino_t, struct stat*, int, fuse_file_info*>;
    operations.mknod = Refuse<fuse_ino_t, const char*, mode_t, dev_t>;
    operations.mkdir = Refuse<fuse_ino_t, const char*, mode_t>;
    operations.unlink = Refuse<fuse_ino_t, const char*>;
    operations.rmdir = Refuse<fuse_ino_t, const char*>;
    operations.symlink = Refuse<const char*, fuse_ino_t, const char*>;
    operations.rename = Refuse<fuse_ino_t, const char*, fuse_ino_t, const char*, unsigned int>;
    operations.link = Refuse<fuse_ino_t, fuse_ino_t, const char*>;
    operations.write = Refuse<fuse_ino_t, const char*, std::size_t, off_t, fuse_file_info*>;
    operations.create = Refuse<fuse_ino_t, const char*, mode_t, fuse_file_info*>;
    operations.setxattr = Refuse<fuse_ino_t, const char*, const char*, std::size_t, int>;
    operations.removexattr = Refuse<fuse_ino_t, const char*>;
    operations.fallocate = Refuse<fuse_ino_t, int, off_t, off_t, fuse_file_info*>;
    return operations;
}

// The arguments FUSE parses, freed on every way out.
class FuseArguments {
public:
    FuseArguments() { Add("korvex-cli"); }
    ~FuseArguments() { fuse_opt_free_args(&arguments_); }
    FuseArguments(const FuseArguments&) = delete;
    FuseArguments& operator=(const FuseArguments&) = delete;

    void Add(const std::string& argument) { fuse_opt_add_arg(&arguments_, argument.c_str()); }
    fuse_args* Get() { return &arguments_; }

private:
    fuse_args arguments_ = FUSE_ARGS_INIT(0, nullptr);
};

} // namespace

Subcommand MountCommand::Add(CLI::App& app) {
    auto options = std::make_shared<Options>();
    CLI::App* mount = app.add_subcommand(
        "mount", "Show the archive as a read-only folder (FUSE), one file per block named as "
                 "extract --all names it; unmount with korvex-cli unmount DIR");
    mount->add_option("ARCHIVE", options->archive, "The archive file")->required();
    mount->add_option("DIR", options->folder, "The folder to mount on (it must exist)")->required();
    mount->add_flag("-f,--foreground", options->foreground,
                    "Stay in the foreground until unmounted (Ctrl-C or SIGTERM unmounts)");
    mount
        ->add_option("-o", options->fuseOptions,
                     "A FUSE mount option, such as allow_other (repeat -o for more, or "
                     "separate them with commas)")
        ->allow_extra_args(false);
    return {mount, nullptr, [options] { return Run(*options); }};
}

int MountCommand::Run(const Options& options) {
    // Served from "/" once in the background, so the archive is named by its
    // absolute path.
    std::error_code ec;
    const std::string archivePath = std::filesystem::absolute(options.archive, ec).string();
    std::string error;
    LoadedArchive archive;
    if (!archive.Load(ec ? options.archive : archivePath, error)) {
        Diagnostics::Error(error);
        return ExitFailed;
    }
    // FUSE unmounts by this path at the end, from "/" in the background;
    // unmount resolves the folder the same way.
    const std::string folder = MountPoint::Resolve(options.folder);
    const std::string refusal = MountPoint::Refusal(options.folder, folder);
    if (!refusal.empty()) {
        Diagnostics::Error(refusal);
        return ExitFailed;
    }
    auto files = std::make_unique<ArchiveFileSystem>();
    if (!files->Build(archive.Tables().ArchivePath, archive.Tables(), error)) {
        Diagnostics::Error(error);
        return ExitFailed;
    }
    // The file system answers from archive's tables, kept until the end.

    FuseArguments arguments;
    for (const std::string& option : options.fuseOptions) {
        arguments.Add("-o");
        arguments.Add(option);
    }
    // Last, so that no option given can make the folder writable.
    arguments.Add("-o");
    arguments.Add("ro,default_permissions,fsname=korvex,subtype=korvex");

    const fuse_lowlevel_ops operations = Operations();
    fuse_session* session =
        fuse_session_new(arguments.Get(), &operations, sizeof operations, files.get());
    if (session == nullptr) {
        Diagnostics::Error("FUSE refused the mount options");
        return ExitUsage;
    }
    if (fuse_session_mount(session, folder.c_str()) != 0) {
        fuse_session_destroy(session);
        Diagnostics::Error("Cannot mount on \"" + options.folder + "\".");
        return ExitFailed;
    }
    // In the background the parent returns once the child has set up; the
    // folder is mounted by then.
    if (fuse_daemonize(options.foreground ? 1 : 0) != 0 || fuse_set_signal_handlers(session) != 0) {
        fuse_session_unmount(session);
        fuse_session_destroy(session);
        Diagnostics::Error("Cannot serve the mounted folder.");
        return ExitFailed;
    }
    fuse_loop_config* loop = fuse_loop_cfg_create();
    fuse_loop_cfg_set_max_threads(loop, 16);
    fuse_loop_cfg_set_clone_fd(loop, 1);
    const int served = fuse_session_loop_mt(session, loop);
    fuse_loop_cfg_destroy(loop);
    fuse_remove_signal_handlers(session);
    fuse_session_unmount(session);
    fuse_session_destroy(session);
    // Stopped by a signal (Ctrl-C, SIGTERM) or an unmount: both are the end
    // asked for.
    return served < 0 && served != -EINTR ? ExitFailed : ExitOk;
}

} // namespace korvex::cli
