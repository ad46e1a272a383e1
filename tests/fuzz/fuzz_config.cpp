// Fuzzes the readers of the data directory's settings files: a model file, a template, a
// layout, "tx.ini" and "hardware.ini" (chosen by the first byte). A model is written back
// and must then be stable: reading and writing it again gives the same record and file.
#include "config/hardware.h"
#include "config/model.h"
#include "config/records.h"
#include "config/tx.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <unistd.h>

namespace {

bool prepared;

void prepare()
{
    char tmpl[] = "/tmp/tarvex-fuzz-XXXXXX";
    if (!mkdtemp(tmpl) || chdir(tmpl) != 0)
        abort();
    if (system("mkdir -p models layout template modelico media") != 0)
        abort();
    prepared = true;
}

void write_file(const char *name, const u8 *data, size_t size)
{
    FILE *fh = fopen(name, "wb");
    if (!fh)
        abort();
    fwrite(data, 1, size, fh);
    fclose(fh);
}

std::string_view read_back(const char *name, char *buf, size_t len)
{
    FILE *fh = fopen(name, "rb");
    if (!fh)
        abort();
    const size_t n = fread(buf, 1, len, fh);
    fclose(fh);
    return std::string_view(buf, n);
}

// Once written, a model must survive any number of further reads and writes unchanged.
void check_stable()
{
    static char first[16384];
    static char second[16384];
    CONFIG_ReadModel(1);
    const u32 crc = CONFIG_ModelCrc(&Model);
    CONFIG_WriteModel(1);
    const std::string_view a = read_back("models/model1.ini", first, sizeof(first));
    CONFIG_ReadModel(1);
    CONFIG_WriteModel(1);
    const std::string_view b = read_back("models/model1.ini", second, sizeof(second));
    if (CONFIG_ModelCrc(&Model) != crc || a != b) {
        fprintf(stderr, "model not stable after a write:\n%.*s\n----\n%.*s\n", (int)a.size(), a.data(),
                (int)b.size(), b.data());
        abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8 *data, size_t size)
{
    if (!prepared)
        prepare();
    if (size < 1)
        return 0;
    const u8 which = data[0] % 5;
    data++;
    size--;
    switch (which) {
    case 0:
        write_file("models/model1.ini", data, size);
        CONFIG_ReadModel(1);
        CONFIG_WriteModel(1);
        check_stable();
        break;
    case 1:
        write_file("layout/fuzz.ini", data, size);
        CONFIG_ReadLayout("layout/fuzz.ini");
        break;
    case 2:
        write_file("tx.ini", data, size);
        CONFIG_LoadTx();
        break;
    case 3:
        write_file("hardware.ini", data, size);
        CONFIG_LoadHardware();
        break;
    default:
        write_file("template/fuzz.ini", data, size);
        CONFIG_ReadTemplate("fuzz.ini");
        break;
    }
    return 0;
}
