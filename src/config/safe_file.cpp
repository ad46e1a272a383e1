// Safe replacement of configuration files (see safe_file.h).
#include "config/safe_file.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// "models/model1.ini" -> "models/model1.tmp": same directory, so the rename never crosses
// file systems, and a name that no directory listing of .ini files picks up.
bool make_temp_name(char *temp, size_t len, const char *path)
{
    const char *slash = strrchr(path, '/');
    const char *base = slash ? slash + 1 : path;
    const char *dot = strrchr(base, '.');
    const size_t stem = dot ? (size_t)(dot - path) : strlen(path);
    if (stem + 5 > len)
        return false;
    memcpy(temp, path, stem);
    memcpy(temp + stem, ".tmp", 5);
    return true;
}

// A write beyond the process's file-size limit must fail like a full disk, not kill the
// program in the middle of a save.
void ignore_file_size_signal() { signal(SIGXFSZ, SIG_IGN); }

// Makes a rename in the directory of `path` durable.
bool sync_directory(const char *path)
{
    char dir[64];
    const char *slash = strrchr(path, '/');
    if (slash) {
        const size_t len = (size_t)(slash - path);
        if (len + 1 > sizeof(dir))
            return false;
        memcpy(dir, path, len);
        dir[len] = '\0';
    } else {
        strcpy(dir, ".");
    }
    const int fd = open(dir, O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return false;
    const bool ok = fsync(fd) == 0;
    close(fd);
    return ok;
}

bool write_protected(const struct stat &st, const char *path)
{
    // No write bit for anybody is a deliberate protection, whoever runs the program.
    return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || access(path, W_OK) != 0;
}

}  // namespace

int SAFEFILE_Open(struct SafeFile *sf, const char *path)
{
    ignore_file_size_signal();
    sf->fh = nullptr;
    sf->temp[0] = '\0';
    sf->in_place = 0;
    if (strlcpy(sf->path, path, sizeof(sf->path)) >= sizeof(sf->path) ||
        !make_temp_name(sf->temp, sizeof(sf->temp), path))
        return 0;
    struct stat old;
    const bool exists = stat(path, &old) == 0;
    if (exists && (!S_ISREG(old.st_mode) || write_protected(old, path)))
        return 0;
    sf->fh = fopen(sf->temp, "w");
    if (sf->fh) {
        if (exists) {
            // The replacement keeps the old file's permissions (and owner, where allowed).
            fchmod(fileno(sf->fh), old.st_mode & 07777);
            if (geteuid() == 0 && fchown(fileno(sf->fh), old.st_uid, old.st_gid) != 0) {
                // Not fatal: the content matters more than the owner.
            }
        }
        return 1;
    }
    if (exists && (errno == EACCES || errno == EPERM || errno == EROFS)) {
        // The directory takes no new file, but the file itself may be writable.
        sf->fh = fopen(path, "r+");
        if (sf->fh) {
            sf->in_place = 1;
            tfp_printf("Writing file in place: %s\n", path);
            return 1;
        }
    }
    return 0;
}

int SAFEFILE_Commit(struct SafeFile *sf)
{
    if (!sf->fh)
        return 0;
    // tfp_fprintf reports nothing: the stream's error flag collects every failed write,
    // and the flush inside fclose catches what was still buffered.
    // The data reaches the disk before the rename, so a crash leaves the old file or the
    // whole new one, never an empty file under the old name.
    bool write_failed = fflush(sf->fh) != 0 || ferror(sf->fh) != 0;
    if (!write_failed && sf->in_place) {
        // The new content may be shorter than the old.
        const long end = ftell(sf->fh);
        write_failed = end < 0 || ftruncate(fileno(sf->fh), end) != 0;
    }
    write_failed = write_failed || fsync(fileno(sf->fh)) != 0;
    const bool close_failed = fclose(sf->fh) != 0;
    sf->fh = nullptr;
    if (sf->in_place) {
        if (write_failed || close_failed) {
            tfp_printf("Couldn't write file: %s\n", sf->path);
            return 0;
        }
        return 1;
    }
    if (write_failed || close_failed) {
        remove(sf->temp);
        tfp_printf("Couldn't write file: %s\n", sf->path);
        return 0;
    }
    if (rename(sf->temp, sf->path) != 0) {
        remove(sf->temp);
        tfp_printf("Couldn't replace file: %s\n", sf->path);
        return 0;
    }
    if (!sync_directory(sf->path))
        tfp_printf("Couldn't sync the directory of: %s\n", sf->path);
    return 1;
}

void SAFEFILE_Abort(struct SafeFile *sf)
{
    if (sf->fh) {
        fclose(sf->fh);
        sf->fh = nullptr;
        if (!sf->in_place)
            remove(sf->temp);
    }
}

void SAFEFILE_RemoveLeftovers(const char *dir)
{
    if (!FS_OpenDir(dir))
        return;
    // Collect first: removing while the listing is open may skip entries.
    char found[8][13];
    int n = 0;
    char name[13];
    while (n < 8 && FS_ReadDir(name)) {
        const size_t len = strlen(name);
        if (len > 4 && strcasecmp(name + len - 4, ".tmp") == 0)
            strlcpy(found[n++], name, sizeof(found[0]));
    }
    FS_CloseDir();
    for (int i = 0; i < n; i++) {
        char temp[48], real[48];
        const bool here = strcmp(dir, ".") == 0;
        tfp_snprintf(temp, sizeof(temp), "%s%s%s", here ? "" : dir, here ? "" : "/", found[i]);
        strlcpy(real, temp, sizeof(real));
        const size_t len = strlen(real);
        memcpy(real + len - 4, ".ini", 4);
        struct stat st;
        if (stat(real, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
            if (remove(temp) == 0)
                tfp_printf("Removed an unfinished save: %s\n", temp);
        } else {
            tfp_printf("Kept an unfinished save: %s (%s is missing or empty)\n", temp, real);
        }
    }
}
