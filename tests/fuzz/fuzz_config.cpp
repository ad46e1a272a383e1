// Fuzzes the readers of the data directory's settings files: a model file, a layout,
// "tx.ini" and "hardware.ini" (chosen by the first byte), then writes the model back.
#include "config/hardware.h"
#include "config/model.h"
#include "config/records.h"
#include "config/tx.h"

#include <cstdlib>
#include <cstring>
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8 *data, size_t size)
{
    if (!prepared)
        prepare();
    if (size < 1)
        return 0;
    const u8 which = data[0] % 4;
    data++;
    size--;
    switch (which) {
    case 0:
        write_file("models/model1.ini", data, size);
        CONFIG_ReadModel(1);
        CONFIG_WriteModel(1);
        break;
    case 1:
        write_file("layout/fuzz.ini", data, size);
        CONFIG_ReadLayout("layout/fuzz.ini");
        break;
    case 2:
        write_file("tx.ini", data, size);
        CONFIG_LoadTx();
        break;
    default:
        write_file("hardware.ini", data, size);
        CONFIG_LoadHardware();
        break;
    }
    return 0;
}
