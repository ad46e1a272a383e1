// Safe replacement of configuration files (see safe_file.h).
#include "config/safe_file.h"

#include <cstring>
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

}  // namespace

int SAFEFILE_Open(struct SafeFile *sf, const char *path)
{
    sf->fh = nullptr;
    sf->temp[0] = '\0';
    if (strlcpy(sf->path, path, sizeof(sf->path)) >= sizeof(sf->path) ||
        !make_temp_name(sf->temp, sizeof(sf->temp), path))
        return 0;
    sf->fh = fopen(sf->temp, "w");
    return sf->fh ? 1 : 0;
}

int SAFEFILE_Commit(struct SafeFile *sf)
{
    if (!sf->fh)
        return 0;
    // tfp_fprintf reports nothing: the stream's error flag collects every failed write,
    // and the flush inside fclose catches what was still buffered.
    // The data reaches the disk before the rename, so a crash leaves the old file or the
    // whole new one, never an empty file under the old name.
    const bool write_failed = fflush(sf->fh) != 0 || ferror(sf->fh) != 0 || fsync(fileno(sf->fh)) != 0;
    const bool close_failed = fclose(sf->fh) != 0;
    sf->fh = nullptr;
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
    return 1;
}

void SAFEFILE_Abort(struct SafeFile *sf)
{
    if (sf->fh) {
        fclose(sf->fh);
        sf->fh = nullptr;
        remove(sf->temp);
    }
}
