// slowfs SOURCE MOUNTPOINT [FUSE options]: a read-only view of the folder
// SOURCE that waits 2 ms in every open and 0.5 ms in every read, as a file
// share does for its round trips. Built and mounted by bench/run-reopen.sh.
#define FUSE_USE_VERSION 31
#include <fuse.h>

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

static const char* source;
static const long OpenDelayUs = 2000;
static const long ReadDelayUs = 500;

static void Delay(long us)
{
    struct timespec t = {us / 1000000, (us % 1000000) * 1000};
    while (nanosleep(&t, &t) != 0 && errno == EINTR) {
    }
}

// The path under SOURCE; 0 when it does not fit.
static int SourcePath(const char* path, char* out)
{
    const int n = snprintf(out, PATH_MAX, "%s%s", source, path);
    return n > 0 && n < PATH_MAX;
}

static int SlowGetattr(const char* path, struct stat* st, struct fuse_file_info* fi)
{
    (void)fi;
    char full[PATH_MAX];
    if (!SourcePath(path, full)) return -ENAMETOOLONG;
    return lstat(full, st) == 0 ? 0 : -errno;
}

static int SlowReaddir(const char* path, void* buf, fuse_fill_dir_t fill, off_t offset, struct fuse_file_info* fi,
                       enum fuse_readdir_flags flags)
{
    (void)fi;
    (void)flags;
    char full[PATH_MAX];
    if (!SourcePath(path, full)) return -ENAMETOOLONG;
    DIR* dir = opendir(full);
    if (!dir) return -errno;
    // Entries with their positions, a buffer at a time from offset on, as a
    // share lists a folder in batches: the first entries arrive before the
    // folder is read to its end.
    if (offset != 0) seekdir(dir, offset);
    for (struct dirent* e; (e = readdir(dir)) != NULL;) {
        struct stat st = {0};
        st.st_ino = e->d_ino;
        st.st_mode = (mode_t)(DTTOIF(e->d_type));
        if (fill(buf, e->d_name, &st, e->d_off, 0)) break;
    }
    closedir(dir);
    return 0;
}

static int SlowOpen(const char* path, struct fuse_file_info* fi)
{
    if ((fi->flags & O_ACCMODE) != O_RDONLY) return -EROFS;
    char full[PATH_MAX];
    if (!SourcePath(path, full)) return -ENAMETOOLONG;
    Delay(OpenDelayUs);
    const int fd = open(full, O_RDONLY);
    if (fd < 0) return -errno;
    fi->fh = (uint64_t)fd;
    return 0;
}

static int SlowRead(const char* path, char* buf, size_t size, off_t offset, struct fuse_file_info* fi)
{
    (void)path;
    Delay(ReadDelayUs);
    const ssize_t n = pread((int)fi->fh, buf, size, offset);
    return n < 0 ? -errno : (int)n;
}

static int SlowRelease(const char* path, struct fuse_file_info* fi)
{
    (void)path;
    close((int)fi->fh);
    return 0;
}

static const struct fuse_operations SlowOperations = {
    .getattr = SlowGetattr,
    .open = SlowOpen,
    .read = SlowRead,
    .release = SlowRelease,
    .readdir = SlowReaddir,
};

int main(int argc, char** argv)
{
    if (argc < 3) {
        fputs("usage: slowfs SOURCE MOUNTPOINT [FUSE options]\n", stderr);
        return 2;
    }
    static char resolved[PATH_MAX];
    if (!realpath(argv[1], resolved)) {
        perror(argv[1]);
        return 1;
    }
    source = resolved;
    // FUSE sees the program name, then the mount point and the options.
    argv[1] = argv[0];
    return fuse_main(argc - 1, argv + 1, &SlowOperations, NULL);
}
