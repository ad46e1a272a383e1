// The transmitter's file system is the directory "filesystem/kx12" below the working directory.
#include "emu.h"

#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
DIR *listing;
}

extern "C" int FS_Mount(void *, const char *)
{
    const char *dir = "filesystem/kx12";
    tfp_printf("Changing directory to: '%s'\n", dir);
    return chdir(dir) == 0 ? 1 : 0;
}

extern "C" int FS_OpenDir(const char *path)
{
    if (listing)
        closedir(listing);
    listing = opendir(path);
    return listing ? 1 : 0;
}

extern "C" int FS_ReadDir(char *path)
{
    if (!listing)
        return 0;
    struct dirent *ent;
    while ((ent = readdir(listing)) != nullptr) {
        if (strcmp(ent->d_name, ".") == 0 || strcmp(ent->d_name, "..") == 0)
            continue;
        strlcpy(path, ent->d_name, 13);
        return 1;
    }
    return 0;
}

extern "C" void FS_CloseDir(void)
{
    if (listing)
        closedir(listing);
    listing = nullptr;
}

extern "C" void fempty(FILE *fh)
{
    if (!fh)
        return;
    // Learn the size from the descriptor: a stdio seek to the end would read the file into
    // its buffer, and a later read would then return the old bytes instead of zeros.
    fflush(fh);
    const int fd = fileno(fh);
    struct stat st;
    if (fstat(fd, &st) == 0 && st.st_size > 0) {
        if (ftruncate(fd, 0) != 0 || ftruncate(fd, st.st_size) != 0)
            tfp_printf("Couldn't empty a file\n");
    }
    fseek(fh, 0, SEEK_SET);
}
