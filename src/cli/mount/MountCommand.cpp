#include "cli/mount/MountCommand.h"

#include "cli/ExitCode.h"
#include "cli/LoadedArchive.h"
#include "cli/mount/ArchiveFileSystem.h"
#include "cli/mount/MountPoint.h"
#include "cli/output/Diagnostics.h"

#define FUSE_USE_VERSION 312
#include <fuse3/fuse.h>

#include <CLI/CLI.hpp>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string_view>

namespace korvex::cli {

namespace {

ArchiveFileSystem& Mounted() {
    return *static_cast<ArchiveFileSystem*>(fuse_get_context()->private_data);
}

// The file a path names, or -1; "/" is the folder.
int64_t FileOf(const char* path) {
    if (path == nullptr || path[0] != '/' || path[1] == '\0') {
        return -1;
    }
    return Mounted().Find(std::string_view(path + 1));
}

bool IsFolder(const char* path) {
    return path != nullptr && std::strcmp(path, "/") == 0;
}

void* Init(fuse_conn_info* connection, fuse_config* config) {
    // Data goes from the archive's pages to the reader by splice where the
    // kernel allows it, in requests as large as it takes.
    connection->want |= connection->capable & (FUSE_CAP_SPLICE_WRITE | FUSE_CAP_SPLICE_MOVE);
    connection->max_readahead = 1 << 20;
    // Nothing changes while mounted, so the kernel may keep names and
    // attributes as long as it likes; it asks again only for the data.
    config->entry_timeout = 86400;
    config->attr_timeout = 86400;
    config->negative_timeout = 86400;
    config->use_ino = 1;
    config->nullpath_ok = 1;
    return fuse_get_context()->private_data;
}

int GetAttr(const char* path, struct stat* status, fuse_file_info* info) {
    if (info != nullptr && path == nullptr) {
        Mounted().FileStatus(static_cast<std::size_t>(info->fh), *status);
        return 0;
    }
    if (IsFolder(path)) {
        Mounted().FolderStatus(*status);
        return 0;
    }
    const int64_t file = FileOf(path);
    if (file < 0) {
        return -ENOENT;
    }
    Mounted().FileStatus(static_cast<std::size_t>(file), *status);
    return 0;
}

int Open(const char* path, fuse_file_info* info) {
    const int64_t file = FileOf(path);
    if (file < 0) {
        return -ENOENT;
    }
    if ((info->flags & O_ACCMODE) != O_RDONLY || (info->flags & O_TRUNC) != 0) {
        return -EROFS;
    }
    // Every open is answered, though a kernel could do without: without
    // open calls it keeps a file's cached pages from one open to the next,
    // and a file read before the archive changed would go on showing the old
    // bytes instead of EIO.
    info->fh = static_cast<uint64_t>(file);
    return 0;
}

// The reply names the archive's descriptor and position; FUSE reads the
// bytes with pread, or splices them, retrying short reads.
int ReadBuf(const char*, fuse_bufvec** reply, std::size_t size, off_t offset,
            fuse_file_info* info) {
    int64_t position = 0;
    std::size_t length = 0;
    const int located =
        Mounted().Locate(static_cast<std::size_t>(info->fh), size, offset, position, length);
    if (located != 0) {
        return located;
    }
    auto* bytes = static_cast<fuse_bufvec*>(std::malloc(sizeof(fuse_bufvec)));
    if (bytes == nullptr) {
        return -ENOMEM;
    }
    *bytes = FUSE_BUFVEC_INIT(length);
    if (length > 0) {
        bytes->buf[0].flags =
            static_cast<fuse_buf_flags>(FUSE_BUF_IS_FD | FUSE_BUF_FD_SEEK | FUSE_BUF_FD_RETRY);
        bytes->buf[0].fd = Mounted().Descriptor();
        bytes->buf[0].pos = position;
    }
    *reply = bytes;
    return 0;
}

int OpenDir(const char* path, fuse_file_info*) {
    return IsFolder(path) ? 0 : -ENOTDIR;
}

// Offsets: 1 after ".", 2 after "..", 3 + i after file i; the kernel asks
// again from the last offset it got, so a folder of any size goes out in
// pieces without being held in full.
int ReadDir(const char*, void* buffer, fuse_fill_dir_t fill, off_t offset, fuse_file_info*,
            fuse_readdir_flags flags) {
    const ArchiveFileSystem& files = Mounted();
    const auto plus =
        (flags & FUSE_READDIR_PLUS) != 0 ? FUSE_FILL_DIR_PLUS : static_cast<fuse_fill_dir_flags>(0);
    struct stat status {};
    files.FolderStatus(status);
    if (offset < 1 && fill(buffer, ".", &status, 1, plus) != 0) {
        return 0;
    }
    if (offset < 2 && fill(buffer, "..", &status, 2, plus) != 0) {
        return 0;
    }
    for (auto file = static_cast<std::size_t>(std::max<off_t>(offset, 2) - 2); file < files.Files();
         ++file) {
        files.FileStatus(file, status);
        if (fill(buffer, files.NameOf(file).c_str(), &status, static_cast<off_t>(file) + 3, plus) !=
            0) {
            break;
        }
    }
    return 0;
}

int StatFs(const char*, struct statvfs* totals) {
    Mounted().Totals(*totals);
    return 0;
}

int Access(const char* path, int mode) {
    if (!IsFolder(path) && FileOf(path) < 0) {
        return -ENOENT;
    }
    return (mode & W_OK) != 0 ? -EROFS : 0;
}

// Everything that would change the folder or a file.
int Refuse2(const char*, const char*) {
    return -EROFS;
}

fuse_operations Operations() {
    fuse_operations operations{};
    operations.init = Init;
    operations.getattr = GetAttr;
    operations.open = Open;
    operations.read_buf = ReadBuf;
    operations.opendir = OpenDir;
    operations.readdir = ReadDir;
    operations.statfs = StatFs;
    operations.access = Access;
    operations.mknod = [](const char*, mode_t, dev_t) { return -EROFS; };
    operations.mkdir = [](const char*, mode_t) { return -EROFS; };
    operations.unlink = [](const char*) { return -EROFS; };
    operations.rmdir = [](const char*) { return -EROFS; };
    operations.symlink = Refuse2;
    operations.link = Refuse2;
    operations.rename = [](const char*, const char*, unsigned int) { return -EROFS; };
    operations.chmod = [](const char*, mode_t, fuse_file_info*) { return -EROFS; };
    operations.chown = [](const char*, uid_t, gid_t, fuse_file_info*) { return -EROFS; };
    operations.truncate = [](const char*, off_t, fuse_file_info*) { return -EROFS; };
    operations.write = [](const char*, const char*, std::size_t, off_t, fuse_file_info*) {
        return -EROFS;
    };
    operations.create = [](const char*, mode_t, fuse_file_info*) { return -EROFS; };
    operations.utimens = [](const char*, const struct timespec*, fuse_file_info*) {
        return -EROFS;
    };
    operations.setxattr = [](const char*, const char*, const char*, std::size_t, int) {
        return -EROFS;
    };
    operations.removexattr = Refuse2;
    operations.fallocate = [](const char*, int, off_t, off_t, fuse_file_info*) { return -EROFS; };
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
    archive = LoadedArchive{}; // the file system keeps what it needs

    FuseArguments arguments;
    for (const std::string& option : options.fuseOptions) {
        arguments.Add("-o");
        arguments.Add(option);
    }
    // Last, so that no option given can make the folder writable.
    arguments.Add("-o");
    arguments.Add("ro,default_permissions,fsname=korvex,subtype=korvex");

    const fuse_operations operations = Operations();
    fuse* session = fuse_new(arguments.Get(), &operations, sizeof operations, files.get());
    if (session == nullptr) {
        Diagnostics::Error("FUSE refused the mount options");
        return ExitUsage;
    }
    if (fuse_mount(session, folder.c_str()) != 0) {
        fuse_destroy(session);
        Diagnostics::Error("Cannot mount on \"" + options.folder + "\".");
        return ExitFailed;
    }
    // In the background the parent returns once the child has set up; the
    // folder is mounted by then.
    if (fuse_daemonize(options.foreground ? 1 : 0) != 0 ||
        fuse_set_signal_handlers(fuse_get_session(session)) != 0) {
        fuse_unmount(session);
        fuse_destroy(session);
        Diagnostics::Error("Cannot serve the mounted folder.");
        return ExitFailed;
    }
    fuse_loop_config* loop = fuse_loop_cfg_create();
    fuse_loop_cfg_set_max_threads(loop, 16);
    const int served = fuse_loop_mt(session, loop);
    fuse_loop_cfg_destroy(loop);
    fuse_remove_signal_handlers(fuse_get_session(session));
    fuse_unmount(session);
    fuse_destroy(session);
    // Stopped by a signal (Ctrl-C, SIGTERM) or an unmount: both are the end
    // asked for.
    return served < 0 && served != -EINTR ? ExitFailed : ExitOk;
}

} // namespace korvex::cli
