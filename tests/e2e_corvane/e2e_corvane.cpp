// corvane for whole-program tests with a keyboard: the same program with the simulator's
// keyboard ids (36A7:A890 on the cable, 36A7:A891 through the receiver) in its match and option
// tables. The shipped program has no way to change its tables.
#include "control_positions.h"
#include "shell/DeviceTables.h"
#include "shell/Startup.h"

int main()
{
    std::vector<DeviceRecord> rows = shell::HidMatchTable();
    for (int row : {0, 1}) {
        rows[row].VendorId = 0x36A7;
        rows[row].ProductId = 0xA890;
    }
    for (int row : {2, 3}) {
        rows[row].VendorId = 0x36A7;
        rows[row].ProductId = 0xA891;
    }
    std::vector<shell::DeviceOptionRow> options = shell::DeviceOptionTable();
    options[1].VendorId = 0x36A7;
    options[1].ProductId = 0xA890;
    shell::InstallDeviceTables(std::move(rows), std::move(options));
    // As RunCorvane, with control positions answered on stdin.
    shell::CorvaneApp app;
    if (app.Start()) {
        e2e::ServeControlPositions(app);
        app.Run();
    }
    return app.Teardown();
}
