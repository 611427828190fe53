// A small FUSE file system for the data-safety tests: it shows a backing folder as it is and fails
// reads or writes on demand, as a dying disk or a network share does.
//   kl-faultfs BACKING MOUNTPOINT CONTROL
// CONTROL is a file outside the mount, read again before every operation. Its lines:
//   read ERRNO    every read of a file's content fails with that error number
//   write ERRNO   every write, truncation, flush and new file fails with it
//   lock ERRNO    every flock fails with it (a share without locks); otherwise flocks are real
//   file NAME     only files of that name (the last path part) fail; without it every file does
// An empty or missing control file lets everything pass. Runs in the foreground until unmounted.
#define FUSE_USE_VERSION 31
#include <fuse3/fuse.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

std::string g_backing;
std::string g_control;

std::string real(const char* path)
{
    return g_backing + path;
}

struct Faults {
    int Read { 0 };
    int Write { 0 };
    int Lock { 0 };
    std::string File;
};

Faults faults()
{
    Faults result;
    std::ifstream control(g_control);
    std::string line;
    while (std::getline(control, line)) {
        std::istringstream words(line);
        std::string what;
        words >> what;
        if (what == "read")
            words >> result.Read;
        else if (what == "write")
            words >> result.Write;
        else if (what == "lock")
            words >> result.Lock;
        else if (what == "file")
            words >> result.File;
    }
    return result;
}

bool applies(const Faults& now, const char* path)
{
    if (now.File.empty())
        return true;
    const char* slash = std::strrchr(path, '/');
    return now.File == (slash ? slash + 1 : path);
}

int readFault(const char* path)
{
    const Faults now = faults();
    return now.Read != 0 && applies(now, path) ? -now.Read : 0;
}

int writeFault(const char* path)
{
    const Faults now = faults();
    return now.Write != 0 && applies(now, path) ? -now.Write : 0;
}

int result(int value)
{
    return value < 0 ? -errno : value;
}

void* on_init(fuse_conn_info*, fuse_config* config)
{
    // Nothing cached: every read reaches us, so a fault switched on counts at once.
    config->direct_io = 1;
    config->attr_timeout = 0;
    config->entry_timeout = 0;
    config->negative_timeout = 0;
    config->use_ino = 1;
    return nullptr;
}

int on_getattr(const char* path, struct stat* info, fuse_file_info* file)
{
    if (file)
        return result(::fstat(static_cast<int>(file->fh), info));
    return result(::lstat(real(path).c_str(), info));
}

int on_readlink(const char* path, char* buffer, size_t size)
{
    const ssize_t got = ::readlink(real(path).c_str(), buffer, size - 1);
    if (got < 0)
        return -errno;
    buffer[got] = '\0';
    return 0;
}

int on_readdir(const char* path, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info*, fuse_readdir_flags)
{
    DIR* folder = ::opendir(real(path).c_str());
    if (!folder)
        return -errno;
    while (const dirent* entry = ::readdir(folder)) {
        struct stat info {};
        info.st_ino = entry->d_ino;
        info.st_mode = static_cast<mode_t>(DTTOIF(entry->d_type));
        if (fill(buffer, entry->d_name, &info, 0, static_cast<fuse_fill_dir_flags>(0)) != 0)
            break;
    }
    ::closedir(folder);
    return 0;
}

int on_mknod(const char* path, mode_t mode, dev_t device)
{
    if (S_ISFIFO(mode))
        return result(::mkfifo(real(path).c_str(), mode));
    return result(::mknod(real(path).c_str(), mode, device));
}

int on_mkdir(const char* path, mode_t mode)
{
    return result(::mkdir(real(path).c_str(), mode));
}

int on_unlink(const char* path)
{
    return result(::unlink(real(path).c_str()));
}

int on_rmdir(const char* path)
{
    return result(::rmdir(real(path).c_str()));
}

int on_symlink(const char* to, const char* path)
{
    return result(::symlink(to, real(path).c_str()));
}

int on_rename(const char* from, const char* to, unsigned int flags)
{
    if (flags != 0)
        return -EINVAL;
    return result(::rename(real(from).c_str(), real(to).c_str()));
}

int on_link(const char* from, const char* to)
{
    return result(::link(real(from).c_str(), real(to).c_str()));
}

int on_chmod(const char* path, mode_t mode, fuse_file_info* file)
{
    if (file)
        return result(::fchmod(static_cast<int>(file->fh), mode));
    return result(::chmod(real(path).c_str(), mode));
}

int on_chown(const char* path, uid_t uid, gid_t gid, fuse_file_info* file)
{
    if (file)
        return result(::fchown(static_cast<int>(file->fh), uid, gid));
    return result(::lchown(real(path).c_str(), uid, gid));
}

int on_truncate(const char* path, off_t size, fuse_file_info* file)
{
    if (const int fault = writeFault(path))
        return fault;
    if (file)
        return result(::ftruncate(static_cast<int>(file->fh), size));
    return result(::truncate(real(path).c_str(), size));
}

int on_utimens(const char* path, const timespec times[2], fuse_file_info* file)
{
    if (file)
        return result(::futimens(static_cast<int>(file->fh), times));
    return result(::utimensat(AT_FDCWD, real(path).c_str(), times, AT_SYMLINK_NOFOLLOW));
}

int on_open(const char* path, fuse_file_info* file)
{
    if ((file->flags & O_ACCMODE) != O_RDONLY)
        if (const int fault = writeFault(path); fault && (file->flags & O_TRUNC))
            return fault;
    const int fd = ::open(real(path).c_str(), file->flags & ~O_NOFOLLOW);
    if (fd < 0)
        return -errno;
    file->fh = static_cast<uint64_t>(fd);
    return 0;
}

int on_create(const char* path, mode_t mode, fuse_file_info* file)
{
    if (const int fault = writeFault(path))
        return fault;
    const int fd = ::open(real(path).c_str(), file->flags, mode);
    if (fd < 0)
        return -errno;
    file->fh = static_cast<uint64_t>(fd);
    return 0;
}

int on_read(const char* path, char* buffer, size_t size, off_t offset, fuse_file_info* file)
{
    if (const int fault = readFault(path))
        return fault;
    return result(static_cast<int>(::pread(static_cast<int>(file->fh), buffer, size, offset)));
}

int on_write(const char* path, const char* buffer, size_t size, off_t offset, fuse_file_info* file)
{
    if (const int fault = writeFault(path))
        return fault;
    return result(static_cast<int>(::pwrite(static_cast<int>(file->fh), buffer, size, offset)));
}

int on_statfs(const char* path, struct statvfs* info)
{
    return result(::statvfs(real(path).c_str(), info));
}

int on_flush(const char*, fuse_file_info*)
{
    return 0;
}

int on_release(const char*, fuse_file_info* file)
{
    ::close(static_cast<int>(file->fh));
    return 0;
}

int on_fsync(const char* path, int, fuse_file_info* file)
{
    if (const int fault = writeFault(path))
        return fault;
    return result(::fsync(static_cast<int>(file->fh)));
}

int on_opendir(const char* path, fuse_file_info* file)
{
    const int fd = ::open(real(path).c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return -errno;
    file->fh = static_cast<uint64_t>(fd);
    return 0;
}

int on_releasedir(const char*, fuse_file_info* file)
{
    ::close(static_cast<int>(file->fh));
    return 0;
}

// On the backing file's own descriptor: each open here is one there, so locks keep apart as they do.
int on_flock(const char*, fuse_file_info* file, int operation)
{
    if (const int fault = faults().Lock)
        return -fault;
    return result(::flock(static_cast<int>(file->fh), operation));
}

int on_access(const char* path, int mask)
{
    return result(::access(real(path).c_str(), mask));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: kl-faultfs BACKING MOUNTPOINT CONTROL\n");
        return 2;
    }
    char* backing = ::realpath(argv[1], nullptr);
    if (!backing) {
        std::perror(argv[1]);
        return 2;
    }
    g_backing = backing;
    std::free(backing);
    g_control = argv[3];

    fuse_operations operations {};
    operations.init = on_init;
    operations.getattr = on_getattr;
    operations.readlink = on_readlink;
    operations.readdir = on_readdir;
    operations.mknod = on_mknod;
    operations.mkdir = on_mkdir;
    operations.unlink = on_unlink;
    operations.rmdir = on_rmdir;
    operations.symlink = on_symlink;
    operations.rename = on_rename;
    operations.link = on_link;
    operations.chmod = on_chmod;
    operations.chown = on_chown;
    operations.truncate = on_truncate;
    operations.utimens = on_utimens;
    operations.open = on_open;
    operations.create = on_create;
    operations.read = on_read;
    operations.write = on_write;
    operations.statfs = on_statfs;
    operations.flush = on_flush;
    operations.release = on_release;
    operations.fsync = on_fsync;
    operations.access = on_access;
    operations.opendir = on_opendir;
    operations.releasedir = on_releasedir;
    operations.flock = on_flock;

    // Foreground, one thread, everyone may look (the tests' second user too), the kernel checks modes.
    char* fuseArgv[] = { argv[0], argv[2], const_cast<char*>("-f"), const_cast<char*>("-s"),
                         const_cast<char*>("-o"), const_cast<char*>("allow_other,default_permissions,fsname=kl-faultfs"),
                         nullptr };
    return fuse_main(6, fuseArgv, &operations, nullptr);
}
